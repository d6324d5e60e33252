#include "cli/CliSeries.h"

#include "cli/CliRunner.h"

#include "split/Convert.h"
#include "i18n/MessageTexts.h"

#include <utility>

namespace {

// Message numbers of the catalogue used here.
constexpr int BigNameNeededMessage = 808;

} // namespace

CliSeriesLocator::CliSeriesLocator(const CliRequest &request, const QString &ending, PauseMode pauseMode,
                                   Reports reports)
    : m_request(request)
    , m_ending(ending)
    , m_pauseMode(pauseMode)
    , m_reports(std::move(reports))
{
}

// A series that cannot be used, said.
std::optional<CliSeries> CliSeriesLocator::failed(const CliSeries &series)
{
    m_reports.failure(series.problem);
    return std::nullopt;
}

// The series whose piece the request names, not yet counted: nothing when
// the piece cannot be read or its name is no piece's, which has then been
// reported.
std::optional<CliSeries> CliSeriesLocator::chosen()
{
    const QString chosen = AbsolutePath(m_request.file);
    const CliSeries found = LocateChosenSeries(chosen, m_ending);
    if (!found.problem.isEmpty())
        return failed(found);
    if (found.pieceBase.isEmpty()) {
        m_reports.notAPiece(chosen, m_ending);
        return std::nullopt;
    }
    return found;
}

// The series of the piece the request names, counted from piece 1: nothing
// when it cannot be found, which has then been reported.
std::optional<CliSeries> CliSeriesLocator::counted()
{
    std::optional<CliSeries> found = chosen();
    if (!found || !countChosen(*found))
        return std::nullopt;
    return found;
}

// Counts the series of a chosen piece from piece 1 (or, for a join going
// on, from a partly rebuilt file's end); false when it cannot be restored,
// said.
bool CliSeriesLocator::countChosen(CliSeries &found)
{
    const bool goesOn = m_request.command == CliRequest::Command::Join && !m_request.restart;
    const QString bigPath = !goesOn ? QString()
                            : m_request.output.isEmpty() ? found.pieceBase
                                                         : AbsolutePath(m_request.output);
    if (CountChosenSeries(found, bigPath))
        return true;
    failed(found);
    return false;
}

// The series of a join whose length is given (--count): spread over media
// that are asked for in turn, each piece is measured when its medium is in,
// as the window does with the diskette count; otherwise the pieces must all
// be here, exactly as many.
std::optional<CliSeries> CliSeriesLocator::ofCount()
{
    const int given = *m_request.count;
    std::optional<CliSeries> found = chosen();
    if (!found)
        return std::nullopt;
    if (CountIsGiven(m_pauseMode, found->pieceBase)) {
        TakeGivenCount(*found, given);
        return found;
    }
    if (!countChosen(*found))
        return std::nullopt;
    if (!HasCount(*found, given))
        return failed(*found);
    return found;
}

bool CliSeriesLocator::locateJoin(Convert &job, int outputDescriptor)
{
    const std::optional<CliSeries> found = m_request.count ? ofCount() : counted();
    if (!found)
        return false;
    if (found->needsName && m_request.output.isEmpty()) {
        m_reports.failure(Msg(BigNameNeededMessage) + PieceName(found->pieceBase, found->naming, 1));
        return false;
    }
    job.PieceBase = found->pieceBase;
    job.Naming = found->naming;
    job.BigPath = m_request.output.isEmpty() ? found->pieceBase : AbsolutePath(m_request.output);
    if (m_request.writesStandardOutput()) {
        job.BigPath.clear();
        job.BigStream = outputDescriptor;
    }
    job.PieceCount = found->count.count();
    job.PieceSizes = found->count.sizes;
    job.BigSize = found->count.total;
    return true;
}
