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

// The pause rule: mode 0 always, mode 1 only for pieces on diskettes, else never.
bool PauseBeforeEachPiece(int pauseMode, const QString &pieceBase);

// The folder itself when it exists, otherwise its nearest existing parent
// (a relative or empty folder counts from the working directory). This is the
// folder whose volume is measured for a folder that is yet to be created.
QString NearestExistingFolder(const QString &folder);
