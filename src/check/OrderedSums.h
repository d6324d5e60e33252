#pragma once

#include "base/FileOps.h"
#include "check/PairedSha256.h"
#include "base/WorkThreads.h"

#include <QByteArray>
#include <QList>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// The sums of a split: one reader goes through the big file once, in order,
// into a ring of blocks, and from the ring one sum takes the whole file and
// another each piece in turn (many small pieces to a block). Reading, the
// whole and the pieces each get a thread where the system gives three;
// with fewer, threads take more than one part, and with none the caller
// does all of it when pieces are handed over. The ring is all the memory
// it takes, whatever the pieces' sizes; the reader stays at most the ring
// ahead of the pieces handed over.
//
// Where both sums fall to one processor (one thread takes both, or this
// program may use at most two processors while the kernel's copy keeps one
// busy), the whole's thread takes both sums of a block in one pass, their
// rounds interleaved (PairedSha256), so that they cost little more than
// one.
class OrderedSums
{
public:
    OrderedSums();
    ~OrderedSums();
    OrderedSums(const OrderedSums &) = delete;
    OrderedSums &operator=(const OrderedSums &) = delete;

    // Piece `piece` is size bytes of file from offset on, right after the
    // piece before it. The file is read through a descriptor of its own.
    // With file -1 the bytes are not read but fed, as they pass (a stream).
    void add(int piece, int file, qint64 offset, qint64 size);
    // The next bytes of a stream whose pieces are added with file -1: copied
    // into the ring, where the sums take them on their own threads. Waits
    // only while the ring is full.
    void feed(const char *data, qint64 size);
    // Piece `piece` of a stream ended after size bytes (the stream ended
    // within it), fewer than it was added with.
    void cut(int piece, qint64 size);
    // Whether the copy keeps a processor busy now (the kernel's copy of a
    // piece, or the feeding of a stream).
    void copying(bool running);
    // Returns once the file has been read up to end (or could not be read
    // that far, or was given up).
    void waitForReads(qint64 end);
    // Complete: waits for every sum. Otherwise stops as soon as it can.
    void finish(bool complete);

    // 1-based; empty for a piece whose bytes could not all be read.
    QList<QByteArray> pieceSums() const { return m_pieceSums; }
    // Empty when the file could not be read to its end.
    QByteArray wholeSum() const { return m_wholeSum; }

private:
    enum Role { Reading = 1, WholeSum = 2, PieceSums = 4, AllRoles = 7 };
    struct Block
    {
        std::unique_ptr<char[]> data;
        qint64 start = 0;
        qint64 size = 0;
        bool zeros = false;   // a hole: the data is not read
    };
    struct Range
    {
        int piece = 0;
        qint64 offset = 0;
        qint64 size = 0;
    };

    void work();
    int rolesOf(int thread) const;
    // One step of one of roles, with the lock held around it; false when
    // none could make one.
    bool step(int roles, std::unique_lock<std::mutex> &lock);
    bool canRead() const;
    bool slotFree() const;
    qint64 freeSlots() const;
    bool readUpTo(qint64 end) const;
    bool pairsNow(int roles) const;
    bool canSumBoth(int roles) const;
    bool canSumWhole(int roles) const;
    bool canSumPieces(int roles) const;
    void readNext(std::unique_lock<std::mutex> &lock);
    void sumWhole(std::unique_lock<std::mutex> &lock);
    void sumPieces(std::unique_lock<std::mutex> &lock);
    void sumBoth(std::unique_lock<std::mutex> &lock);
    qint64 sumRanges(qint64 at, qint64 end, bool withWhole, std::unique_lock<std::mutex> &lock);
    qint64 blockEnd(qint64 position) const;
    const char *bytesAt(qint64 position) const;
    void runInline();

    std::vector<Block> m_ring;
    FileOps::Descriptor m_file;
    qint64 m_fileSize = 0;
    bool m_holes = false;
    bool m_fed = false;               // the bytes come through feed, not from a file
    bool m_readFailed = false;
    std::deque<Range> m_ranges;       // handed over, not yet summed
    qint64 m_unwokenPieces = 0;       // handed over since the pieces' sum was woken
    qint64 m_unwokenBytes = 0;
    qint64 m_readBlocks = 0;          // blocks read into the ring
    qint64 m_readEnd = 0;             // the file read up to here
    qint64 m_wholeAt = 0;             // the whole file summed up to here
    qint64 m_piecesAt = 0;            // the pieces summed up to here
    bool m_piecesBusy = false;        // a step sums pieces
    PairedSha256 m_sums;              // first: the whole file; second: the piece under way
    const bool m_pairing;             // the processor takes two sums in one pass
    const bool m_shareProcessor;      // at most two processors for this program
    bool m_copying = false;
    QList<QByteArray> m_pieceSums;
    QByteArray m_wholeSum;

    int m_busy = 0;                   // steps under way
    bool m_stopping = false;
    bool m_abandoned = false;
    bool m_finished = false;
    int m_threadCount = -1;           // -1 until the threads are counted
    int m_nextThread = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    WorkThreads m_threads;
};
