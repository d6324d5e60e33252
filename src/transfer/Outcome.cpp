#include "Outcome.h"

#include "Convert.h"
#include "Engine.h"
#include "MessageTexts.h"

#include <cstring>

namespace {
constexpr int SizesDifferMessage = 94;
constexpr int CancelledMessage = 370;
constexpr int PartialKeptMessage = 321;
constexpr int PartialHoldsOneMessage = 970;
constexpr int PartialHoldsMessage = 971;
constexpr int GoOnLaterMessage = 972;
constexpr int RestFromMessage = 323;
constexpr int RestStillThereMessage = 324;
constexpr int NotDeletedMessage = 325;
constexpr int IncompleteSeriesMessage = 326;
constexpr int ChangedPieceMessage = 901;
constexpr int FileConcernedMessage = 904;
constexpr int ReasonMessage = 905;
constexpr int BigFileChangedMessage = 906;
} // namespace

int OutcomeCode(TransferResult::Cause cause, int piece)
{
    using Cause = TransferResult::Cause;
    switch (cause) {
    case Cause::None:
        return 0;
    case Cause::BigFileNotReadable:
    case Cause::EmptyStream:
        return BigFileNotReadableOutcome;
    case Cause::BigFileNotCreatable:
        return BigFileNotCreatableOutcome;
    case Cause::PieceNotOpened:
    case Cause::Damaged:
        return piece;
    case Cause::RefusedBytes:
    case Cause::SizesDiffer:
    case Cause::BigFileChanged:
    case Cause::TooManyPieces:
        return SizesDifferOutcome;
    case Cause::PieceChanged:
        return PieceChangedOutcome;
    case Cause::NotAllMedia:
        return NotAllDiskettesOutcome;
    case Cause::Cancelled:
        return CancelledOutcome;
    case Cause::InUse:
        return InUseOutcome;
    }
    return SizesDifferOutcome;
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

QString OutcomeText(const TransferResult &result, int pieceMessage)
{
    if (result.cause == TransferResult::Cause::BigFileChanged)
        return Msg(BigFileChangedMessage);
    return OutcomeText(result.code, pieceMessage);
}

QString FailureDetails(const TransferResult &result)
{
    using Cause = TransferResult::Cause;
    switch (result.cause) {
    case Cause::None:
    case Cause::Cancelled:
    case Cause::NotAllMedia:
    case Cause::Damaged:        // the check's text names the piece
    case Cause::PieceChanged:   // the outcome's details name it
        return QString();
    default:
        break;
    }
    if (result.succeeded())
        return QString();
    QStringList lines;
    if (!result.path.isEmpty())
        lines << Msg(FileConcernedMessage) + result.path;
    const QString reason = result.osError != 0 ? QString::fromLocal8Bit(std::strerror(result.osError))
                           : result.reasonMessage > 0 ? Msg(result.reasonMessage)
                                                      : QString();
    if (!reason.isEmpty())
        lines << Msg(ReasonMessage) + reason;
    return lines.join(QLatin1Char('\n'));
}

QString FailureText(const TransferResult &result, int pieceMessage, const QString &failureText)
{
    QString text = failureText.isEmpty() ? OutcomeText(result, pieceMessage) : failureText;
    const QString details = FailureDetails(result);
    if (!details.isEmpty())
        text += QLatin1Char('\n') + details;
    return text;
}

QString PartialHoldsText(int pieces)
{
    return pieces == 1 ? Msg(PartialHoldsOneMessage) : Msg(PartialHoldsMessage).arg(pieces);
}

QString OutcomeDetails(const Convert &job)
{
    QStringList lines;
    if (!job.PartialPath.isEmpty()) {
        lines << Msg(PartialKeptMessage) + job.PartialPath;
        lines << PartialHoldsText(job.PartialPieces);
        if (job.PartialPieces < job.PieceCount) {
            const QString next = QString::number(job.PartialPieces + 1);
            lines << Msg(RestFromMessage) + next + Msg(RestStillThereMessage);
            lines << Msg(GoOnLaterMessage).arg(next);
        }
    }
    if (job.ChangedPiece > 0)
        lines << Msg(ChangedPieceMessage) + job.PiecePath;
    if (job.LastPieceWritten > 0)
        lines << Msg(IncompleteSeriesMessage) + QString::number(job.LastPieceWritten) + QLatin1Char('.');
    for (const QString &path : job.NotDeleted)
        lines << Msg(NotDeletedMessage) + path;
    return lines.join(QLatin1Char('\n'));
}
