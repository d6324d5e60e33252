#include "cli/CliRunner.h"
#include "base/FileOps.h"
#include "jobs/VerifyJob.h"

#include "cli/TerminalUi.h"

#include "batch/BatchFile.h"
#include "split/Convert.h"
#include "jobs/JoinJob.h"
#include "jobs/JobQuestions.h"
#include "jobs/SplitJob.h"
#include "i18n/Help.h"
#include "i18n/MessageTexts.h"
#include "jobs/PartialFiles.h"
#include "split/PieceNames.h"
#include "split/PiecePlan.h"
#include "settings/StoredValues.h"
#include "settings/UpdReg.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <utility>

#include <sys/stat.h>

namespace {

// Message numbers of the catalogue used here.
constexpr int SplitDoneMessage = 37;
constexpr int SplitPieceMessage = 92;
constexpr int JoinDoneMessage = 71;
constexpr int JoinPieceMessage = 93;
constexpr int NumberOfFilesMessage = 68;
constexpr int FewerBytesThanNumberMessage = 712;
constexpr int TooManyFilesMessage = 48;
constexpr int LargerSizeMessage = 910;
constexpr int SmallerFileMissingMessage = 331;
constexpr int SeriesGoesOnMessage = 332;
constexpr int ReplaceBigFileMessage = 335;
constexpr int ReplaceEarlierPiecesMessage = 336;
constexpr int LinksReplacedMessage = 936;
constexpr int LinkReplacedMessage = 939;
constexpr int ReplacedSettingsMessage = 341;
constexpr int NotSplitWithoutForceMessage = 338;
constexpr int NotRestoredWithoutYesMessage = 378;
constexpr int NotRestoredWithoutForceMessage = 379;
constexpr int EmptyBigFileMessage = 436;
constexpr int OutputNotWrittenMessage = 700;
constexpr int WritingPieceMessage = 701;
constexpr int ReadingPieceMessage = 702;
constexpr int StandardInputMessage = 581;
constexpr int StandardOutputMessage = 582;
constexpr int NotUncheckedWithoutAcceptGapMessage = 983;
constexpr int NotRestartedWithoutRestartMessage = 985;
constexpr int SizesOfReplacedMessage = 988;
constexpr int SizeOfReplacedMessage = 995;
constexpr int UnfinishedNotForcedMessage = 991;
constexpr int NotRestoredWithoutAcceptGapMessage = 992;

} // namespace

TerminalUi::Answers CliRunner::answersFor(const CliRequest &request) const
{
    if (request.yes)
        return TerminalUi::Answers::AlwaysYes;
    return m_streams.inputIsTerminal ? TerminalUi::Answers::AskTerminal
                                     : TerminalUi::Answers::AlwaysNo;
}

QString AbsolutePath(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

QString EscapeCatalogueText(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': escaped += QLatin1String("\\\\"); break;
        case '\t': escaped += QLatin1String("\\t"); break;
        case '\r': escaped += QLatin1String("\\r"); break;
        case '\n': escaped += QLatin1String("\\n"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

CliRunner::CliRunner(const Streams &streams)
    : m_streams(streams)
    , m_output(streams.output, streams.outputClosed)
    , m_messages(streams.messages, streams.messagesClosed)
{
}

void CliRunner::print(std::FILE *stream, const QString &line)
{
    if (stream == m_streams.output) {
        // Standard output that carries the file's bytes takes no line.
        if (!m_quiet)
            (m_outputIsData ? m_messages : m_output).write(line + QLatin1Char('\n'));
    } else {
        m_messages.write(line + QLatin1Char('\n'));
    }
}

TerminalUi CliRunner::terminalUi(const CliRequest &request, const Convert &job)
{
    TerminalUi::Screen screen;
    screen.input = m_streams.input;
    screen.output = m_outputIsData ? &m_messages : &m_output;
    screen.messages = &m_messages;
    screen.showProgress = m_streams.messagesAreTerminal;
    screen.width = m_streams.messagesWidth;
    TerminalUi ui(screen, answersFor(request),
                  request.quiet     ? TerminalUi::Verbosity::Quiet
                  : request.verbose ? TerminalUi::Verbosity::Verbose
                                    : TerminalUi::Verbosity::Normal);
    ui.setTotalBytes(qMax<qint64>(0, job.BigSize));
    ui.setLengthUnknown(request.readsStandardInput());
    ui.setPieceText(Msg(request.command == CliRequest::Command::Split ? WritingPieceMessage
                                                                      : ReadingPieceMessage));
    return ui;
}

int CliRunner::endOfOutput(int status)
{
    if (m_output.failed()) {
        if (Msg(OutputNotWrittenMessage).isEmpty())
            Help().FillCatalogue(QStringLiteral(".Snabbed_"));
        m_messages.write(QStringLiteral("snabber-cli: ") + Msg(OutputNotWrittenMessage)
                         + QString::fromLocal8Bit(std::strerror(m_output.error()))
                         + QLatin1Char('\n'));
        return 1;
    }
    return m_messages.failed() ? 1 : status;
}

int CliRunner::run(const CliRequest &request)
{
    m_quiet = request.quiet;
    return endOfOutput(runCommand(request));
}

int CliRunner::runCommand(const CliRequest &request)
{
    if (request.command == CliRequest::Command::Help) {
        print(m_streams.output, CliArguments::helpText().chopped(1));
        return 0;
    }
    if (request.command == CliRequest::Command::Version) {
        print(m_streams.output, CliArguments::versionText());
        return 0;
    }
    const Options options = readOptions(request);
    Help().FillCatalogue(options.ending);
    // A name the program cannot hold is said as such, not as a file that
    // cannot be read.
    if (!request.file.isEmpty() && NameCannotBeUsed(AbsolutePath(request.file)))
        return reportFailure(ChosenFileMissingText(AbsolutePath(request.file)));
    if (!options.replaced.isEmpty() && !request.quiet)
        print(m_streams.messages, Msg(ReplacedSettingsMessage) + QLatin1Char(' ')
                                      + options.replaced.join(QStringLiteral(", ")));
    switch (request.command) {
    case CliRequest::Command::Split:
        return split(request, options);
    case CliRequest::Command::Join:
        return join(request, options);
    case CliRequest::Command::Batch:
        return batch(request, options);
    case CliRequest::Command::Verify:
        return verify(request, options);
    case CliRequest::Command::Repair:
        return repair(request, options);
    case CliRequest::Command::Catalogue:
        return catalogue();
    case CliRequest::Command::Help:
    case CliRequest::Command::Version:
        break;
    }
    return 1;
}

// The stored settings of the window program, overridden by the command line:
// a setting given there is not read at all.
CliRunner::Options CliRunner::readOptions(const CliRequest &request) const
{
    UpdReg store;
    LanguageIndex = ReadLanguage(store);

    Options options;
    options.ending = request.ending ? *request.ending : ReadEnding(store);
    if (request.digits) {
        options.digits = *request.digits;
    } else if (request.command == CliRequest::Command::Split) {
        bool zeros = false;
        store.ReadBool(store.AddedFileTypeGroup, QStringLiteral("LeadingZeros"), zeros, false);
        options.digits = zeros ? 1 : 0;
    }
    options.bufferLimit = request.bufferLimit ? *request.bufferLimit : ReadMaxRAM(store);
    if (request.pauseMode)
        options.pauseMode = *request.pauseMode;
    else
        store.ReadInt(store.ChangeDiskGroup, QStringLiteral("ChangeDisk"), options.pauseMode, 1);
    if (request.checkFile)
        options.checkFile = *request.checkFile;
    else if (request.command == CliRequest::Command::Split)
        store.ReadBool(store.CheckFileGroup, QStringLiteral("WriteCheckFile"), options.checkFile, true);
    if (request.recovery)
        options.recovery = *request.recovery;
    else if (request.command == CliRequest::Command::Split)
        store.ReadInt(store.CheckFileGroup, QStringLiteral("RecoveryFiles"), options.recovery, 0, 0, MaxPieceCount);
    for (const UpdReg::Replaced &value : store.TakeReplaced()) {
        const QString meaning = SettingMeaning(value.group, value.name);
        if (!options.replaced.contains(meaning))
            options.replaced.append(meaning);
    }
    return options;
}

int CliRunner::reportFailure(const QString &text)
{
    // As coreutils say a failure: the program's name, then what and why.
    print(m_streams.messages, QStringLiteral("snabber-cli: ") + text);
    return 1;
}

int CliRunner::reportOutcome(const JobOutcome &outcome)
{
    const bool done = outcome.status == JobOutcome::Status::Done;
    const int status = done ? 0 : reportFailure(OutcomeLine(outcome));
    if (done)
        print(m_streams.output, OutcomeSaid(outcome));
    if (const QString details = LeftBehindText(outcome.leftBehind); !details.isEmpty())
        print(m_streams.messages, details);
    return status;
}

int CliRunner::split(const CliRequest &request, const Options &options)
{
    Convert job;
    if (const std::optional<int> refused = planSplit(request, options, job))
        return *refused;
    if (!request.filter.isEmpty())
        return splitThroughFilter(request, options, job);
    const TerminalInput terminal = answersFromTerminal(request);
    SplitJob split(job, SplitSettings{transferOptions(request, options, job.Naming), options.checkFile,
                                      options.recovery});
    TerminalUi ui = terminalUi(request, job);
    job.Ui = &ui;
    AnsweredBy questions([&](const JobQuestion &question) { return answerBeforeWriting(request, question); });
    if (split.prepare(questions))
        split.transfer();
    else if (split.outcome().status == JobOutcome::Status::Declined)
        return 1;
    const JobOutcome &outcome = split.finish();
    ui.finish();
    if (outcome.result.cause == TransferResult::Cause::EmptyStream) {
        print(m_streams.messages, Msg(EmptyBigFileMessage) + Msg(StandardInputMessage));
        return 1;
    }
    int status = reportOutcome(outcome);
    // After a failure the details say what is left.
    if (status == 0) {
        print(m_streams.output, Msg(NumberOfFilesMessage) + QString::number(job.PieceCount));
        print(m_streams.output, job.PieceBase + job.Naming.pattern());
    }
    if (!outcome.notRemoved.isEmpty()) {
        print(m_streams.messages, LeftBehindText(outcome.notRemoved));
        status = 1;
    }
    return status;
}

// The job of a split as the request gives it: the big file, the pieces'
// place and names, and the plan. A refusal has been reported with the exit
// status it returns.
std::optional<int> CliRunner::planSplit(const CliRequest &request, const Options &options, Convert &job)
{
    if (request.readsStandardInput())
        return planSplitOfInput(request, options, job);
    job.BigPath = AbsolutePath(request.file);
    job.BigSize = FileOps::fileSize(job.BigPath);
    const QString folder = request.folder.isEmpty() ? FolderOf(job.BigPath)
                                                    : AbsolutePath(request.folder);
    const QString name = request.name.isEmpty() ? FileNamePart(job.BigPath) : request.name;
    job.PieceBase = JoinFolder(folder, name);

    // An empty file gives nothing to put in a piece, however the pieces are sized.
    const auto nothingToSplit = [&] {
        print(m_streams.messages, Msg(EmptyBigFileMessage) + job.BigPath);
        return 1;
    };
    if (job.BigSize == 0)
        return nothingToSplit();
    if (request.size && job.BigSize >= 0) {
        int count = 0;
        QList<qint64> sizes;
        switch (PlanPieceSizes(job.BigSize, *request.size, 0, count, sizes)) {
        case PlanOutcome::Planned:
        case PlanOutcome::KeptTooBig:
            break;
        case PlanOutcome::TooMany:
            return reportFailure(Msg(TooManyFilesMessage) + QLatin1Char(' ')
                                 + Msg(LargerSizeMessage).arg(MaxPieceCount));
        case PlanOutcome::NoBigFile:
            return nothingToSplit();
        }
        job.PieceCount = count;
        job.PieceSizes = sizes;
    }
    // N pieces of one size, the last one the rest, as GNU split -n N cuts them.
    if (request.number && job.BigSize >= 0) {
        const int count = *request.number;
        if (count > job.BigSize)
            return reportFailure(job.BigPath + QStringLiteral(": ") + Msg(FewerBytesThanNumberMessage).arg(count));
        job.PieceCount = count;
        job.ResizePieceSizes(count);
        for (int j = 1; j < count; ++j)
            job.PieceSizes[j] = job.BigSize / count;
        job.PieceSizes[count] = job.BigSize - (count - 1) * (job.BigSize / count);
    }
    // The names: in free-space sizing the count is known only afterwards, so
    // leading zeros are as many as the most pieces the split can make need.
    job.Naming = NamingForSplit(
        options.ending, options.digits,
        request.freeSpace ? qMin<qint64>(MaxPieceCount, qMax<qint64>(job.BigSize, 1)) : job.PieceCount);
    return std::nullopt;
}

TransferOptions CliRunner::transferOptions(const CliRequest &request, const Options &options,
                                           const PieceNaming &naming)
{
    TransferOptions transfer;
    transfer.bufferLimit = options.bufferLimit;
    transfer.ending = naming;
    transfer.pauseMode = PauseModeFrom(options.pauseMode);
    transfer.useFreeSpace = request.freeSpace;
    transfer.deletePieces = request.deletePieces;
    transfer.deleteBig = request.deleteBig;
    return transfer;
}

CliSeriesLocator CliRunner::seriesLocator(const CliRequest &request, const Options &options)
{
    CliSeriesLocator::Reports reports;
    reports.failure = [this](const QString &text) { reportFailure(text); };
    reports.notAPiece = [this](const QString &piece, const QString &ending) { sayNotAPiece(piece, ending); };
    return CliSeriesLocator(request, options.ending, PauseModeFrom(options.pauseMode), std::move(reports));
}

// The questions before writing, answered by the options: --force replaces
// files, --yes stops at a gap. A No says what was in the way and which option
// lets the command go on.
bool CliRunner::answerBeforeWriting(const CliRequest &request, const JobQuestion &question)
{
    switch (question.kind) {
    case JobQuestion::Kind::ReplaceEarlierPieces: {
        // Links among them are named, also where --force answers.
        const QString links = question.links.isEmpty()
                                  ? QString()
                                  : Msg(LinksReplacedMessage) + QLatin1Char('\n')
                                        + question.links.join(QLatin1Char('\n'));
        if (request.force) {
            if (!links.isEmpty() && !request.quiet)
                print(m_streams.messages, links);
            return true;
        }
        print(m_streams.messages, Msg(ReplaceEarlierPiecesMessage) + QLatin1Char(' ') + question.first
                                      + (question.last.isEmpty() ? QString() : QStringLiteral(" ... ") + question.last));
        if (!links.isEmpty())
            print(m_streams.messages, links);
        print(m_streams.messages, Msg(NotSplitWithoutForceMessage));
        return false;
    }
    case JobQuestion::Kind::RestoreBeforeGap:
        if (request.acceptGap)
            return true;
        print(m_streams.messages, Msg(SmallerFileMissingMessage) + question.first);
        print(m_streams.messages, Msg(SeriesGoesOnMessage) + question.last);
        print(m_streams.messages, Msg(NotRestoredWithoutAcceptGapMessage));
        return false;
    case JobQuestion::Kind::ReplaceBigFile:
        if (request.force) {
            if (question.link && !request.quiet)
                print(m_streams.messages, Msg(LinkReplacedMessage) + QLatin1Char(' ') + question.first);
            return true;
        }
        print(m_streams.messages, Msg(ReplaceBigFileMessage) + QLatin1Char(' ') + question.first);
        if (question.link)
            print(m_streams.messages, Msg(LinkReplacedMessage));
        print(m_streams.messages, ReplacedSizesText(question));
        print(m_streams.messages, Msg(NotRestoredWithoutForceMessage));
        return false;
    case JobQuestion::Kind::GoOnFromPartial:
        // The join goes on by itself; what it found and uses is said after.
        return true;
    case JobQuestion::Kind::GoOnUnchecked:
        // Bytes that nothing can check are a gap in the check: --yes, which
        // a script gives for the media questions, does not take them.
        if (request.acceptGap)
            return true;
        print(m_streams.messages, question.details);
        print(m_streams.messages, Msg(NotUncheckedWithoutAcceptGapMessage));
        return false;
    case JobQuestion::Kind::StartAgainBesidePartial:
        print(m_streams.messages, question.details);
        print(m_streams.messages, Msg(NotRestartedWithoutRestartMessage));
        return false;
    }
    return false;
}

QString ReplacedSizesText(const JobQuestion &question)
{
    const QLocale locale = LanguageLocale(LanguageIndex);
    if (question.newSize < 0)
        return Msg(SizeOfReplacedMessage).arg(locale.toString(question.existingSize));
    return Msg(SizesOfReplacedMessage)
        .arg(locale.toString(question.existingSize), locale.toString(question.newSize));
}

int CliRunner::join(const CliRequest &request, const Options &options)
{
    m_outputIsData = request.writesStandardOutput();
    // A closed standard output was opened on /dev/null: the file would be
    // given to nothing. Nothing is read, and the failure is said as for
    // any output that cannot be written.
    if (m_outputIsData && m_streams.outputClosed) {
        m_output.write(QByteArray());
        return 1;
    }
    if (!repairBeforeJoin(request, options))
        return 1;
    Convert job;
    if (!seriesLocator(request, options).locateJoin(job, ::fileno(m_streams.output)))
        return 1;
    JoinJob join(job, JoinSettings{transferOptions(request, options, job.Naming), options.checkFile,
                                   request.restart, request.acceptGap});
    TerminalUi ui = terminalUi(request, job);
    job.Ui = &ui;
    AnsweredBy questions([&](const JobQuestion &question) { return answerBeforeWriting(request, question); });
    const bool prepared = join.prepare(questions);
    if (!request.quiet && !join.outcome().notes.isEmpty())
        print(m_streams.messages, join.outcome().notes.join(QLatin1Char('\n')));
    if (prepared) {
        join.transfer();
    } else if (join.outcome().status == JobOutcome::Status::Declined) {
        return 1;
    } else if (join.outcome().status == JobOutcome::Status::Refused) {
        const int status = reportFailure(join.outcome().refusal);
        if (!join.outcome().refusalCaption.isEmpty() && request.force)
            print(m_streams.messages, Msg(UnfinishedNotForcedMessage));
        return status;
    }
    const JobOutcome &outcome = join.finish();
    ui.finish();
    const int status = reportOutcome(outcome);
    if (status == 0) {
        print(m_streams.output, Msg(NumberOfFilesMessage) + QString::number(job.PieceCount));
        print(m_streams.output, m_outputIsData ? Msg(StandardOutputMessage) : job.BigPath);
    }
    return status;
}
