/*
 * Turns a list of PAR2 files into one usable set: files are scanned side by side for packets whose
 * MD5 is right, the finds are joined in the order of the paths, and one main packet then decides
 * which of them belong together. From those packets the protected files, their slice sums and the
 * places of the recovery slices are worked out. A check that fails on the way ends the work early
 * with the lists partly filled, so ask usable() before relying on them. The recovery data itself
 * stays on the disk.
 */
#include "recovery/Par2Set.h"

#include "recovery/FileBytes.h"
#include "base/WorkThreads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A packet other than a recovery slice larger than this is taken for damage.
constexpr qint64 LargestPacket = qint64(64) << 20;
constexpr qint64 ScanBlock = qint64(1) << 20;

// The next place from `from` on where the magic starts; -1 when none.
qint64 nextMagic(int fd, qint64 from, qint64 fileSize)
{
    QByteArray block(int(ScanBlock + 8), '\0');
    for (qint64 at = from; at + 8 <= fileSize; at += ScanBlock) {
        // Seven bytes more than a block are read, so that a magic across the border is found: one
        // starting at the block's last byte, 1048575, ends at 1048582, the last byte read. The
        // next block starts only ScanBlock further on.
        const qint64 got = FileBytes::readAt(fd, block.data(), std::min<qint64>(ScanBlock + 7, fileSize - at), at);
        if (got < 8)
            return -1;
        const char *found = static_cast<const char *>(
            ::memmem(block.constData(), size_t(got), Par2::Magic, sizeof Par2::Magic));
        if (found)
            return at + (found - block.constData());
    }
    return -1;
}

} // namespace

Par2Set Par2Set::read(const QStringList &paths)
{
    // Each file on a thread of its own (the recovery slices' packet sums
    // cover most of their bytes), what they hold then taken in their order.
    std::vector<Par2Set> parts(size_t(paths.size()));
    // Threads draw the next path's index from this counter, and part i is touched only by the
    // thread that drew i, so no lock is needed. Joining the parts by path afterwards keeps the
    // choice of the first main packet free of thread timing.
    std::atomic<int> next{0};
    RunOnThreads(UsefulThreads(16), [&] {
        for (int i = next++; i < paths.size(); i = next++)
            parts[size_t(i)].readFile(paths.at(i));
    });
    Par2Set set;
    for (const Par2Set &part : parts) {
        set.m_found += part.m_found;
        set.m_foundSlices += part.m_foundSlices;
    }
    set.assemble();
    return set;
}

void Par2Set::readFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
    const qint64 fileSize = info.st_size;
    QByteArray block(int(ScanBlock), '\0');
    qint64 at = nextMagic(fd, 0, fileSize);
    while (at >= 0 && at + Par2::HeaderSize <= fileSize) {
        char header[Par2::HeaderSize];
        bool good = FileBytes::readAt(fd, header, Par2::HeaderSize, at) == Par2::HeaderSize
            && std::memcmp(header, Par2::Magic, 8) == 0;
        const qint64 length = good ? qint64(Par2::readU64(header + 8)) : 0;
        // A length too large for qint64 turns negative and fails the first test. Comparing with
        // fileSize - at rather than adding to at cannot overflow.
        good = good && length >= Par2::HeaderSize && length % 4 == 0 && length <= fileSize - at;
        const Par2::PacketType type = Par2::typeOf(QByteArray(header + 48, 16));
        const QByteArray setId(header + 32, 16);
        if (good && type == Par2::PacketType::RecoverySlice) {
            Par2::Md5 md5;
            // A packet's MD5 covers its bytes from 32 on: set ID, type and body. The sum runs over
            // the body in steps of ScanBlock, so a slice of whatever size needs no more memory
            // than one block.
            md5.add(header + 32, 32);
            for (qint64 done = Par2::HeaderSize; done < length && good;) {
                const qint64 step = std::min(ScanBlock, length - done);
                good = FileBytes::readAt(fd, block.data(), step, at + done) == step;
                md5.add(block.constData(), step);
                done += step;
            }
            good = good && length >= Par2::RecoveryHeaderSize && md5.take() == QByteArray(header + 16, 16);
            if (good) {
                char exponent[4];
                good = FileBytes::readAt(fd, exponent, 4, at + Par2::HeaderSize) == 4;
                if (good)
                    m_foundSlices.append({setId, Par2::readU32(exponent),
                                          {path, at + Par2::RecoveryHeaderSize}});
            }
        } else if (good && length <= LargestPacket) {
            QByteArray whole(int(length), '\0');
            good = FileBytes::readAt(fd, whole.data(), length, at) == length
                && Par2::md5Of(whole.mid(32)) == whole.mid(16, 16);
            if (good)
                m_found.append({setId, type, whole});
        } else {
            good = false;
        }
        // After a good packet the search goes on behind it. After a bad one its length cannot be
        // relied on, and a good packet may start within the stretch it claims, so the search moves
        // on by one byte only.
        at = good ? nextMagic(fd, at + length, fileSize) : nextMagic(fd, at + 1, fileSize);
    }
    ::close(fd);
}

void Par2Set::assemble()
{
    // The set is the first main packet's.
    for (const Found &found : m_found) {
        if (found.type == Par2::PacketType::Main && found.whole.size() >= Par2::HeaderSize + 12) {
            m_setId = found.setId;
            break;
        }
    }
    if (m_setId.isEmpty())
        return;
    QSet<QByteArray> seen;
    for (const Found &found : m_found) {
        if (found.setId != m_setId || seen.contains(found.whole.mid(16, 16)))
            continue;
        // Writers repeat packets across the files of a set; the MD5 in the header tells the
        // copies, and the first is kept.
        seen.insert(found.whole.mid(16, 16));
        m_packets[int(found.type)].append(found.whole);
    }
    const QByteArray main = m_packets.value(int(Par2::PacketType::Main)).first();
    const char *body = main.constData() + Par2::HeaderSize;
    m_sliceSize = qint64(Par2::readU64(body));
    const quint32 count = Par2::readU32(body + 8);
    // The body is 8 bytes of slice size, 4 of count, then 16 for each ID. It may be longer than
    // count needs, and only the first count IDs are taken. The set ID must be the body's own MD5.
    if (m_sliceSize <= 0 || m_sliceSize % 4 != 0
        || qint64(count) * 16 + 12 > main.size() - Par2::HeaderSize || Par2::setIdOf(main.mid(Par2::HeaderSize)) != m_setId)
        return;
    for (quint32 i = 0; i < count; ++i)
        m_fileIds.append(main.mid(Par2::HeaderSize + 12 + 16 * int(i), 16));
    QHash<QByteArray, Par2::FileEntry> descriptions;
    for (const QByteArray &packet : m_packets.value(int(Par2::PacketType::FileDescription))) {
        if (packet.size() < Par2::HeaderSize + 56)
            continue;
        const char *at = packet.constData() + Par2::HeaderSize;
        Par2::FileEntry entry;
        entry.id = QByteArray(at, 16);
        entry.md5 = QByteArray(at + 16, 16);
        entry.md5Of16k = QByteArray(at + 32, 16);
        entry.length = Par2::readU64(at + 48);
        QByteArray name = packet.mid(Par2::HeaderSize + 56);
        while (name.endsWith('\0'))
            name.chop(1);
        entry.name = name;
        descriptions.insert(entry.id, entry);
    }
    QHash<QByteArray, QList<Par2::SliceSum>> checksums;
    for (const QByteArray &packet : m_packets.value(int(Par2::PacketType::SliceChecksums))) {
        if (packet.size() < Par2::HeaderSize + 16 || (packet.size() - Par2::HeaderSize - 16) % 20 != 0)
            continue;
        QList<Par2::SliceSum> sums;
        for (qsizetype at = Par2::HeaderSize + 16; at < packet.size(); at += 20)
            sums.append({packet.mid(at, 16), Par2::readU32(packet.constData() + at + 16)});
        checksums.insert(packet.mid(Par2::HeaderSize, 16), sums);
    }
    int next = 0;
    for (const QByteArray &id : m_fileIds) {
        if (!descriptions.contains(id))
            return;
        const Par2::FileEntry entry = descriptions.value(id);
        // Rounded up: 10 bytes in slices of 4 give (10 + 3) / 4 = 3. An empty file has 0 slices
        // and so passes even without a checksum packet.
        const qint64 slices = (qint64(entry.length) + m_sliceSize - 1) / m_sliceSize;
        const QList<Par2::SliceSum> sums = checksums.value(id);
        if (sums.size() != slices)
            return;
        m_files.append(entry);
        m_sliceSums.append(sums);
        m_firstSlice.append(next);
        next += int(slices);
    }
    for (const FoundSlice &slice : m_foundSlices) {
        // With the same exponent found twice, the one from the earlier path stays.
        if (slice.setId == m_setId && !m_recovery.contains(slice.exponent))
            m_recovery.insert(slice.exponent, slice.where);
    }
    // PAR2 allows at most 32768 input slices in a set.
    m_usable = next <= 32768;
}

bool Par2Set::usable() const
{
    return m_usable;
}

int Par2Set::inputSlices() const
{
    int total = 0;
    for (const QList<Par2::SliceSum> &sums : m_sliceSums)
        total += int(sums.size());
    return total;
}

int Par2Set::slicesOf(int file) const
{
    // An index out of range gives an empty list and so 0.
    return int(m_sliceSums.value(file).size());
}

QStringList Par2FilesOf(const QString &indexPath)
{
    const QFileInfo index(indexPath);
    QString stem = index.fileName();
    if (stem.endsWith(QStringLiteral(".par2"), Qt::CaseInsensitive))
        stem.chop(5);
    QStringList paths;
    if (index.exists())
        paths.append(index.filePath());
    const QDir folder = index.dir();
    QStringList others = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // The volumes are found even when the index is gone. For film.par2 a stranger such as
    // film2.par2 is listed too; read() leaves its packets out by their set ID, as long as the
    // index comes first and its main packet is good.
    for (const QString &name : others) {
        if (name == index.fileName() || !name.startsWith(stem)
            || !name.endsWith(QStringLiteral(".par2"), Qt::CaseInsensitive))
            continue;
        paths.append(folder.filePath(name));
    }
    return paths;
}
