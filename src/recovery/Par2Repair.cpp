/*
 * Finds which slices of a PAR2 set's files are right on disk and computes the missing ones from
 * recovery slices. A check yields a SetCheck with a mark for each slice, and RebuildFiles works
 * from those marks. It first inverts a matrix for the missing slices, then copies the right slices
 * into the targets, then solves for the missing ones window by window, and at the end reads the
 * written files back to compare their sums. The checks and the window pass share out the files
 * among threads through an atomic counter.
 */
#include "recovery/Par2Repair.h"

#include "recovery/FileBytes.h"
#include "recovery/Galois16.h"
#include "recovery/RegionSums.h"
#include "check/Sha256.h"
#include "base/WorkThreads.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using FileBytes::Alignment;
// The unit of reading and copying, and also the length of a stripe that one lock covers during a
// rebuild.
constexpr qint64 ReadBlock = qint64(1) << 20;
const char Zeros[64 * 1024] = {};

;

// Fills in one file's entry: present, sizeOnDisk and a mark for each slice. The marks start as
// false, so returning early at a failure leaves the slices not yet verified counted as missing.
void checkFile(const Par2Set &set, ProtectedFile &file, const QByteArray &sha256)
{
    const Par2::FileEntry &entry = set.files().at(file.file);
    const QList<Par2::SliceSum> &sums = set.sliceSums().at(file.file);
    file.goodSlices = QList<bool>(sums.size(), false);
    // With O_NOFOLLOW a symbolic link in the file's place fails to open and counts as absent, like
    // a missing file.
    const int fd = ::open(QFile::encodeName(file.path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat info = {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    file.present = true;
    // Within a larger file, what follows the file's bytes is not its own.
    file.sizeOnDisk = file.within ? std::clamp<qint64>(info.st_size - file.offset, 0, qint64(entry.length))
                                  : qint64(info.st_size);
    // A matching SHA-256 of the whole file settles its slices without the slower pass below. The
    // duplicate shares its file position with fd, which does no harm as the slice reads give their
    // own offsets.
    if (!sha256.isEmpty() && !file.within && file.sizeOnDisk == qint64(entry.length)
        && Sha256::ofDescriptor(::dup(fd)) == sha256) {
        file.goodSlices.fill(true);
        ::close(fd);
        return;
    }
    const qint64 sliceSize = set.sliceSize();
    FileBytes::Aligned block(ReadBlock);
    Par2::Md5 md5;
    for (int k = 0; k < sums.size(); ++k) {
        const qint64 start = k * sliceSize;
        // The last slice may be short: with slices of 4096, a file of 10000 bytes has 1808 in its
        // third.
        const qint64 length = std::min<qint64>(sliceSize, qint64(entry.length) - start);
        if (start + length > file.sizeOnDisk)
            break;   // cut short: the rest is missing
        quint32 crc = 0;
        bool read = true;
        for (qint64 at = 0; at < length;) {
            const qint64 step = std::min(ReadBlock, length - at);
            if (FileBytes::readAt(fd, block.data(), step, file.offset + start + at) != step) {
                read = false;
                break;
            }
            md5.add(block.data(), step);
            crc = Par2::crc32Of(block.data(), step, crc);
            at += step;
        }
        // A failed read ends the check of this file: this slice and those after it keep their
        // false mark.
        if (!read) {
            md5.take();
            break;
        }
        // The set's sums cover full slices, so a short last one is continued with zeros: 2288 of
        // them after 1808 bytes in a slice of 4096.
        for (qint64 at = length; at < sliceSize;) {
            const qint64 step = std::min<qint64>(sliceSize - at, sizeof Zeros);
            md5.add(Zeros, step);
            crc = Par2::crc32Of(Zeros, step, crc);
            at += step;
        }
        const QByteArray digest = md5.take();
        file.goodSlices[k] = crc == sums.at(k).crc && digest == sums.at(k).md5;
    }
    ::close(fd);
}

// The inverse of the square matrix (row-major), by Gauss-Jordan; false when
// it has none.
bool invert(QList<quint16> &matrix, int size)
{
    // Row operations turn matrix into the identity, and the same operations turn the identity into
    // the inverse. When this returns false, matrix is left partly reduced and cannot be used
    // again.
    const Galois16 &field = Galois16::instance();
    QList<quint16> inverse(size * size, 0);
    for (int i = 0; i < size; ++i)
        inverse[i * size + i] = 1;
    for (int column = 0; column < size; ++column) {
        // The search starts at the diagonal, as the rows above already hold the pivots of earlier
        // columns. A column with nothing but zeros from there down means that the matrix is
        // singular.
        int pivot = column;
        while (pivot < size && matrix[pivot * size + column] == 0)
            ++pivot;
        if (pivot == size)
            return false;
        if (pivot != column) {
            for (int c = 0; c < size; ++c) {
                std::swap(matrix[pivot * size + c], matrix[column * size + c]);
                std::swap(inverse[pivot * size + c], inverse[column * size + c]);
            }
        }
        // Read before the loop, which sets this very cell to 1 on its way through the row.
        const quint16 scale = matrix[column * size + column];
        for (int c = 0; c < size; ++c) {
            matrix[column * size + c] = field.divide(matrix[column * size + c], scale);
            inverse[column * size + c] = field.divide(inverse[column * size + c], scale);
        }
        for (int row = 0; row < size; ++row) {
            // A copy for the same reason: the loop below clears this cell. Subtracting is XOR in
            // this field, so XORing factor times the pivot row leaves 0 in the column.
            const quint16 factor = matrix[row * size + column];
            if (row == column || factor == 0)
                continue;
            for (int c = 0; c < size; ++c) {
                matrix[row * size + c] ^= field.multiply(factor, matrix[column * size + c]);
                inverse[row * size + c] ^= field.multiply(factor, inverse[column * size + c]);
            }
        }
    }
    matrix = inverse;
    return true;
}

struct MissingSlice
{
    int file = 0;
    int slice = 0;       // within the file
    // Counted across the whole set, and so the index for the slice's constant.
    int code = 0;        // in the code's order
};

} // namespace

bool ProtectedFile::whole(const Par2Set &set) const
{
    // The size is compared as well because a file with extra bytes at its end can have all its
    // slices right. For an empty file, which has no slices, presence and size alone decide.
    return present && sizeOnDisk == qint64(set.files().at(file).length) && badSlices() == 0;
}

int ProtectedFile::badSlices() const
{
    return int(std::count(goodSlices.begin(), goodSlices.end(), false));
}

int SetCheck::damagedFiles(const Par2Set &set) const
{
    return int(std::count_if(files.begin(), files.end(),
                             [&set](const ProtectedFile &file) { return !file.whole(set); }));
}

int SetCheck::missingSlices() const
{
    int missing = 0;
    for (const ProtectedFile &file : files)
        missing += file.badSlices();
    return missing;
}

SetCheck CheckAgainstSet(const Par2Set &set, const QString &folder, const QHash<int, QByteArray> &sha256)
{
    SetCheck check;
    check.recoverySlices = int(set.recoverySlices().size());
    for (int f = 0; f < set.files().size(); ++f) {
        ProtectedFile file;
        file.file = f;
        file.path = QDir(folder).filePath(QString::fromUtf8(set.files().at(f).name));
        check.files.append(file);
    }
    // Each thread takes the next file number until they run out, so no two work on the same entry.
    // The list is complete before they start, since appending could move the entries they hold
    // references to.
    std::atomic<int> next{0};
    RunOnThreads(UsefulThreads(16), [&] {
        for (int f = next++; f < check.files.size(); f = next++)
            checkFile(set, check.files[f], sha256.value(f));
    });
    return check;
}

SetCheck CheckWithinFile(const Par2Set &set, const QString &path, const QList<qint64> &offsets,
                         const QList<bool> &present, bool trusted)
{
    SetCheck check;
    check.recoverySlices = int(set.recoverySlices().size());
    for (int f = 0; f < set.files().size(); ++f) {
        ProtectedFile file;
        file.file = f;
        file.path = path;
        file.offset = offsets.value(f);
        file.within = true;
        // Set here because a file that is not present skips checkFile, and its slices must still
        // count as missing.
        file.goodSlices = QList<bool>(set.sliceSums().at(f).size(), false);
        check.files.append(file);
    }
    std::atomic<int> next{0};
    RunOnThreads(UsefulThreads(8), [&] {
        for (int f = next++; f < check.files.size(); f = next++) {
            ProtectedFile &file = check.files[f];
            // A list shorter than the set gives false for the files beyond its end, which then
            // count as absent.
            if (!present.value(f))
                continue;
            // On the caller's word nothing is read. The size is set to the one in the set so that
            // whole() holds.
            if (trusted) {
                file.present = true;
                file.sizeOnDisk = qint64(set.files().at(f).length);
                file.goodSlices.fill(true);
            } else {
                checkFile(set, file, QByteArray());
            }
        }
    });
    return check;
}

// The targets' descriptors must be open for reading as well as writing, because the result is read
// back through them. They stay open for the caller. The matrix is solved before a target is
// touched, so NotEnough and Unsolvable leave the targets unchanged.
Rebuilt RebuildFiles(const Par2Set &set, const SetCheck &check, const QHash<int, RebuildTarget> &targets,
                     qint64 memoryCap)
{
    Rebuilt rebuilt;
    const Galois16 &field = Galois16::instance();
    const qint64 sliceSize = set.sliceSize();
    // The place of a slice in this list is its column in the matrix and later its row in the
    // inverse.
    QList<MissingSlice> missing;
    for (const ProtectedFile &file : check.files) {
        for (int k = 0; k < file.goodSlices.size(); ++k) {
            if (!file.goodSlices.at(k))
                missing.append({file.file, k, set.firstSlice(file.file) + k});
        }
    }
    const QList<quint32> available = set.recoverySlices().keys();
    const int count = int(missing.size());
    if (count > available.size()) {
        rebuilt.result = Rebuilt::Result::NotEnough;
        return rebuilt;
    }
    // Any count recovery slices decide the missing ones unless their matrix
    // is singular (PAR2's is not always invertible): another choice then.
    QList<quint32> exponents;
    QList<quint16> inverse;
    // Tries runs of neighbouring exponents, moving on by one: with four at hand and three slices
    // missing, the first three and then the last three. With nothing missing the loop is skipped,
    // and files that are merely of the wrong size are still written out.
    for (int first = 0; count > 0 && first + count <= available.size() && exponents.isEmpty(); ++first) {
        // Made anew for each try, since invert changes it even when it fails.
        QList<quint16> matrix(count * count);
        for (int r = 0; r < count; ++r) {
            // Row r belongs to a recovery slice and column c to a missing one. The second slice of
            // the set has the constant 4, so with exponent 3 its entry is 64.
            for (int c = 0; c < count; ++c)
                matrix[r * count + c] = field.power(field.sliceConstant(missing.at(c).code),
                                                    available.at(first + r));
        }
        if (invert(matrix, count)) {
            exponents = available.mid(first, count);
            inverse = matrix;
        }
    }
    if (count > 0 && exponents.isEmpty()) {
        rebuilt.result = Rebuilt::Result::Unsolvable;
        return rebuilt;
    }

    // The files to write, and the right slices of damaged ones copied over.
    QHash<int, int> out;
    auto fail = [&](Rebuilt::Result result, const QString &path, int error) {
        rebuilt.result = result;
        rebuilt.path = path;
        rebuilt.error = error;
        return rebuilt;
    };
    FileBytes::Aligned block(ReadBlock);
    for (const ProtectedFile &file : check.files) {
        // A damaged file without a target is not written, but its missing slices remain unknowns
        // in the equations.
        if (file.whole(set) || !targets.contains(file.file))
            continue;
        const QString target = targets.value(file.file).path;
        const int fd = targets.value(file.file).fd;
        out.insert(file.file, fd);
        // Within a larger file the right slices are in place already.
        if (file.within)
            continue;
        const qint64 length = qint64(set.files().at(file.file).length);
        // Sets the final length at once. Stretches not yet written then read as zeros until the
        // missing slices are put in.
        if (::ftruncate(fd, length) != 0)
            return fail(Rebuilt::Result::WriteFailed, target, errno);
        // With no right slice there is nothing to copy, and the damaged file may not even exist.
        // An empty file ends here too, finished by the truncation.
        if (file.badSlices() == file.goodSlices.size())
            continue;
        const int from = ::open(QFile::encodeName(file.path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (from < 0)
            return fail(Rebuilt::Result::ReadFailed, file.path, errno);
        for (int k = 0; k < file.goodSlices.size(); ++k) {
            if (!file.goodSlices.at(k))
                continue;
            const qint64 start = k * sliceSize;
            const qint64 end = std::min(start + sliceSize, length);
            for (qint64 at = start; at < end; at += ReadBlock) {
                const qint64 step = std::min(ReadBlock, end - at);
                if (FileBytes::readAt(from, block.data(), step, at) != step) {
                    ::close(from);
                    return fail(Rebuilt::Result::ReadFailed, file.path, errno ? errno : EIO);
                }
                if (!FileBytes::writeAt(fd, block.data(), step, at)) {
                    ::close(from);
                    return fail(Rebuilt::Result::WriteFailed, target, errno);
                }
            }
        }
        ::close(from);
    }

    // The missing slices, a window of each at a time: the recovery slices
    // less the right slices' share, times the inverse.
    const qint64 perSlice = std::max<qint64>(memoryCap / std::max(1, 2 * count), Alignment);
    // The share is rounded down to a multiple of 64 and the slice size up, so 100000 becomes
    // 100032, and the smaller one wins. A smaller window saves memory but means more passes over
    // the files.
    const qint64 window = std::min(perSlice / Alignment * Alignment, (sliceSize + Alignment - 1) / Alignment * Alignment);
    QHash<QString, int> opened;
    // Several recovery slices can lie in one file, and each window comes back to them, so
    // descriptors stay open until closeOpened. A failed open is remembered as -1.
    auto openFile = [&opened](const QString &path) {
        auto found = opened.find(path);
        if (found != opened.end())
            return *found;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        opened.insert(path, fd);
        return fd;
    };
    auto closeOpened = [&opened] {
        for (int fd : opened) {
            if (fd >= 0)
                ::close(fd);
        }
    };
    // The code works on each 16-bit word position by itself, so a window can be solved without the
    // rest of the slice.
    for (qint64 from = 0; count > 0 && from < sliceSize; from += window) {
        const qint64 to = std::min(sliceSize, from + window);
        RegionSums sums(from, to, exponents);
        // The sums start out as the recovery slices' own bytes. Adding is XOR here, so the right
        // slices' terms added later cancel out and leave what comes from the missing ones.
        for (int r = 0; r < count; ++r) {
            const Par2Set::RecoverySlice where = set.recoverySlices().value(exponents.at(r));
            const int fd = openFile(where.path);
            if (fd < 0 || FileBytes::readAt(fd, sums.buffer(r), to - from, where.dataOffset + from) != to - from) {
                closeOpened();
                return fail(Rebuilt::Result::ReadFailed, where.path, errno ? errno : EIO);
            }
        }
        // The right slices' share, several files at once, each stripe of
        // the sums under its own lock.
        std::vector<std::unique_ptr<std::mutex>> stripes;
        // One lock for each started MiB: a window of 2.5 MiB has three. The reads below advance
        // from the same start by the same step, so a block falls into a single stripe.
        for (qint64 at = from; at < to; at += ReadBlock)
            stripes.push_back(std::make_unique<std::mutex>());
        std::atomic<int> next{0};
        std::atomic<bool> failed{false};
        std::mutex failure;
        QString failedPath;
        int failedError = 0;
        RunOnThreads(UsefulThreads(16), [&] {
            FileBytes::Aligned own(ReadBlock);
            for (int f = next++; f < check.files.size() && !failed; f = next++) {
                const ProtectedFile &file = check.files.at(f);
                // A file without a right slice adds nothing and need not be there to open.
                if (file.badSlices() == file.goodSlices.size())
                    continue;
                const qint64 length = qint64(set.files().at(file.file).length);
                const int fd = ::open(QFile::encodeName(file.path).constData(), O_RDONLY | O_CLOEXEC);
                bool read = fd >= 0;
                for (int k = 0; k < file.goodSlices.size() && read; ++k) {
                    if (!file.goodSlices.at(k))
                        continue;
                    // Past the end of a short last slice the code counts zeros, which add nothing
                    // to a sum, so reading stops there.
                    const qint64 inSlice = std::min(sliceSize, length - k * sliceSize);
                    for (qint64 offset = from; offset < std::min(to, inSlice) && read; offset += ReadBlock) {
                        const qint64 want = std::min({ReadBlock, to - offset, inSlice - offset});
                        read = FileBytes::readAt(fd, own.data(), want, file.offset + k * sliceSize + offset)
                               == want;
                        if (!read)
                            break;
                        // The sums take 16-bit words, so after an odd number of bytes the last
                        // word needs a zero for its upper half. The buffer has room for it even
                        // after a full block.
                        own.data()[want] = '\0';
                        // Locked after the read, so that a thread waiting for the disk holds up
                        // nobody else.
                        std::lock_guard lock(*stripes[size_t((offset - from) / ReadBlock)]);
                        sums.add(set.firstSlice(file.file) + k, offset, own.data(), want);
                    }
                }
                // Taken before close, which may set errno itself.
                const int error = errno ? errno : EIO;
                if (fd >= 0)
                    ::close(fd);
                if (!read) {
                    std::lock_guard lock(failure);
                    // The first failure is the one reported. The flag also stops the other threads
                    // from starting on another file.
                    if (!failed.exchange(true)) {
                        failedPath = file.path;
                        failedError = error;
                    }
                }
            }
        });
        if (failed) {
            closeOpened();
            return fail(Rebuilt::Result::ReadFailed, failedPath, failedError);
        }
        FileBytes::Aligned result(to - from);
        for (int c = 0; c < count; ++c) {
            // multiplyAdd adds to what is there, so the buffer must be cleared for each slice. Row
            // c of the inverse times the sums then gives missing slice c.
            std::memset(result.data(), 0, size_t(to - from));
            for (int r = 0; r < count; ++r)
                field.multiplyAdd(sums.buffer(r), result.data(), inverse.at(c * count + r), int(to - from));
            const MissingSlice &slice = missing.at(c);
            // Belongs to a file that has no target.
            if (!out.contains(slice.file))
                continue;
            const qint64 length = qint64(set.files().at(slice.file).length);
            const qint64 start = slice.slice * sliceSize + from;
            // Cuts off the zeros that fill up a last slice: in a file of 10000 bytes the slice at
            // 8192 writes 1808. A window wholly past the end comes out at 0 or less and writes
            // nothing.
            const qint64 bytes = std::min(to - from, length - start);
            if (bytes > 0
                && !FileBytes::writeAt(out.value(slice.file), result.data(), bytes,
                                       targets.value(slice.file).offset + start)) {
                closeOpened();
                return fail(Rebuilt::Result::WriteFailed, targets.value(slice.file).path, errno);
            }
        }
    }
    closeOpened();

    // Each rebuilt file must be the set's.
    for (auto it = out.begin(); it != out.end(); ++it) {
        const int fd = it.value();
        const QString target = targets.value(it.key()).path;
        // Write errors the system has held back can show up here, before the file is reported as
        // rebuilt.
        if (::fsync(fd) != 0)
            return fail(Rebuilt::Result::WriteFailed, target, errno);
        // The MD5 and the SHA-256 on two threads, each reading for itself.
        const qint64 length = qint64(set.files().at(it.key()).length);
        const qint64 offset = targets.value(it.key()).offset;
        const QByteArray sha256 = targets.value(it.key()).sha256;
        QByteArray md5Found;
        QByteArray sha256Found;
        std::atomic<int> readError{0};
        std::atomic<int> nextSum{0};
        RunOnThreads(sha256.isEmpty() ? 1 : 2, [&] {
            // Number 0 is the MD5 and 1 the SHA-256. Should one thread get both numbers, it does
            // them in turn with fresh sums.
            for (int which = nextSum++; which < (sha256.isEmpty() ? 1 : 2); which = nextSum++) {
                FileBytes::Aligned own(ReadBlock);
                Par2::Md5 md5;
                Sha256 sum;
                bool read = true;
                for (qint64 at = 0; at < length && read; at += ReadBlock) {
                    const qint64 step = std::min(ReadBlock, length - at);
                    read = FileBytes::readAt(fd, own.data(), step, offset + at) == step;
                    if (!read)
                        readError = errno ? errno : EIO;
                    else if (which == 0)
                        md5.add(own.data(), step);
                    else
                        sum.add(own.data(), step);
                }
                if (read && which == 0)
                    md5Found = md5.take();
                else if (read)
                    sha256Found = sum.result();
            }
        });
        // Tested before the digests, because a failed read leaves its digest empty and would pass
        // for a file that differs.
        if (readError != 0)
            return fail(Rebuilt::Result::ReadFailed, target, readError);
        if (md5Found != set.files().at(it.key()).md5)
            return fail(Rebuilt::Result::Differs, target, 0);
        // Compared just when the caller gave a SHA-256. It has a result of its own, so that the
        // caller can tell a file that matches the set but not this sum.
        if (!sha256.isEmpty() && sha256Found != sha256)
            return fail(Rebuilt::Result::SumDiffers, target, 0);
    }
    return rebuilt;
}
