/*
 * Turns the result of a split or join into a status, a list of what was left behind, and the
 * catalogue's words for both. A failure's sentence is picked from the cause first and the code
 * second; the file and the reason are then added, on lines of their own or all on one line. The
 * functions that word a whole outcome go by its status, which starts as Done, so settle() has to
 * run before them once a transfer has ended.
 */
#include "jobs/JobOutcome.h"

#include "split/Convert.h"
#include "i18n/MessageTexts.h"
#include "transfer/Outcome.h"

#include <cerrno>
#include <cstring>

namespace {
constexpr int SizesDifferMessage = 94;
constexpr int CancelledMessage = 370;
constexpr int PartialKeptMessage = 321;
constexpr int PartialHoldsOneMessage = 970;
// This text and messages 972 and 915 are filled in with arg(), so they need a %1 in every
// language. The other numbers and the paths are appended to their texts instead.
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
constexpr int NotReadableMessage = 911;
constexpr int NotWrittenMessage = 912;
constexpr int MediaStartAgainMessage = 915;
constexpr int NoLockFolderMessage = 938;
constexpr int BigKeptMessage = 570;
constexpr int BigKeptForRecoveryMessage = 563;
constexpr int LeftAloneMessage = 934;
constexpr int StartsBesideMessage = 935;
constexpr int SplitDoneMessage = 37;
constexpr int JoinDoneMessage = 71;
constexpr int SplitPieceMessage = 92;
constexpr int JoinPieceMessage = 93;
} // namespace

void JobOutcome::settle()
{
    // No transfer ran for these two, and a code of 0 in the result would turn them into Done.
    if (status == Status::Declined || status == Status::Refused)
        return;
    const int code = result.code;
    // The code alone decides, not the cause: a piece number such as 3 is a failure just as the
    // other negative codes are.
    status = code == 0 ? Status::Done : code == CancelledOutcome ? Status::Cancelled : Status::Failed;
}

QList<LeftBehind> LeftBehindOf(const Convert &job, bool mediaJoin)
{
    using Kind = LeftBehind::Kind;
    QList<LeftBehind> entries;
    if (!job.PartialPath.isEmpty()) {
        // The list fills path, pieces and count in the order they are declared; startsAgain comes
        // after reason and is set by name.
        LeftBehind partial{Kind::PartialFile, job.PartialPath, job.PartialPieces, job.PieceCount};
        partial.startsAgain = mediaJoin;
        entries.append(partial);
    }
    // Here pieces is the number of the one changed piece, not how many are held.
    if (job.ChangedPiece > 0)
        entries.append({Kind::ChangedPiece, job.PiecePath, job.ChangedPiece});
    if (job.LastPieceWritten > 0)
        entries.append({Kind::IncompleteSeries, QString(), job.LastPieceWritten});
    for (const QString &path : job.NotDeleted)
        entries.append({Kind::NotDeleted, path});
    return entries;
}

QString LeftBehindText(const QList<LeftBehind> &entries)
{
    using Kind = LeftBehind::Kind;
    QStringList lines;
    for (const LeftBehind &entry : entries) {
        switch (entry.kind) {
        case Kind::PartialFile:
            lines << Msg(PartialKeptMessage) + entry.path;
            lines << PartialHoldsText(entry.pieces);
            // With 3 of 5 pieces held, the rest starts from piece 4. With all 5 held there is no
            // next piece, and both lines are left out.
            if (entry.pieces < entry.count) {
                const QString next = QString::number(entry.pieces + 1);
                // One sentence in two catalogue halves with the number between them, so the two
                // messages have to be translated together.
                lines << Msg(RestFromMessage) + next + Msg(RestStillThereMessage);
                lines << (entry.startsAgain ? Msg(MediaStartAgainMessage).arg(next) : Msg(GoOnLaterMessage).arg(next));
            }
            break;
        case Kind::ChangedPiece:
            lines << Msg(ChangedPieceMessage) + entry.path;
            break;
        case Kind::IncompleteSeries:
            lines << Msg(IncompleteSeriesMessage) + QString::number(entry.pieces) + QLatin1Char('.');
            break;
        case Kind::NotDeleted:
            lines << Msg(NotDeletedMessage) + entry.path;
            break;
        case Kind::BigFileKept:
            lines << Msg(BigKeptMessage) + entry.path;
            break;
        case Kind::BigFileKeptForRecovery:
            lines << Msg(BigKeptForRecoveryMessage) + entry.path;
            break;
        case Kind::LeftAlone:
            lines << Msg(LeftAloneMessage) + entry.path;
            // The reason is itself a message number, so whoever adds a LeftAlone entry must set
            // it.
            lines << Msg(ReasonMessage) + Msg(entry.reason);
            break;
        case Kind::StartsBeside:
            lines << Msg(StartsBesideMessage);
            break;
        }
    }
    // Joining puts no line break at the end, and an empty list gives an empty string.
    return lines.join(QLatin1Char('\n'));
}

QString OutcomeSaidBriefly(const JobOutcome &outcome)
{
    if (outcome.status != JobOutcome::Status::Failed)
        return OutcomeSaid(outcome);
    if (!outcome.failureText.isEmpty())
        return outcome.failureText;
    return OutcomeText(outcome.result,
                       outcome.job == JobOutcome::Job::Split ? SplitPieceMessage : JoinPieceMessage);
}

QString OutcomeLine(const JobOutcome &outcome)
{
    // A done text can hold several lines, as when a join adds a note about pieces left out; they
    // are run together with spaces.
    if (outcome.status != JobOutcome::Status::Failed)
        return OutcomeSaid(outcome).split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    return FailureLine(outcome.result, outcome.job == JobOutcome::Job::Split ? SplitPieceMessage : JoinPieceMessage,
                       outcome.failureText);
}

QString OutcomeSaid(const JobOutcome &outcome)
{
    const bool splitting = outcome.job == JobOutcome::Job::Split;
    switch (outcome.status) {
    case JobOutcome::Status::Done:
        return outcome.doneText.isEmpty() ? Msg(splitting ? SplitDoneMessage : JoinDoneMessage)
                                          : outcome.doneText;
    case JobOutcome::Status::Cancelled:
        return Msg(CancelledMessage);
    case JobOutcome::Status::Refused:
        return outcome.refusal;
    case JobOutcome::Status::Declined:
        return QString();
    case JobOutcome::Status::Failed:
        break;
    }
    return FailureText(outcome.result, splitting ? SplitPieceMessage : JoinPieceMessage, outcome.failureText);
}

QString OutcomeText(int code, int pieceMessage)
{
    // This test and the next come before the one for negative codes: -1 would otherwise be looked
    // up as message 1.
    if (code == SizesDifferOutcome)
        return Msg(SizesDifferMessage);
    if (code == CancelledOutcome)
        return Msg(CancelledMessage);
    if (code < 0)
        return Msg(-code);
    // Code 3 in a split gives message 92 followed by 3. A code of 0 would be worded as piece 0, so
    // success has to be sorted out by the caller.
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
    // EIO, for instance, gets message 912, while a full disk, a used-up quota, a file grown too
    // large or no errno at all falls through to the text of the code.
    if (result.cause == Cause::RefusedBytes && result.osError != 0 && result.osError != ENOSPC
        && result.osError != EDQUOT && result.osError != EFBIG)
        return Msg(NotWrittenMessage);
    if (result.cause == Cause::NoLock)
        return Msg(NoLockFolderMessage);
    return OutcomeText(result.code, pieceMessage);
}

namespace {

// Whether the file concerned and the reason are said beside the text.
bool failureHasDetails(const TransferResult &result)
{
    using Cause = TransferResult::Cause;
    // A cause not listed here has details only if the transfer failed, so a new cause whose text
    // already names its file must be added to the list.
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
    // The system's errno wins over the engine's own reason. strerror answers in the locale's
    // encoding, hence the conversion, which also copies the text out of a buffer that a later call
    // may overwrite.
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
    // A text given by the caller replaces only the sentence; the file and the reason still follow
    // it.
    QString text = failureText.isEmpty() ? OutcomeText(result, pieceMessage) : failureText;
    const QString details = FailureDetails(result);
    if (!details.isEmpty())
        text += QLatin1Char('\n') + details;
    return text;
}

QString FailureLine(const TransferResult &result, int pieceMessage, const QString &failureText)
{
    QString text = failureText.isEmpty() ? OutcomeText(result, pieceMessage) : failureText;
    // Flattened first, so that the searches below for the path and the reason run on the same
    // one-line text that is shown.
    text = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    if (!failureHasDetails(result))
        return text;
    const QString reason = failureReason(result);
    // The path is put in front only where the text does not hold it already, so a file is not
    // named twice.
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
    // Any count but 1 takes the plural text, 0 included; JoinJob picks a message of its own for 0
    // before it calls this.
    return pieces == 1 ? Msg(PartialHoldsOneMessage) : Msg(PartialHoldsMessage).arg(pieces);
}
