#include "Outcome.h"

#include "Convert.h"
#include "Engine.h"
#include "MessageTexts.h"

#include <cerrno>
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
constexpr int NotRegularFileMessage = 909;
constexpr int LinkMessage = 930;
constexpr int OtherOwnerMessage = 931;
constexpr int MoreNamesMessage = 932;
constexpr int NoLockFolderMessage = 938;
constexpr int FileConcernedMessage = 904;
constexpr int ReasonMessage = 905;
constexpr int BigFileChangedMessage = 906;
constexpr int NotReadableMessage = 911;
constexpr int NotWrittenMessage = 912;
constexpr int MediaStartAgainMessage = 915;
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
    using Cause = TransferResult::Cause;
    if (result.cause == Cause::BigFileChanged)
        return Msg(BigFileChangedMessage);
    // Neither a size nor a full disk: the file concerned and the system's
    // reason follow.
    if (result.cause == Cause::NotReadable)
        return Msg(NotReadableMessage);
    if (result.cause == Cause::RefusedBytes && result.osError != 0 && result.osError != ENOSPC
        && result.osError != EDQUOT && result.osError != EFBIG)
        return Msg(NotWrittenMessage);
    if (result.cause == TransferResult::Cause::NoLock)
        return Msg(NoLockFolderMessage);
    return OutcomeText(result.code, pieceMessage);
}

int UntrustedReason(FileOps::Untrusted why)
{
    switch (why) {
    case FileOps::Untrusted::Link:
        return LinkMessage;
    case FileOps::Untrusted::NotRegular:
        return NotRegularFileMessage;
    case FileOps::Untrusted::OtherOwner:
        return OtherOwnerMessage;
    case FileOps::Untrusted::MoreNames:
        return MoreNamesMessage;
    case FileOps::Untrusted::None:
        break;
    }
    return 0;
}

namespace {

// Whether the file concerned and the reason are said beside the text.
bool failureHasDetails(const TransferResult &result)
{
    using Cause = TransferResult::Cause;
    switch (result.cause) {
    case Cause::None:
    case Cause::Cancelled:
    case Cause::NotAllMedia:
    case Cause::Damaged:        // the check's text names the piece
    case Cause::PieceChanged:   // the outcome's details name it
        return false;
    default:
        return !result.succeeded();
    }
}

QString failureReason(const TransferResult &result)
{
    return result.osError != 0       ? QString::fromLocal8Bit(std::strerror(result.osError))
           : result.reasonMessage > 0 ? Msg(result.reasonMessage)
                                      : QString();
}

} // namespace

QString FailureDetails(const TransferResult &result)
{
    if (!failureHasDetails(result))
        return QString();
    QStringList lines;
    if (!result.path.isEmpty())
        lines << Msg(FileConcernedMessage) + result.path;
    const QString reason = failureReason(result);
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

QString FailureLine(const TransferResult &result, int pieceMessage, const QString &failureText)
{
    QString text = failureText.isEmpty() ? OutcomeText(result, pieceMessage) : failureText;
    text = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    if (!failureHasDetails(result))
        return text;
    const QString reason = failureReason(result);
    QString line = result.path.isEmpty() || text.contains(result.path) ? text : result.path + QStringLiteral(": ") + text;
    if (!reason.isEmpty() && !text.contains(reason)) {
        // "Could not read the big file.: ..." reads as one sentence without its stop.
        while (line.endsWith(QLatin1Char('.')) || line.endsWith(QLatin1Char('!')))
            line.chop(1);
        line += QStringLiteral(": ") + reason;
    }
    return line;
}

QString PartialHoldsText(int pieces)
{
    return pieces == 1 ? Msg(PartialHoldsOneMessage) : Msg(PartialHoldsMessage).arg(pieces);
}

QString OutcomeDetails(const Convert &job, bool mediaJoin)
{
    QStringList lines;
    if (!job.PartialPath.isEmpty()) {
        lines << Msg(PartialKeptMessage) + job.PartialPath;
        lines << PartialHoldsText(job.PartialPieces);
        if (job.PartialPieces < job.PieceCount) {
            const QString next = QString::number(job.PartialPieces + 1);
            lines << Msg(RestFromMessage) + next + Msg(RestStillThereMessage);
            lines << (mediaJoin ? Msg(MediaStartAgainMessage) : Msg(GoOnLaterMessage).arg(next));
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
