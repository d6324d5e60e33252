#include "CliArguments.h"

#include "PiecePlan.h"

#include "MessageTexts.h"
#include "PieceNames.h"
#include "StoredValues.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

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
constexpr int InputStreamKeepsNothingMessage = 585;

const QString DefaultPieceEnding = QStringLiteral(".Snabbed_");

QString option(const char *name)
{
    return QString::fromLatin1(name);
}

// A number of bytes: decimal digits with an optional fraction and unit, read
// as GNU split reads them: K, M, G, T, P, E (also KiB, MiB, ...) are powers of
// 1024, KB, MB, GB, TB, PB, EB powers of 1000, B or no unit is bytes; letters
// in any case. Fractions of a byte are dropped. Nothing else (no sign, no
// blanks) is a size, nor one outside lowest..highest.
std::optional<qint64> readSize(const QString &text, qint64 lowest, qint64 highest)
{
    qsizetype at = 0;
    const auto digits = [&] {
        const qsizetype from = at;
        while (at < text.size() && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9'))
            ++at;
        return text.mid(from, at - from);
    };
    const QString whole = digits();
    QString fraction;
    if (at < text.size() && text.at(at) == QLatin1Char('.')) {
        ++at;
        fraction = digits();
        if (fraction.isEmpty())
            return std::nullopt;
    }
    if (whole.isEmpty() || fraction.size() > 9)
        return std::nullopt;

    const QString unit = text.mid(at).toLower();
    qint64 factor = 0;
    if (unit.isEmpty() || unit == QLatin1String("b")) {
        factor = 1;
    } else {
        static const QString prefixes = QStringLiteral("kmgtpe");
        const qsizetype power = prefixes.indexOf(unit.at(0));
        const QStringView rest = QStringView(unit).mid(1);
        const bool binary = rest.isEmpty() || rest == QLatin1String("ib");
        if (power < 0 || (!binary && rest != QLatin1String("b")))
            return std::nullopt;
        factor = 1;
        for (qsizetype n = 0; n <= power; ++n)
            factor *= binary ? 1024 : 1000;
    }

    bool ok = false;
    const qint64 units = whole.toLongLong(&ok);
    qint64 value = 0;
    if (!ok || qMulOverflow(units, factor, &value))
        return std::nullopt;
    if (!fraction.isEmpty()) {
        qint64 tenths = 1;
        for (qsizetype n = 0; n < fraction.size(); ++n)
            tenths *= 10;
        // factor / tenths * part stays below factor, and the remainder's
        // product below 10^18: neither can overflow.
        const qint64 part = fraction.toLongLong();
        const qint64 bytes = factor / tenths * part + factor % tenths * part / tenths;
        if (qAddOverflow(value, bytes, &value))
            return std::nullopt;
    }
    if (value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// What the option parser found wrong, in the current language: an unknown
// option, an option without its value, or a switch given a value.
QString parseError(const QCommandLineParser &parser, const QList<QCommandLineOption> &options,
                   const QStringList &arguments)
{
    const auto dashed = [](const QString &name) {
        return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    };
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return Msg(658).arg(dashed(unknown.constFirst()));
    // The parser stopped at an option that lacks its value (it can only be
    // the last argument) or at a switch written with "=".
    for (qsizetype n = 1; n < arguments.size(); ++n) {
        const QString &argument = arguments.at(n);
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1Char('-')))
            continue;
        QString name = argument.section(QLatin1Char('='), 0, 0);
        while (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        const bool valued = argument.contains(QLatin1Char('='));
        for (const QCommandLineOption &option : options) {
            if (!option.names().contains(name))
                continue;
            const bool takesValue = !option.valueName().isEmpty();
            if (takesValue && !valued && n == arguments.size() - 1)
                return Msg(659).arg(dashed(name));
            if (!takesValue && valued)
                return Msg(639).arg(dashed(name));
        }
    }
    return parser.errorText();
}

bool holdsSeparator(const QString &text)
{
#ifdef Q_OS_WIN
    return text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\'));
#else
    return text.contains(QLatin1Char('/'));
#endif
}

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

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({option("h"), option("help")}, QString());
    const QCommandLineOption version(option("version"), QString());
    const QCommandLineOption size(option("size"), QString(), option("BYTES"));
    const QCommandLineOption freeSpace(option("free-space"), QString());
    const QCommandLineOption dir(option("dir"), QString(), option("FOLDER"));
    const QCommandLineOption name(option("name"), QString(), option("NAME"));
    const QCommandLineOption digits(option("digits"), QString(), option("N"));
    const QCommandLineOption ending(option("ending"), QString(), option("TEXT"));
    const QCommandLineOption buffer(option("buffer"), QString(), option("BYTES"));
    const QCommandLineOption deleteBig(option("delete-big"), QString());
    const QCommandLineOption output(option("output"), QString(), option("PATH"));
    const QCommandLineOption deletePieces(option("delete-pieces"), QString());
    const QCommandLineOption count(option("count"), QString(), option("N"));
    const QCommandLineOption pause(option("pause"), QString(), option("MODE"));
    const QCommandLineOption yes(option("yes"), QString());
    const QCommandLineOption acceptGap(option("accept-gap"), QString());
    const QCommandLineOption restart(option("restart"), QString());
    const QCommandLineOption shell(option("shell"), QString());
    const QCommandLineOption force(option("force"), QString());
    const QCommandLineOption checkFile(option("check-file"), QString());
    const QCommandLineOption noCheckFile(option("no-check-file"), QString());
    const QCommandLineOption quiet({option("q"), option("quiet")}, QString());
    const QCommandLineOption verbose({option("v"), option("verbose")}, QString());
    const QList<QCommandLineOption> options{help,   version,      size,  freeSpace, dir,
                                            name,   ending,       buffer, deleteBig, output, digits,
                                            deletePieces, count,  pause, yes,       shell,
                                            force,  checkFile,    noCheckFile, quiet, verbose,
                                            acceptGap, restart};
    parser.addOptions(options);

    if (!parser.parse(arguments))
        return fail(parseError(parser, options, arguments));

    CliRequest &request = m_request;
    if (parser.isSet(help)) {
        request.command = CliRequest::Command::Help;
        return true;
    }
    if (parser.isSet(version)) {
        request.command = CliRequest::Command::Version;
        return true;
    }

    QStringList operands = parser.positionalArguments();
    if (operands.isEmpty())
        return fail(Msg(640));
    const QString command = operands.takeFirst();

    // Which options each command takes; any other is refused.
    QList<const QCommandLineOption *> allowed;
    qsizetype operandCount = 1;
    if (command == QLatin1String("split")) {
        request.command = CliRequest::Command::Split;
        allowed = {&size, &freeSpace, &dir, &name, &digits, &ending, &buffer, &deleteBig, &pause,
                   &yes, &force, &checkFile, &noCheckFile, &quiet, &verbose};
    } else if (command == QLatin1String("join")) {
        request.command = CliRequest::Command::Join;
        allowed = {&output, &ending, &buffer, &deletePieces, &count, &pause, &yes, &force,
                   &checkFile, &noCheckFile, &quiet, &verbose, &acceptGap, &restart};
    } else if (command == QLatin1String("verify")) {
        request.command = CliRequest::Command::Verify;
        allowed = {&ending, &quiet};
    } else if (command == QLatin1String("batch")) {
        request.command = CliRequest::Command::Batch;
        allowed = {&output, &ending, &deletePieces, &shell, &quiet};
    } else if (command == QLatin1String("catalogue")) {
        request.command = CliRequest::Command::Catalogue;
        operandCount = 0;
    } else {
        return fail(Msg(641).arg(command));
    }

    for (const QString &given : parser.optionNames()) {
        bool known = false;
        for (const QCommandLineOption *candidate : allowed)
            known = known || candidate->names().contains(given);
        if (!known) {
            // Named by its long name, also when its short one was given.
            QString longName = given;
            for (const QCommandLineOption &candidate : options) {
                if (candidate.names().contains(given))
                    longName = candidate.names().constLast();
            }
            return fail(Msg(642).arg(longName, command));
        }
    }
    for (const QCommandLineOption *once : allowed) {
        if (parser.values(*once).size() > 1)
            return fail(Msg(643).arg(once->names().constLast()));
    }

    if (operands.size() != operandCount) {
        if (operandCount == 0)
            return fail(Msg(644));
        return fail(operands.isEmpty() ? Msg(645).arg(command)
                                         : Msg(646).arg(command).arg(operands.size()));
    }
    if (operandCount == 1) {
        request.file = operands.constFirst();
        if (request.file.isEmpty())
            return fail(Msg(647));
    }

    if (parser.isSet(size)) {
        request.size = readSize(parser.value(size), 1, std::numeric_limits<qint64>::max());
        if (!request.size)
            return fail(Msg(648).arg(std::numeric_limits<qint64>::max()));
    }
    if (parser.isSet(digits)) {
        const QString text = parser.value(digits);
        bool ok = !text.isEmpty();
        for (const QChar c : text)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const int number = ok ? text.toInt(&ok) : 0;
        if (!ok || number > MaxPieceDigits)
            return fail(Msg(903).arg(MaxPieceDigits));
        request.digits = number;
    }
    request.freeSpace = parser.isSet(freeSpace);
    if (request.command == CliRequest::Command::Split && request.freeSpace == request.size.has_value())
        return fail(Msg(649));

    request.folder = parser.value(dir);
    if (parser.isSet(dir) && request.folder.isEmpty())
        return fail(Msg(650));
    request.name = parser.value(name);
    if (parser.isSet(name) && (request.name.isEmpty() || holdsSeparator(request.name)))
        return fail(Msg(651));
    request.output = parser.value(output);
    if (parser.isSet(output) && request.output.isEmpty())
        return fail(Msg(652));

    if (parser.isSet(ending)) {
        QString text = parser.value(ending);
        if (!HoldsNoForbiddenCharacter(text))
            return fail(Msg(653) + ForbiddenEndingCharacters().join(QLatin1Char(' ')));
        // As in the ending dialog, an empty ending is the standard one.
        request.ending = text.isEmpty() ? DefaultPieceEnding : text;
    }

    if (parser.isSet(buffer)) {
        const std::optional<qint64> limit = readSize(parser.value(buffer), 0, INT_MAX);
        if (!limit)
            return fail(Msg(654).arg(INT_MAX));
        request.bufferLimit = int(*limit);
    }

    if (parser.isSet(pause)) {
        const QString mode = parser.value(pause);
        if (mode == QLatin1String("always"))
            request.pauseMode = 0;
        else if (mode == QLatin1String("removable"))
            request.pauseMode = 1;
        else if (mode == QLatin1String("never"))
            request.pauseMode = 2;
        else
            return fail(Msg(655).arg(mode));
    }

    if (parser.isSet(count)) {
        bool ok = false;
        const int pieces = parser.value(count).toInt(&ok);
        if (!ok || pieces < 1 || pieces > MaxPieceCount)
            return fail(Msg(CountRefusedMessage).arg(MaxPieceCount));
        request.count = pieces;
    }

    request.deleteBig = parser.isSet(deleteBig);
    request.deletePieces = parser.isSet(deletePieces);
    // A file named - is the stream: standard input of a split, standard
    // output of a join (./- names a file so called).
    if (request.command == CliRequest::Command::Split && request.readsStandardInput()) {
        if (request.name.isEmpty())
            return fail(Msg(InputNeedsNameMessage));
        if (request.deleteBig)
            return fail(Msg(InputStreamKeepsNothingMessage));
    }
    if (request.command == CliRequest::Command::Join && request.writesStandardOutput()
        && request.deletePieces)
        return fail(Msg(OutputStreamKeepsPiecesMessage));
    request.yes = parser.isSet(yes);
    request.acceptGap = parser.isSet(acceptGap);
    request.restart = parser.isSet(restart);
    request.shell = parser.isSet(shell);
    request.force = parser.isSet(force);
    if (parser.isSet(checkFile) && parser.isSet(noCheckFile))
        return fail(Msg(656));
    if (parser.isSet(checkFile) || parser.isSet(noCheckFile))
        request.checkFile = parser.isSet(checkFile);
    request.quiet = parser.isSet(quiet);
    request.verbose = parser.isSet(verbose);
    if (request.quiet && request.verbose)
        return fail(Msg(705));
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
            blocks << Msg(PipesHelpMessage);
    }
    return blocks.join(QStringLiteral("\n\n")) + QLatin1Char('\n');
}

QString CliArguments::tryHelpText()
{
    return Msg(657);
}
