#include "jobs/SplitJob.h"

#include "recovery/SeriesRecovery.h"
#include "transfer/TransferUi.h"

#include "split/Convert.h"
#include "transfer/Engine.h"
#include "transfer/CopyObserver.h"
#include "base/FileOps.h"
#include "jobs/JobQuestions.h"
#include "i18n/MessageTexts.h"
#include "transfer/Outcome.h"
#include "split/PieceNames.h"
#include "check/SeriesCheck.h"
#include "join/SeriesFolder.h"

namespace {

constexpr int WouldOverwriteOwnFileMessage = 907;
constexpr int TooManyFilesMessage = 48;
constexpr int ChooseBiggerBaseMessage = 112;
constexpr int ChangeDisketteMessage = 56;
constexpr int ReadyForRecoveryFileMessage = 561;

// The number j >= 1 when the big file itself bears the name of piece j of the
// series about to be written; 0 otherwise. Writing that piece would truncate
// the file while it is being read.
int pieceNumberOfBigFile(const QString &bigPath, const QString &pieceBase, const PieceNaming &naming)
{
    const int number = PieceNumberOf(FileNamePart(bigPath), FileNamePart(pieceBase), naming);
    if (number == 0 || !FileOps::SameFile(FolderOf(bigPath), FolderOf(pieceBase)))
        return 0;
    return number;
}


} // namespace

SplitJob::SplitJob(Convert &job, const SplitSettings &settings)
    : m_job(job), m_settings(settings)
{
}

SplitJob::~SplitJob() = default;

bool SplitJob::prepare(JobQuestions &questions)
{
    const PieceNaming &ending = m_settings.transfer.ending;
    // The media are looked at once, and the split follows what they were.
    m_settings.transfer.media = PlanMedia(m_settings.transfer.pauseMode, m_job.PieceBase, m_job.PieceBase);
    // With free-space sizing or a stream, the new count is known only afterwards.
    const bool countUnknown = m_settings.transfer.useFreeSpace || m_job.BigStream >= 0;
    if (m_job.BigSize >= 0 || m_job.BigStream >= 0) {
        // Only a piece the split writes (any, when the count is known only
        // afterwards) would be the big file; a stream has no name.
        const int clash = m_job.BigStream >= 0
                              ? 0
                              : pieceNumberOfBigFile(m_job.BigPath, m_job.PieceBase, ending);
        if (clash > 0 && (countUnknown || clash <= m_job.PieceCount)) {
            m_outcome.result.piece = clash;
            m_outcome.result.cause = TransferResult::Cause::PieceNotOpened;
            m_outcome.result.code = OutcomeCode(m_outcome.result.cause, clash);
            m_outcome.result.path = m_job.BigPath;
            m_outcome.result.reasonMessage = WouldOverwriteOwnFileMessage;
            return false;
        }
        m_earlier = EarlierSeriesAt(m_job.PieceBase, ending);
    }
    if (!m_earlier.isEmpty()) {
        JobQuestion question{JobQuestion::Kind::ReplaceEarlierPieces,
                             PieceName(m_job.PieceBase, ending, m_earlier.first()), QString()};
        if (m_earlier.highest() != m_earlier.first())
            question.last = PieceName(m_job.PieceBase, ending, m_earlier.highest());
        question.more = m_earlier.numbers.size() > 2;
        question.higherGo = countUnknown || m_earlier.highest() > m_job.PieceCount;
        for (const int j : m_earlier.numbers) {
            const QString piece = PieceName(m_job.PieceBase, ending, j);
            if ((countUnknown || j <= m_job.PieceCount)
                && FileOps::untrustedAt(piece) == FileOps::Untrusted::Link)
                question.links << piece;
        }
        if (!questions.ask(question)) {
            m_outcome.status = JobOutcome::Status::Declined;
            return false;
        }
    }
    // The check file's sums are taken on the way; it is written once the
    // split has ended.
    m_check = std::make_unique<SplitCheck>(m_settings.writeCheckFile, m_job, ending);
    // So are the recovery data; the files are written after the check file.
    m_recovery = std::make_unique<SplitRecovery>(m_settings.recovery, m_job, ending);
    return true;
}

TransferResult SplitJob::transfer()
{
    TransferOptions options = m_settings.transfer;
    // Those who watch the copy: the check file's sums, and beside them
    // the recovery data.
    ObserverFan watching;
    watching.add(m_check ? m_check->observer() : nullptr);
    watching.add(m_recovery ? m_recovery->observer() : nullptr);
    options.observer = watching.forEngine();
    options.beforeFirstPiece = [this] {
        if (m_check)
            m_check->earlierSeriesGoes();
        if (m_recovery)
            m_recovery->earlierSeriesGoes();
    };
    // The earlier pieces beyond the new series go before the big file, while
    // the series is still locked: left behind it, they would be joined to the
    // new pieces as the big file's end. The check file is written before the
    // big file goes too: without it, and without the big file, damaged
    // pieces could not be told.
    options.beforeDeletingBig = [this] {
        removeEarlierBeyond();
        if (!m_outcome.notRemoved.isEmpty()) {
            m_bigKept = true;
            return false;
        }
        if (m_check) {
            const SplitCheck::Result written =
                m_check->finish(m_job, 0, m_settings.transfer.useFreeSpace);
            m_checkResult = int(written);
            m_bigKept = written != SplitCheck::Result::Written && written != SplitCheck::Result::Off;
        }
        // Nor without the recovery files that were asked for.
        if (!m_bigKept && m_recovery) {
            m_recoveryResult = finishRecovery(0);
            const auto written = SplitRecovery::Result(m_recoveryResult);
            m_bigKept = written != SplitRecovery::Result::Written && written != SplitRecovery::Result::Off;
            m_keptForRecovery = m_bigKept;
        }
        return !m_bigKept;
    };
    m_outcome.result = Engine::Split(m_job, options);
    // The recovery files follow the check file, still on the transfer's
    // thread, where its questions are asked.
    if (m_outcome.result.code == 0 && m_recovery && m_recoveryResult < 0
        && m_recovery->observer() != nullptr) {
        if (m_check && m_checkResult < 0)
            m_checkResult = int(m_check->finish(m_job, 0, m_settings.transfer.useFreeSpace));
        m_recoveryResult = finishRecovery(0);
    }
    return m_outcome.result;
}

int SplitJob::finishRecovery(int code)
{
    if (!m_settings.transfer.media.pauseBeforeEachPiece || !m_job.Ui)
        return int(m_recovery->finish(m_job, code));
    return int(m_recovery->finish(m_job, code, [this](const QString &path) {
        const QString question = Msg(ReadyForRecoveryFileMessage) + FileNamePart(path) + QLatin1Char('?');
        return m_job.Ui->askYesNo(question, Msg(ChangeDisketteMessage), TransferUi::Icon::Question)
               == TransferUi::Answer::Yes;
    }));
}

const JobOutcome &SplitJob::finish()
{
    const int code = m_outcome.result.code;
    if (m_check) {
        const SplitCheck::Result written =
            m_checkResult >= 0 ? SplitCheck::Result(m_checkResult)
                               : m_check->finish(m_job, code, m_settings.transfer.useFreeSpace);
        m_outcome.doneText = SplitDoneText(written, m_check->path());
    }
    if (m_recovery) {
        const SplitRecovery::Result written =
            m_recoveryResult >= 0 ? SplitRecovery::Result(m_recoveryResult) : m_recovery->finish(m_job, code);
        const QString text = SplitRecoveryText(*m_recovery, written);
        if (!text.isEmpty() && code == 0)
            m_outcome.doneText = (m_outcome.doneText.isEmpty() ? Msg(37) : m_outcome.doneText)
                                 + QLatin1Char('\n') + text;
    }
    m_outcome.leftBehind = LeftBehindOf(m_job);
    // (Kept for an earlier piece that could not be removed, it is said with
    // that piece.)
    if (m_bigKept && m_outcome.notRemoved.isEmpty())
        m_outcome.leftBehind.append({m_keptForRecovery ? LeftBehind::Kind::BigFileKeptForRecovery
                                                       : LeftBehind::Kind::BigFileKept,
                                     m_job.BigPath});
    m_outcome.settle();
    if (m_outcome.result.cause == TransferResult::Cause::TooManyPieces)
        m_outcome.failureText = Msg(TooManyFilesMessage) + QLatin1Char(' ') + Msg(ChooseBiggerBaseMessage);
    // What is left of the earlier series beyond the new one would be joined
    // to it.
    if (code == 0 && !m_earlierRemoved)
        removeEarlierBeyond();
    return m_outcome;
}

void SplitJob::removeEarlierBeyond()
{
    m_outcome.notRemoved.clear();
    for (const QString &path : RemovePieces(m_job.PieceBase, m_settings.transfer.ending,
                                            m_earlier.above(m_job.PieceCount), m_job.BigPath))
        m_outcome.notRemoved.append({LeftBehind::Kind::NotDeleted, path});
    m_earlierRemoved = true;
}
