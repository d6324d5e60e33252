#include "Outcome.h"

#include "Convert.h"
#include "MessageTexts.h"

namespace {
constexpr int SizesDifferMessage = 94;
constexpr int CancelledMessage = 370;
constexpr int PartialKeptMessage = 321;
constexpr int PartialHoldsMessage = 322;
constexpr int RestFromMessage = 323;
constexpr int RestStillThereMessage = 324;
constexpr int NotDeletedMessage = 325;
constexpr int IncompleteSeriesMessage = 326;
constexpr int ChangedPieceMessage = 901;
}

QString OutcomeText(int code, int pieceMessage)
{
    if (code == SizesDifferOutcome)
        return Msg(SizesDifferMessage);
    if (code == CancelledOutcome)
        return Msg(CancelledMessage);
    if (code < 0)
        return Msg(-code);
    return Msg(pieceMessage) + QString::number(code);
}

QString OutcomeDetails(const Convert &job)
{
    QStringList lines;
    if (!job.PartialPath.isEmpty()) {
        lines << Msg(PartialKeptMessage) + job.PartialPath;
        lines << Msg(PartialHoldsMessage) + QString::number(job.PartialPieces) + QLatin1Char('.');
        if (job.PartialPieces < job.PieceCount)
            lines << Msg(RestFromMessage) + QString::number(job.PartialPieces + 1)
                         + Msg(RestStillThereMessage);
    }
    if (job.ChangedPiece > 0)
        lines << Msg(ChangedPieceMessage) + job.PiecePath;
    if (job.LastPieceWritten > 0)
        lines << Msg(IncompleteSeriesMessage) + QString::number(job.LastPieceWritten) + QLatin1Char('.');
    for (const QString &path : job.NotDeleted)
        lines << Msg(NotDeletedMessage) + path;
    return lines.join(QLatin1Char('\n'));
}
