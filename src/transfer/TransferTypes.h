#pragma once

#include "base/Drives.h"
#include "base/FileOps.h"
#include "split/PieceNames.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

class CopyObserver;

// How a split or join is to be done: the memory limit, the pieces' ending,
// when to ask for the next medium, how to size pieces, what to delete, and
// who watches the copy (the check file's sums, see CopyObserver.h).
struct TransferOptions
{
    int bufferLimit = 100000;         // most bytes a copy buffer holds; 0: byte by byte
    PieceNaming ending = DefaultEnding;   // how the pieces are named
    // The rule the job plans the media by (PlanMedia, once in its prepare);
    // the engine follows the plan alone.
    PauseMode pauseMode = PauseMode::RemovableOnly;
    MediaPlan media = {};
    bool useFreeSpace = false;        // split: size each piece by the free space
    bool deletePieces = false;        // join: delete each piece once it is in
    bool deleteBig = false;           // split: delete the big file once split
    CopyObserver *observer = nullptr; // watches every piece; may stop after one
    // Split: runs once, just before the first piece is written.
    std::function<void()> beforeFirstPiece = {};
    // Split with deleteBig: runs once every piece is checked and on the disk,
    // just before the big file goes; false keeps the big file.
    std::function<bool()> beforeDeletingBig = {};
    // join: a partly rebuilt file to go on from. Its first resumeLength
    // bytes are pieces 1..resumeAfter whole (anything past them, from a copy
    // cut short, is cut off first); the pieces after them are appended.
    QString resumePath{};
    int resumeAfter = 0;
    qint64 resumeLength = 0;
    // join: a partly rebuilt file that this join replaces, rebuilding in it
    // from its first byte (empty: a new file beside the big file's place).
    QString replacePartial{};
    // join: the file that was checked under the name of resumePath or
    // replacePartial; another file found there then is not taken over.
    FileOps::FileIdentity keptIdentity{};
    // join over media, without deleting pieces: when the user gives up the
    // medium of a piece (No when asked again for a medium that does not
    // hold it), the join asks whether to go on without the piece; Yes
    // leaves its bytes out, a hole in the rebuilt file of the size of the
    // piece before it (after it, for the first). Once every other piece is
    // in, this fills the holes: given the rebuilt file (open to read and
    // write, and its path), the pieces' sizes (1-based, the left-out ones as
    // supposed) and the pieces left out, it rebuilds their bytes, puts the
    // sizes right (moving the bytes after a hole that was supposed wrongly)
    // and checks the whole. False ends the join, keeping the file with the
    // pieces before the first hole.
    std::function<bool(int fd, const QString &path, QList<qint64> &sizes, const QList<int> &leftOut)>
        fillLeftOut = {};
    // Told of each piece as it is left out.
    std::function<void(int piece)> pieceLeftOut = {};
};

// How a split or join ended: the outcome code the texts are chosen by (see
// Outcome.h), the piece concerned, why, the system's reason and the file.
struct TransferResult
{
    enum class Cause {
        None,
        BigFileNotReadable,   // split: the big file cannot be read
        BigFileNotCreatable,  // join: the rebuilt file cannot be made or put in place
        PieceNotOpened,       // piece `piece` cannot be created (split) or opened (join)
        Damaged,              // piece `piece` was refused by the check
        RefusedBytes,         // a target took fewer bytes than given (a full disk)
        NotReadable,          // the source (a piece, the big file) could not be read
        SizesDiffer,          // a size check failed
        BigFileChanged,       // split: the big file's size is not the one split (it changed)
        PieceChanged,         // piece `piece` changed while it was read
        NotAllMedia,          // No to a question for the next medium
        Cancelled,
        InUse,                // another transfer holds the big file or the series
        NoLock,               // no private folder can hold the series' lock
        EmptyStream,          // split: the big file's stream ended before its first byte
        TooManyPieces,        // split: the stream goes on beyond the most pieces a series has
    };

    int code = 0;
    int piece = 0;
    Cause cause = Cause::None;
    int osError = 0;          // errno of the failure; 0 when the system gave none
    int reasonMessage = 0;    // the catalogue's reason where the system gave none; 0: none
    QString path;             // the file concerned, when one is

    bool succeeded() const { return code == 0; }
};

// The outcome code (see Outcome.h) of a transfer that ended for cause:
// piece itself where piece `piece` could not be opened or was refused, 0 for
// None.
int OutcomeCode(TransferResult::Cause cause, int piece);
