/*
 * Locates a series from a piece's name, then fills its count in one of three ways: from the pieces
 * on disk, from recovery files, or from a number given. Locating comes first, as counting on disk
 * or by recovery needs pieceBase and naming. Failures are worded into problem, which
 * CountByRecovery clears once it has a count.
 */
#include "jobs/SeriesChoice.h"
#include "base/FileOps.h"

#include "transfer/Engine.h"
#include "i18n/MessageTexts.h"
#include "jobs/PartialFiles.h"
#include "join/PieceFile.h"
#include "recovery/SeriesRecovery.h"

namespace {

// Message numbers of the catalogue used here.
constexpr int FileMissingMessage = 95;
constexpr int MoreThanCountMessage = 902;

} // namespace

ChosenSeries LocateChosenSeries(const QString &piece, const QString &ending)
{
    if (FileOps::fileSize(piece) < 0) {
        ChosenSeries series;
        series.problem = ChosenFileMissingText(piece);
        return series;
    }
    return LocateNamedSeries(piece, ending);
}

ChosenSeries LocateNamedSeries(const QString &piece, const QString &ending)
{
    ChosenSeries series;
    const LocatedSeries located = LocateSeries(piece, ending);
    series.pieceBase = located.pieceBase;
    series.naming = located.naming;
    series.needsName = located.needsName;
    return series;
}

bool CountIsGiven(PauseMode mode, const QString &pieceBase)
{
    return CountMustBeAsked(mode, pieceBase);
}

bool CountChosenSeries(ChosenSeries &series, const QString &bigPath)
{
    series.acrossMedia = false;
    series.count = CountSeries(series.pieceBase, series.naming);
    if (!series.count.firstFound && !bigPath.isEmpty()) {
        if (const std::optional<SeriesCount> after =
                CountSeriesAfterPartial(series.pieceBase, series.naming, bigPath))
            series.count = *after;
    }
    // A piece that is no regular file is reported ahead of a missing one. A problem set earlier is
    // not cleared here, so it too gives false.
    if (const QString notRegular = NotRegularPieceText(series.count); !notRegular.isEmpty())
        series.problem = notRegular;
    else if (!series.count.firstFound)
        series.problem = ChosenFileMissingText(series.count.firstMissing);
    return series.problem.isEmpty();
}

bool CountByRecovery(ChosenSeries &series)
{
    if (series.count.firstFound || series.count.notRegular != 0)
        return false;
    const SeriesRepair recovery(series.pieceBase, series.naming);
    if (!recovery.present())
        return false;
    series.count.firstFound = true;
    series.count.sizes = recovery.pieceSizes();
    series.count.total = 0;
    // sizes[0] belongs to no piece: sizes of 0, 100, 100, 40 give a total of 240.
    for (qsizetype n = 1; n < series.count.sizes.size(); ++n)
        series.count.total += series.count.sizes[n];
    series.problem.clear();
    return true;
}

void TakeGivenCount(ChosenSeries &series, int count)
{
    series.count = SeriesCount();
    series.count.firstFound = true;
    // One entry more than pieces, as index 0 is unused: count 3 gives four zeros, a negative count
    // just one.
    series.count.sizes = QList<qint64>(qMax(count, 0) + 1, 0);
    series.acrossMedia = true;
}

bool HasCount(ChosenSeries &series, int count)
{
    // With 3 counted and 5 wanted, piece 4 is named as missing; with 5 counted and 3 wanted, piece
    // 4 is the first beyond.
    const int counted = series.count.count();
    if (counted < count)
        series.problem = Msg(FileMissingMessage) + PieceName(series.pieceBase, series.naming, counted + 1);
    else if (counted > count)
        series.problem = Msg(MoreThanCountMessage) + PieceName(series.pieceBase, series.naming, count + 1);
    return series.problem.isEmpty();
}
