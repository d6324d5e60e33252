#pragma once

#include "base/FileOps.h"

// The outcome code of a split or join: 0 success, -1 a size check failed
// (or a target refused bytes), -89 big file unreadable, -90 big file not
// creatable, -91 a diskette or no-space question answered No, -92 cancelled
// by the user, -320 another transfer holds the big file or the series (or
// no private folder can hold its lock), -900 a piece changed while it was
// read (Convert::ChangedPiece names it), j >= 1 piece j could not be
// created, opened or (given an observer) accepted.

inline constexpr int SizesDifferOutcome = -1;
inline constexpr int BigFileNotReadableOutcome = -89;
inline constexpr int BigFileNotCreatableOutcome = -90;
inline constexpr int NotAllDiskettesOutcome = -91;
inline constexpr int CancelledOutcome = -92;
inline constexpr int InUseOutcome = -320;
inline constexpr int PieceChangedOutcome = -900;

// The catalogue's reason why a file is neither written through nor taken
// over (the message number); 0 for a file of the user's own.
int UntrustedReason(FileOps::Untrusted why);
