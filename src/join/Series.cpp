#include "Series.h"

#include "Convert.h"
#include "Drives.h"
#include "PieceNames.h"

QString DerivePieceBase(const QString &chosenPath, const QString &ending)
{
    // The occurrence must leave at least one character after it, so the last
    // possible start is size - ending.size() - 1.
    const qsizetype lastStart = chosenPath.size() - ending.size() - 1;
    if (ending.isEmpty() || lastStart < 0)
        return QString();
    const qsizetype start = chosenPath.lastIndexOf(ending, lastStart, Qt::CaseSensitive);
    return start < 0 ? QString() : chosenPath.left(start);
}

bool CountMustBeAsked(int pauseMode, const QString &pieceBase)
{
    return PauseBeforeEachPiece(pauseMode, pieceBase);
}

SeriesCount CountSeries(const QString &pieceBase, const QString &ending)
{
    SeriesCount series;
    series.sizes.append(0);
    for (int n = 1;; ++n) {
        const QString path = PieceName(pieceBase, ending, n);
        const qint64 size = Convert::FileSize(path);
        if (size < 0) {
            series.firstMissing = path;
            break;
        }
        series.sizes.append(size);
        series.total += size;
    }
    series.firstFound = series.sizes.size() > 1;
    return series;
}
