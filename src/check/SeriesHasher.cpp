#include "check/SeriesHasher.h"

#include "base/FileOps.h"

#include "check/OrderedSums.h"
#include "check/PieceSums.h"
#include "check/Sha256.h"

#include <QFile>

#include <fcntl.h>

namespace {

// A join's piece below this size is summed from the copy's buffer: its
// own read (an open, a read, a hand-over to a thread) would cost more than
// the copy (32,760 one-byte pieces so took five times as long as cat).
constexpr qint64 SmallPiece = qint64(64) << 10;
// How far a join's sums are read ahead of a copy that waits for each of
// them: enough pieces to keep the pool's threads busy, and few enough
// bytes that they are still in the cache when their copy comes.
constexpr int MostPiecesAhead = 16;
constexpr qint64 MostBytesAhead = qint64(64) << 20;

} // namespace

SeriesHasher::SeriesHasher(bool sumWholeFile)
    : m_sumWholeFile(sumWholeFile)
{
    m_pieceSums.append(QByteArray());
    m_summed.append(false);
    if (sumWholeFile)
        m_ordered = std::make_unique<OrderedSums>();
    else
        m_pool = std::make_unique<PieceSums>(
            [this](int piece, const QByteArray &sum, bool unreadable) {
                if (piece < 0)
                    return summedAhead(-piece, sum, unreadable);   // read ahead of its copy
                if (unreadable) {
                    std::lock_guard lock(m_mutex);
                    m_unreadable.insert(piece);
                }
                summed(piece, sum);
            });
}

SeriesHasher::~SeriesHasher()
{
    finish();
}

void SeriesHasher::expectSums(const QList<QByteArray> &sums, bool eachPiece)
{
    m_expected = sums;
    m_answerEachPiece = eachPiece;
    std::lock_guard lock(m_mutex);
    m_pieceSums.reserve(sums.size());
    m_summed.reserve(sums.size());
    m_done.reserve(sums.size());
}

void SeriesHasher::readAhead(std::function<QString(int)> pathOf, int pieceCount)
{
    m_aheadPath = std::move(pathOf);
    m_aheadCount = pieceCount;
    m_aheadNext = 1;
}

// Pieces from piece on, as far as the limits allow, each through a
// descriptor of its own that must not be a link; one that cannot be opened
// is left to its copy. Tasks of the pool read ahead go by their pieces'
// negative numbers.
void SeriesHasher::readAheadFrom(int piece)
{
    m_aheadNext = qMax(m_aheadNext, piece);
    qint64 bytes = 0;
    {
        std::lock_guard lock(m_mutex);
        for (auto entry = m_ahead.cbegin(); entry != m_ahead.cend(); ++entry) {
            if (entry.key() >= piece)
                bytes += entry->opened.st_size;
        }
    }
    while (m_aheadNext <= m_aheadCount && m_aheadNext < piece + MostPiecesAhead && bytes < MostBytesAhead) {
        const int next = m_aheadNext++;
        const FileOps::Descriptor file(
            ::open(QFile::encodeName(m_aheadPath(next)).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        struct stat status;
        if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < SmallPiece)
            continue;
        {
            std::lock_guard lock(m_mutex);
            ReadAhead &ahead = m_ahead[next];
            ahead.opened = status;
        }
        bytes += status.st_size;
        m_pool->add(-next, file.get(), 0, status.st_size, &status);
    }
}

bool SeriesHasher::takeReadAhead(int piece, const struct stat *opened)
{
    std::lock_guard lock(m_mutex);
    const auto ahead = m_ahead.find(piece);
    if (ahead == m_ahead.end())
        return false;
    if (!opened || !FileOps::identityOf(ahead->opened).sameFileAs(FileOps::identityOf(*opened))
        || !FileOps::unchangedBetween(ahead->opened, *opened)) {
        ahead->refused = true;
        return false;
    }
    ahead->taken = true;
    m_readBeside.insert(piece);
    if (ahead->summed) {
        if (ahead->unreadable)
            m_unreadable.insert(piece);
        m_waiting.insert(piece, ahead->sum);
        m_ahead.erase(ahead);
    }
    return true;
}

void SeriesHasher::summedAhead(int piece, const QByteArray &sum, bool unreadable)
{
    std::unique_lock lock(m_mutex);
    const auto ahead = m_ahead.find(piece);
    if (ahead == m_ahead.end())
        return;
    if (ahead->refused) {
        m_ahead.erase(ahead);
        return;
    }
    if (!ahead->taken) {
        ahead->summed = true;
        ahead->sum = sum;
        ahead->unreadable = unreadable;
        return;
    }
    m_ahead.erase(ahead);
    if (unreadable)
        m_unreadable.insert(piece);
    lock.unlock();
    summed(piece, sum);
}

// A split's bytes that cannot be read again (a stream) go to the sums'
// threads, which take them beside the copy; a join's small piece is summed
// here, as it passes.
void SeriesHasher::bytesCopied(int piece, const char *data, qint64 size)
{
    if (m_ordered) {
        m_ordered->feed(data, size);
        return;
    }
    // One sum serves piece after piece; a piece left unfinished does not count.
    if (!m_small)
        m_small = std::make_unique<Sha256>();
    else if (piece != m_smallPiece && m_smallPiece != 0)
        m_small->restart();
    m_smallPiece = piece;
    m_small->add(data, size);
}

// A split's pieces are read from the big file beside the copy: their bytes
// are there already, so the copy does not wait for the sums, nor the sums
// for the end of the copy. Known from the start, they are summed in one
// stream across their ends; else each as its copy starts.
bool SeriesHasher::pieceOpened(const PieceBytes &bytes)
{
    const int piece = bytes.piece;
    if (m_ordered && bytes.source < 0) {
        // A stream: the sums are fed its bytes as they pass; the copy keeps
        // this thread busy from the first piece to the end.
        m_ordered->add(piece, -1, m_copiedEnd, bytes.size);
        m_handedOver = piece;
        tellCopying(true);
        return true;
    }
    if (!m_ordered && (bytes.source < 0 || bytes.size < SmallPiece)) {
        m_shownPiece = piece;
        return true;
    }
    if (m_ordered) {
        if (bytes.plan)
            handOverPlan(bytes);
        if (piece > m_handedOver) {
            m_ordered->add(piece, bytes.source, bytes.offset, bytes.size);
            m_handedOver = piece;
        }
        tellCopying(true);
        return false;
    }
    // Any other is read beside its copy, on the pool's threads: read after
    // it, its sum would keep the copy waiting (100 MiB pieces took a third
    // longer checked than unchecked, diskette-sized ones 1.7 times as long
    // as cat). Where the copy waits for each sum, the next ones are read
    // ahead of it.
    if (m_aheadPath) {
        const bool taken = takeReadAhead(piece, bytes.opened);
        readAheadFrom(piece + 1);
        if (taken)
            return false;
    }
    if (bytes.opened) {
        {
            std::lock_guard lock(m_mutex);
            m_readBeside.insert(piece);
        }
        m_pool->add(piece, bytes.source, bytes.offset, bytes.size, bytes.opened);
    }
    return false;
}

void SeriesHasher::tellCopying(bool running)
{
    if (m_toldCopying == running)
        return;
    m_toldCopying = running;
    m_ordered->copying(running);
}

void SeriesHasher::handOverPlan(const PieceBytes &first)
{
    if (m_handedOver != 0)
        return;
    const QList<qint64> &sizes = *first.plan;
    qint64 offset = first.offset;
    for (qsizetype j = 1; j < sizes.size(); ++j) {
        m_ordered->add(int(j), first.source, offset, sizes[j]);
        offset += sizes[j];
    }
    m_handedOver = int(sizes.size()) - 1;
}

void SeriesHasher::copied(const PieceBytes &bytes)
{
    const int piece = bytes.piece;
    {
        std::lock_guard lock(m_mutex);
        if (m_readBeside.contains(piece)) {
            m_copied.insert(piece);
            if (const auto sum = m_waiting.constFind(piece); sum != m_waiting.cend()) {
                keep(piece, *sum);
                m_waiting.erase(sum);
            }
            return;
        }
    }
    if (m_ordered && bytes.source < 0) {
        // The stream may have ended within the piece.
        m_ordered->cut(piece, bytes.size);
        m_copiedEnd += bytes.size;
    } else if (m_ordered) {
        // Handed over when it was opened. The copy goes on with the next
        // piece at once: the sums still share a processor.
        m_copiedEnd = bytes.offset + bytes.size;
    } else {
        m_pool->add(piece, bytes.source, bytes.offset, bytes.size);
    }
}

int SeriesHasher::pieceDone(const PieceBytes &bytes)
{
    const int piece = bytes.piece;
    if (m_shownPiece == piece) {
        // Summed from the buffer (an empty piece showed no byte at all).
        QByteArray sum;
        if (m_small && m_smallPiece == piece) {
            sum = m_small->result();   // which starts the sum again
        } else {
            if (m_small && m_smallPiece != 0)
                m_small->restart();
            sum = Sha256().result();
        }
        m_smallPiece = 0;
        summed(piece, sum);
    } else {
        copied(bytes);
    }
    std::unique_lock lock(m_mutex);
    m_done.append(piece);
    if (m_expected.isEmpty())
        return 0;
    const bool last = piece >= m_expected.size() - 1;
    if (!m_answerEachPiece && !last)
        return firstDifferent();
    if (m_answerEachPiece && !last && m_aheadPath) {
        // The pieces read ahead are not waited for, only this one.
        m_kept.wait(lock, [this, piece] { return m_summed.value(piece); });
    } else {
        lock.unlock();
        m_pool->waitForAll();
        lock.lock();
    }
    if (m_answerEachPiece)
        return differs(piece) ? piece : 0;
    for (int j = 1; j < m_expected.size(); ++j) {
        if (differs(j))
            return j;   // a piece never summed counts as differing
    }
    return 0;
}

// A split's hasher reads only the big file; once it has read every piece
// copied, the big file may be checked for changes since the split began,
// and the sums are those of bytes read before that check. The rest of a
// piece whose copy failed is not waited for.
//
// A split's copy keeps a processor busy from its first piece until it ends
// or waits for a medium: on a machine of two processors the sums share the
// other one meanwhile (told once, not per piece: between two pieces the
// copy stops for no more than an open and a close, and each telling cost
// futex calls and wake-ups, and let the two sums drift apart, to be summed
// each on its own until they met again), and take one each from here on.
void SeriesHasher::releasePieces(bool ended)
{
    Q_UNUSED(ended);
    if (m_pool) {
        m_pool->waitForAll();
        return;
    }
    tellCopying(false);
    m_ordered->waitForReads(m_copiedEnd);
}

// A sum of a piece read beside its copy waits until that copy has passed:
// a piece the engine refused (changed, of another size) is none of the
// check's business.
void SeriesHasher::summed(int piece, const QByteArray &sum)
{
    std::lock_guard lock(m_mutex);
    if (m_readBeside.contains(piece) && !m_copied.contains(piece)) {
        m_waiting.insert(piece, sum);
        return;
    }
    keep(piece, sum);
}

void SeriesHasher::keep(int piece, const QByteArray &sum)
{
    m_kept.notify_all();
    if (m_pieceSums.size() <= piece) {
        m_pieceSums.resize(piece + 1);
        m_summed.resize(piece + 1);
    }
    m_pieceSums[piece] = sum;
    m_summed[piece] = true;
    if (!m_expected.isEmpty() && differs(piece) && (m_firstDifferent == 0 || piece < m_firstDifferent))
        m_firstDifferent = piece;
}

bool SeriesHasher::differs(int piece) const
{
    return piece >= m_expected.size() || m_pieceSums.value(piece) != m_expected[piece];
}

// The first piece whose sum is known and differs; 0 when none. Kept as the
// sums come, so that a long series of small pieces asks nothing per piece.
int SeriesHasher::firstDifferent() const
{
    return m_firstDifferent;
}

QList<QByteArray> SeriesHasher::pieceSums() const
{
    std::lock_guard lock(m_mutex);
    QList<QByteArray> sums(m_pieceSums.size());
    for (const int j : m_done)
        sums[j] = m_pieceSums[j];
    return sums;
}

void SeriesHasher::finish(bool complete)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_pool) {
        m_pool->finish();
        std::lock_guard lock(m_mutex);
        m_damagedPiece = m_expected.isEmpty() ? 0 : firstDifferent();
        return;
    }
    m_ordered->finish(complete);
    const QList<QByteArray> sums = m_ordered->pieceSums();
    for (qsizetype j = 1; j < sums.size(); ++j) {
        if (!sums[j].isEmpty())
            summed(int(j), sums[j]);
    }
    m_wholeSum = m_ordered->wholeSum();
}
