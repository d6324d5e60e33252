#include "RecoveryCreator.h"

#include "FileOps.h"
#include "Galois16.h"
#include "RegionSums.h"
#include "WorkThreads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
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
constexpr int RingBlocks = 16;
constexpr qint64 First16k = 16384;
constexpr qint64 Alignment = 64;

const char Zeros[64 * 1024] = {};

qint64 readAt(int fd, char *to, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, to + done, size_t(size - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

QByteArray digestOfStart(int fd, qint64 offset, qint64 size)
{
    QByteArray bytes(int(std::min(size, First16k)), '\0');
    if (readAt(fd, bytes.data(), bytes.size(), offset) != bytes.size())
        return QByteArray();
    return Par2::md5Of(bytes);
}

} // namespace

QList<QByteArray> FirstBytesDigests(int source, const QList<qint64> &sizes)
{
    QList<QByteArray> digests;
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
        digests.append(opened ? digestOfStart(fd, 0, info.st_size) : QByteArray());
        if (fd >= 0)
            ::close(fd);
    }
    return digests;
}

struct RecoveryCreator::Block
{
    std::unique_ptr<char[]> storage;
    char *data = nullptr;        // aligned
    int file = 0;
    qint64 fileOffset = 0;
    int slice = 0;               // in the code's order
    int seriesSlice = 0;         // in series order
    qint64 sliceOffset = 0;
    qint64 size = 0;
    bool endsSlice = false;
    bool endsFile = false;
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
        m_total += layout.fileSizes.at(f);
    }
    // The code numbers the slices file after file in the order of their IDs.
    QList<int> order(files);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return Par2::idBefore(m_fileIds.at(a), m_fileIds.at(b));
    });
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

    const qint64 perSlice = std::max<qint64>(memoryCap / std::max(1, layout.recoverySlices), Alignment);
    m_window = std::min(perSlice / Alignment * Alignment, layout.sliceSize);
    QList<quint32> exponents;
    for (int e = 0; e < layout.recoverySlices; ++e)
        exponents.append(quint32(e));
    m_firstPass = std::make_unique<RegionSums>(0, m_window, exponents);

    m_fileMd5 = std::make_unique<Par2::Md5>();
    m_file16kMd5 = std::make_unique<Par2::Md5>();
    m_sliceMd5 = std::make_unique<Par2::Md5>();
    for (int b = 0; b < RingBlocks; ++b) {
        auto block = std::make_unique<Block>();
        block->storage = std::make_unique<char[]>(size_t(BlockBytes + Alignment + 2));
        const auto at = reinterpret_cast<std::uintptr_t>(block->storage.get());
        block->data = block->storage.get() + (Alignment - at % Alignment) % Alignment;
        m_ring.push_back(std::move(block));
    }
    // The recovery slices' share grows with their count; the sums take a
    // lane each.
    m_regionLanes = std::clamp((layout.recoverySlices + 3) / 4, 1, std::max(1, UsefulThreads(16) - 3));
    m_laneDone.assign(size_t(FirstRegion + m_regionLanes), 0);
    m_laneBusy.assign(m_laneDone.size(), false);
    startThreads();
}

RecoveryCreator::~RecoveryCreator()
{
    finish(false);
}

int RecoveryCreator::passes() const
{
    if (m_window <= 0)
        return 1;
    return int((m_layout.sliceSize + m_window - 1) / m_window);
}

void RecoveryCreator::startThreads()
{
    m_threads = std::make_unique<WorkThreads>();
    const int lanes = int(m_laneDone.size());
    m_threads->start(std::min(lanes, UsefulThreads(lanes)), [this] { work(); });
}

void RecoveryCreator::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (step(lock))
            continue;
        if (m_stopping)
            return;
        m_wake.wait(lock);
    }
}

bool RecoveryCreator::step(std::unique_lock<std::mutex> &lock)
{
    for (size_t lane = 0; lane < m_laneDone.size(); ++lane) {
        if (m_laneBusy[lane] || m_laneDone[lane] >= m_filled)
            continue;
        m_laneBusy[lane] = true;
        Block &block = *m_ring[size_t(m_laneDone[lane] % RingBlocks)];
        lock.unlock();
        run(int(lane), block);
        lock.lock();
        m_laneBusy[lane] = false;
        ++m_laneDone[lane];
        m_wake.notify_all();
        return true;
    }
    return false;
}

void RecoveryCreator::run(int lane, Block &block)
{
    const qint64 sliceSize = m_layout.sliceSize;
    switch (lane) {
    case FileSums:
        m_fileMd5->add(block.data, block.size);
        if (block.fileOffset < First16k)
            m_file16kMd5->add(block.data, std::min(block.size, First16k - block.fileOffset));
        if (block.endsFile) {
            m_fileDigests[block.file] = m_fileMd5->take();
            m_file16kDigests[block.file] = m_file16kMd5->take();
        }
        return;
    case SliceDigests:
    case SliceCrcs: {
        const bool digests = lane == SliceDigests;
        if (digests)
            m_sliceMd5->add(block.data, block.size);
        else
            m_sliceCrc = Par2::crc32Of(block.data, block.size, m_sliceCrc);
        if (!block.endsSlice)
            return;
        // The last slice of a file counts with zeros to its full size.
        for (qint64 at = block.sliceOffset + block.size; at < sliceSize;) {
            const qint64 step = std::min<qint64>(sliceSize - at, sizeof Zeros);
            if (digests)
                m_sliceMd5->add(Zeros, step);
            else
                m_sliceCrc = Par2::crc32Of(Zeros, step, m_sliceCrc);
            at += step;
        }
        if (digests)
            m_sliceSums[block.seriesSlice].md5 = m_sliceMd5->take();
        else {
            m_sliceSums[block.seriesSlice].crc = m_sliceCrc;
            m_sliceCrc = 0;
        }
        return;
    }
    default: {
        // Each lane takes its stripe of the block for every recovery slice.
        const int index = lane - FirstRegion;
        const qint64 stripe = (block.size + m_regionLanes - 1) / m_regionLanes;
        const qint64 rounded = (stripe + Alignment - 1) / Alignment * Alignment;
        const qint64 from = rounded * index;
        const qint64 to = std::min(block.size, from + rounded);
        if (from < to)
            m_firstPass->add(block.slice, block.sliceOffset + from, block.data + from, to - from);
        return;
    }
    }
}

void RecoveryCreator::add(const char *data, qint64 size)
{
    const qint64 sliceSize = m_layout.sliceSize;
    std::unique_lock lock(m_mutex);
    while (size > 0 && m_file < m_layout.fileSizes.size()) {
        Block &block = *m_ring[size_t(m_filled % RingBlocks)];
        const qint64 fileSize = m_layout.fileSizes.at(m_file);
        const qint64 sliceIndex = m_fileOffset / sliceSize;
        if (!m_blockOpen) {
            // The block to fill must be free: every lane past its last use.
            const qint64 oldest = *std::min_element(m_laneDone.begin(), m_laneDone.end());
            if (m_filled - oldest >= RingBlocks) {
                if (!step(lock))
                    m_wake.wait(lock);
                continue;
            }
            block.file = m_file;
            block.fileOffset = m_fileOffset;
            block.slice = m_firstSlice.at(m_file) + int(sliceIndex);
            block.seriesSlice = m_firstInSeries.at(m_file) + int(sliceIndex);
            block.sliceOffset = m_fileOffset % sliceSize;
            block.size = 0;
            block.endsSlice = false;
            block.endsFile = false;
            m_blockOpen = true;
        }
        const qint64 blockEnd = std::min({block.sliceOffset + BlockBytes, sliceSize,
                                          fileSize - sliceIndex * sliceSize});
        const qint64 step = std::min(size, blockEnd - (block.sliceOffset + block.size));
        lock.unlock();
        std::memcpy(block.data + block.size, data, size_t(step));
        lock.lock();
        block.size += step;
        data += step;
        size -= step;
        m_fileOffset += step;
        m_added += step;
        if (block.sliceOffset + block.size < blockEnd)
            continue;
        block.endsFile = m_fileOffset == fileSize;
        block.endsSlice = block.endsFile || block.sliceOffset + block.size == sliceSize;
        if (block.endsFile) {
            block.data[block.size] = '\0';   // an odd end's last word
            ++m_file;
            m_fileOffset = 0;
        }
        m_blockOpen = false;
        ++m_filled;
        m_wake.notify_all();
    }
    m_added += size;   // beyond the pieces: finish() says so
}

bool RecoveryCreator::finish(bool complete)
{
    if (m_finished)
        return m_complete;
    {
        std::unique_lock lock(m_mutex);
        if (complete) {
            for (;;) {
                const qint64 oldest = *std::min_element(m_laneDone.begin(), m_laneDone.end());
                if (oldest >= m_filled)
                    break;
                if (!step(lock))
                    m_wake.wait(lock);
            }
        }
        m_stopping = true;
        m_wake.notify_all();
    }
    m_threads->join();
    m_finished = true;
    m_complete = complete && m_added == m_total && m_file16kDigests == m_first16k;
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
    m_setId = Par2::setIdOf(main);
    m_description = Par2::packet(Par2::PacketType::Main, m_setId, main);
    for (int f = 0; f < m_files.size(); ++f) {
        m_description += Par2::packet(Par2::PacketType::FileDescription, m_setId,
                                      Par2::fileDescriptionBody(m_files.at(f)));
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

QString temporaryFor(const QString &path)
{
    const QFileInfo info(path);
    return info.dir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".tmp"));
}

bool writeAt(int fd, const char *data, qint64 size, qint64 offset)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t put = ::pwrite(fd, data + done, size_t(size - done), offset + done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += put;
    }
    return true;
}

} // namespace

bool RecoveryCreator::readPass(qint64 from, qint64 to, const QStringList &piecePaths,
                               RegionSums &sums, Written &written)
{
    auto storage = std::make_unique<char[]>(size_t(BlockBytes + Alignment + 2));
    const auto at = reinterpret_cast<std::uintptr_t>(storage.get());
    char *buffer = storage.get() + (Alignment - at % Alignment) % Alignment;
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
            const qint64 inSlice = std::min(sliceSize, fileSize - k * sliceSize);
            for (qint64 offset = from; offset < std::min(to, inSlice); offset += BlockBytes) {
                const qint64 want = std::min({BlockBytes, to - offset, inSlice - offset});
                if (readAt(fd, buffer, want, k * sliceSize + offset) != want) {
                    written.failedPath = path;
                    written.error = errno != 0 ? errno : EIO;
                    read = false;
                    break;
                }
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
    out.push_back({RecoveryIndexPath(base), QString(), -1});
    for (const RecoveryLayout::Volume &volume : m_layout.volumes)
        out.push_back({RecoveryVolumePath(base, m_layout, volume), QString(), -1});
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
        file.made = FileOps::identityOf(status);
        file.fd = made.release();
    }
    // The index holds the description; each volume its recovery packets,
    // then the description where it fits.
    if (!writeAt(out[0].fd, m_description.constData(), m_description.size(), 0))
        return fail(out[0].path, errno);
    std::vector<qint64> dataAt(size_t(m_layout.recoverySlices));
    std::vector<int> fileOf(size_t(m_layout.recoverySlices));
    for (int v = 0; v < m_layout.volumes.size(); ++v) {
        const RecoveryLayout::Volume &volume = m_layout.volumes.at(v);
        for (int i = 0; i < volume.count; ++i) {
            dataAt[volume.firstExponent + i] = i * packetBytes + Par2::RecoveryHeaderSize;
            fileOf[volume.firstExponent + i] = v + 1;
        }
        if (m_layout.descriptionInVolumes
            && !writeAt(out[size_t(v) + 1].fd, m_description.constData(), m_description.size(),
                        volume.count * packetBytes))
            return fail(out[size_t(v) + 1].path, errno);
    }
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
        const qint64 from = pass * m_window;
        const qint64 to = std::min(sliceSize, from + m_window);
        std::unique_ptr<RegionSums> later;
        RegionSums *sums = m_firstPass.get();
        if (pass > 0) {
            m_firstPass.reset();   // its memory serves the next window
            later = std::make_unique<RegionSums>(from, to, exponents);
            if (!readPass(from, to, piecePaths, *later, written))
                return fail(written.failedPath, written.error);
            sums = later.get();
        }
        for (int e = 0; e < m_layout.recoverySlices; ++e) {
            const char *bytes = sums->buffer(e);
            digests[size_t(e)]->add(bytes, to - from);
            OutFile &file = out[size_t(fileOf[size_t(e)])];
            if (!writeAt(file.fd, bytes, to - from, dataAt[size_t(e)] + from))
                return fail(file.path, errno);
        }
    }
    for (int e = 0; e < m_layout.recoverySlices; ++e) {
        const QByteArray header = Par2::recoveryHeader(m_setId, quint32(e), sliceSize,
                                                       digests[size_t(e)]->take());
        OutFile &file = out[size_t(fileOf[size_t(e)])];
        if (!writeAt(file.fd, header.constData(), header.size(),
                     dataAt[size_t(e)] - Par2::RecoveryHeaderSize))
            return fail(file.path, errno);
    }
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
        const bool same = ::lstat(QFile::encodeName(file.temporary).constData(), &named) == 0
                          && FileOps::identityOf(named).sameFileAs(file.made);
        if (!same || ::rename(QFile::encodeName(file.temporary).constData(),
                              QFile::encodeName(file.path).constData()) != 0) {
            const int error = same ? errno : EEXIST;
            for (OutFile &rest : out)
                ::unlink(QFile::encodeName(rest.temporary).constData());
            written.failedPath = file.path;
            written.error = error;
            return written;
        }
        written.paths.append(file.path);
    }
    const int folder = ::open(QFile::encodeName(QFileInfo(out[0].path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    written.ok = true;
    return written;
}
