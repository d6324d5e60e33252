/*
 * Checks a series of pieces where it lies and words the result for the user. VerifyChosenSeries
 * first describes partly rebuilt files if asked, then takes the check file's verdict and the
 * recovery files' verdict. A missing or unusable check file ends it early with a problem text and
 * no pieces, but with partials and repair already filled in.
 */
#include "jobs/VerifyJob.h"

#include "jobs/JobOutcome.h"
#include "i18n/MessageTexts.h"
#include "jobs/PartialFiles.h"
#include "check/SeriesCheck.h"

#include <algorithm>

namespace {

// Message numbers of the catalogue used here.
constexpr int NoCheckFileMessage = 414;
constexpr int PartialFoundMessage = 973;
constexpr int HoldsNoWholePieceMessage = 993;

} // namespace

bool VerifyReport::allOk() const
{
    // An empty list satisfies all_of, so a report that stopped before judging pieces fails only
    // through its problem text.
    return problem.isEmpty()
           && std::all_of(pieces.cbegin(), pieces.cend(), [](const Piece &piece) { return piece.ok; });
}

QStringList PartialFilesText(const QString &bigPath, const PieceNaming &naming, const SeriesCount &series,
                             const QString &pieceBase)
{
    QStringList lines;
    for (const QString &path : PartialFilesOf(bigPath)) {
        const ResumePlan plan = PlanResume(path, pieceBase, naming, series.count(), series.sizes,
                                           CheckFileSums(pieceBase, naming));
        lines << Msg(PartialFoundMessage) + path;
        // Either branch adds exactly one line, which keeps the two lines per file that callers are
        // promised.
        lines << (plan.held > 0 ? PartialHoldsText(plan.held) : Msg(HoldsNoWholePieceMessage));
    }
    return lines;
}

VerifyReport VerifyChosenSeries(const ChosenSeries &series, bool withPartials)
{
    VerifyReport report;
    if (withPartials) {
        // A partly restored file a stopped join left, with the pieces it holds.
        ChosenSeries counted = series;
        // The count goes into a copy because the caller's series is const.
        CountChosenSeries(counted, series.pieceBase);
        report.partials = PartialFilesText(series.pieceBase, series.naming, counted.count, series.pieceBase);
    }
    const SeriesVerdict verdict = VerifySeries(series.pieceBase, series.naming);
    report.repair = VerifyRepair(series.pieceBase, series.naming);
    report.checkFilePresent = verdict.present;
    if (!verdict.present) {
        report.problem = Msg(NoCheckFileMessage) + verdict.checkPath;
        return report;
    }
    if (!verdict.readable) {
        report.problem = CheckFileProblemText(verdict.found, verdict.checkPath);
        return report;
    }
    for (const PieceVerdict &piece : verdict.pieces)
        report.pieces.append({piece.path, piece.state == PieceVerdict::State::Ok, VerdictText(piece.state)});
    return report;
}
