#pragma once

#include "transfer/CopyObserver.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <sys/stat.h>

class OrderedSums;
class PieceSums;
class Sha256;

// Sums a transfer's pieces with SHA-256 beside the copy, which stays the
// kernel's: the bytes are read once more, from the page cache or the shared
// blocks, never pushed through the copy. A split's hasher (sumWholeFile)
// reads the big file once in order for the whole file's sum and each
// piece's (OrderedSums), from the start where the plan is known, else each
// piece from the moment its copy starts; a stream, which cannot be read
// again, is copied into the same sums' ring as it passes, and summed there
// on their threads. A join's hasher reads the pieces on a pool of threads,
// several at once (PieceSums), each beside its copy, and sums a small piece
// from the copy's own buffer as it passes, where a read of its own would
// cost more than the piece. When it is given
// the sums a series should have, a piece whose sum differs stops the
// transfer.
class SeriesHasher final : public CopyObserver
{
public:
    explicit SeriesHasher(bool sumWholeFile);
    ~SeriesHasher() override;
    SeriesHasher(const SeriesHasher &) = delete;
    SeriesHasher &operator=(const SeriesHasher &) = delete;

    // The sums pieces 1..N must have (1-based, element 0 unused). With
    // eachPiece, pieceDone(j) waits for piece j's sum and refuses piece j
    // when it differs (something is done with piece j next, such as deleting
    // it). Otherwise only pieceDone(N) waits, for every sum, and names the
    // first piece that differs; an earlier pieceDone refuses only once a
    // difference is already known, and names that piece.
    void expectSums(const QList<QByteArray> &sums, bool eachPiece);
    // A join whose copy waits for each piece's sum (pieceDone with
    // eachPiece): the pieces after the one opened, pathOf naming them, are
    // read a few ahead of the copy on the pool's threads, so that each sum
    // is in by the time its copy is done. Such a sum counts only when the
    // copy opens the very file it was read from, unchanged; else the piece
    // is read again beside its copy.
    void readAhead(std::function<QString(int piece)> pathOf, int pieceCount);

    // A split's pieces are read from the big file, from the plan when it
    // comes, else each from its copy's start (a stream's are asked for
    // through the buffer); a join's small piece is asked for through the
    // buffer, any other read beside its copy (one whose opened state is not
    // given, once its copy passed).
    bool pieceOpened(const PieceBytes &bytes) override;
    void bytesCopied(int piece, const char *data, qint64 size) override;
    int pieceDone(const PieceBytes &bytes) override;
    void releasePieces(bool ended) override;

    // Waits until every piece handed over has been summed and stops the
    // threads. The results below are complete only after this. A split
    // that failed (not complete) leaves the rest of the big file unread.
    void finish(bool complete = true);
    // The sums of the pieces that were done, 1-based (element 0 unused).
    QList<QByteArray> pieceSums() const;
    // The sum of all bytes in order; empty unless asked for.
    QByteArray wholeSum() const { return m_wholeSum; }
    // The first piece whose sum differs from the one expected; 0 when none.
    int damagedPiece() const { return m_damagedPiece; }
    // Whether the piece got no sum because it could not be read.
    bool unreadable(int piece) const
    {
        std::lock_guard lock(m_mutex);
        return m_unreadable.contains(piece);
    }

private:
    // What was read ahead of a piece's copy: the file's state when opened,
    // and its sum once in.
    struct ReadAhead
    {
        struct stat opened {};
        bool summed = false;
        QByteArray sum;
        bool unreadable = false;
        bool taken = false;      // the copy opened that very file: the sum counts
        bool refused = false;    // it opened another, or the file changed
    };

    void handOverPlan(const PieceBytes &first);
    // Piece `piece` is opened for its copy: whether a sum read ahead of it
    // counts (then it stands for one read beside the copy).
    bool takeReadAhead(int piece, const struct stat *opened);
    void readAheadFrom(int piece);
    void summedAhead(int piece, const QByteArray &sum, bool unreadable);
    void tellCopying(bool running);
    // The piece's copy passed: its sum counts, or it is read now.
    void copied(const PieceBytes &bytes);
    void summed(int piece, const QByteArray &sum);
    // Keeps a sum that counts; call with the mutex held.
    void keep(int piece, const QByteArray &sum);
    // Whether piece's sum is known to differ; call with the mutex held.
    bool differs(int piece) const;
    int firstDifferent() const;

    const bool m_sumWholeFile;
    std::unique_ptr<OrderedSums> m_ordered;
    std::unique_ptr<PieceSums> m_pool;
    std::unique_ptr<Sha256> m_small;    // the piece passing the buffer
    int m_smallPiece = 0;
    int m_shownPiece = 0;               // the last piece asked for through the buffer
    int m_handedOver = 0;               // the last piece a split's reader has been given
    qint64 m_copiedEnd = 0;             // where the last piece a split copied ends in the big file
    bool m_toldCopying = false;         // the split's sums were told that a copy runs

    mutable std::mutex m_mutex;
    QList<QByteArray> m_pieceSums;      // written under the mutex
    QList<bool> m_summed;               // a sum arrived for the piece
    QList<int> m_done;                  // pieces done, in order
    // Pieces read beside their copy: their sums count once the copy passed.
    QSet<int> m_readBeside;
    QSet<int> m_copied;                 // of those, the pieces whose copy passed
    QSet<int> m_unreadable;             // pieces that could not be read for their sums
    QHash<int, QByteArray> m_waiting;   // sums of those whose copy is still running
    QByteArray m_wholeSum;
    std::function<QString(int)> m_aheadPath;   // unset: nothing is read ahead
    int m_aheadCount = 0;               // the series' pieces
    int m_aheadNext = 0;                // the next piece to read ahead
    QHash<int, ReadAhead> m_ahead;      // read ahead, by piece; under the mutex
    std::condition_variable m_kept;     // a sum that counts came in
    QList<QByteArray> m_expected;
    bool m_answerEachPiece = true;
    int m_firstDifferent = 0;           // written under the mutex
    int m_damagedPiece = 0;
    bool m_finished = false;
};
