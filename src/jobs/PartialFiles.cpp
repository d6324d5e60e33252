#include "jobs/PartialFiles.h"

#include "check/CheckFile.h"
#include "base/FileOps.h"
#include "i18n/MessageTexts.h"
#include "join/PieceFile.h"
#include "join/SeriesFolder.h"
#include "check/SeriesHasher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cstring>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int LongerThanSeriesMessage = 978;
constexpr int DiffersFromPieceMessage = 979;
constexpr int DiffersFromCheckFileMessage = 980;
constexpr int NoWholePiecesMessage = 981;
constexpr int NotReadableMessage = 996;

constexpr qint64 BlockSize = qint64(1) << 20;

// A file opened for reading without blocking, closed when it goes.
class ReadOnly
{
public:
    explicit ReadOnly(const QString &path) : m_fd(OpenRegularForReading(path)) {}
    ~ReadOnly()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadOnly(const ReadOnly &) = delete;
    ReadOnly &operator=(const ReadOnly &) = delete;
    int fd() const { return m_fd; }
    qint64 size() const
    {
        struct stat status;
        return m_fd >= 0 && ::fstat(m_fd, &status) == 0 ? qint64(status.st_size) : -1;
    }

private:
    int m_fd;
};

// Reads exactly n bytes at offset; false on an error or an early end.
bool readAt(int fd, char *buffer, qint64 n, qint64 offset)
{
    while (n > 0) {
        const ssize_t got = ::pread(fd, buffer, size_t(n), off_t(offset));
        if (got <= 0)
            return false;
        buffer += got;
        offset += got;
        n -= got;
    }
    return true;
}

// Whether length bytes of one file at one offset equal those of another.
bool sameBytes(int first, qint64 firstAt, int second, qint64 secondAt, qint64 length)
{
    const qint64 block = qMin(length, BlockSize);
    std::unique_ptr<char[]> one(new char[size_t(qMax<qint64>(block, 1))]);
    std::unique_ptr<char[]> two(new char[size_t(qMax<qint64>(block, 1))]);
    for (qint64 done = 0; done < length;) {
        const qint64 n = qMin(block, length - done);
        if (!readAt(first, one.get(), n, firstAt + done) || !readAt(second, two.get(), n, secondAt + done)
            || std::memcmp(one.get(), two.get(), size_t(n)) != 0)
            return false;
        done += n;
    }
    return true;
}

// The first of pieces 1..held whose sum, read from the partly rebuilt file
// in the series' sizes, differs from the check file's; 0 when none, -1 when
// the file cannot be read. The sums are taken as a join takes them, several
// pieces at once.
int firstDamaged(int fd, const QList<qint64> &sizes, int held, const QList<QByteArray> &sums)
{
    SeriesHasher hasher(false);
    hasher.expectSums(sums.mid(0, held + 1), false);
    std::unique_ptr<char[]> buffer(new char[size_t(BlockSize)]);
    qint64 offset = 0;
    for (int j = 1; j <= held; ++j) {
        // Its bytes are shown as they are read, as a stream's would be.
        PieceBytes bytes;
        bytes.piece = j;
        bytes.size = sizes[j];
        hasher.pieceOpened(bytes);
        for (qint64 left = sizes[j]; left > 0;) {
            const qint64 n = qMin(left, BlockSize);
            if (!readAt(fd, buffer.get(), n, offset)) {
                hasher.finish();
                return -1;
            }
            hasher.bytesCopied(j, buffer.get(), n);
            offset += n;
            left -= n;
        }
        hasher.pieceDone(bytes);
    }
    hasher.finish();
    return hasher.damagedPiece();
}

ResumePlan unusable(ResumePlan plan, const QString &problem)
{
    plan.state = ResumePlan::State::Unusable;
    plan.problem = problem;
    return plan;
}

// The size of the pieces gone (1..first-1), taken to be alike, as a split
// plans them: that of the first piece there when it is not the last;
// otherwise what the partly rebuilt file's length allows, with or without
// the last piece in it. -1 when it cannot be told.
qint64 sizeOfPiecesGone(int partial, qint64 length, int first, int count, const QList<qint64> &sizes,
                        int lastPiece)
{
    if (first < count)
        return sizes[first];
    const qint64 gone = first - 1;
    const qint64 withLast = length - sizes[count];
    if (withLast >= 0 && withLast % gone == 0 && sameBytes(partial, withLast, lastPiece, 0, sizes[count]))
        return withLast / gone;
    return length % gone == 0 ? length / gone : -1;
}

} // namespace

QStringList PartialFilesOf(const QString &bigPath)
{
    return PartialFilesOf(bigPath, FolderEntries(FolderOf(bigPath)));
}

namespace {

// The names in the listing that a join makes for the big file's partly
// rebuilt files (.partial, .partial2, ... .partial10 in the engine's order),
// with what lies under each.
QList<UntrustedPartial> partialNamesOf(const QString &bigPath, const FolderEntries &entries)
{
    // Named as the engine names them, shortened alike where the name is long.
    const long longest = FileOps::longestNameIn(FolderOf(bigPath));
    QHash<QString, int> attempts;
    for (int attempt = 1; attempt <= FileOps::MostPartialFiles; ++attempt)
        attempts.insert(FileNamePart(FileOps::partialFileName(bigPath, attempt, longest)), attempt);
    // Every one of them starts like the last, whose stem is the shortest.
    // Only the few names that start so are looked at: the folder may hold
    // tens of thousands of pieces.
    const QString last = FileNamePart(FileOps::partialFileName(bigPath, FileOps::MostPartialFiles, longest));
    const QString stem = last.left(last.lastIndexOf(QLatin1Char('.')));
    const QDir folder(entries.folder());
    QList<std::pair<int, UntrustedPartial>> found;
    for (const QString &name : entries.startingWith(stem)) {
        const auto attempt = attempts.constFind(name);
        const QString path = QDir::toNativeSeparators(folder.filePath(name));
        if (attempt != attempts.cend() && FileEntryAt(path) != FileEntry::Absent)
            found.append({*attempt, {path, FileOps::untrustedAt(path)}});
    }
    // .partial, .partial2, ... in the engine's order.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<UntrustedPartial> names;
    for (const auto &partial : found)
        names.append(partial.second);
    return names;
}

} // namespace

QStringList PartialFilesOf(const QString &bigPath, const FolderEntries &entries)
{
    QStringList found;
    for (const UntrustedPartial &name : partialNamesOf(bigPath, entries)) {
        if (name.why == FileOps::Untrusted::None)
            found.append(name.path);
    }
    return found;
}

QList<UntrustedPartial> UntrustedPartialFilesOf(const QString &bigPath, const FolderEntries &entries)
{
    QList<UntrustedPartial> found = partialNamesOf(bigPath, entries);
    found.removeIf([](const UntrustedPartial &name) { return name.why == FileOps::Untrusted::None; });
    return found;
}

QString NewestPartialFile(const QStringList &partials)
{
    return NewestPartialFirst(partials).value(0);
}

// Of two written at the same time, the one later in the name order first.
QStringList NewestPartialFirst(const QStringList &partials)
{
    QList<std::pair<QDateTime, QString>> byTime;
    for (const QString &path : partials)
        byTime.append({QFileInfo(path).lastModified(), path});
    std::stable_sort(byTime.begin(), byTime.end(),
                     [](const auto &one, const auto &other) { return one.first < other.first; });
    QStringList newestFirst;
    for (auto at = byTime.crbegin(); at != byTime.crend(); ++at)
        newestFirst << at->second;
    return newestFirst;
}

std::optional<SeriesCount> CountSeriesAfterPartial(const QString &pieceBase, const PieceNaming &naming,
                                                   const QString &bigPath)
{
    if (FileEntryAt(PieceName(pieceBase, naming, 1)) != FileEntry::Absent
        || PartialFilesOf(bigPath).isEmpty())
        return std::nullopt;
    const QList<int> present = PiecesPresent(pieceBase, naming);
    if (present.isEmpty())
        return std::nullopt;
    SeriesCount series;
    series.firstFound = true;
    series.sizes = QList<qint64>(present.constFirst(), 0);
    for (int j = present.constFirst();; ++j) {
        const QString path = PieceName(pieceBase, naming, j);
        const QFileInfo info(path);
        if (FileEntryAt(path) != FileEntry::Regular) {
            series.firstMissing = path;
            series.notRegular = FileEntryAt(path) == FileEntry::NotRegular ? j : 0;
            break;
        }
        series.sizes.append(info.size());
        series.total += info.size();
    }
    return series;
}

namespace {

// The bytes past the whole pieces must be the start of the next piece, and
// the whole pieces must be the series' bytes: by the check file's sums where
// there are sums, else against the pieces still there.
ResumePlan checkHeldBytes(ResumePlan plan, const ReadOnly &partial, qint64 length,
                          const QString &pieceBase, const PieceNaming &naming,
                          const QList<qint64> &ends, const QList<QByteArray> &sums)
{
    const int held = plan.held;
    if (length > ends[held]) {
        const ReadOnly next(PieceName(pieceBase, naming, held + 1));
        if (!sameBytes(partial.fd(), ends[held], next.fd(), 0, length - ends[held]))
            return unusable(plan, Msg(DiffersFromPieceMessage).arg(held + 1));
    }
    if (sums.size() > held) {
        const int damaged = firstDamaged(partial.fd(), plan.sizes, held, sums);
        if (damaged < 0)
            return unusable(plan, Msg(NotReadableMessage));
        if (damaged > 0)
            return unusable(plan, Msg(DiffersFromCheckFileMessage).arg(damaged));
        plan.state = ResumePlan::State::Usable;
        return plan;
    }
    for (int j = plan.firstPresent; j <= held; ++j) {
        const ReadOnly piece(PieceName(pieceBase, naming, j));
        if (!sameBytes(partial.fd(), ends[j - 1], piece.fd(), 0, plan.sizes[j]))
            return unusable(plan, Msg(DiffersFromPieceMessage).arg(j));
    }
    plan.state = plan.firstPresent > 1 ? ResumePlan::State::Unchecked : ResumePlan::State::Usable;
    return plan;
}

} // namespace

ResumePlan PlanResume(const QString &path, const QString &pieceBase, const PieceNaming &naming,
                      int count, const QList<qint64> &sizes, const QList<QByteArray> &sums)
{
    ResumePlan plan;
    plan.path = path;
    plan.sizes = sizes;
    plan.sizes.resize(count + 1);
    const ReadOnly partial(path);
    const qint64 length = partial.size();
    struct stat opened;
    if (partial.fd() >= 0 && ::fstat(partial.fd(), &opened) == 0)
        plan.identity = FileOps::identityOf(opened);
    if (length < 0 || count < 1)
        return unusable(plan, Msg(NotReadableMessage));
    int first = 1;
    while (first <= count && FileEntryAt(PieceName(pieceBase, naming, first)) != FileEntry::Regular)
        ++first;
    if (first > count)
        return unusable(plan, Msg(NoWholePiecesMessage));
    plan.firstPresent = first;
    if (first > 1) {
        const ReadOnly last(PieceName(pieceBase, naming, count));
        const qint64 gone = sizeOfPiecesGone(partial.fd(), length, first, count, plan.sizes, last.fd());
        if (gone < 0)
            return unusable(plan, Msg(NoWholePiecesMessage));
        for (int j = 1; j < first; ++j)
            plan.sizes[j] = gone;
    }
    QList<qint64> ends(count + 1, 0);   // ends[j]: where piece j ends in the file
    for (int j = 1; j <= count; ++j)
        ends[j] = ends[j - 1] + plan.sizes[j];
    if (length > ends[count])
        return unusable(plan, Msg(LongerThanSeriesMessage));
    int held = 0;
    while (held < count && ends[held + 1] <= length)
        ++held;
    if (held < first - 1)
        return unusable(plan, Msg(NoWholePiecesMessage));
    plan.held = held;
    plan.wholeLength = ends[held];
    return checkHeldBytes(plan, partial, length, pieceBase, naming, ends, sums);
}

bool FileStartsWith(const QString &path, const QString &start, qint64 length)
{
    const ReadOnly file(path);
    const ReadOnly beginning(start);
    return file.fd() >= 0 && beginning.fd() >= 0 && sameBytes(file.fd(), 0, beginning.fd(), 0, length);
}

