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
    const QCommandLineOption shell(option("shell"), QString());
    const QCommandLineOption force(option("force"), QString());
    const QCommandLineOption checkFile(option("check-file"), QString());
    const QCommandLineOption noCheckFile(option("no-check-file"), QString());
    parser.addOptions({help, version, size, freeSpace, dir, name, digits, ending, buffer, deleteBig,
                       output, deletePieces, count, pause, yes, shell, force, checkFile,
                       noCheckFile});

    if (!parser.parse(arguments))
        return fail(parser.errorText());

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
        return fail(QStringLiteral("No command given (split, join, verify, batch or catalogue)."));
    const QString command = operands.takeFirst();

    // Which options each command takes; any other is refused.
    QList<const QCommandLineOption *> allowed;
    qsizetype operandCount = 1;
    if (command == QLatin1String("split")) {
        request.command = CliRequest::Command::Split;
        allowed = {&size, &freeSpace, &dir, &name, &digits, &ending, &buffer, &deleteBig, &pause, &yes,
                   &force, &checkFile, &noCheckFile};
    } else if (command == QLatin1String("join")) {
        request.command = CliRequest::Command::Join;
        allowed = {&output, &ending, &buffer, &deletePieces, &count, &pause, &yes, &force,
                   &checkFile, &noCheckFile};
    } else if (command == QLatin1String("verify")) {
        request.command = CliRequest::Command::Verify;
        allowed = {&ending};
    } else if (command == QLatin1String("batch")) {
        request.command = CliRequest::Command::Batch;
        allowed = {&output, &ending, &deletePieces, &shell};
    } else if (command == QLatin1String("catalogue")) {
        request.command = CliRequest::Command::Catalogue;
        operandCount = 0;
    } else {
        return fail(QStringLiteral("Unknown command '%1' (split, join, verify, batch or catalogue).")
                        .arg(command));
    }

    for (const QString &given : parser.optionNames()) {
        bool known = false;
        for (const QCommandLineOption *candidate : allowed)
            known = known || candidate->names().contains(given);
        if (!known)
            return fail(QStringLiteral("The option --%1 does not belong to '%2'.")
                            .arg(given, command));
    }
    for (const QCommandLineOption *once : allowed) {
        if (parser.values(*once).size() > 1)
            return fail(QStringLiteral("The option --%1 is given more than once.")
                            .arg(once->names().constLast()));
    }

    if (operands.size() != operandCount) {
        if (operandCount == 0)
            return fail(QStringLiteral("'catalogue' takes no file."));
        return fail(operands.isEmpty()
                        ? QStringLiteral("'%1' needs a file.").arg(command)
                        : QStringLiteral("'%1' takes one file, not %2.")
                              .arg(command)
                              .arg(operands.size()));
    }
    if (operandCount == 1) {
        request.file = operands.constFirst();
        if (request.file.isEmpty())
            return fail(QStringLiteral("The file name is empty."));
    }

    if (parser.isSet(size)) {
        request.size = readSize(parser.value(size), 1, std::numeric_limits<qint64>::max());
        if (!request.size)
            return fail(QStringLiteral("--size needs a whole number of bytes from 1 to %1.")
                            .arg(std::numeric_limits<qint64>::max()));
    }
    if (parser.isSet(digits)) {
        const QString text = parser.value(digits);
        bool ok = !text.isEmpty();
        for (const QChar c : text)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const int number = ok ? text.toInt(&ok) : 0;
        if (!ok || number > MaxPieceDigits)
            return fail(QStringLiteral("--digits needs a number of digits from 0 (no leading zeros) to %1.")
                            .arg(MaxPieceDigits));
        request.digits = number;
    }
    request.freeSpace = parser.isSet(freeSpace);
    if (request.command == CliRequest::Command::Split && request.freeSpace == request.size.has_value())
        return fail(QStringLiteral("'split' needs exactly one of --size BYTES and --free-space."));

    request.folder = parser.value(dir);
    if (parser.isSet(dir) && request.folder.isEmpty())
        return fail(QStringLiteral("--dir needs a folder."));
    request.name = parser.value(name);
    if (parser.isSet(name) && (request.name.isEmpty() || holdsSeparator(request.name)))
        return fail(QStringLiteral("--name needs a file name without a folder."));
    request.output = parser.value(output);
    if (parser.isSet(output) && request.output.isEmpty())
        return fail(QStringLiteral("--output needs a path."));

    if (parser.isSet(ending)) {
        QString text = parser.value(ending);
        if (!HoldsNoForbiddenCharacter(text))
            return fail(QStringLiteral("--ending must not hold any of these characters: ")
                        + ForbiddenEndingCharacters().join(QLatin1Char(' ')));
        // As in the ending dialog, an empty ending is the standard one.
        request.ending = text.isEmpty() ? DefaultPieceEnding : text;
    }

    if (parser.isSet(buffer)) {
        const std::optional<qint64> limit = readSize(parser.value(buffer), 0, INT_MAX);
        if (!limit)
            return fail(QStringLiteral("--buffer needs a whole number of bytes from 0 to %1.")
                            .arg(INT_MAX));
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
            return fail(QStringLiteral("--pause takes always, removable or never, not '%1'.")
                            .arg(mode));
    }

    if (parser.isSet(count)) {
        bool ok = false;
        const int pieces = parser.value(count).toInt(&ok);
        if (!ok || pieces < 1 || pieces > MaxPieceCount)
            return fail(QStringLiteral("--count needs a whole number of pieces from 1 to %1.")
                            .arg(MaxPieceCount));
        request.count = pieces;
    }

    request.deleteBig = parser.isSet(deleteBig);
    request.deletePieces = parser.isSet(deletePieces);
    request.yes = parser.isSet(yes);
    request.shell = parser.isSet(shell);
    request.force = parser.isSet(force);
    if (parser.isSet(checkFile) && parser.isSet(noCheckFile))
        return fail(QStringLiteral("--check-file and --no-check-file exclude each other."));
    if (parser.isSet(checkFile) || parser.isSet(noCheckFile))
        request.checkFile = parser.isSet(checkFile);
    return true;
}

QString CliArguments::versionText()
{
    return QStringLiteral("snabber-cli (The File Snabber) ") + ProgramVersion;
}

QString CliArguments::helpText()
{
    return QStringLiteral(
        "Usage:\n"
        "  snabber-cli split FILE (--size SIZE | --free-space) [options]\n"
        "  snabber-cli join PIECE [options]\n"
        "  snabber-cli verify PIECE [--ending TEXT]\n"
        "  snabber-cli batch PIECE [--output FILE] [--delete-pieces] [--shell]\n"
        "                    [--ending TEXT]\n"
        "  snabber-cli catalogue\n"
        "  snabber-cli --help | --version\n"
        "\n"
        "Splits a file into a numbered series of pieces, or rebuilds it from them, the\n"
        "same way The File Snabber does. Pieces hold nothing but consecutive bytes of\n"
        "the file: piece j is named by adding the ending and j to the file's name\n"
        "(Setup.exe.Snabbed_1, Setup.exe.Snabbed_2, ...), so that\n"
        "  cat $(ls -v Setup.exe.Snabbed_*) > Setup.exe\n"
        "rebuilds it, with or without leading zeros. Plain cat Setup.exe.Snabbed_*\n"
        "is wrong past 9 pieces without leading zeros: the shell sorts the names as\n"
        "text and puts _10 before _2.\n"
        "\n"
        "split FILE\n"
        "  --size SIZE       every piece SIZE large (1 byte to 9223372036854775807\n"
        "                    bytes; 4294967295 for FAT32), the last one the rest; at\n"
        "                    most 32760 pieces\n"
        "  --free-space      make each piece as large as the free space in the pieces'\n"
        "                    folder at the moment it is written\n"
        "  --dir FOLDER      put the pieces into FOLDER (default: the file's folder)\n"
        "  --name NAME       name the pieces NAME + ending + number (default: the\n"
        "                    file's name)\n"
        "  --digits N        number the pieces with leading zeros, with as many\n"
        "                    digits as the count needs and at least N (1 to 10:\n"
        "                    _01 ... _12), so that the names sort; 0 for none\n"
        "                    (stored choice, else none)\n"
        "  --delete-big      delete FILE once all pieces are written and checked\n"
        "  --force           replace the pieces of an earlier series in the way, and\n"
        "                    delete those beyond the new series once the split is\n"
        "                    done; without it the split refuses to start\n"
        "  --check-file, --no-check-file\n"
        "                    write a check file beside the last piece, or not (stored\n"
        "                    setting, else on): NAME + ending without its trailing\n"
        "                    underscores + .sha256 (Setup.exe.Snabbed.sha256), with\n"
        "                    the SHA-256 sum of every piece and of FILE, in the\n"
        "                    format of sha256sum\n"
        "\n"
        "join PIECE\n"
        "  PIECE is any piece of the series; the series is counted from piece 1 up\n"
        "  to the first missing number. When higher pieces lie beyond that gap, the\n"
        "  join refuses to start unless --yes is given. Other tools' raw series are\n"
        "  taken too (also by verify and batch): BASE.001, BASE.002, ... (any number\n"
        "  of digits, from BASE.000 when it is there; 7-Zip's volumes), and GNU\n"
        "  split's BASEaa, BASEab, ... and x00, x01, ...; they rebuild BASE. A\n"
        "  series under split's own prefix x (xaa, x00) needs --output.\n"
        "  --output PATH     rebuild the file at PATH (default: the pieces' folder and\n"
        "                    name without ending and number)\n"
        "  --force           replace an existing file at that path (never one of the\n"
        "                    pieces); without it the join refuses to start\n"
        "  --delete-pieces   delete each piece once it has been joined and checked\n"
        "  --count N         the series has N pieces, spread over several media: with\n"
        "                    a --pause mode that asks, each piece is asked for in turn\n"
        "                    and measured when its medium is in (the first medium\n"
        "                    holds PIECE); otherwise the N pieces must all be here\n"
        "  --no-check-file   pay no heed to the series' check file; by default, when\n"
        "                    there is one, a series that does not match it is refused\n"
        "                    before anything is written and each piece is checked as\n"
        "                    it is copied\n"
        "\n"
        "verify PIECE\n"
        "  Checks every piece of the series against its check file without rebuilding\n"
        "  anything: one line per piece, its name and ok, missing, damaged or not in\n"
        "  the check file (in the stored language). Exit status 0 only when all are ok.\n"
        "\n"
        "batch PIECE\n"
        "  Writes the self-uniting file for an existing series, counted from piece 1\n"
        "  as join counts it: a batch file that rebuilds the file with the Windows\n"
        "  command interpreter alone, in the stored language. It checks that every\n"
        "  piece is there and the rebuilt file's size, and deletes pieces only then.\n"
        "  --output FILE     write it to FILE (default: SelfUnit.bat, or SelfUnit.sh\n"
        "                    with --shell, in the pieces' folder); an existing file\n"
        "                    there is replaced, but never a piece\n"
        "  --delete-pieces   the file deletes the pieces once the file is rebuilt\n"
        "                    and its size checked\n"
        "  --shell           write a POSIX shell script (sh, dash, bash, busybox sh)\n"
        "                    for Linux and macOS instead\n"
        "  --ending TEXT     as for join\n"
        "\n"
        "Options of split and join:\n"
        "  --ending TEXT     the ending before the piece number (stored setting, else\n"
        "                    .Snabbed_); it may not hold any of \\ / : * ? \" < > |\n"
        "  --buffer SIZE     largest copy buffer (0 to 2147483647 bytes); 0 copies byte\n"
        "                    by byte, which is very slow (stored memory setting, else\n"
        "                    100000)\n"
        "  --pause MODE      ask before each piece: always, removable (only for\n"
        "                    pieces on removable media) or never (stored setting,\n"
        "                    else removable)\n"
        "  --yes             answer every question Yes: each diskette prompt, and for a\n"
        "                    join whether to stop at a gap; without it the prompts are\n"
        "                    asked on the terminal (answered No when there is none),\n"
        "                    and a gap stops the join\n"
        "\n"
        "Sizes are a number of bytes, or a number with a unit, read as GNU split reads\n"
        "them: K, M, G, T, P, E (also KiB, MiB, GiB, ...) are powers of 1024 (1024,\n"
        "1048576, ...); KB, MB, GB, TB, PB, EB are powers of 1000; B is a byte;\n"
        "letters in any case. A fraction is allowed (1.44MB is 1440000 bytes, 1.5K is\n"
        "1536); fractions of a byte are dropped. Examples: 1457664, 700M, 1.44MB,\n"
        "4.7GB, 4294967295.\n"
        "\n"
        "catalogue\n"
        "  Prints every message of the program as a table: number, English, Swedish\n"
        "  and German, separated by tabs, one line each after a header line. Tabs,\n"
        "  line breaks and backslashes inside a text are written as \\t, \\r, \\n and \\\\.\n"
        "\n"
        "Results are reported in the stored language of The File Snabber. The\n"
        "percentage done is shown on standard error when that is a terminal. Stored\n"
        "settings are read, never written; one that cannot be used is taken as its\n"
        "standard value, with a note on standard error. An option given here is used\n"
        "instead of the stored setting, which is then not read.\n"
        "\n"
        "Exit status: 0 success, 1 the split, join, check or batch failed, 2 bad\n"
        "arguments.\n");
}
