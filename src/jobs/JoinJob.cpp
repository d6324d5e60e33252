#include "jobs/JoinJob.h"

#include "batch/BatchFile.h"
#include "check/CheckFile.h"
#include "split/Convert.h"
#include "transfer/Engine.h"
#include "transfer/CopyObserver.h"
#include "base/FileOps.h"
#include "jobs/JobQuestions.h"
#include "jobs/JoinRepair.h"
#include "i18n/MessageTexts.h"
#include "transfer/Outcome.h"
#include "jobs/PartialFiles.h"
#include "check/ResumedCheck.h"
#include "check/RangeSum.h"
#include "check/Sha256.h"
#include "join/PieceFile.h"
#include "split/PieceNames.h"
#include "check/SeriesCheck.h"
#include "join/SeriesFolder.h"
#include "base/Drives.h"
#include "recovery/RecoveryPlan.h"
#include "recovery/SeriesRecovery.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

#include <sys/stat.h>

namespace {

constexpr int JoinDoneMessage = 71;

constexpr int OutputNotWrittenMessage = 700;
constexpr int VerifiedMessage = 409;
constexpr int WouldOverwritePieceMessage = 908;
constexpr int DamagedPieceMessage = 406;
constexpr int PartialFoundMessage = 973;
constexpr int GoesOnMessage = 974;
constexpr int ReplacesMessage = 976;
constexpr int PartialUnusableMessage = 977;
constexpr int PiecesGoneMessage = 987;
constexpr int UnfinishedSplitCaption = 989;
constexpr int UnfinishedSplitMessage = 990;
constexpr int HoldsNoWholePieceMessage = 993;
constexpr int KeptUncheckedMessage = 999;
constexpr int KeptUncheckedDeclinedMessage = 1001;
constexpr int OwnFileOfSeriesMessage = 937;

// Whether two paths name one place: the same name in one folder (however
// the folder is spelt), whether or not a file is there.
bool samePlace(const QString &first, const QString &second)
{
    return FileNamePart(first) == FileNamePart(second)
           && FileOps::SameFile(FolderOf(first).isEmpty() ? QStringLiteral(".") : FolderOf(first),
                                FolderOf(second).isEmpty() ? QStringLiteral(".") : FolderOf(second));
}

// The series' own files besides its pieces: the check file, the
// self-uniting files and the recovery files beside the pieces and the partly
// rebuilt files of the big file's place beside them (from the listing of
// the pieces' folder), with anything under their names.
QStringList ownFilesOfSeries(const QString &pieceBase, const PieceNaming &naming,
                             const FolderEntries &entries)
{
    const QString folder = FolderOf(pieceBase);
    QStringList files{CheckFilePath(pieceBase, naming)};
    for (const SelfUnitingKind kind : {SelfUnitingKind::Batch, SelfUnitingKind::Shell})
        files << (folder.isEmpty() ? SelfUnitingFileName(kind) : JoinFolder(folder, SelfUnitingFileName(kind)));
    // The recovery set: its index and its volumes (BASE.volF+C.par2).
    const QString recovery = RecoveryBase(pieceBase, naming);
    files << RecoveryIndexPath(recovery);
    const QString volume = FileNamePart(recovery) + QStringLiteral(".vol");
    for (const QString &name : entries.startingWith(volume)) {
        if (name.endsWith(QLatin1String(".par2")))
            files << (folder.isEmpty() ? name : JoinFolder(folder, name));
    }
    files << PartialFilesOf(pieceBase, entries);
    for (const UntrustedPartial &name : UntrustedPartialFilesOf(pieceBase, entries))
        files << name.path;
    if (!files.contains(pieceBase + QStringLiteral(".partial")))
        files << pieceBase + QStringLiteral(".partial");
    return files;
}

qint64 seriesTotal(const Convert &job)
{
    qint64 total = 0;
    for (int j = 1; j <= job.PieceCount && j < job.PieceSizes.size(); ++j)
        total += job.PieceSizes[j];
    return total;
}

} // namespace

JoinJob::JoinJob(Convert &job, const JoinSettings &settings)
    : m_job(job), m_settings(settings)
{
    m_outcome.job = JobOutcome::Job::Join;
}

JoinJob::~JoinJob() = default;

bool JoinJob::refuse(const QString &text, const QString &caption)
{
    m_outcome.status = JobOutcome::Status::Refused;
    m_outcome.refusal = text;
    m_outcome.refusalCaption = caption;
    return false;
}

bool JoinJob::decline()
{
    m_outcome.status = JobOutcome::Status::Declined;
    return false;
}

bool JoinJob::prepare(JobQuestions &questions)
{
    const PieceNaming &ending = m_settings.transfer.ending;
    // A join into a stream (the engine checks that it is no piece) gives its
    // bytes away as they come: each piece's sum is checked as soon as it is
    // in, so that a damaged piece ends the stream there.
    const bool stream = m_job.BigStream >= 0;
    // A diskette count never given: nothing to restore, and nothing to
    // check or replace for it.
    if (m_job.PieceCount <= 0) {
        m_outcome.result.code = NotAllDiskettesOutcome;
        m_outcome.result.cause = TransferResult::Cause::NotAllMedia;
        return false;
    }
    // The media are looked at once, and the join follows what they were.
    m_settings.transfer.media =
        PlanMedia(m_settings.transfer.pauseMode, m_job.PieceBase, stream ? QString() : m_job.BigPath);
    // Rebuilding onto one of the pieces would destroy it before it is read.
    // The big file's path is looked up once: mostly nothing is there yet.
    const FileOps::FileIdentity big = stream ? FileOps::FileIdentity{}
                                             : FileOps::identityOfPath(m_job.BigPath);
    for (int j = 1; j <= m_job.PieceCount && big.known; ++j) {
        if (FileOps::identityOfPath(PieceName(m_job.PieceBase, ending, j)).sameFileAs(big)) {
            m_outcome.result.cause = TransferResult::Cause::BigFileNotCreatable;
            m_outcome.result.code = OutcomeCode(m_outcome.result.cause, 0);
            m_outcome.result.path = m_job.BigPath;
            m_outcome.result.reasonMessage = WouldOverwritePieceMessage;
            return false;
        }
    }
    // The pieces' folder is listed once, for the series' own files, the
    // partly rebuilt files beside them (when the big file goes there) and
    // for a gap in the series; again only after a question about such a
    // file, which may have taken a while.
    FolderEntries pieceFolder(FolderOf(m_job.PieceBase));
    // Nor is the file rebuilt onto the series' other files: by name, and
    // by what it is (a link to one, standard output opened on one).
    FileOps::FileIdentity output = big;
    struct stat status;
    if (stream && ::fstat(m_job.BigStream, &status) == 0)
        output = FileOps::identityOf(status);
    for (const QString &own : ownFilesOfSeries(m_job.PieceBase, ending, pieceFolder)) {
        if ((!stream && samePlace(m_job.BigPath, own)) || FileOps::identityOfPath(own).sameFileAs(output))
            return refuse(Msg(OwnFileOfSeriesMessage) + own);
    }
    // A series that does not match its check file is refused before
    // anything is written; each piece is checked as it is copied.
    if (m_settings.useCheckFile) {
        m_check = std::make_unique<JoinCheck>(m_job.PieceBase, ending, m_job.PieceCount,
                                              m_settings.transfer.deletePieces || stream,
                                              m_settings.transfer.media.pauseBeforeEachPiece);
        if (!m_check->refusal().isEmpty())
            return refuse(m_check->refusal());
    }
    // A series cut short never replaces the file it was being split from.
    // A join into a stream replaces nothing and leaves nothing behind.
    if (!stream && unfinishedSplitInPlace())
        return refuse(Msg(UnfinishedSplitMessage) + QLatin1Char('\n') + m_job.BigPath,
                      Msg(UnfinishedSplitCaption));
    const qsizetype notesBefore = m_outcome.notes.size();
    if (!stream && !choosePartial(questions, pieceFolder))
        return false;
    if (m_outcome.notes.size() != notesBefore)
        pieceFolder = FolderEntries(FolderOf(m_job.PieceBase));
    if (const std::optional<SeriesGap> gap =
            GapAfter(pieceFolder.piecesOf(m_job.PieceBase, ending), m_job.PieceCount)) {
        if (!questions.ask({JobQuestion::Kind::RestoreBeforeGap,
                            PieceName(m_job.PieceBase, ending, gap->missing),
                            PieceName(m_job.PieceBase, ending, gap->highest)}))
            return decline();
    } else if (const QString beyond = spelledOtherwiseBeyond(pieceFolder); !beyond.isEmpty()) {
        // The series goes on under the other spelling of its numbers
        // (_01 _02 _3 _4): the piece after the count is missing as this
        // series spells it.
        if (!questions.ask({JobQuestion::Kind::RestoreBeforeGap,
                            PieceName(m_job.PieceBase, ending, m_job.PieceCount + 1), beyond}))
            return decline();
    }
    return stream || askBeforeReplacing(questions);
}

// The highest piece of the series spelled with other leading zeros than
// its own when the piece after its count is there so spelled; empty else.
QString JoinJob::spelledOtherwiseBeyond(const FolderEntries &pieceFolder) const
{
    const PieceNaming &ending = m_settings.transfer.ending;
    if (!ending.isOwn() || m_job.PieceCount <= 0)
        return QString();
    const int next = m_job.PieceCount + 1;
    for (int digits = 0; digits <= MaxPieceDigits; ++digits) {
        const PieceNaming other = PieceNaming::OwnWithDigits(ending.ending(), digits);
        if (digits == ending.digits() || other.suffix(next) == ending.suffix(next))
            continue;
        const QList<int> present = pieceFolder.piecesOf(m_job.PieceBase, other);
        if (present.contains(next))
            return PieceName(m_job.PieceBase, other, present.constLast());
    }
    return QString();
}

bool JoinJob::unfinishedSplitInPlace() const
{
    const QFileInfo existing(m_job.BigPath);
    const qint64 total = seriesTotal(m_job);
    const QString first = PieceName(m_job.PieceBase, m_settings.transfer.ending, 1);
    if (!existing.isFile() || total <= 0 || total >= existing.size() || m_job.PieceSizes.size() < 2
        || FileEntryAt(first) != FileEntry::Regular)
        return false;
    return FileStartsWith(m_job.BigPath, first, m_job.PieceSizes[1]);
}

bool JoinJob::askBeforeReplacing(JobQuestions &questions)
{
    const QFileInfo existing(m_job.BigPath);
    const bool link = FileOps::untrustedAt(m_job.BigPath) == FileOps::Untrusted::Link;
    if (!existing.isFile() && !link)
        return true;
    JobQuestion question{JobQuestion::Kind::ReplaceBigFile, m_job.BigPath, QString()};
    question.existingSize = existing.isFile() ? existing.size() : 0;
    question.link = link;
    // Pieces measured on their media are not known before the join.
    if (!m_settings.transfer.media.pauseBeforeEachPiece)
        question.newSize = seriesTotal(m_job);
    return questions.ask(question) || decline();
}

bool JoinJob::choosePartial(JobQuestions &questions, const FolderEntries &pieceFolder)
{
    const std::optional<FolderEntries> ownFolder =
        FolderOf(m_job.BigPath) == pieceFolder.folder()
            ? std::nullopt
            : std::optional<FolderEntries>(FolderEntries(FolderOf(m_job.BigPath)));
    const FolderEntries &bigFolder = ownFolder ? *ownFolder : pieceFolder;
    const QStringList partials = PartialFilesOf(m_job.BigPath, bigFolder);
    // Names that a join would not take over are left where they are, and
    // said: the join starts a new file beside them.
    for (const UntrustedPartial &name : UntrustedPartialFilesOf(m_job.BigPath, bigFolder)) {
        LeftBehind entry{LeftBehind::Kind::LeftAlone, name.path};
        entry.reason = UntrustedReason(name.why);
        m_leftAlone.append(entry);
    }
    if (!m_leftAlone.isEmpty() && partials.isEmpty())
        m_leftAlone.append({LeftBehind::Kind::StartsBeside});
    if (partials.isEmpty())
        return true;
    for (const QString &path : partials)
        m_outcome.notes << Msg(PartialFoundMessage) + path;
    const QStringList newestFirst = NewestPartialFirst(partials);
    const QString newest = newestFirst.first();
    if (m_settings.restart) {
        m_replacePartial = newest;
        m_keptIdentity = FileOps::identityOfPath(newest);
        m_outcome.notes << Msg(ReplacesMessage) + newest;
        return true;
    }
    if (m_settings.transfer.media.pauseBeforeEachPiece)
        return takeOverMediaPartial(questions, newest);
    const QList<QByteArray> sums = m_check ? m_check->sums() : QList<QByteArray>();
    // The newest one a join can go on from; the newest of all, and why it
    // is of no use, when there is none.
    ResumePlan plan;
    for (const QString &path : newestFirst) {
        const ResumePlan tried = PlanResume(path, m_job.PieceBase, m_settings.transfer.ending,
                                            m_job.PieceCount, m_job.PieceSizes, sums);
        if (path == newest || tried.state != ResumePlan::State::Unusable)
            plan = tried;
        if (tried.state != ResumePlan::State::Unusable)
            break;
    }
    if (!askAboutPartial(questions, plan))
        return false;
    if (!m_resume)
        return true;
    m_job.PieceSizes = plan.sizes;
    m_job.BigSize = seriesTotal(m_job);
    m_outcome.notes << (plan.held > 0 ? PartialHoldsText(plan.held) : Msg(HoldsNoWholePieceMessage));
    m_outcome.notes << Msg(GoesOnMessage).arg(plan.held + 1) + plan.path;
    if (!sums.isEmpty())
        m_resumedCheck = std::make_unique<ResumedCheck>(sums, plan.held, m_settings.transfer.deletePieces);
    return true;
}

// Over media the pieces are measured only as their media come in. The first
// medium, in at the start, gives the size of the pieces the partly rebuilt
// file holds (a split makes them all that large but the last): the whole
// ones are taken over with the sums of their bytes, and only the media from
// the next piece on are asked for. Without the first piece there, or with
// a file that does not begin with it, the join starts anew beside it.
bool JoinJob::takeOverMediaPartial(JobQuestions &questions, const QString &path)
{
    const QString first = PieceName(m_job.PieceBase, m_settings.transfer.ending, 1);
    const qint64 size = FileEntryAt(first) == FileEntry::Regular ? QFileInfo(first).size() : 0;
    const qint64 length = QFileInfo(path).size();
    if (size <= 0 || m_job.PieceCount < 2 || length < size || !FileStartsWith(path, first, size))
        return true;
    ResumePlan plan;
    plan.state = ResumePlan::State::Usable;
    plan.path = path;
    plan.held = int(std::min<qint64>(length / size, m_job.PieceCount - 1));
    plan.wholeLength = plan.held * size;
    plan.identity = FileOps::identityOfPath(path);
    plan.sizes = m_job.PieceSizes;
    plan.sizes.resize(m_job.PieceCount + 1);
    for (int j = 1; j <= plan.held; ++j)
        plan.sizes[j] = size;
    // The sums of the pieces it holds, to compare with the check file's.
    QList<QByteArray> kept(plan.held + 1);
    {
        const FileOps::Descriptor file(OpenRegularForReading(path));
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (int j = 1; j <= plan.held; ++j) {
            Sha256 sum;
            if (!file || !AddRange(sum, file.get(), (j - 1) * size, size, buffer.data(), buffer.size()))
                return true;
            kept[j] = sum.result();
        }
    }
    const QList<QByteArray> sums = m_check ? m_check->sums() : QList<QByteArray>();
    if (!sums.isEmpty()) {
        // The check file is at hand already: the pieces are checked now.
        for (int j = 1; j <= plan.held; ++j) {
            if (kept[j] != sums.value(j)) {
                plan.held = j - 1;
                break;
            }
        }
        plan.wholeLength = plan.held * size;
    } else if (!m_check || !m_check->keepSums(kept.mid(0, plan.held + 1), uncheckedAtEnd())) {
        plan.state = ResumePlan::State::Unchecked;
    }
    if (!askAboutPartial(questions, plan))
        return false;
    if (!m_resume)
        return true;
    m_job.PieceSizes = plan.sizes;
    m_outcome.notes << (plan.held > 0 ? PartialHoldsText(plan.held) : Msg(HoldsNoWholePieceMessage));
    m_outcome.notes << Msg(GoesOnMessage).arg(plan.held + 1) + plan.path;
    if (!sums.isEmpty())
        m_resumedCheck = std::make_unique<ResumedCheck>(sums, plan.held, m_settings.transfer.deletePieces);
    return true;
}

// Pieces taken from a partly rebuilt file that no check file checked by the
// last piece: put in place when acceptUnchecked says so, else when the front
// end that asks answers Yes; otherwise the join fails, in words that name
// the command line's option only where no one was asked.
KeptUnchecked JoinJob::uncheckedAtEnd() const
{
    KeptUnchecked unchecked;
    if (m_settings.acceptUnchecked) {
        unchecked.take = [] { return true; };
    } else if (m_settings.askAcceptUnchecked) {
        unchecked.take = m_settings.askAcceptUnchecked;
        unchecked.refusalMessage = KeptUncheckedDeclinedMessage;
    } else {
        unchecked.refusalMessage = KeptUncheckedMessage;
    }
    return unchecked;
}

// Yes goes on from the file; No starts again beside it, leaving it under its
// name, when piece 1 is still there to start from.
bool JoinJob::askAboutPartial(JobQuestions &questions, const ResumePlan &plan)
{
    const bool canStartAgain = plan.firstPresent == 1;
    JobQuestion question{JobQuestion::Kind::GoOnFromPartial, plan.path, QString()};
    question.piece = plan.held + 1;
    question.canStartAgain = canStartAgain;
    question.details = m_outcome.notes.join(QLatin1Char('\n')) + QLatin1Char('\n')
                       + (plan.held > 0 ? PartialHoldsText(plan.held) : Msg(HoldsNoWholePieceMessage));
    if (plan.state == ResumePlan::State::Unusable) {
        const QString why = Msg(PartialUnusableMessage) + plan.path + QLatin1Char('\n') + plan.problem;
        if (!canStartAgain)
            return refuse(why + QLatin1Char('\n') + Msg(PiecesGoneMessage).arg(plan.firstPresent));
        question.kind = JobQuestion::Kind::StartAgainBesidePartial;
        question.details = why;
        return questions.ask(question) || decline();
    }
    if (plan.state == ResumePlan::State::Unchecked)
        question.kind = JobQuestion::Kind::GoOnUnchecked;
    if (questions.ask(question)) {
        m_resume = std::make_unique<ResumePlan>(plan);
        return true;
    }
    return canStartAgain || decline();
}

TransferResult JoinJob::transfer()
{
    TransferOptions options = m_settings.transfer;
    options.replacePartial = m_replacePartial;
    options.keptIdentity = m_keptIdentity;
    // Those who watch the copy: the check file's sums (of the pieces
    // appended, when the join goes on from a partly rebuilt file), and
    // beside them whoever else needs the pieces' bytes.
    ObserverFan watching;
    if (m_resume) {
        options.resumePath = m_resume->path;
        options.resumeAfter = m_resume->held;
        options.resumeLength = m_resume->wholeLength;
        options.keptIdentity = m_resume->identity;
        // Over media, the check file may only turn up on the last medium.
        watching.add(m_resumedCheck ? static_cast<CopyObserver *>(m_resumedCheck.get())
                                    : m_check ? m_check->observer() : nullptr);
    } else {
        watching.add(m_check ? m_check->observer() : nullptr);
    }
    options.observer = watching.forEngine();
    // Over media, a piece whose medium is lost may be left out, to be
    // rebuilt from the recovery files asked for after the last piece; not
    // where the check file was at hand from the start (the series is then
    // repaired before the join) nor when going on from a partly rebuilt file.
    if (options.media.pauseBeforeEachPiece && m_job.BigStream < 0 && m_job.Ui && !m_resume
        && (!m_check || !m_check->present())) {
        options.pieceLeftOut = [this](int piece) {
            if (m_check)
                m_check->leaveOut(piece);
        };
        options.fillLeftOut = [this](int fd, const QString &path, QList<qint64> &sizes, const QList<int> &leftOut) {
            const LeftOutFill fill = FillLeftOutPieces(*m_job.Ui, m_job.PieceBase, m_settings.transfer.ending, fd, path,
                                                       sizes, leftOut, m_check ? m_check->sumsFound() : QList<QByteArray>());
            m_leftOutNote = fill.note;
            m_leftOutFailure = fill.failure;
            return fill.done;
        };
    }
    m_outcome.result = Engine::Join(m_job, options);
    return m_outcome.result;
}

// Pieces that were still there although the partly rebuilt file held them
// (a join without deletion stopped, or the one before the last) go as the
// others went.
void JoinJob::deleteResumedPieces()
{
    for (int j = m_resume->firstPresent; j <= m_resume->held; ++j) {
        const QString path = PieceName(m_job.PieceBase, m_settings.transfer.ending, j);
        if (!FileOps::removeFile(path))
            m_job.NotDeleted << path;
    }
}

// Sums checked only once the last piece was in found a damaged piece among
// those the partly rebuilt file holds: it keeps only the pieces before it,
// or goes when that is none and every piece is still there.
void JoinJob::keepOnlyPiecesBefore(int damaged)
{
    if (m_job.PartialPath.isEmpty() || damaged > m_job.PartialPieces)
        return;
    const int kept = damaged - 1;
    if (kept == 0 && !m_resume) {
        QFile::remove(m_job.PartialPath);
        m_job.PartialPath.clear();
        m_job.PartialPieces = 0;
        return;
    }
    qint64 length = 0;
    for (int j = 1; j <= kept; ++j)
        length += m_job.PieceSizes[j];
    if (FileOps::truncateOwnFile(m_job.PartialPath, length))
        m_job.PartialPieces = kept;
}

const JobOutcome &JoinJob::finish()
{
    const int code = m_outcome.result.code;
    if (m_resume && code == 0 && m_settings.transfer.deletePieces)
        deleteResumedPieces();
    if (m_check) {
        m_check->dropWhenPiecesAreGone(code, m_job.BigPath);
        if (code == 0 && m_check->present())
            m_outcome.doneText = Msg(VerifiedMessage);
        m_outcome.failureText = m_check->damageText();
    }
    int damaged = m_check && !m_resumedCheck ? m_check->damagedPiece() : 0;
    if (m_resumedCheck) {
        damaged = m_resumedCheck->damagedPiece();
        if (damaged > 0)
            m_outcome.failureText = Msg(DamagedPieceMessage)
                                    + PieceName(m_job.PieceBase, m_settings.transfer.ending, damaged);
    }
    if (damaged > 0)
        keepOnlyPiecesBefore(damaged);
    if (!m_leftOutFailure.isEmpty())
        m_outcome.failureText = m_leftOutFailure;
    if (code == 0 && !m_leftOutNote.isEmpty())
        m_outcome.doneText = (m_outcome.doneText.isEmpty() ? Msg(JoinDoneMessage) : m_outcome.doneText)
                             + QLatin1Char('\n') + m_leftOutNote;
    // A join into a stream that refused the bytes (a reader that went away)
    // says so with the system's reason, not as a full disk.
    if (m_job.BigStream >= 0 && m_outcome.result.cause == TransferResult::Cause::RefusedBytes)
        m_outcome.failureText =
            Msg(OutputNotWrittenMessage) + QString::fromLocal8Bit(std::strerror(m_outcome.result.osError));
    m_outcome.leftBehind = LeftBehindOf(m_job, m_settings.transfer.media.pauseBeforeEachPiece) + m_leftAlone;
    m_outcome.settle();
    return m_outcome;
}
