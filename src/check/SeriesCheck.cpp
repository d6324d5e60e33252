#include "check/SeriesCheck.h"
#include "base/Drives.h"

#include "split/Convert.h"
#include "base/FileOps.h"
#include "transfer/Engine.h"
#include "i18n/MessageTexts.h"
#include "join/PieceFile.h"
#include "split/PieceNames.h"
#include "join/SeriesFolder.h"
#include "check/RangeSum.h"
#include "check/SeriesHasher.h"
#include "check/Sha256.h"
#include "base/WorkThreads.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Catalogue numbers of the check file's texts.
constexpr int SplitDoneMessage = 37;
constexpr int NoRoomMessage = 402;
constexpr int NotWrittenMessage = 403;
constexpr int MissingPieceMessage = 404;
constexpr int NotListedMessage = 405;
constexpr int DamagedPieceMessage = 406;
constexpr int NothingRestoredMessage = 407;
constexpr int CheckFileUnfitMessage = 408;
constexpr int VerdictOkMessage = 410;
constexpr int VerdictMissingMessage = 411;
constexpr int VerdictDamagedMessage = 412;
constexpr int VerdictNotListedMessage = 413;
constexpr int NotRegularPieceMessage = 750;
constexpr int VerdictNotRegularMessage = 751;
constexpr int CheckFileUnreadableMessage = 752;
constexpr int CheckFileEmptyMessage = 753;
constexpr int UnreadablePieceMessage = 913;
constexpr int VerdictUnreadableMessage = 914;

// The most files one message names; the rest are left at "...".
constexpr int NamedAtMost = 10;
// A check file of 32760 pieces with long names stays far below this.
constexpr qint64 LargestCheckFile = 64 << 20;
// The space one small file takes at least.
constexpr qint64 DiskBlock = 4096;


// Lines of one message each followed by a path, at most NamedAtMost of them.
QString namedLines(int message, const QStringList &paths)
{
    QStringList lines;
    for (const QString &path : paths.mid(0, NamedAtMost))
        lines.append(Msg(message) + path);
    if (paths.size() > NamedAtMost)
        lines.append(QStringLiteral("..."));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

CheckFileFound ReadCheckList(const QString &path, const QString &pieceBase, const PieceNaming &naming,
                             CheckList &list)
{
    FileEntry entry = FileEntry::Absent;
    const int fd = OpenRegularForReading(path, &entry);
    if (fd < 0)
        return entry == FileEntry::Absent ? CheckFileFound::Absent : CheckFileFound::Unreadable;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return CheckFileFound::Unreadable;
    }
    if (file.size() > LargestCheckFile)
        return CheckFileFound::Unfit;
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return CheckFileFound::Unreadable;
    const std::optional<QList<CheckEntry>> entries = ParseCheckFile(text);
    if (entries && entries->isEmpty())
        return CheckFileFound::Empty;
    if (!entries)
        return CheckFileFound::Unfit;
    std::optional<CheckList> pieces = PiecesOfSeries(*entries, pieceBase, naming);
    if (!pieces)
        return CheckFileFound::Unfit;
    list = std::move(*pieces);
    return CheckFileFound::Read;
}

QList<QByteArray> CheckFileSums(const QString &pieceBase, const PieceNaming &naming)
{
    CheckList list;
    return ReadCheckList(CheckFilePath(pieceBase, naming), pieceBase, naming, list) == CheckFileFound::Read
               ? list.sums
               : QList<QByteArray>();
}

// --- Split ---

SplitCheck::SplitCheck(bool wanted, const Convert &job, const PieceNaming &naming)
    : m_path(CheckFilePath(job.PieceBase, naming))
    , m_firstPiece(PieceName(job.PieceBase, naming, 1))
    , m_naming(naming)
    , m_wanted(wanted)
    , m_onBigFile(FileOps::SameFile(m_path, job.BigPath))
{
    // A big file that bears the check file's name is never written over
    // nor removed as an earlier check file.
    if (m_onBigFile)
        return;
    m_hadCheckFile = QFileInfo::exists(m_path);
    if (m_hadCheckFile)
        m_firstPieceBefore = stampOf(m_firstPiece);
    if (wanted)
        m_hasher = std::make_unique<SeriesHasher>(true);
}

SplitCheck::~SplitCheck() = default;

CopyObserver *SplitCheck::observer() const
{
    return m_hasher.get();
}

SplitCheck::FileStamp SplitCheck::stampOf(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {true, quint64(status.st_ino),
            qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec};
}

bool SplitCheck::firstPieceChanged() const
{
    const FileStamp now = stampOf(m_firstPiece);
    return now.exists != m_firstPieceBefore.exists || now.inode != m_firstPieceBefore.inode
           || now.changed != m_firstPieceBefore.changed;
}

void SplitCheck::earlierSeriesGoes()
{
    if (m_hadCheckFile && !m_onBigFile)
        QFile::remove(m_path);
}

SplitCheck::Result SplitCheck::finish(const Convert &job, int outcome, bool freeSpaceSizing)
{
    if (m_hasher)
        m_hasher->finish(outcome == 0);
    if (m_onBigFile)
        return outcome != 0 ? Result::NotSplit : m_wanted ? Result::NotWritten : Result::Off;
    const auto dropEarlier = [this] {
        if (m_hadCheckFile)
            QFile::remove(m_path);
    };
    if (outcome != 0) {
        if (m_hadCheckFile && firstPieceChanged())
            dropEarlier();
        return Result::NotSplit;
    }
    if (!m_hasher) {
        dropEarlier();
        return Result::Off;
    }

    const QList<QByteArray> sums = m_hasher->pieceSums();
    QList<CheckEntry> entries;
    for (int j = 1; j <= job.PieceCount; ++j) {
        if (j >= sums.size() || sums[j].isEmpty()) {
            dropEarlier();
            return Result::NotWritten;   // a piece the engine did not show
        }
        entries.append({sums[j], FileNamePart(PieceName(job.PieceBase, m_naming, j))});
    }
    entries.append({m_hasher->wholeSum(), FileNamePart(job.PieceBase)});
    const QByteArray text = FormatCheckFile(entries);

    if (freeSpaceSizing) {
        const QString folder = FolderOf(m_path);
        const qint64 free = job.MeasureFreeSpace ? job.MeasureFreeSpace(folder)
                                                 : FreeSpace(folder);
        const qint64 needed = (text.size() + DiskBlock - 1) / DiskBlock * DiskBlock;
        if (free < needed) {
            dropEarlier();
            return Result::NoRoom;
        }
    }
    if (!WriteCheckFile(m_path, text) || !FileOps::flushFile(m_path)) {
        dropEarlier();
        return Result::NotWritten;
    }
    // Written but maybe not kept through a crash: not to be relied on for
    // deleting the big file.
    if (!FileOps::flushFolder(FolderOf(m_path)))
        return Result::NotWritten;
    return Result::Written;
}

QString SplitDoneText(SplitCheck::Result result, const QString &checkPath)
{
    switch (result) {
    case SplitCheck::Result::NoRoom:
        return Msg(NoRoomMessage);
    case SplitCheck::Result::NotWritten:
        return Msg(NotWrittenMessage) + checkPath;
    case SplitCheck::Result::Off:
    case SplitCheck::Result::Written:
    case SplitCheck::Result::NotSplit:
        break;
    }
    return Msg(SplitDoneMessage);
}

// --- Join ---

// Forwards the bytes to the join's hasher, and after each piece looks for
// the check file beside it until it is there; from then on each piece is
// compared as soon as it is in, those before it at once.
class JoinCheck::LaterSums final : public CopyObserver
{
public:
    LaterSums(JoinCheck &check, int pieceCount) : m_check(check), m_pieceCount(pieceCount) {}

    bool pieceOpened(const PieceBytes &bytes) override { return hasher().pieceOpened(bytes); }
    void bytesCopied(int piece, const char *data, qint64 size) override
    {
        hasher().bytesCopied(piece, data, size);
    }
    void releasePieces(bool ended) override { hasher().releasePieces(ended); }

    int pieceDone(const PieceBytes &bytes) override
    {
        const int piece = bytes.piece;
        hasher().pieceDone(bytes);
        if (m_sums.isEmpty() && !lookForSums()) {
            // The last piece is in and nothing ever checked the pieces
            // taken from a partly rebuilt file: they are not put in place
            // unless taken unchecked.
            if (m_problem.isEmpty() && piece == m_pieceCount && m_kept.size() > 1
                && !(m_unchecked.take && m_unchecked.take()))
                m_problem = Msg(m_unchecked.refusalMessage);
            return m_problem.isEmpty() ? 0 : piece;
        }
        hasher().releasePieces(false);   // every sum handed over is in
        const QList<QByteArray> sums = hasher().pieceSums();
        for (int j = m_compared + 1; j <= piece; ++j) {
            if (m_check.m_leftOut.contains(j))
                continue;
            const QByteArray sum = j < m_kept.size() ? m_kept[j] : sums.value(j);
            if (sum.isEmpty() || sum != m_sums.value(j)) {
                m_damaged = j;
                return j;
            }
        }
        m_compared = piece;
        return 0;
    }

    int damaged() const { return m_damaged; }
    QString problem() const { return m_problem; }
    QList<QByteArray> sums() const { return m_sums; }
    void keep(const QList<QByteArray> &kept, const KeptUnchecked &unchecked)
    {
        m_kept = kept;
        m_unchecked = unchecked;
    }

private:
    SeriesHasher &hasher() const { return *m_check.m_hasher; }

    // Whether the check file is beside the piece just done and fits; one
    // that does not fit stops the join with the reason in m_problem.
    bool lookForSums()
    {
        CheckList list;
        const CheckFileFound found =
            ReadCheckList(m_check.m_path, m_check.m_pieceBase, m_check.m_naming, list);
        if (found == CheckFileFound::Absent)
            return false;
        m_problem = m_check.fitProblem(found, list, m_pieceCount);
        if (!m_problem.isEmpty())
            return false;
        m_sums = list.sums;
        m_check.m_present = true;
        m_check.m_listed = list.count();
        return true;
    }

    JoinCheck &m_check;
    const int m_pieceCount;
    QList<QByteArray> m_sums;   // the check file's, once found
    int m_compared = 0;         // pieces 1..m_compared matched
    int m_damaged = 0;
    QString m_problem;
    QList<QByteArray> m_kept;   // the sums of pieces 1..k a partly rebuilt file holds
    KeptUnchecked m_unchecked;   // what becomes of them without a check file
};

JoinCheck::JoinCheck(const QString &pieceBase, const PieceNaming &naming, int pieceCount,
                     bool deletesPieces, bool pieceByPiece)
    : m_path(CheckFilePath(pieceBase, naming))
    , m_pieceBase(pieceBase)
    , m_naming(naming)
{
    CheckList list;
    const CheckFileFound found = ReadCheckList(m_path, pieceBase, naming, list);
    if (found == CheckFileFound::Absent) {
        if (pieceByPiece) {
            m_hasher = std::make_unique<SeriesHasher>(false);
            m_later = std::make_unique<LaterSums>(*this, pieceCount);
        }
        return;
    }
    m_present = true;
    m_refusal = fitProblem(found, list, pieceCount);
    if (!m_refusal.isEmpty())
        return;
    m_listed = list.count();
    m_sums = list.sums;
    m_hasher = std::make_unique<SeriesHasher>(false);
    m_hasher->expectSums(m_sums, deletesPieces);
    // The copy waits for each piece's sum: the next ones are read ahead of
    // it, all pieces being here (not asked for medium by medium).
    if (deletesPieces && !pieceByPiece)
        m_hasher->readAhead([pieceBase, naming](int piece) { return PieceName(pieceBase, naming, piece); },
                            pieceCount);
}

bool JoinCheck::keepSums(const QList<QByteArray> &kept, const KeptUnchecked &unchecked)
{
    if (!m_later)
        return false;
    m_later->keep(kept, unchecked);
    return true;
}

void JoinCheck::leaveOut(int piece)
{
    m_leftOut.append(piece);
}

QList<QByteArray> JoinCheck::sumsFound() const
{
    return m_later ? m_later->sums() : m_sums;
}

QString JoinCheck::fitProblem(CheckFileFound found, const CheckList &list, int pieceCount) const
{
    const QString nothingRestored = QLatin1Char('\n') + Msg(NothingRestoredMessage);
    if (found != CheckFileFound::Read)
        return CheckFileProblemText(found, m_path) + nothingRestored;
    const int listed = list.count();
    if (pieceCount < listed) {
        const QList<int> present = PiecesPresent(m_pieceBase, m_naming);
        QStringList missing;
        for (int j = pieceCount + 1; j <= listed; ++j) {
            if (!present.contains(j))
                missing.append(PieceName(m_pieceBase, m_naming, j));
        }
        // A count given by the user for pieces on other media: the first
        // one beyond it is what the series lacks.
        if (missing.isEmpty())
            missing.append(PieceName(m_pieceBase, m_naming, pieceCount + 1));
        return namedLines(MissingPieceMessage, missing) + nothingRestored;
    }
    if (pieceCount > listed) {
        QStringList foreign;
        for (int j = listed + 1; j <= pieceCount; ++j)
            foreign.append(PieceName(m_pieceBase, m_naming, j));
        return namedLines(NotListedMessage, foreign) + nothingRestored;
    }
    return QString();
}

JoinCheck::~JoinCheck() = default;

CopyObserver *JoinCheck::observer() const
{
    if (m_later)
        return m_later.get();
    return m_hasher.get();
}

int JoinCheck::damagedPiece()
{
    if (!m_hasher)
        return 0;
    m_hasher->finish();
    return m_later ? m_later->damaged() : m_hasher->damagedPiece();
}

QString JoinCheck::damageText()
{
    if (m_later && !m_later->problem().isEmpty())
        return m_later->problem();
    const int piece = damagedPiece();
    if (piece == 0)
        return QString();
    return Msg(m_hasher->unreadable(piece) ? UnreadablePieceMessage : DamagedPieceMessage)
           + PieceName(m_pieceBase, m_naming, piece);
}

void JoinCheck::dropWhenPiecesAreGone(int outcome, const QString &bigPath)
{
    // A big file rebuilt at the check file's path is what the join made.
    if (outcome != 0 || !m_hasher || !m_present || damagedPiece() != 0 || FileOps::SameFile(m_path, bigPath))
        return;
    for (int j = 1; j <= m_listed; ++j) {
        if (QFileInfo::exists(PieceName(m_pieceBase, m_naming, j)))
            return;
    }
    QFile::remove(m_path);
}

// --- Verify ---

bool SeriesVerdict::allOk() const
{
    return readable
           && std::all_of(pieces.cbegin(), pieces.cend(), [](const PieceVerdict &piece) {
                  return piece.state == PieceVerdict::State::Ok;
              });
}

SeriesVerdict VerifySeries(const QString &pieceBase, const PieceNaming &naming)
{
    SeriesVerdict verdict;
    verdict.checkPath = CheckFilePath(pieceBase, naming);
    CheckList list;
    verdict.found = ReadCheckList(verdict.checkPath, pieceBase, naming, list);
    verdict.present = verdict.found != CheckFileFound::Absent;
    verdict.readable = verdict.found == CheckFileFound::Read;
    if (!verdict.readable)
        return verdict;

    const int listed = list.count();
    const QList<int> present = PiecesPresent(pieceBase, naming);
    for (int j = 1; j <= listed; ++j) {
        const QString piece = PieceName(pieceBase, naming, j);
        // A folder under the piece's name is no piece of the folder's
        // listing, but it is there.
        verdict.pieces.append({piece, present.contains(j) ? PieceVerdict::State::Ok
                                      : FileEntryAt(piece) == FileEntry::NotRegular
                                          ? PieceVerdict::State::NotRegular
                                          : PieceVerdict::State::Missing});
    }
    for (int j : present) {
        if (j > listed)
            verdict.pieces.append({PieceName(pieceBase, naming, j), PieceVerdict::State::NotListed});
    }

    // Pieces are separate files: several are read at once, each verdict by
    // one thread.
    PieceVerdict *const pieces = verdict.pieces.data();
    const QList<QByteArray> &sums = list.sums;
    std::atomic<int> next = 0;
    const auto work = [&] {
        for (int i = next++; i < listed; i = next++) {
            PieceVerdict &piece = pieces[i];
            if (piece.state != PieceVerdict::State::Ok)
                continue;
            // Opened so that a FIFO under a piece's name cannot hold the
            // check up; only a regular file is read.
            FileEntry entry = FileEntry::Absent;
            const int fd = OpenRegularForReading(piece.path, &entry);
            if (fd < 0) {
                piece.state = entry == FileEntry::NotRegular ? PieceVerdict::State::NotRegular
                                                             : PieceVerdict::State::Missing;
                continue;
            }
            const QByteArray sum = SumOfDescriptor(fd);
            if (sum != sums[i + 1])
                piece.state = sum.isEmpty() ? PieceVerdict::State::Unreadable
                                            : PieceVerdict::State::Damaged;
        }
    };
    RunOnThreads(qMax(1, qMin(UsefulThreads(8) / 2, qMin(4, listed))), work);
    return verdict;
}

QString VerdictText(PieceVerdict::State state)
{
    switch (state) {
    case PieceVerdict::State::Ok: return Msg(VerdictOkMessage);
    case PieceVerdict::State::Missing: return Msg(VerdictMissingMessage);
    case PieceVerdict::State::Damaged: return Msg(VerdictDamagedMessage);
    case PieceVerdict::State::NotListed: return Msg(VerdictNotListedMessage);
    case PieceVerdict::State::NotRegular: return Msg(VerdictNotRegularMessage);
    case PieceVerdict::State::Unreadable: return Msg(VerdictUnreadableMessage);
    }
    return QString();
}

QString CheckFileProblemText(CheckFileFound found, const QString &checkPath)
{
    switch (found) {
    case CheckFileFound::Unreadable: return Msg(CheckFileUnreadableMessage) + checkPath;
    case CheckFileFound::Empty: return Msg(CheckFileEmptyMessage) + checkPath;
    case CheckFileFound::Unfit: return Msg(CheckFileUnfitMessage) + checkPath;
    case CheckFileFound::Absent:
    case CheckFileFound::Read:
        break;
    }
    return QString();
}
