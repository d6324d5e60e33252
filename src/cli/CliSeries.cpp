#include "CliSeries.h"

#include "CliRunner.h"

#include "Convert.h"
#include "Drives.h"
#include "Engine.h"
#include "MessageTexts.h"
#include "PartialFiles.h"
#include "PieceFile.h"

#include <utility>

namespace {

// Message numbers of the catalogue used here.
constexpr int FileMissingMessage = 95;
constexpr int BigNameNeededMessage = 808;
constexpr int MoreThanCountMessage = 902;

} // namespace

CliSeriesLocator::CliSeriesLocator(const CliRequest &request, const QString &ending, PauseMode pauseMode,
                                   Reports reports)
    : m_request(request)
    , m_ending(ending)
    , m_pauseMode(pauseMode)
    , m_reports(std::move(reports))
{
}

// The series whose piece the request names, not yet counted: nothing when
// the piece cannot be read or its name is no piece's, which has then been
// reported.
std::optional<CliSeries> CliSeriesLocator::chosen()
{
    const QString chosen = AbsolutePath(m_request.file);
    if (Engine::FileSize(chosen) < 0) {
        m_reports.failure(ChosenFileMissingText(chosen));
        return std::nullopt;
    }
    const LocatedSeries located = LocateSeries(chosen, m_ending);
    if (located.pieceBase.isEmpty()) {
        m_reports.notAPiece(chosen, m_ending);
        return std::nullopt;
    }
    CliSeries found;
    found.pieceBase = located.pieceBase;
    found.naming = located.naming;
    found.needsName = located.needsName;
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

// Counts the series of a chosen piece from piece 1 (or from a partly
// rebuilt file's end); false when it cannot be restored, said.
bool CliSeriesLocator::countChosen(CliSeries &found)
{
    found.count = CountSeries(found.pieceBase, found.naming);
    // A join that deleted the first pieces left them in its partly rebuilt
    // file: the series goes on from the lowest piece there.
    if (!found.count.firstFound && m_request.command == CliRequest::Command::Join && !m_request.restart) {
        const QString bigPath = m_request.output.isEmpty() ? found.pieceBase : AbsolutePath(m_request.output);
        if (const std::optional<SeriesCount> after =
                CountSeriesAfterPartial(found.pieceBase, found.naming, bigPath))
            found.count = *after;
    }
    if (const QString notRegular = NotRegularPieceText(found.count); !notRegular.isEmpty()) {
        m_reports.failure(notRegular);
        return false;
    }
    if (!found.count.firstFound) {
        m_reports.failure(Msg(FileMissingMessage) + found.count.firstMissing);
        return false;
    }
    return true;
}

// The series of a join whose length is given (--count): spread over media
// that are asked for in turn, each piece is measured when its medium is in,
// as the window does with the diskette count; otherwise the pieces must all
// be here, exactly as many.
std::optional<CliSeries> CliSeriesLocator::ofCount()
{
    const int given = *m_request.count;
    std::optional<CliSeries> chosenSeries = chosen();
    if (!chosenSeries)
        return std::nullopt;
    CliSeries found = *chosenSeries;
    if (PauseBeforeEachPiece(m_pauseMode, found.pieceBase)) {
        found.count.firstFound = true;
        found.count.sizes = QList<qint64>(given + 1, 0);
        found.acrossMedia = true;
        return found;
    }
    std::optional<CliSeries> counted = found;
    if (!countChosen(*counted))
        return std::nullopt;
    if (counted->count.count() < given) {
        m_reports.failure(Msg(FileMissingMessage)
                          + PieceName(found.pieceBase, found.naming, counted->count.count() + 1));
        return std::nullopt;
    }
    if (counted->count.count() > given) {
        m_reports.failure(Msg(MoreThanCountMessage) + PieceName(found.pieceBase, found.naming, given + 1));
        return std::nullopt;
    }
    return counted;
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
    job.PieceCount = found->acrossMedia ? *m_request.count : found->count.count();
    job.PieceSizes = found->count.sizes;
    job.BigSize = found->count.total;
    return true;
}
