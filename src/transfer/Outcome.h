#pragma once

#include "FileOps.h"

#include <QString>

class Convert;
struct TransferResult;

// The outcome code of a split or join: 0 success, -1 a size check failed
// (or a target refused bytes), -89 big file unreadable, -90 big file not
// creatable, -91 a diskette or no-space question answered No, -92 cancelled
// by the user, -320 another transfer holds the big file or the series, -900
// a piece changed while it was read (Convert::ChangedPiece names it), j >= 1
// piece j could not be created, opened or (given an observer) accepted.

inline constexpr int SizesDifferOutcome = -1;
inline constexpr int BigFileNotReadableOutcome = -89;
inline constexpr int BigFileNotCreatableOutcome = -90;
inline constexpr int NotAllDiskettesOutcome = -91;
inline constexpr int CancelledOutcome = -92;
inline constexpr int InUseOutcome = -320;
inline constexpr int PieceChangedOutcome = -900;

// The catalogue text that reports a failed transfer in the current language:
// message 94 for -1, message 370 for a cancelled transfer, message -code for
// the other negative codes, and message pieceMessage followed by j for piece j
// (92 when splitting, 93 when joining).
QString OutcomeText(int code, int pieceMessage);
// The same for a transfer's result, whose cause can tell more than its code:
// a big file that changed while it was split gets message 906 in place of
// message 94 (the disk is not to blame).
QString OutcomeText(const TransferResult &result, int pieceMessage);

// Why a failed transfer failed, to follow its text: the file concerned
// (message 904 and the path) and the reason (message 905 and the system's
// text for the errno kept, else the engine's own reason), one line each.
// Empty for a success, a cancel, a No to a question, and where the text
// names the file itself (a damaged or changed piece).
QString FailureDetails(const TransferResult &result);

// The whole text of a failure: failureText (the outcome's text when empty),
// then the lines of FailureDetails.
QString FailureText(const TransferResult &result, int pieceMessage,
                    const QString &failureText = QString());

// A failure on one line, as command-line tools say it: the file concerned,
// what went wrong (failureText, else the outcome's text) and the system's
// reason, "FILE: TEXT: REASON", each part where there is one, and the reason
// only where the text does not already give it.
QString FailureLine(const TransferResult &result, int pieceMessage, const QString &failureText);

// The catalogue's reason why a file is neither written through nor taken
// over (the message number); 0 for a file of the user's own.
int UntrustedReason(FileOps::Untrusted why);

// What a partly rebuilt file holding pieces 1..pieces holds, as a sentence.
QString PartialHoldsText(int pieces);

// What the last transfer of job left behind that its outcome code does not
// tell, one line each: a kept partly rebuilt file, the pieces that are
// still there and how to go on, a split's incomplete series, files a delete option could not
// remove. Empty when there is nothing to add.
// mediaJoin: a join of pieces asked for medium by medium, which a join run
// again does not go on from the partly rebuilt file but starts anew.
QString OutcomeDetails(const Convert &job, bool mediaJoin = false);
