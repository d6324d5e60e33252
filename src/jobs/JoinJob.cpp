#include "JoinJob.h"

#include "Convert.h"
#include "FileOps.h"
#include "JobQuestions.h"
#include "MessageTexts.h"
#include "Outcome.h"
#include "PieceNames.h"
#include "SeriesCheck.h"
#include "SeriesFolder.h"

#include <QFileInfo>

namespace {

constexpr int VerifiedMessage = 409;
constexpr int WouldOverwritePieceMessage = 908;

} // namespace

JoinJob::JoinJob(Convert &job, const JoinSettings &settings)
    : m_job(job), m_settings(settings)
{
}

JoinJob::~JoinJob() = default;

bool JoinJob::prepare(JobQuestions &questions)
{
    const PieceNaming &ending = m_settings.transfer.ending;
    // A join into a stream (the engine checks that it is no piece) gives its
    // bytes away as they come: each piece's sum is checked as soon as it is
    // in, so that a damaged piece ends the stream there.
    const bool stream = m_job.BigStream >= 0;
    // Rebuilding onto one of the pieces would destroy it before it is read.
    for (int j = 1; j <= m_job.PieceCount && !stream; ++j) {
        if (FileOps::SameFile(m_job.BigPath, PieceName(m_job.PieceBase, ending, j))) {
            m_outcome.result.code = BigFileNotCreatableOutcome;
            m_outcome.result.cause = TransferResult::Cause::BigFileNotCreatable;
            m_outcome.result.path = m_job.BigPath;
            m_outcome.result.reasonMessage = WouldOverwritePieceMessage;
            return false;
        }
    }
    // A series that does not match its check file is refused before
    // anything is written; each piece is checked as it is copied.
    if (m_settings.useCheckFile) {
        m_check = std::make_unique<JoinCheck>(m_job.PieceBase, ending, m_job.PieceCount,
                                              m_settings.transfer.deletePieces || stream);
        if (!m_check->refusal().isEmpty()) {
            m_outcome.refusal = m_check->refusal();
            return false;
        }
    }
    if (const std::optional<SeriesGap> gap =
            GapAfter(PiecesPresent(m_job.PieceBase, ending), m_job.PieceCount)) {
        if (!questions.ask({JobQuestion::Kind::RestoreBeforeGap,
                            PieceName(m_job.PieceBase, ending, gap->missing),
                            PieceName(m_job.PieceBase, ending, gap->highest)})) {
            m_outcome.declined = true;
            return false;
        }
    }
    if (!stream && QFileInfo(m_job.BigPath).isFile()
        && !questions.ask({JobQuestion::Kind::ReplaceBigFile, m_job.BigPath, QString()})) {
        m_outcome.declined = true;
        return false;
    }
    return true;
}

TransferResult JoinJob::transfer()
{
    TransferOptions options = m_settings.transfer;
    options.check = m_check ? m_check->observer() : nullptr;
    m_outcome.result = Engine::Join(m_job, options);
    return m_outcome.result;
}

const JobOutcome &JoinJob::finish()
{
    const int code = m_outcome.result.code;
    if (m_check) {
        m_check->dropWhenPiecesAreGone(code, m_job.BigPath);
        if (code == 0 && m_check->present())
            m_outcome.doneText = Msg(VerifiedMessage);
        m_outcome.failureText = m_check->damageText();
    }
    m_outcome.details = OutcomeDetails(m_job);
    return m_outcome;
}
