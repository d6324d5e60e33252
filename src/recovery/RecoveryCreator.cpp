/*
 * Makes the PAR2 files for a series of pieces while the pieces' own bytes pass through. Bytes
 * given are gathered into blocks, and each full block feeds the file and slice sums and the first
 * window of all recovery slices, as wide as the memory cap allows. finish() must then confirm that
 * the pieces came in full before write() or writeEach() puts anything on the disk. Where the
 * window is narrower than a slice, write() reads the pieces again for the later windows. The file
 * IDs fix the order of the slices in the code, so the digests of the first 16 KiB must be known
 * before the first byte is given.
 */
#include "recovery/RecoveryCreator.h"

#include "recovery/FileBytes.h"
#include "recovery/Galois16.h"
#include "recovery/PairedMd5.h"
#include "recovery/RegionSums.h"
#include "base/WorkThreads.h"
#include "base/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <numeric>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A block of the ring holds bytes of one slice; blocks start at multiples
// of this within their slice, so that every block is aligned alike with
// the recovery slices' buffers.
constexpr qint64 BlockBytes = qint64(1) << 20;
constexpr qint64 First16k = 16384;
constexpr qint64 Alignment = 64;

const char Zeros[64 * 1024] = {};

QByteArray digestOfStart(int fd, qint64 offset, qint64 size)
{
    // A piece shorter than 16 KiB is digested whole. An empty result marks a failed read.
    QByteArray bytes(int(std::min(size, First16k)), '\0');
    if (FileBytes::readAt(fd, bytes.data(), bytes.size(), offset) != bytes.size())
        return QByteArray();
    return Par2::md5Of(bytes);
}

} // namespace

QList<QByteArray> FirstBytesDigests(int source, const QList<qint64> &sizes)
{
    QList<QByteArray> digests;
    // The pieces lie one after another in source, so each starts where the sizes before it add up.
    // One failed read empties the whole list.
    qint64 offset = 0;
    for (qint64 size : sizes) {
        const QByteArray digest = digestOfStart(source, offset, size);
        if (digest.isEmpty())
            return {};
        digests.append(digest);
        offset += size;
    }
    return digests;
}

QList<QByteArray> FirstBytesDigestsOf(const QStringList &paths)
{
    QList<QByteArray> digests;
    for (const QString &path : paths) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        struct stat info = {};
        const bool opened = fd >= 0 && ::fstat(fd, &info) == 0;
        // Unlike FirstBytesDigests(), a file that cannot be read leaves an empty entry, so that
        // digest i still belongs to path i.
        digests.append(opened ? digestOfStart(fd, 0, info.st_size) : QByteArray());
        if (fd >= 0)
            ::close(fd);
    }
    return digests;
}

// What one piece's bytes have given so far; the block gathers them to
// whole runs of a slice, aligned alike with the recovery slices' buffers.
struct RecoveryCreator::Feed
{
    explicit Feed(qint64 blockBytes) : block(blockBytes) {}
    FileBytes::Aligned block;
    // Between two steps offset is blockStart + blockSize: what was given is either already taken
    // or still waiting in the block.
    qint64 offset = 0;            // bytes of the piece given
    qint64 blockStart = 0;        // where the block's first byte lies in the piece
    qint64 blockSize = 0;
    PairedMd5 sums;               // first the piece's, second the slice's
    Par2::Md5 first16k;
    // Runs on over the blocks of one slice and goes back to 0 at the slice's end.
    quint32 sliceCrc = 0;
};

RecoveryCreator::RecoveryCreator(const RecoveryLayout &layout, const QList<QByteArray> &first16k,
                                 qint64 memoryCap)
    : m_layout(layout)
    , m_first16k(first16k)
{
    const int files = int(layout.fileSizes.size());
    for (int f = 0; f < files; ++f) {
        m_fileIds.append(Par2::fileIdOf(first16k.value(f), quint64(layout.fileSizes.at(f)),
                                        layout.fileNames.at(f)));
    }
    // The code numbers the slices file after file in the order of their IDs.
    QList<int> order(files);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return Par2::idBefore(m_fileIds.at(a), m_fileIds.at(b));
    });
    // Two numberings are kept. With files of 3 and 2 slices where the second has the lower ID,
    // m_firstSlice is {2, 0}, the order the code counts in, and m_firstInSeries is {0, 3}, the
    // order given, by which m_sliceSums is laid out.
    m_firstSlice.resize(files);
    int next = 0;
    for (int f : order) {
        m_firstSlice[f] = next;
        next += layout.slicesOf(f);
    }
    next = 0;
    for (int f = 0; f < files; ++f) {
        m_firstInSeries.append(next);
        next += layout.slicesOf(f);
    }
    m_sliceSums.resize(next);
    m_fileDigests.resize(files);
    m_file16kDigests.resize(files);
    m_feeds.resize(size_t(files));

    // The cap is shared among the recovery slices and rounded down to whole runs of 64 bytes. 64
    // MiB for 100 slices give 671088 bytes each, hence a window of 671040. A very small cap still
    // gets 64 bytes a slice, and a window is never wider than a slice.
    const qint64 perSlice = std::max<qint64>(memoryCap / std::max(1, layout.recoverySlices), Alignment);
    m_window = std::min(perSlice / Alignment * Alignment, layout.sliceSize);
    QList<quint32> exponents;
    for (int e = 0; e < layout.recoverySlices; ++e)
        exponents.append(quint32(e));
    m_firstPass = std::make_unique<RegionSums>(0, m_window, exponents);
    // One lock for each BlockBytes of the window, so that threads adding at different offsets of
    // the recovery slices do not wait for one another.
    for (qint64 at = 0; at < m_window; at += BlockBytes)
        m_stripes.push_back(std::make_unique<std::mutex>());
}

RecoveryCreator::~RecoveryCreator() = default;

int RecoveryCreator::passes() const
{
    // Only a slice size of 0 makes the window 0; the test keeps the division below from it.
    // Otherwise the quotient is rounded up: slices of 2097152 bytes with a window of 671040 take 4
    // passes.
    if (m_window <= 0)
        return 1;
    return int((m_layout.sliceSize + m_window - 1) / m_window);
}

// Different files may be given from different threads at once, but one file's bytes must come in
// their order and from one thread at a time, since its Feed is changed without a lock.
void RecoveryCreator::addTo(int file, const char *data, qint64 size)
{
    if (file < 0 || file >= m_layout.fileSizes.size()) {
        m_overflow = m_overflow || size > 0;
        return;
    }
    Feed *feed = nullptr;
    {
        // The lock covers only the making of the Feed. The pointer stays good after it, because
        // m_feeds keeps its size and its entries until finish().
        std::lock_guard lock(m_feedsMutex);
        std::unique_ptr<Feed> &slot = m_feeds[size_t(file)];
        if (!slot)
            slot = std::make_unique<Feed>(BlockBytes);
        feed = slot.get();
    }
    const qint64 sliceSize = m_layout.sliceSize;
    const qint64 fileSize = m_layout.fileSizes.at(file);
    while (size > 0) {
        // More bytes than the layout gives the file: the rest is dropped, and finish() will refuse
        // the whole.
        if (feed->offset >= fileSize) {
            m_overflow = true;
            return;
        }
        // Blocks start at multiples of BlockBytes within their slice.
        const qint64 sliceStart = feed->blockStart / sliceSize * sliceSize;
        // A block ends at the nearest of three: its full size, the slice's end, the file's end.
        // With slices of 2.5 MiB and a file of 3 MiB, blocks end at 1, 2, 2.5 and 3 MiB.
        const qint64 blockEnd = std::min({feed->blockStart - sliceStart + BlockBytes, sliceSize,
                                          fileSize - sliceStart}) + sliceStart;
        const qint64 step = std::min(size, blockEnd - feed->offset);
        std::memcpy(feed->block.data() + feed->blockSize, data, size_t(step));
        feed->blockSize += step;
        feed->offset += step;
        data += step;
        size -= step;
        if (feed->offset == blockEnd) {
            // takeBlock() works out the slice and the place in it from blockStart, so that moves
            // on only afterwards.
            takeBlock(file, *feed);
            feed->blockStart = feed->offset;
            feed->blockSize = 0;
        }
    }
}

// Takes the pieces as one stream and cuts it by their sizes: with sizes 10 and 5, a call with 12
// bytes gives 10 to the first file and 2 to the second. It looks into m_feeds without the lock, so
// it is not to run beside addTo() on another thread.
void RecoveryCreator::add(const char *data, qint64 size)
{
    while (size > 0 && m_file < m_layout.fileSizes.size()) {
        const qint64 given = m_feeds[size_t(m_file)] ? m_feeds[size_t(m_file)]->offset : 0;
        const qint64 step = std::min(size, m_layout.fileSizes.at(m_file) - given);
        addTo(m_file, data, step);
        data += step;
        size -= step;
        if (given + step == m_layout.fileSizes.at(m_file))
            ++m_file;
    }
    // Bytes left after the last file do not belong to the layout.
    m_overflow = m_overflow || size > 0;
}

void RecoveryCreator::takeBlock(int file, Feed &feed)
{
    const qint64 sliceSize = m_layout.sliceSize;
    const qint64 fileSize = m_layout.fileSizes.at(file);
    const char *data = feed.block.data();
    const qint64 size = feed.blockSize;
    feed.sums.addBoth(data, size);
    // Small slices make short blocks, so the first 16 KiB may come in several: with slices of
    // 10000 bytes, the second block gives its first 6384.
    if (feed.blockStart < First16k)
        feed.first16k.add(data, std::min(size, First16k - feed.blockStart));
    feed.sliceCrc = Par2::crc32Of(data, size, feed.sliceCrc);

    const int sliceIndex = int(feed.blockStart / sliceSize);
    const qint64 sliceOffset = feed.blockStart % sliceSize;
    // The recovery slices' share, stripe by stripe under its lock.
    const qint64 end = std::min(sliceOffset + size, m_window);
    if (sliceOffset < end) {
        feed.block.data()[size] = '\0';   // an odd end's last word
        // A block starts at a multiple of BlockBytes in its slice and is no longer than that, so
        // it lies within one stripe and one lock is enough.
        std::lock_guard lock(*m_stripes[size_t(sliceOffset / BlockBytes)]);
        // What lies beyond the window is left to the later passes of write(). The slice goes by
        // its number in the code, not by its place in the series.
        m_firstPass->add(m_firstSlice.at(file) + sliceIndex, sliceOffset, data, end - sliceOffset);
    }

    const bool endsFile = feed.offset == fileSize;
    if (!endsFile && sliceOffset + size < sliceSize)
        return;
    // The last slice of a file counts with zeros to its full size.
    for (qint64 at = sliceOffset + size; at < sliceSize;) {
        const qint64 step = std::min<qint64>(sliceSize - at, sizeof Zeros);
        // Only the slice's sums get the zeros; the file's MD5 covers its real bytes. A file of 10
        // bytes in slices of 4 has 2 zeros added to its third slice. The recovery slices need
        // none, as zeros add nothing to them.
        feed.sums.addSecond(Zeros, step);
        feed.sliceCrc = Par2::crc32Of(Zeros, step, feed.sliceCrc);
        at += step;
    }
    // A slice belongs to one file, so files given side by side write to different entries here.
    Par2::SliceSum &sum = m_sliceSums[m_firstInSeries.at(file) + sliceIndex];
    sum.md5 = feed.sums.secondResult();
    sum.crc = feed.sliceCrc;
    feed.sliceCrc = 0;
    if (endsFile) {
        m_fileDigests[file] = feed.sums.firstResult();
        m_file16kDigests[file] = feed.first16k.take();
    }
}

bool RecoveryCreator::finish(bool complete)
{
    // A second call changes nothing and repeats the first answer.
    if (m_finished)
        return m_complete;
    m_finished = true;
    bool whole = complete && !m_overflow;
    // Each file must have been given to its last byte; a file never begun has no Feed and fails as
    // well.
    for (int f = 0; f < m_layout.fileSizes.size() && whole; ++f)
        whole = m_feeds[size_t(f)] && m_feeds[size_t(f)]->offset == m_layout.fileSizes.at(f);
    // The Feeds are gone from here on, so no bytes may be given after finish().
    m_feeds.clear();
    // The IDs, and with them the slices' numbers in the code, were made from the digests given at
    // the start. If the bytes that came begin differently, the recovery slices were summed for the
    // wrong set.
    m_complete = whole && m_file16kDigests == m_first16k;
    if (m_complete)
        makePackets();
    return m_complete;
}

void RecoveryCreator::makePackets()
{
    m_files.clear();
    QList<QByteArray> bodies;
    for (int f = 0; f < m_layout.fileSizes.size(); ++f) {
        Par2::FileEntry entry;
        entry.id = m_fileIds.at(f);
        entry.md5 = m_fileDigests.at(f);
        entry.md5Of16k = m_file16kDigests.at(f);
        entry.length = quint64(m_layout.fileSizes.at(f));
        entry.name = m_layout.fileNames.at(f);
        m_files.append(entry);
    }
    const QByteArray main = Par2::mainBody(quint64(m_layout.sliceSize), m_fileIds);
    // The set ID is the MD5 of the main packet's body, and all the packets carry it, so that body
    // has to be made before them.
    m_setId = Par2::setIdOf(main);
    m_description = Par2::packet(Par2::PacketType::Main, m_setId, main);
    for (int f = 0; f < m_files.size(); ++f) {
        m_description += Par2::packet(Par2::PacketType::FileDescription, m_setId,
                                      Par2::fileDescriptionBody(m_files.at(f)));
        // m_sliceSums holds the slices of all files in the order given; this cuts out file f's
        // run.
        const QList<Par2::SliceSum> sums = m_sliceSums.mid(m_firstInSeries.at(f), m_layout.slicesOf(f));
        m_description += Par2::packet(Par2::PacketType::SliceChecksums, m_setId,
                                      Par2::sliceChecksumBody(m_fileIds.at(f), sums));
    }
    m_description += Par2::packet(Par2::PacketType::Creator, m_setId,
                                  Par2::creatorBody(RecoveryCreatorText()));
}

namespace {

// A file written whole or not at all: a hidden file beside its place,
// renamed into it once it is on the disk.
struct OutFile
{
    QString path;
    QString temporary;
    int fd = -1;
    FileOps::FileIdentity made;   // the hidden file, as made
};

// A new file of the user's own under path: whatever lay there (a stale
// file, another user's, a link, one of several names) is replaced, never
// written through. -1 with errno set when it cannot be made.
int openNew(const QString &path)
{
    const FileOps::FolderAndName place = FileOps::openFolderOf(path);
    if (!place.folder)
        return -1;
    struct stat status;
    FileOps::Untrusted found;
    FileOps::Descriptor made = FileOps::openToWriteAnew(place.folder.get(), place.name, status, found);
    if (!made)
        return -1;
    if (::ftruncate(made.get(), 0) != 0) {
        // Closing the descriptor may change errno, so the reason is kept across it.
        const int error = errno;
        made.reset();
        errno = error;
        return -1;
    }
    // From here the caller owns the descriptor and has to close it.
    return made.release();
}

QString temporaryFor(const QString &path)
{
    const QFileInfo info(path);
    // film.par2 becomes .film.par2.tmp in the same folder, so that the rename stays within one
    // file system and replaces the target in one step.
    return info.dir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".tmp"));
}

} // namespace

// Adds the bytes from `from` up to `to` of the pieces' slices to sums. The pieces' digests are not
// checked again here, so the files must still hold the bytes that were given before finish().
bool RecoveryCreator::readPass(qint64 from, qint64 to, const QStringList &piecePaths,
                               RegionSums &sums, Written &written)
{
    FileBytes::Aligned aligned(BlockBytes);
    char *buffer = aligned.data();
    const qint64 sliceSize = m_layout.sliceSize;
    for (int f = 0; f < m_layout.fileSizes.size(); ++f) {
        const QString path = piecePaths.value(f);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            written.failedPath = path;
            written.error = errno;
            return false;
        }
        const qint64 fileSize = m_layout.fileSizes.at(f);
        bool read = true;
        for (int k = 0; k < m_layout.slicesOf(f) && read; ++k) {
            // The last slice may be short. When its bytes end before `from`, the loop below does
            // not run for it: the missing rest counts as zeros, which add nothing.
            const qint64 inSlice = std::min(sliceSize, fileSize - k * sliceSize);
            for (qint64 offset = from; offset < std::min(to, inSlice); offset += BlockBytes) {
                const qint64 want = std::min({BlockBytes, to - offset, inSlice - offset});
                if (FileBytes::readAt(fd, buffer, want, k * sliceSize + offset) != want) {
                    written.failedPath = path;
                    // A file that ends too early may leave errno at 0; EIO is then reported, so
                    // that a failure does not look like none.
                    written.error = errno != 0 ? errno : EIO;
                    read = false;
                    break;
                }
                // The sums take words of two bytes; after an odd count the last word's second byte
                // must be zero, not what an earlier read left.
                buffer[want] = '\0';
                sums.add(m_firstSlice.at(f) + k, offset, buffer, want);
            }
        }
        ::close(fd);
        if (!read)
            return false;
    }
    return true;
}

RecoveryCreator::Written RecoveryCreator::write(const QString &base, const QStringList &piecePaths)
{
    Written written;
    if (!m_complete)
        return written;
    const qint64 sliceSize = m_layout.sliceSize;
    const qint64 packetBytes = Par2::RecoveryHeaderSize + sliceSize;
    std::vector<OutFile> out;
    // The index is out[0] and volume v is out[v + 1]; fileOf relies on this.
    out.push_back({RecoveryIndexPath(base), QString(), -1, {}});
    for (const RecoveryLayout::Volume &volume : m_layout.volumes)
        out.push_back({RecoveryVolumePath(base, m_layout, volume), QString(), -1, {}});
    // Closes and removes the hidden files that are still open. It is of use only until the
    // descriptors are closed below, as a file with fd -1 is passed over.
    auto fail = [&](const QString &path, int error) {
        written.failedPath = path;
        written.error = error;
        for (OutFile &file : out) {
            if (file.fd >= 0) {
                ::close(file.fd);
                ::unlink(QFile::encodeName(file.temporary).constData());
            }
        }
        return written;
    };
    for (OutFile &file : out) {
        // The hidden file is one of the user's own: whatever else lies
        // under its name (another user's file, a link, a hard link) is
        // replaced by a new file, never written into.
        file.temporary = temporaryFor(file.path);
        const FileOps::FolderAndName place = FileOps::openFolderOf(file.temporary);
        struct stat status;
        FileOps::Untrusted found;
        FileOps::Descriptor made = place.folder ? FileOps::openToWriteAnew(place.folder.get(), place.name, status, found)
                                                : FileOps::Descriptor();
        if (!made || ::ftruncate(made.get(), 0) != 0)
            return fail(file.path, errno);
        // Remembered so that the rename at the end can tell this file from another one put under
        // its name.
        file.made = FileOps::identityOf(status);
        file.fd = made.release();
    }
    // The index holds the description; each volume its recovery packets,
    // then the description where it fits.
    if (!FileBytes::writeAt(out[0].fd, m_description.constData(), m_description.size(), 0))
        return fail(out[0].path, errno);
    std::vector<qint64> dataAt(size_t(m_layout.recoverySlices));
    std::vector<int> fileOf(size_t(m_layout.recoverySlices));
    for (int v = 0; v < m_layout.volumes.size(); ++v) {
        const RecoveryLayout::Volume &volume = m_layout.volumes.at(v);
        for (int i = 0; i < volume.count; ++i) {
            // Where a slice's data starts in its volume: with a header of 68 bytes and slices of
            // 1000, the third packet's data starts at 2 * 1068 + 68 = 2204. The volumes' exponents
            // must together cover 0 to recoverySlices - 1, for an entry left out would point into
            // the index.
            dataAt[volume.firstExponent + i] = i * packetBytes + Par2::RecoveryHeaderSize;
            fileOf[volume.firstExponent + i] = v + 1;
        }
        if (m_layout.descriptionInVolumes
            && !FileBytes::writeAt(out[size_t(v) + 1].fd, m_description.constData(), m_description.size(),
                        volume.count * packetBytes))
            return fail(out[size_t(v) + 1].path, errno);
    }
    // A packet's MD5 stands in its header but covers all its data, which comes window by window.
    // So one running digest for each slice lives through all passes, fed in rising order, and the
    // headers are written last.
    std::vector<std::unique_ptr<Par2::Md5>> digests;
    for (int e = 0; e < m_layout.recoverySlices; ++e) {
        digests.push_back(std::make_unique<Par2::Md5>());
        const QByteArray start = Par2::recoveryDigestStart(m_setId, quint32(e));
        digests.back()->add(start.constData(), start.size());
    }
    QList<quint32> exponents;
    for (int e = 0; e < m_layout.recoverySlices; ++e)
        exponents.append(quint32(e));
    for (int pass = 0; pass < passes(); ++pass) {
        // With slices of 2097152 bytes and a window of 671040, the fourth pass runs from 2013120
        // to the slice's end and has only 84032 bytes.
        const qint64 from = pass * m_window;
        const qint64 to = std::min(sliceSize, from + m_window);
        std::unique_ptr<RegionSums> later;
        // The first window was summed while the bytes came in, so pass 0 reads no piece.
        RegionSums *sums = m_firstPass.get();
        if (pass > 0) {
            // Freed before the next window is made, so that two are not held at once. writeEach()
            // cannot work after this and checks for it.
            m_firstPass.reset();   // its memory serves the next window
            later = std::make_unique<RegionSums>(from, to, exponents);
            if (!readPass(from, to, piecePaths, *later, written))
                return fail(written.failedPath, written.error);
            sums = later.get();
        }
        // Each recovery slice's digest and bytes on a thread of their own.
        std::atomic<int> next{0};
        std::atomic<int> failedAt{-1};
        std::atomic<int> failedError{0};
        RunOnThreads(UsefulThreads(8), [&] {
            // A slice is drawn by one thread only, so its digest needs no lock, and the writes go
            // to separate places even within one volume. After a failure no further slices are
            // begun.
            for (int e = next++; e < m_layout.recoverySlices && failedAt < 0; e = next++) {
                const char *bytes = sums->buffer(e);
                digests[size_t(e)]->add(bytes, to - from);
                const OutFile &file = out[size_t(fileOf[size_t(e)])];
                if (!FileBytes::writeAt(file.fd, bytes, to - from, dataAt[size_t(e)] + from)) {
                    failedError = errno;
                    failedAt = fileOf[size_t(e)];
                }
            }
        });
        if (failedAt >= 0)
            return fail(out[size_t(failedAt.load())].path, failedError);
    }
    for (int e = 0; e < m_layout.recoverySlices; ++e) {
        const QByteArray header = Par2::recoveryHeader(m_setId, quint32(e), sliceSize,
                                                       digests[size_t(e)]->take());
        OutFile &file = out[size_t(fileOf[size_t(e)])];
        if (!FileBytes::writeAt(file.fd, header.constData(), header.size(),
                     dataAt[size_t(e)] - Par2::RecoveryHeaderSize))
            return fail(file.path, errno);
    }
    // All files are brought to the disk before the first rename, so a failure up to here leaves
    // whatever stood under the final names untouched.
    for (OutFile &file : out) {
        if (::fsync(file.fd) != 0)
            return fail(file.path, errno);
    }
    for (OutFile &file : out) {
        ::close(file.fd);
        file.fd = -1;
    }
    for (OutFile &file : out) {
        // Only the file made is put in place, not one put under its name since.
        struct stat named;
        // lstat does not follow a link, so a link put under the hidden name is not taken for the
        // file made.
        const bool same = ::lstat(QFile::encodeName(file.temporary).constData(), &named) == 0
                          && FileOps::identityOf(named).sameFileAs(file.made);
        if (!same || ::rename(QFile::encodeName(file.temporary).constData(),
                              QFile::encodeName(file.path).constData()) != 0) {
            const int error = same ? errno : EEXIST;
            // The files renamed before this one stay in place and are listed in written.paths;
            // their hidden names no longer exist, so this removes only the rest.
            for (OutFile &rest : out)
                ::unlink(QFile::encodeName(rest.temporary).constData());
            written.failedPath = file.path;
            written.error = error;
            return written;
        }
        written.paths.append(file.path);
    }
    // A rename is lasting only once the folder is on the disk as well. A failure here is not
    // reported, as the files are in place.
    const int folder = ::open(QFile::encodeName(QFileInfo(out[0].path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    written.ok = true;
    return written;
}

RecoveryCreator::Written RecoveryCreator::writeEach(const QString &base,
                                                    const std::function<bool(const QString &path)> &beforeFile)
{
    Written written;
    // Whole recovery slices are needed in memory, since the pieces are not read again: one pass
    // only, and its window not yet given up by write().
    if (!m_complete || passes() != 1 || !m_firstPass)
        return written;
    const qint64 sliceSize = m_layout.sliceSize;
    // Each file in full: the index, then the volumes with their packets and
    // the set's description.
    auto writeFile = [&](const QString &path, const RecoveryLayout::Volume *volume) {
        const QString temporary = temporaryFor(path);
        const int fd = openNew(temporary);
        if (fd < 0) {
            written.failedPath = path;
            written.error = errno;
            return false;
        }
        bool good = true;
        qint64 at = 0;
        // The index comes with a null volume, so it has no recovery packets and starts with the
        // description. As a slice is at hand in full, its MD5 is ready before its header, and the
        // file is written from front to back.
        for (int i = 0; volume && i < volume->count && good; ++i) {
            const quint32 exponent = volume->firstExponent + quint32(i);
            const char *bytes = m_firstPass->buffer(int(exponent));
            Par2::Md5 md5;
            const QByteArray start = Par2::recoveryDigestStart(m_setId, exponent);
            md5.add(start.constData(), start.size());
            md5.add(bytes, sliceSize);
            const QByteArray header = Par2::recoveryHeader(m_setId, exponent, sliceSize, md5.take());
            good = FileBytes::writeAt(fd, header.constData(), header.size(), at)
                && FileBytes::writeAt(fd, bytes, sliceSize, at + header.size());
            at += header.size() + sliceSize;
        }
        if (good && (!volume || m_layout.descriptionInVolumes))
            good = FileBytes::writeAt(fd, m_description.constData(), m_description.size(), at);
        good = good && ::fsync(fd) == 0;
        // Kept before close, which may change errno.
        const int error = errno;
        ::close(fd);
        good = good && ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
        if (!good) {
            written.failedPath = path;
            written.error = error != 0 ? error : errno;
            ::unlink(QFile::encodeName(temporary).constData());
            return false;
        }
        const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
        written.paths.append(path);
        return true;
    };
    // The entries point into m_layout.volumes, which must stay as it is until the last file is
    // written.
    QList<std::pair<QString, const RecoveryLayout::Volume *>> files{{RecoveryIndexPath(base), nullptr}};
    for (const RecoveryLayout::Volume &volume : m_layout.volumes)
        files.append({RecoveryVolumePath(base, m_layout, volume), &volume});
    for (const auto &[path, volume] : files) {
        // Asked before each file is begun. On a no, the files finished before stay in place and in
        // written.paths.
        if (!beforeFile(path)) {
            written.declined = true;
            return written;
        }
        if (!writeFile(path, volume))
            return written;
    }
    written.ok = true;
    return written;
}
