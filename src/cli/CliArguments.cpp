#include "cli/CliArguments.h"

#include "cli/CliOptions.h"
#include "split/PiecePlan.h"

#include "i18n/MessageTexts.h"
#include "split/NumberText.h"
#include "split/PieceNames.h"
#include "settings/StoredValues.h"

#include <QtNumeric>

#include <climits>
#include <limits>

namespace {

constexpr int FirstHelpMessage = 620;
constexpr int LastHelpMessage = 630;
constexpr int SizesHelpMessage = 627;
constexpr int CountRefusedMessage = 665;
constexpr int PipesHelpMessage = 580;
constexpr int InputNeedsNameMessage = 583;
constexpr int OutputStreamKeepsPiecesMessage = 584;
constexpr int NumberRefusedMessage = 710;
constexpr int NumberNeedsSizeMessage = 711;
constexpr int FilterNeedsCommandMessage = 713;
constexpr int FilterKeepsMessage = 717;
constexpr int InputStreamKeepsNothingMessage = 585;
constexpr int EmptyEndingMessage = 666;
constexpr int VersionTakesNothingMessage = 667;
constexpr int RecoveryHelpMessage = 557;
constexpr int RecoveryCountMessage = 554;
constexpr int RecoveryOfPausedInputMessage = 548;

const QString DefaultPieceEnding = QStringLiteral(".Snabbed_");

// A number written in decimal digits alone (no sign, no blanks).
std::optional<int> readDecimal(const QString &text)
{
    bool ok = !text.isEmpty();
    for (const QChar c : text)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const int number = ok ? text.toInt(&ok) : 0;
    return ok ? std::optional<int>(number) : std::nullopt;
}

bool holdsSeparator(const QString &text)
{
#ifdef Q_OS_WIN
    return text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\'));
#else
    return text.contains(QLatin1Char('/'));
#endif
}

// What a command is called and what it takes.
struct CommandForm
{
    const char *name;
    CliRequest::Command command;
    qsizetype fileCount;   // the files it takes after its name
    // The options it takes, in the order their repetition is looked for;
    // any other is refused.
    QList<CliOption> allowed;
};

const QList<CommandForm> &commandForms()
{
    using enum CliOption;
    static const QList<CommandForm> forms{
        {"split", CliRequest::Command::Split, 1,
         {Size, Number, FreeSpace, Dir, Name, Digits, Ending, Buffer, DeleteBig, Pause, Yes, Force, CheckFile,
          NoCheckFile, Recovery, Quiet, Verbose, Filter}},
        {"join", CliRequest::Command::Join, 1,
         {Output, Ending, Buffer, DeletePieces, Count, Pause, Yes, Force, CheckFile, NoCheckFile, Quiet,
          Verbose, AcceptGap, Restart}},
        {"verify", CliRequest::Command::Verify, 1, {Ending, Quiet}},
        {"repair", CliRequest::Command::Repair, 1, {Ending, Quiet}},
        {"batch", CliRequest::Command::Batch, 1, {Output, Ending, DeletePieces, Shell, Quiet}},
        {"catalogue", CliRequest::Command::Catalogue, 0, {}},
    };
    return forms;
}

const CommandForm *commandNamed(const QString &name)
{
    for (const CommandForm &form : commandForms()) {
        if (name == QLatin1String(form.name))
            return &form;
    }
    return nullptr;
}

// A command found on the line, with the files after its name.
struct GivenCommand
{
    const CliOptionLine &line;
    const CommandForm &form;
    QString name;
    QStringList files;
};

// One check of the request, reading what it checks into it; what is wrong
// when it fails.
using Refusal = std::optional<QString>;
using Step = Refusal (*)(const GivenCommand &given, CliRequest &request);

Refusal refuseForeignOption(const GivenCommand &given, CliRequest &)
{
    for (const QString &name : given.line.givenNames()) {
        bool known = false;
        for (const CliOption candidate : given.form.allowed)
            known = known || given.line.isNamed(candidate, name);
        // Named by its long name, also when its short one was given.
        if (!known)
            return Msg(642).arg(given.line.longName(name), given.name);
    }
    return std::nullopt;
}

Refusal refuseRepeatedOption(const GivenCommand &given, CliRequest &)
{
    for (const CliOption once : given.form.allowed) {
        if (given.line.timesGiven(once) > 1)
            return Msg(643).arg(LongName(once));
    }
    return std::nullopt;
}

Refusal readFile(const GivenCommand &given, CliRequest &request)
{
    if (given.files.size() != given.form.fileCount) {
        if (given.form.fileCount == 0)
            return Msg(644);
        return given.files.isEmpty() ? Msg(645).arg(given.name)
                                     : Msg(646).arg(given.name).arg(given.files.size());
    }
    if (given.form.fileCount == 1) {
        request.file = given.files.constFirst();
        if (request.file.isEmpty())
            return Msg(647);
    }
    return std::nullopt;
}

// A size as GNU split reads it on its command line, where b after the number
// is a block of 512 bytes (and B a byte, as everywhere in the program).
std::optional<qint64> readCommandLineSize(const QString &text, qint64 lowest, qint64 highest)
{
    const QChar separator = LanguageDecimalSeparator(LanguageIndex);
    if (text.size() < 2 || !text.endsWith(QLatin1Char('b')) || !(text.at(text.size() - 2).isDigit()))
        return ReadSize(text, lowest, highest, separator);
    // Half of the KiB: the fraction of a block kept as far as whole bytes go.
    const std::optional<qint64> kibibytes =
        ReadSize(text.chopped(1) + QLatin1Char('K'), 0, std::numeric_limits<qint64>::max(), separator);
    if (!kibibytes || *kibibytes / 2 < lowest || *kibibytes / 2 > highest)
        return std::nullopt;
    return *kibibytes / 2;
}

Refusal readPieceSize(const GivenCommand &given, CliRequest &request)
{
    if (given.line.isSet(CliOption::Size)) {
        request.size = readCommandLineSize(given.line.value(CliOption::Size), 1, std::numeric_limits<qint64>::max());
        if (!request.size)
            return Msg(648).arg(std::numeric_limits<qint64>::max());
    }
    return std::nullopt;
}

Refusal readDigits(const GivenCommand &given, CliRequest &request)
{
    if (given.line.isSet(CliOption::Digits)) {
        const std::optional<int> number = readDecimal(given.line.value(CliOption::Digits));
        if (!number || *number > MaxPieceDigits)
            return Msg(903).arg(MaxPieceDigits);
        request.digits = *number;
    }
    return std::nullopt;
}

Refusal readPieceNumber(const GivenCommand &given, CliRequest &request)
{
    if (given.line.isSet(CliOption::Number)) {
        const std::optional<int> pieces = readDecimal(given.line.value(CliOption::Number));
        if (!pieces || *pieces < 1 || *pieces > MaxPieceCount)
            return Msg(NumberRefusedMessage).arg(MaxPieceCount);
        request.number = pieces;
    }
    return std::nullopt;
}

// A split sizes its pieces in exactly one way.
Refusal readSizing(const GivenCommand &given, CliRequest &request)
{
    request.freeSpace = given.line.isSet(CliOption::FreeSpace);
    const int ways = int(request.freeSpace) + int(request.size.has_value()) + int(request.number.has_value());
    if (request.command == CliRequest::Command::Split && ways != 1)
        return Msg(649);
    return std::nullopt;
}

Refusal readPlaces(const GivenCommand &given, CliRequest &request)
{
    const CliOptionLine &line = given.line;
    request.folder = line.value(CliOption::Dir);
    if (line.isSet(CliOption::Dir) && request.folder.isEmpty())
        return Msg(650);
    request.name = line.value(CliOption::Name);
    if (line.isSet(CliOption::Name) && (request.name.isEmpty() || holdsSeparator(request.name)))
        return Msg(651);
    request.output = line.value(CliOption::Output);
    if (line.isSet(CliOption::Output) && request.output.isEmpty())
        return Msg(652);
    return std::nullopt;
}

Refusal readEnding(const GivenCommand &given, CliRequest &request)
{
    if (given.line.isSet(CliOption::Ending)) {
        const QString text = given.line.value(CliOption::Ending);
        if (!HoldsNoForbiddenCharacter(text))
            return Msg(653) + ForbiddenEndingCharacters().join(QLatin1Char(' '));
        // Said on the command line, nothing is not taken for the standard
        // ending: a script's empty variable would else name another series.
        if (text.isEmpty())
            return Msg(EmptyEndingMessage);
        request.ending = text;
    }
    return std::nullopt;
}

Refusal readBuffer(const GivenCommand &given, CliRequest &request)
{
    if (given.line.isSet(CliOption::Buffer)) {
        const std::optional<qint64> limit = readCommandLineSize(given.line.value(CliOption::Buffer), 0, INT_MAX);
        if (!limit)
            return Msg(654).arg(INT_MAX);
        request.bufferLimit = int(*limit);
    }
    return std::nullopt;
}

Refusal readPause(const GivenCommand &given, CliRequest &request)
{
    if (given.line.isSet(CliOption::Pause)) {
        const QString mode = given.line.value(CliOption::Pause);
        if (mode == QLatin1String("always"))
            request.pauseMode = 0;
        else if (mode == QLatin1String("removable"))
            request.pauseMode = 1;
        else if (mode == QLatin1String("never"))
            request.pauseMode = 2;
        else
            return Msg(655).arg(mode);
    }
    return std::nullopt;
}

Refusal readCount(const GivenCommand &given, CliRequest &request)
{
    if (given.line.isSet(CliOption::Count)) {
        bool ok = false;
        const int pieces = given.line.value(CliOption::Count).toInt(&ok);
        if (!ok || pieces < 1 || pieces > MaxPieceCount)
            return Msg(CountRefusedMessage).arg(MaxPieceCount);
        request.count = pieces;
    }
    return std::nullopt;
}

// A file named - is the stream: standard input of a split, standard output
// of a join (./- names a file so called). Neither can be deleted.
Refusal readDeletions(const GivenCommand &given, CliRequest &request)
{
    request.deleteBig = given.line.isSet(CliOption::DeleteBig);
    request.deletePieces = given.line.isSet(CliOption::DeletePieces);
    if (request.command == CliRequest::Command::Split && request.readsStandardInput()) {
        if (request.name.isEmpty())
            return Msg(InputNeedsNameMessage);
        if (request.deleteBig)
            return Msg(InputStreamKeepsNothingMessage);
        if (request.number)
            return Msg(NumberNeedsSizeMessage);
    }
    if (request.command == CliRequest::Command::Join && request.writesStandardOutput()
        && request.deletePieces)
        return Msg(OutputStreamKeepsPiecesMessage);
    return std::nullopt;
}

Refusal readAnswers(const GivenCommand &given, CliRequest &request)
{
    const CliOptionLine &line = given.line;
    request.yes = line.isSet(CliOption::Yes);
    request.acceptGap = line.isSet(CliOption::AcceptGap);
    request.restart = line.isSet(CliOption::Restart);
    request.shell = line.isSet(CliOption::Shell);
    request.force = line.isSet(CliOption::Force);
    if (line.isSet(CliOption::CheckFile) && line.isSet(CliOption::NoCheckFile))
        return Msg(656);
    if (line.isSet(CliOption::CheckFile) || line.isSet(CliOption::NoCheckFile))
        request.checkFile = line.isSet(CliOption::CheckFile);
    return std::nullopt;
}

// The pieces go to a command and never to a folder: none to measure for
// free space, and the big file stays.
Refusal readFilter(const GivenCommand &given, CliRequest &request)
{
    if (!given.line.isSet(CliOption::Filter))
        return std::nullopt;
    request.filter = given.line.value(CliOption::Filter);
    if (request.filter.trimmed().isEmpty())
        return Msg(FilterNeedsCommandMessage);
    if (request.freeSpace || request.deleteBig || request.recovery.value_or(0) > 0)
        return Msg(FilterKeepsMessage);
    return std::nullopt;
}

// Recovery files for 0 (none) up to as many pieces as a series can have. A
// stream's pieces are read again for them at the end, so they must stay.
Refusal readRecovery(const GivenCommand &given, CliRequest &request)
{
    if (given.line.isSet(CliOption::Recovery)) {
        const std::optional<int> lost = readDecimal(given.line.value(CliOption::Recovery));
        if (!lost || *lost > MaxPieceCount)
            return Msg(RecoveryCountMessage).arg(MaxPieceCount);
        request.recovery = *lost;
        if (*lost > 0 && request.readsStandardInput() && request.pauseMode && *request.pauseMode != 2)
            return Msg(RecoveryOfPausedInputMessage);
    }
    return std::nullopt;
}

Refusal readVerbosity(const GivenCommand &given, CliRequest &request)
{
    request.quiet = given.line.isSet(CliOption::Quiet);
    request.verbose = given.line.isSet(CliOption::Verbose);
    if (request.quiet && request.verbose)
        return Msg(705);
    return std::nullopt;
}

// The checks of a command's line in the order they are made: the first that
// fails is the one said.
constexpr Step Steps[] = {
    refuseForeignOption, refuseRepeatedOption, readFile, readPieceSize, readPieceNumber, readDigits, readSizing,
    readPlaces, readEnding, readBuffer, readPause, readCount, readDeletions, readAnswers, readRecovery, readFilter,
    readVerbosity,
};

} // namespace

CliArguments::CliArguments() = default;

bool CliArguments::fail(const QString &text)
{
    m_error = text;
    return false;
}

bool CliArguments::parse(const QStringList &arguments)
{
    m_request = CliRequest();
    m_error.clear();

    CliOptionLine line;
    if (const Refusal unreadable = line.parse(arguments))
        return fail(*unreadable);
    if (line.isSet(CliOption::Help)) {
        m_request.command = CliRequest::Command::Help;
        return true;
    }
    if (line.isSet(CliOption::Version)) {
        if (!line.operands().isEmpty())
            return fail(Msg(VersionTakesNothingMessage).arg(line.operands().constFirst()));
        m_request.command = CliRequest::Command::Version;
        return true;
    }

    QStringList operands = line.operands();
    if (operands.isEmpty())
        return fail(Msg(640));
    const QString name = operands.takeFirst();
    const CommandForm *form = commandNamed(name);
    if (!form)
        return fail(Msg(641).arg(name));
    m_request.command = form->command;

    const GivenCommand given{line, *form, name, operands};
    for (const Step step : Steps) {
        if (const Refusal refusal = step(given, m_request))
            return fail(*refusal);
    }
    return true;
}

QString CliArguments::versionText()
{
    return QStringLiteral("snabber-cli (The File Snabber) ") + ProgramVersion;
}

QString CliArguments::helpText()
{
    // The blocks of the help, in the current language, a blank line between.
    QStringList blocks;
    for (int n = FirstHelpMessage; n <= LastHelpMessage; ++n) {
        blocks << Msg(n);
        if (n == SizesHelpMessage)
            blocks << Msg(PipesHelpMessage) << Msg(RecoveryHelpMessage);
    }
    return blocks.join(QStringLiteral("\n\n")) + QLatin1Char('\n');
}

QString CliArguments::tryHelpText()
{
    return Msg(657);
}
