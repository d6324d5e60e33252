#pragma once

#include <QString>

#include <functional>

// Whether the pieces lie on diskettes, that is on media the user changes
// between pieces: on Windows the drives A: and B:; elsewhere a folder on
// removable media (a removable or USB-attached block device).

using DisketteProbe = std::function<bool(const QString &pieceBase)>;

// The system's own answer for a piece base path.
bool SystemPiecesOnDiskette(const QString &pieceBase);

// The installed probe's answer (the system's unless a test installed another).
bool PiecesOnDiskette(const QString &pieceBase);

// Installs a probe; an empty one restores the system's. Returns the previous.
DisketteProbe SetDisketteProbe(DisketteProbe probe);

// Whether the files at path go to a kind of device that is mostly slow to
// write, though neither removable nor attached by USB: an SD or MMC card
// (a laptop's card reader), a network filesystem (NFS, SMB, 9p) or one in
// user space (FUSE).
bool PresumedSlowDevice(const QString &path);

// When the next medium is asked for before each piece.
enum class PauseMode { Always, RemovableOnly, Never };
// The stored setting's number: 0 always, 1 removable media only; any other never.
PauseMode PauseModeFrom(int setting);
int SettingOf(PauseMode mode);

// The pause rule: always, only for pieces on diskettes, or never.
bool PauseBeforeEachPiece(PauseMode mode, const QString &pieceBase);

// How a transfer treats its media, decided once before it starts and then
// followed throughout: whether the next medium is asked for before each
// piece, and whether the copy keeps pace with the slow removable device it
// writes to (its bytes brought to the device as they go, the progress
// waiting for them).
struct MediaPlan
{
    bool pauseBeforeEachPiece = false;
    bool followDevice = false;
    // Not followed from the start, but watched from the start as a device
    // that is presumed slow until shown fast (see PresumedSlowDevice).
    bool presumeSlowDevice = false;
};
// The plan of a transfer of the pieces at pieceBase that writes to
// writtenTo (a split's pieceBase, a join's big file; empty for a stream,
// which follows no device).
MediaPlan PlanMedia(PauseMode mode, const QString &pieceBase, const QString &writtenTo);

// Bytes available to the user on the volume holding folder (or its nearest
// existing parent); 0 when it cannot be measured.
qint64 FreeSpace(const QString &folder);

// The folder itself when it exists, otherwise its nearest existing parent
// (a relative or empty folder counts from the working directory). This is the
// folder whose volume is measured for a folder that is yet to be created.
QString NearestExistingFolder(const QString &folder);
