#pragma once

#include "transfer/TransferTypes.h"
#include "base/FileOps.h"
#include "transfer/PieceCopier.h"
#include "transfer/SeriesLock.h"
#include "transfer/TransferUi.h"

#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class Convert;

// One split or join, from opening the big file to the final check: the
// engine's rules in steps. It owns every file it opens and closes them when
// it goes. Whenever the user is asked something, it holds nothing on the
// pieces' medium: no piece, no folder open, everything written so far
// flushed, so that the medium can be unmounted and changed.
class TransferRun
{
public:
    TransferRun(Convert &job, TransferUi &ui, bool splitting, const TransferOptions &options);

    TransferResult run();

private:
    // Each step returns 0 to go on, or the outcome code it ended with
    // (after fail() noted why).
    int prepare();
    int openBigFileForSplit();
    int refuseAliasedPieces();
    int openBigFileForJoin();
    int openRebuildFile();
    int lockSeries();
    int transferPieces();
    int preparePiece(int j);
    int askForMedium(int j);
    // Whether the user, having given up piece j's medium, goes on without it.
    bool leavesOut(int j);
    void leaveOut(int j);
    // The left-out pieces' bytes, filled in before the file is put in place.
    int fillLeftOut();
    int sizeByFreeSpace(int j);
    int openPieceForSplit(int j, FileOps::Descriptor &piece, struct stat &status);
    int openPieceForJoin(int j, FileOps::Descriptor &piece, struct stat &status);
    int copyPiece(int j, const FileOps::Descriptor &piece, const struct stat &status);
    int checkCopiedSizes(int j, const FileOps::Descriptor &piece, const struct stat &status,
                         qint64 copied, int aheadError);
    int finishPiece(int j, const FileOps::Descriptor &piece);
    int observePieceDone(int j, const FileOps::Descriptor &piece);
    bool flushesEachPiece() const;
    int deleteJoinedPiece(int j);
    bool piecesHoldHoles(int first) const;
    void deletePiece(int j);
    int finishSplit();
    int finishJoin();
    // A big file that is a stream (TransferRunStream.cpp): opened from the
    // job's descriptor; pieces as long as it lasts.
    int openStreamForSplit();
    int openStreamForJoin();
    int readAhead(bool &more);
    qint64 copyFromStream(const PieceSpan &span, CopyObserver *seer, int &error);
    int continueStream();
    // Leaves what a failed transfer wrote as the failure rules say; returns code.
    int leaveBehind(int code);
    void keepOnlyWrittenPieces();
    void removeCutShortPiece();

    // Asks the user, with nothing held on the pieces' medium meanwhile.
    // Returns 0 for Yes, the outcome code otherwise.
    int askWithMediumFree(const QString &text, TransferUi::Icon icon);
    // Closes everything that is open on the pieces' medium, after flushing
    // what is still to be written there; the errno when the medium refused
    // it, else 0.
    int releaseMedium();
    FileOps::Descriptor openPiece(int flags, struct stat &status);
    int pieceFolder();
    void reserveForPiece(const FileOps::Descriptor &piece, const FileOps::FileIdentity &identity,
                         qint64 size);
    bool writesAreLarge(qint64 bytes, qint64 pieces) const;
    qint64 freeSpace(const QString &folder) const;
    // Notes why the run ends: the file concerned, the system's reason, else
    // the catalogue's reason (a message number). The outcome code follows
    // from the cause, and from the piece concerned for a piece that could not
    // be opened or was refused (failAt's). Returns the code.
    int fail(TransferResult::Cause cause, const QString &path = {}, int osError = 0,
             int reasonMessage = 0);
    int failAt(int piece, TransferResult::Cause cause, const QString &path = {}, int osError = 0,
               int reasonMessage = 0);
    int failOpening(TransferResult::Cause cause, const QString &path, int piece = 0);

    Convert &m_job;
    TransferUi &m_ui;
    const bool m_splitting;
    const TransferOptions m_options;
    const bool m_stream;            // the big file is the job's open stream
    bool m_pause = false;           // asked before each piece
    bool m_flushEachPiece = false;
    bool m_reserveRebuild = false;
    TransferResult m_result;

    ProgressMeter m_progress;
    std::optional<PieceCopier> m_copier;

    FileOps::Descriptor m_big;            // the big file: read when splitting
    FileOps::FileIdentity m_bigIdentity;
    struct stat m_bigStatus {};           // splitting: the big file at the opening
    QList<qint64> m_plan;                 // a split's sizes fixed from the start, for the observer
    qint64 m_bigSize = 0;                 // splitting: the big file's size at the opening
    qint64 m_remaining = 0;               // free-space sizing: bytes not yet given to a piece
    qint64 m_streamPieceSize = 0;         // a split of a stream: every piece's size
    bool m_streamEnded = false;           // a split of a stream: its last byte is in a piece
    // A split of a stream: what the last read ahead gave and no piece has
    // taken yet, from m_aheadAt up to m_aheadEnd of the buffer.
    std::unique_ptr<char[]> m_ahead;
    qint64 m_aheadCapacity = 0;
    qint64 m_aheadAt = 0;
    qint64 m_aheadEnd = 0;
    char m_aheadByte = 0;                 // the buffer when no larger one can be had
    SeriesLock m_seriesLock;              // the series, for the whole run
    FileOps::Descriptor m_pieceFolder;    // the pieces' folder, while no question is open
    std::map<quint64, FileOps::Descriptor> m_pieceVolumes;   // to flush: a piece on each volume
    std::map<quint64, bool> m_reserveOnVolume;               // splitting: by device of the pieces
    FileOps::Descriptor m_oldBig;         // joining: the file already at the big file's path, locked
    QString m_bigTarget;                  // joining: the path the rebuilt file goes to
    FileOps::FolderAndName m_bigPlace;    // joining: its folder and name, as looked at
    QString m_rebuildPath;                // joining: the file it is rebuilt in until then
    FileOps::FolderAndName m_rebuildPlace;   // joining: its folder and name
    FileOps::Descriptor m_rebuild;
    std::vector<FileOps::FileIdentity> m_pieceIdentities;   // splitting: element j is piece j's
    // Splitting: the pieces written on the medium now in. Files on another
    // medium are no longer comparable (a new medium may reuse the numbers
    // that name a file on the last one).
    QSet<FileOps::FileIdentity> m_written;
    int m_firstOnMedium = 1;
    qint64 m_measuredSoFar = 0;           // a paused join: pieces measured on insertion
    qint64 m_pieceTotal = 0;              // bytes of the pieces finished and checked
    int m_piecesDone = 0;                 // pieces finished and checked
    QList<int> m_leftOut;                 // joining over media: pieces left out, a hole each
    bool m_resumed = false;               // joining: gone on from a partly rebuilt file
    bool m_piecesDeleted = false;         // joining: a piece was deleted after its check
};
