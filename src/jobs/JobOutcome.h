#pragma once

#include "transfer/TransferTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

class Convert;

// Something a split or join left behind that its status does not tell.
struct LeftBehind
{
    enum class Kind {
        PartialFile,        // a partly rebuilt file kept at path, holding pieces 1..pieces of count
        ChangedPiece,       // the piece at path changed while it was read
        IncompleteSeries,   // a failed split's series: pieces 1..pieces are written
        NotDeleted,         // a delete option could not remove path
        BigFileKept,        // the big file at path stays: its check file could not be written first
        BigFileKeptForRecovery,   // the same for its recovery files
        LeftAlone,          // a join did not take over the partly rebuilt file at path, for reason
        StartsBeside,       // a join started a new partly rebuilt file beside those left alone
    };
    Kind kind = Kind::NotDeleted;
    QString path{};
    int pieces = 0;
    int count = 0;
    int reason = 0;         // LeftAlone: the catalogue's reason (a message number)
    // PartialFile: a join of pieces asked for medium by medium, which a join
    // run again goes on from with the first medium in.
    bool startsAgain = false;

    bool operator==(const LeftBehind &) const = default;
};

// How a split or join ended, for both front ends to show.
struct JobOutcome
{
    enum class Job { Split, Join };
    enum class Status {
        Done,        // the transfer succeeded
        Declined,    // a question before writing was answered No: nothing written
        Refused,     // refused before writing, with the text refusal
        Failed,      // the transfer (or its preparation) failed: result says how
        Cancelled,   // the user stopped it
    };

    Job job = Job::Split;
    Status status = Status::Done;
    TransferResult result;
    QString refusal;           // refused before writing, with this text
    QString refusalCaption;    // the window's caption for it (empty: the standard one)
    QStringList notes;         // join: the partly rebuilt files found, and the one it uses or replaces
    QString doneText;          // on success, in place of the standard done text (empty: that)
    QString failureText;       // on failure, in place of the outcome code's text (empty: that)
    QList<LeftBehind> leftBehind;
    // split: pieces of an earlier series beyond the new one that could not
    // be removed (NotDeleted), said apart from what the transfer left.
    QList<LeftBehind> notRemoved;

    // The status that result gives, once the transfer has run (or its
    // preparation failed); a job declined or refused stays so.
    void settle();
};

// What the job record says the last transfer left behind; mediaJoin as for
// LeftBehind::startsAgain.
QList<LeftBehind> LeftBehindOf(const Convert &job, bool mediaJoin = false);

// The words of an outcome, the same for the window and the command line:
// what it says first (done: its done text; failed: its failure text with the
// file concerned and the reason; cancelled; refused: the refusal), then what
// was left behind, one line each (empty when nothing was).
QString OutcomeSaid(const JobOutcome &outcome);
// The same without a failure's file and reason, for a short notice.
QString OutcomeSaidBriefly(const JobOutcome &outcome);
// The same on one line, as command-line tools say it: a failure as
// "FILE: TEXT: REASON" (FailureLine).
QString OutcomeLine(const JobOutcome &outcome);
QString LeftBehindText(const QList<LeftBehind> &entries);

// The catalogue text that reports a failed transfer in the current language:
// message 94 for -1, message 370 for a cancelled transfer, message -code for
// the other negative codes, and message pieceMessage followed by j for piece j
// (92 when splitting, 93 when joining).
QString OutcomeText(int code, int pieceMessage);
// The same for a transfer's result, whose cause can tell more than its code:
// a big file that changed while it was split gets message 906 in place of
// message 94 (the disk is not to blame).
QString OutcomeText(const TransferResult &result, int pieceMessage);

// Why a failed transfer failed, to follow its text: the file concerned
// (message 904 and the path) and the reason (message 905 and the system's
// text for the errno kept, else the engine's own reason), one line each.
// Empty for a success, a cancel, a No to a question, and where the text
// names the file itself (a damaged or changed piece).
QString FailureDetails(const TransferResult &result);

// The whole text of a failure: failureText (the outcome's text when empty),
// then the lines of FailureDetails.
QString FailureText(const TransferResult &result, int pieceMessage,
                    const QString &failureText = QString());

// A failure on one line, as command-line tools say it: the file concerned,
// what went wrong (failureText, else the outcome's text) and the system's
// reason, "FILE: TEXT: REASON", each part where there is one, and the reason
// only where the text does not already give it.
QString FailureLine(const TransferResult &result, int pieceMessage, const QString &failureText);

// What a partly rebuilt file holding pieces 1..pieces holds, as a sentence.
QString PartialHoldsText(int pieces);
