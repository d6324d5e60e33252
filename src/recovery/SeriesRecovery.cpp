/*
 * Makes PAR2 recovery files for a split and rebuilds damaged pieces from them. On the split side
 * the observer hands over the planned sizes, a reader thread feeds the big file to a
 * RecoveryCreator while the copy runs, and finish() joins that thread and writes the files, or
 * reads everything afterwards when no usable early reading exists. On the repair side the
 * constructor finds a set and matches its files to piece numbers, check() fills m_check, and
 * damagedPieces() and repair() work from that result. So check() has to come before repair(), and
 * finish() after the engine has ended its work.
 */
#include "recovery/SeriesRecovery.h"

#include "check/CheckFile.h"
#include "split/Convert.h"
#include "transfer/CopyObserver.h"
#include "i18n/MessageTexts.h"
#include "recovery/RecoveryCreator.h"
#include "recovery/RecoveryPlan.h"
#include "check/Sha256.h"
#include "base/WorkThreads.h"

#include "base/FileOps.h"
#include "recovery/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <map>
#include <cerrno>
#include <mutex>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int RecoveryWrittenMessage = 540;
constexpr int RecoveryNotWrittenMessage = 541;
constexpr int RecoveryNoLayoutMessage = 549;
constexpr int RecoveryDeclinedMessage = 562;

// The most one read asks for, and the size of the buffer each reading thread allocates: a 10 MiB
// piece is read in at least three steps, 4, 4 and 2 MiB.
constexpr qint64 ReadBlock = qint64(4) << 20;

// Bare file names in UTF-8, without the folder, piece 1 at index 0. The split plans its layout
// with these names and SeriesRepair looks up a set's files by them, so both must keep getting them
// from here.
QList<QByteArray> setNamesOf(const QString &pieceBase, const PieceNaming &naming, int count)
{
    QList<QByteArray> names;
    for (int j = 1; j <= count; ++j)
        names.append(FileNamePart(PieceName(pieceBase, naming, j)).toUtf8());
    return names;
}

// Gives the creator every piece's bytes, several pieces at once, each on
// one thread in order: piece f from the big file at its offset, or from its
// own file when there is no big file (bigFile < 0). False when one could
// not be read (failedPath, error).
bool feedPieces(RecoveryCreator &creator, const QList<qint64> &sizes, int bigFile,
                const QString &bigPath, const QStringList &piecePaths, const std::atomic<bool> &stop,
                QString &failedPath, int &error)
{
    // Where each piece starts in the big file, as the sum of the sizes before it: sizes 10, 10, 4
    // give offsets 0, 10, 20.
    QList<qint64> offsets;
    qint64 offset = 0;
    for (qint64 size : sizes) {
        offsets.append(offset);
        offset += size;
    }
    // Each thread takes its next piece by raising this counter, so no piece is fed twice, and a
    // thread that draws a short piece soon goes on to another.
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex failure;
    RunOnThreads(UsefulThreads(8), [&] {
        auto buffer = std::make_unique<char[]>(size_t(ReadBlock));
        for (int f = next++; f < sizes.size() && !failed && !stop; f = next++) {
            const int fd = bigFile >= 0 ? bigFile
                                        : ::open(QFile::encodeName(piecePaths.at(f)).constData(), O_RDONLY | O_CLOEXEC);
            const qint64 start = bigFile >= 0 ? offsets.at(f) : 0;
            bool read = fd >= 0;
            for (qint64 at = 0; read && at < sizes.at(f) && !stop;) {
                // A read may return less than asked, so the position moves on by what came. End of
                // file before the planned size (got is 0) counts as a failure, since the sums
                // would lack bytes; an empty piece skips the loop and counts as read.
                const qint64 got = FileBytes::readAt(fd, buffer.get(), std::min(ReadBlock, sizes.at(f) - at), start + at);
                read = got > 0;
                if (read)
                    creator.addTo(f, buffer.get(), got);
                at += got;
            }
            // Taken before close(), which may change errno. EIO stands in when errno is 0, so that
            // a failure has a reason to show.
            const int reason = errno != 0 ? errno : EIO;
            if (fd >= 0 && fd != bigFile)
                ::close(fd);
            if (!read) {
                // Several threads can fail at about the same time. The exchange lets the first one
                // alone set failedPath and error, so the two belong together.
                std::lock_guard lock(failure);
                if (!failed.exchange(true)) {
                    failedPath = bigFile >= 0 ? bigPath : piecePaths.at(f);
                    error = reason;
                }
            }
        }
    });
    // A stop gives false as well, but leaves failedPath and error untouched; callers can't take
    // false to mean that a path was set.
    return !failed && !stop;
}

} // namespace

// Cuts the last seven characters, so the check file's path must end in ".sha256":
// "Setup.exe.Snabbed.sha256" becomes "Setup.exe.Snabbed". SplitRecovery and SeriesRepair both
// start from this base, which is how a repair finds what a split wrote.
QString RecoveryBase(const QString &pieceBase, const PieceNaming &naming)
{
    QString path = CheckFilePath(pieceBase, naming);
    path.chop(int(QStringLiteral(".sha256").size()));
    return path;
}

// Forwards the engine's facts to the recovery part; the pieces it reads
// itself, from the big file.
class SplitRecovery::Observer final : public CopyObserver
{
public:
    explicit Observer(SplitRecovery &owner) : m_owner(owner) {}
    bool pieceOpened(const PieceBytes &bytes) override
    {
        // Without a plan nothing starts here, and finish() reads the bytes afterwards. A plan that
        // comes again with a later piece is turned away by planned() once m_source is open.
        if (bytes.plan)
            m_owner.planned(bytes.source, *bytes.plan);
        return false;
    }
    int pieceDone(const PieceBytes &bytes) override
    {
        Q_UNUSED(bytes);
        return 0;
    }

private:
    SplitRecovery &m_owner;
};

SplitRecovery::SplitRecovery(int lost, const Convert &job, const PieceNaming &naming, qint64 memoryCap)
    : m_lost(lost), m_pieceBase(job.PieceBase), m_naming(naming), m_memoryCap(memoryCap)
{
    // With no recovery files wanted there is no observer, so planned() isn't reached through it
    // and neither a creator nor a reader thread comes into being.
    if (lost > 0)
        m_observer = std::make_unique<Observer>(*this);
}

SplitRecovery::~SplitRecovery()
{
    // The order matters: the flag makes the reader leave its loop early, the join waits for it,
    // and the descriptor it reads from is closed only after that.
    m_stop = true;
    if (m_reader)
        m_reader->join();
    if (m_source >= 0)
        ::close(m_source);
}

CopyObserver *SplitRecovery::observer() const
{
    return m_observer.get();
}

void SplitRecovery::earlierSeriesGoes()
{
    for (const QString &path : Par2FilesOf(RecoveryIndexPath(RecoveryBase(m_pieceBase, m_naming))))
        ::unlink(QFile::encodeName(path).constData());
}

// The plan is known: the big file is read in order on a thread of its own,
// through a descriptor of its own, while the engine copies (its bytes are
// there already, and stay as they are while the split runs).
void SplitRecovery::planned(int source, const QList<qint64> &sizes)
{
    // An open m_source marks that an earlier call got this far, so a second reader is not started.
    // Element 0 of sizes is unused, so fewer than two elements means no pieces.
    if (m_source >= 0 || sizes.size() < 2)
        return;
    // Dropping element 0 makes the list 0-based: piece 1 is file 0 for the creator. finish()
    // compares this list with the sizes really written.
    m_plannedSizes = sizes.mid(1);
    const std::optional<RecoveryLayout> layout = PlanRecovery(
        m_plannedSizes, setNamesOf(m_pieceBase, m_naming, int(m_plannedSizes.size())), m_lost);
    if (!layout)
        return;   // said at the end
    // A duplicate stays open when the engine closes its own descriptor. It shares the file
    // position with the original, though, so reads through it must give their offset and leave
    // that position alone, or they would disturb the copy.
    m_source = ::fcntl(source, F_DUPFD_CLOEXEC, 0);
    if (m_source < 0)
        return;
    // PAR2 identifies a file partly by the MD5 of its first 16 KiB, so these digests are needed
    // before the creator is made. If they can't be had, m_creator stays null and finish() turns to
    // readAtTheEnd().
    const QList<QByteArray> first16k = FirstBytesDigests(m_source, m_plannedSizes);
    if (first16k.isEmpty())
        return;
    // The creator must exist before the thread starts, because readBigFile() dereferences it at
    // once.
    m_creator = std::make_unique<RecoveryCreator>(*layout, first16k, m_memoryCap);
    m_reader = std::make_unique<WorkThreads>();
    if (m_reader->start(1, [this] { readBigFile(); }) == 0) {
        m_reader.reset();
        m_creator.reset();   // read at the end instead
    }
}

void SplitRecovery::readBigFile()
{
    // Runs on the reader thread and sets m_readFailed, m_failedPath and m_error without a lock.
    // Other code may read them only after joining m_reader. The big file's path isn't known here,
    // so an empty one goes in and finish() puts in the real one.
    m_readFailed = !feedPieces(*m_creator, m_plannedSizes, m_source, QString(), QStringList(), m_stop,
                               m_failedPath, m_error);
}

SplitRecovery::Result SplitRecovery::finish(const Convert &job, int outcome,
                                            const std::function<bool(const QString &path)> &beforeFile)
{
    if (m_finished)
        return m_result;
    // Set before any work, so a later call returns m_result whatever it was, a failure included,
    // and the files are not made twice.
    m_finished = true;
    m_beforeFile = beforeFile;
    if (m_lost <= 0)
        return m_result = Result::Off;
    // After a good split the reader is left to run to its end, as its sums are wanted; after a
    // failed one it is told to stop. Either way the join comes before its results are looked at.
    m_stop = outcome != 0;
    if (m_reader)
        m_reader->join();
    if (outcome != 0) {
        if (m_creator)
            m_creator->finish(false);
        return m_result = Result::NotSplit;
    }
    QList<qint64> sizes;
    QStringList piecePaths;
    // PieceSizes is 1-based and the layout 0-based: with three pieces, PieceSizes[1..3] become
    // sizes[0..2]. The second condition keeps the index within a list shorter than PieceCount.
    for (int j = 1; j <= job.PieceCount && j < job.PieceSizes.size(); ++j) {
        sizes.append(job.PieceSizes[j]);
        piecePaths.append(PieceName(job.PieceBase, m_naming, j));
    }
    const std::optional<RecoveryLayout> layout =
        PlanRecovery(sizes, setNamesOf(job.PieceBase, m_naming, int(sizes.size())), m_lost);
    if (!layout)
        return m_result = Result::NoLayout;
    // The sums made during the copy hold only for the sizes they were planned with. If the split
    // ended with other piece sizes, they are left aside and the bytes are read again under the new
    // layout.
    if (m_creator && sizes == m_plannedSizes) {
        if (m_readFailed || !m_creator->finish()) {
            m_failedPath = job.BigPath;
            // The creator's finish() can fail without any read having failed; m_error is then
            // still 0 and gets a general reason.
            if (m_error == 0)
                m_error = EIO;
            return m_result = Result::NotWritten;
        }
        return m_result = write(*m_creator, piecePaths);
    }
    return m_result = readAtTheEnd(job, *layout, piecePaths);
}

SplitRecovery::Result SplitRecovery::readAtTheEnd(const Convert &job, const RecoveryLayout &layout,
                                                  const QStringList &piecePaths)
{
    // The big file once more, or the pieces when it was a stream.
    const bool fromPieces = job.BigStream >= 0;
    // Stays -1 when the pieces are to be read, which is how feedPieces() knows to open each
    // piece's own file.
    int source = -1;
    if (!fromPieces) {
        source = ::open(QFile::encodeName(job.BigPath).constData(), O_RDONLY | O_CLOEXEC);
        if (source < 0) {
            m_failedPath = job.BigPath;
            m_error = errno;
            return Result::NotWritten;
        }
    }
    const QList<QByteArray> first16k = fromPieces ? FirstBytesDigestsOf(piecePaths)
                                                  : FirstBytesDigests(source, layout.fileSizes);
    RecoveryCreator creator(layout, first16k, m_memoryCap);
    // The digests must be one for each file and none empty before any bytes are fed; otherwise the
    // feeding is skipped and the result is NotWritten.
    const bool read = first16k.size() == layout.fileSizes.size() && !first16k.contains(QByteArray())
        && feedPieces(creator, layout.fileSizes, source, job.BigPath, piecePaths, m_stop, m_failedPath, m_error);
    if (source >= 0)
        ::close(source);
    // The path is still empty when the digests were what failed, or when a stop ended the reading,
    // so the big file or the first piece is named instead.
    if (!read && m_failedPath.isEmpty())
        m_failedPath = fromPieces ? piecePaths.value(0) : job.BigPath;
    if (!read)
        return Result::NotWritten;
    if (!creator.finish()) {
        m_failedPath = fromPieces ? piecePaths.value(0) : job.BigPath;
        m_error = EIO;
        return Result::NotWritten;
    }
    return write(creator, piecePaths);
}

// Both ways of getting the sums end here, with a creator whose finish() has succeeded. With
// m_beforeFile set, each file is asked for through it; otherwise the creator gets the piece paths
// too, which it can need for further passes.
SplitRecovery::Result SplitRecovery::write(RecoveryCreator &creator, const QStringList &piecePaths)
{
    const QString base = RecoveryBase(m_pieceBase, m_naming);
    if (m_beforeFile && creator.passes() > 1) {
        // The pieces are on other media: the data held are all there is.
        m_failedPath = RecoveryIndexPath(base);
        m_error = ENOMEM;
        return Result::NotWritten;
    }
    const RecoveryCreator::Written written =
        m_beforeFile ? creator.writeEach(base, m_beforeFile) : creator.write(base, piecePaths);
    if (written.declined) {
        // The paths are kept here as well, because SplitRecoveryText() lists them after the
        // message that a medium was declined.
        m_paths = written.paths;
        return Result::Declined;
    }
    if (!written.ok) {
        m_failedPath = written.failedPath;
        m_error = written.error;
        return Result::NotWritten;
    }
    m_paths = written.paths;
    return Result::Written;
}

QString SplitRecoveryText(const SplitRecovery &recovery, SplitRecovery::Result result)
{
    switch (result) {
    case SplitRecovery::Result::Written:
        return Msg(RecoveryWrittenMessage).arg(recovery.paths().size()).arg(recovery.lost())
               + QLatin1Char('\n') + recovery.paths().join(QLatin1Char('\n'));
    case SplitRecovery::Result::NoLayout:
        return Msg(RecoveryNoLayoutMessage);
    case SplitRecovery::Result::Declined:
        return Msg(RecoveryDeclinedMessage) + recovery.paths().join(QStringLiteral(", "));
    case SplitRecovery::Result::NotWritten:
        return Msg(RecoveryNotWrittenMessage) + recovery.failedPath()
               + (recovery.error() != 0 ? QStringLiteral(": ") + QString::fromLocal8Bit(strerror(recovery.error()))
                                        : QString());
    // Off and NotSplit: there is nothing to say about recovery files here, so the text is empty.
    default:
        return QString();
    }
}

// Finds the set and pairs its files with pieces. Each early return leaves m_present false, so a
// set that is missing, unusable or made for other files ends the same way, and callers must ask
// present() before relying on the piece lists.
SeriesRepair::SeriesRepair(const QString &pieceBase, const PieceNaming &naming)
    : m_pieceBase(pieceBase), m_naming(naming)
{
    // Ours under the check file's base; else any set beside the pieces whose
    // name starts like theirs.
    m_indexPath = RecoveryIndexPath(RecoveryBase(pieceBase, naming));
    QStringList paths = Par2FilesOf(m_indexPath);
    if (paths.isEmpty()) {
        const QDir folder(FolderOf(pieceBase));
        const QString stem = FileNamePart(pieceBase);
        // Listed by name, so that the stable sort by length below keeps names of equal length in
        // name order: "a.par2" comes first, then "a.vol0+1.par2" and "a.vol1+2.par2".
        const QStringList names = folder.entryList({stem + QStringLiteral("*.par2")}, QDir::Files, QDir::Name);
        for (const QString &name : names)
            paths.append(folder.filePath(name));
        // The index first: the shortest name.
        std::stable_sort(paths.begin(), paths.end(),
                         [](const QString &a, const QString &b) { return a.size() < b.size(); });
        if (!paths.isEmpty())
            m_indexPath = paths.first();
    }
    if (paths.isEmpty())
        return;
    m_set = Par2Set::read(paths);
    if (!m_set.usable())
        return;
    // The set must protect pieces 1..N of this series, each once.
    const int count = int(m_set.files().size());
    QHash<QByteArray, int> pieceNamed;
    const QList<QByteArray> names = setNamesOf(pieceBase, naming, count);
    for (int j = 1; j <= count; ++j)
        pieceNamed.insert(names.at(j - 1), j);
    // With count files and count expected names, refusing an unknown or repeated name is enough to
    // prove a one-to-one match. A set of three files for pieces 1, 2 and 4 fails, since the name
    // of piece 4 isn't among those of 1 to 3.
    m_fileOf = QList<int>(count + 1, -1);
    for (int f = 0; f < count; ++f) {
        const int j = pieceNamed.value(m_set.files().at(f).name, 0);
        if (j == 0 || m_fileOf[j] >= 0)
            return;
        m_pieceOf.append(j);
        m_fileOf[j] = f;
    }
    m_present = count > 0;
}

// Needs present(): m_fileOf holds -1 for a piece without a file. Three pieces give four elements,
// the first 0.
QList<qint64> SeriesRepair::pieceSizes() const
{
    QList<qint64> sizes(pieceCount() + 1, 0);
    for (int j = 1; j <= pieceCount(); ++j)
        sizes[j] = qint64(m_set.files().at(m_fileOf[j]).length);
    return sizes;
}

void SeriesRepair::check(const QList<QByteArray> &sums)
{
    if (!m_present)
        return;
    // The sums come by piece number, but the set counts its files in its own order, so they are
    // keyed anew by file. Pieces beyond the end of sums get no entry.
    QHash<int, QByteArray> known;
    for (int j = 1; j <= pieceCount() && j < sums.size(); ++j)
        known.insert(m_fileOf[j], sums.at(j));
    m_check = CheckAgainstSet(m_set, FolderOf(m_pieceBase), known);
}

// Empty as long as m_check holds no files, and repair() takes an empty list as Done; check() must
// therefore have run first.
QList<int> SeriesRepair::damagedPieces() const
{
    QList<int> pieces;
    for (int j = 1; j <= pieceCount() && !m_check.files.isEmpty(); ++j) {
        if (!m_check.files.at(m_fileOf[j]).whole(m_set))
            pieces.append(j);
    }
    return pieces;
}

SeriesRepair::Result SeriesRepair::repair(const QList<QByteArray> &checkSums, qint64 memoryCap)
{
    using namespace FileOps;
    const QList<int> damaged = damagedPieces();
    if (damaged.isEmpty())
        return Result::Done;
    if (!repairable())
        return Result::NotEnough;
    // Every step goes through the pieces' folder as it was looked at once:
    // each piece is rebuilt into a new hidden file beside it, and only the
    // file made and checked takes the piece's name.
    const FolderAndName place = openFolderOf(m_pieceBase);
    if (!place.folder) {
        m_failedPath = FolderOf(m_pieceBase);
        m_error = errno;
        return Result::Failed;
    }
    const int folder = place.folder.get();
    struct Made
    {
        QByteArray hidden;
        QByteArray piece;
        Descriptor file;
    };
    std::map<int, Made> made;
    QHash<int, RebuildTarget> targets;
    // Only names that still hold the file made go.
    auto removeMade = [&made, folder] {
        for (const auto &[piece, one] : made) {
            if (one.file && stillNamedBy(folder, one.hidden, one.file.get()))
                ::unlinkat(folder, one.hidden.constData(), 0);
        }
    };
    // The error comes in by value, so an errno given as argument is read before removeMade() makes
    // calls that could change it.
    auto failed = [&](Result result, const QString &path, int error) {
        removeMade();
        m_failedPath = path;
        m_error = error;
        return result;
    };
    for (int j : damaged) {
        const QString path = PieceName(m_pieceBase, m_naming, j);
        Made one;
        one.piece = QFile::encodeName(FileNamePart(path));
        // "Setup.exe.Snabbed_1" is rebuilt as ".Setup.exe.Snabbed_1.rebuilt". Being in the same
        // folder, it can take the piece's name by a plain rename, without copying.
        one.hidden = '.' + one.piece + ".rebuilt";
        ::unlinkat(folder, one.hidden.constData(), 0);   // a rebuild left behind, or whatever took its name
        one.file = createNewFile(folder, one.hidden, O_RDWR);
        const QString hiddenPath = JoinFolder(FolderOf(path), QFile::decodeName(one.hidden));
        if (!one.file)
            return failed(Result::Failed, hiddenPath, errno);
        // The descriptor's number must be taken before the move in the next statement empties
        // one.file. The map keeps the file open for as long as the targets refer to that number. A
        // piece with no sum in checkSums gets an empty one.
        targets.insert(m_fileOf[j], {one.file.get(), hiddenPath, 0, checkSums.value(j)});
        made.emplace(j, std::move(one));
    }
    // Each rebuilt piece is compared with the check file's sum as its MD5
    // is taken.
    const Rebuilt rebuilt = RebuildFiles(m_set, m_check, targets, memoryCap);
    // The rebuilding reports the hidden path; it is turned back into the piece's own name, which
    // is the one the user knows.
    if (rebuilt.result == Rebuilt::Result::SumDiffers) {
        for (int j : damaged) {
            if (targets.value(m_fileOf[j]).path == rebuilt.path)
                return failed(Result::DiffersFromCheckFile, PieceName(m_pieceBase, m_naming, j), 0);
        }
    }
    if (rebuilt.result != Rebuilt::Result::Done)
        return failed(rebuilt.result == Rebuilt::Result::NotEnough ? Result::NotEnough : Result::Failed,
                      rebuilt.path, rebuilt.error);
    // No piece is replaced until all are rebuilt and checked. If a rename fails midway, the pieces
    // already renamed stay in place, and removeMade() clears only the hidden names that still hold
    // their files.
    for (int j : damaged) {
        const Made &one = made.at(j);
        const QString hiddenPath = targets.value(m_fileOf[j]).path;
        if (!stillNamedBy(folder, one.hidden, one.file.get()))
            return failed(Result::ReplacedMeanwhile, hiddenPath, 0);
        if (::renameat(folder, one.hidden.constData(), folder, one.piece.constData()) != 0)
            return failed(Result::Failed, PieceName(m_pieceBase, m_naming, j), errno);
    }
    flushFolder(FolderOf(m_pieceBase));
    // The others were found whole by check(), and each rebuilt piece has
    // just matched the set's MD5 (and the check file's sum): nothing needs
    // reading again to say the series is whole.
    for (int j : damaged) {
        ProtectedFile &file = m_check.files[m_fileOf[j]];
        file.present = true;
        file.sizeOnDisk = qint64(m_set.files().at(m_fileOf[j]).length);
        file.goodSlices.fill(true);
    }
    return Result::Done;
}

QString PieceNamesText(const QString &pieceBase, const PieceNaming &naming, const QList<int> &pieces)
{
    QStringList names;
    for (int j : pieces)
        names.append(FileNamePart(PieceName(pieceBase, naming, j)));
    return names.join(QStringLiteral(", "));
}
