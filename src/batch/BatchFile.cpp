#include "batch/BatchFile.h"

#include "base/FileOps.h"
#include "i18n/MessageTexts.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <array>

namespace {

constexpr int RuleLength = 59;

// Catalogue entries the batch file and its refusals use.
constexpr int FileMissingMessage = 95;
constexpr int OutsideCodePageMessage = 350;
constexpr int NotAWindowsNameMessage = 351;
constexpr int BigFileNamedAsPieceMessage = 352;
constexpr int WrongSizeMessage = 354;
constexpr int PiecesKeptMessage = 355;
constexpr int BytesMessage = 670;

// The characters 0x80 to 0xFF of code page 850, the OEM code page of
// Western Europe that every Windows console can switch to.
constexpr std::array<char16_t, 128> CodePage850 = {
    0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7,
    0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee, 0x00ec, 0x00c4, 0x00c5,
    0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9,
    0x00ff, 0x00d6, 0x00dc, 0x00f8, 0x00a3, 0x00d8, 0x00d7, 0x0192,
    0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa, 0x00ba,
    0x00bf, 0x00ae, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00c1, 0x00c2, 0x00c0,
    0x00a9, 0x2563, 0x2551, 0x2557, 0x255d, 0x00a2, 0x00a5, 0x2510,
    0x2514, 0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x00e3, 0x00c3,
    0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256c, 0x00a4,
    0x00f0, 0x00d0, 0x00ca, 0x00cb, 0x00c8, 0x0131, 0x00cd, 0x00ce,
    0x00cf, 0x2518, 0x250c, 0x2588, 0x2584, 0x00a6, 0x00cc, 0x2580,
    0x00d3, 0x00df, 0x00d4, 0x00d2, 0x00f5, 0x00d5, 0x00b5, 0x00fe,
    0x00de, 0x00da, 0x00db, 0x00d9, 0x00fd, 0x00dd, 0x00af, 0x00b4,
    0x00ad, 0x00b1, 0x2017, 0x00be, 0x00b6, 0x00a7, 0x00f7, 0x00b8,
    0x00b0, 0x00a8, 0x00b7, 0x00b9, 0x00b3, 0x00b2, 0x25a0, 0x00a0,
};

// The byte of a character in code page 850, or -1 when it has none. The
// control characters keep their places so that CR LF stays CR LF.
int byteOf850(QChar c)
{
    static const auto bytes = [] {
        std::array<quint8, 0x2600> table{};   // 0: no place
        for (std::size_t i = 0; i < CodePage850.size(); ++i)
            table[CodePage850[i]] = quint8(0x80 + i);
        return table;
    }();
    if (c.unicode() < 0x80)
        return c.unicode();
    if (c.unicode() >= bytes.size() || bytes[c.unicode()] == 0)
        return -1;
    return bytes[c.unicode()];
}

// A text after "echo" with the given characters taken literally by a caret,
// and "%" doubled.
QString escapedFor(const QString &text, const QString &special)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('%'))
            out += QStringLiteral("%%");
        else if (special.contains(c))
            out += QLatin1Char('^') + c;
        else
            out += c;
    }
    return out;
}

// A catalogue text printed by "echo".
QString echoText(const QString &text)
{
    return escapedFor(text, QStringLiteral("^&|<>"));
}

// A name printed by "echo": brackets too are taken literally, so that the name
// can neither end the command of an "if" nor open or close a block.
QString echoName(const QString &name)
{
    return escapedFor(name, QStringLiteral("^&|<>()"));
}

QString echo(const QString &text)
{
    return QStringLiteral("echo ") + echoText(text);
}

// A file name in double quotes, where only "%" is still expanded. Delayed
// expansion is switched off at the top of the file, so "!" is plain.
QString quoted(const QString &name)
{
    QString doubled = name;
    doubled.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

bool isReservedDeviceName(const QString &name)
{
    // The part before the first dot, trailing blanks dropped, decides.
    QString stem = name.section(QLatin1Char('.'), 0, 0);
    while (stem.endsWith(QLatin1Char(' ')))
        stem.chop(1);
    stem = stem.toUpper();
    for (const char *device : {"CON", "PRN", "AUX", "NUL"}) {
        if (stem == QLatin1String(device))
            return true;
    }
    if (stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))) {
        const QChar digit = stem.at(3);
        return (digit >= QLatin1Char('1') && digit <= QLatin1Char('9'))
               || digit == QChar(0x00b9) || digit == QChar(0x00b2) || digit == QChar(0x00b3);
    }
    return false;
}

// Whether the big file's name is, as Windows compares names, the name of one
// of the pieces: the batch file would copy onto a piece and could delete it.
bool bigFileIsAPiece(const BatchFileInput &input, Qt::CaseSensitivity sensitivity)
{
    for (int i = 1; i <= input.pieces(); ++i) {
        if (input.bigName.compare(input.pieceName(i), sensitivity) == 0)
            return true;
    }
    return false;
}

// The lines that find out, before anything is copied, whether every piece is
// there: each missing one is named, then any of them leads to the failure.
QStringList batchPreChecks(const BatchFileInput &input)
{
    QStringList lines;
    for (int i = 1; i <= input.pieces(); ++i) {
        lines << QStringLiteral("if not exist ") + quoted(input.pieceName(i)) + QLatin1Char(' ')
                     + echo(Msg(FileMissingMessage)) + echoName(input.pieceName(i));
    }
    for (int i = 1; i <= input.pieces(); ++i)
        lines << QStringLiteral("if not exist ") + quoted(input.pieceName(i)) + QStringLiteral(" goto failed");
    return lines;
}

// The opening: the console switched to the batch file's code page, the
// header with the file's name, size and date, the instructions, and a pause
// before anything is done. Every "%" and "!" in a name stays plain.
QStringList batchHeader(const BatchFileInput &input)
{
    const QString size = QString::number(input.bigSize);
    const QString rule = echo(QString(RuleLength, QLatin1Char('=')));
    QStringList lines;
    lines << QStringLiteral("@echo off")
          << QStringLiteral("setlocal EnableExtensions DisableDelayedExpansion")
          << QStringLiteral("for /f \"tokens=2 delims=:.\" %%c in ('chcp') do set \"SnabberCodePage=%%c\"")
          << QStringLiteral("chcp 850 >nul")
          << rule
          << echo(Msg(266) + QStringLiteral(": ")) + echoName(input.bigName)
                 + echoText(QStringLiteral(" (") + size + Msg(BytesMessage) + QLatin1Char(')'))
          << echo(Msg(254) + Msg(72) + QStringLiteral("; ") + input.createdAt)
          << QStringLiteral("echo ...");
    for (int n = 261; n <= 264; ++n)
        lines << echo(Msg(n));
    lines << rule << QString() << QStringLiteral("pause") << QString() << echo(Msg(38)) << QString();
    return lines;
}

// The big file is built in place: pieces 1 and 2 make it, every later
// piece is appended to it.
QStringList batchCopies(const BatchFileInput &input)
{
    const QString big = quoted(input.bigName);
    auto piece = [&input](int i) { return quoted(input.pieceName(i)); };
    if (input.pieceCount <= 1)
        return {QStringLiteral("copy/b ") + piece(1) + QLatin1Char(' ') + big};
    QStringList lines;
    lines << QStringLiteral("copy/b ") + piece(1) + QStringLiteral(" + ") + piece(2)
                 + QLatin1Char(' ') + big;
    for (int i = 3; i <= input.pieceCount; ++i)
        lines << QStringLiteral("copy/b ") + big + QStringLiteral(" + ") + piece(i)
                     + QLatin1Char(' ') + big;
    return lines;
}

// "copy" leaves errorlevel 0 after a missing source or a full disk, so the
// size decides. It is compared as text: the interpreter's arithmetic ends
// at 2 GiB.
QStringList batchSizeCheck(const BatchFileInput &input)
{
    const QString size = QString::number(input.bigSize);
    const QString sizeCheck = QStringLiteral("for %%F in (") + quoted(input.bigName)
                              + QStringLiteral(") do if not \"%%~zF\"==\"") + size + QStringLiteral("\" ");
    return {sizeCheck + echo(Msg(WrongSizeMessage) + size + Msg(BytesMessage) + QLatin1Char('.')),
            sizeCheck + QStringLiteral("goto failed")};
}

// The end of a restore, and of a failed one: what happened, and the size to
// compare. The console gets its own code page back either way.
QStringList batchEnding(const BatchFileInput &input)
{
    const QString big = quoted(input.bigName);
    const QString size = QString::number(input.bigSize);
    const QString restoreCodePage = QStringLiteral("chcp %SnabberCodePage% >nul 2>nul");
    const QString ifExists = QStringLiteral("if exist ") + big + QLatin1Char(' ');
    return {QString(),
            ifExists + echo(Msg(71)),
            QString(),
            ifExists + QStringLiteral("dir ") + big,
            ifExists + echo(Msg(267)) + echoName(input.bigName),
            ifExists + echo(Msg(259) + size + Msg(BytesMessage) + Msg(268) + QLatin1Char('.')),
            restoreCodePage,
            QStringLiteral("exit /b 0"),
            QString(),
            QStringLiteral(":failed"),
            echo(Msg(85)),
            echo(Msg(PiecesKeptMessage)),
            restoreCodePage,
            QStringLiteral("exit /b 1")};
}

} // namespace

QString BatchFileInput::pieceName(int i) const
{
    return PieceName(pieceBaseName, naming, i);
}

SelfUnitingKind SelfUnitingKindOf(const QString &path)
{
    return path.endsWith(QLatin1String(".sh"), Qt::CaseInsensitive) ? SelfUnitingKind::Shell
                                                                     : SelfUnitingKind::Batch;
}

QString SelfUnitingFileName(SelfUnitingKind kind)
{
    return kind == SelfUnitingKind::Shell ? QStringLiteral("SelfUnit.sh") : QStringLiteral("SelfUnit.bat");
}

QString WindowsNameRefusal(const QString &name)
{
    const QString refusal = Msg(NotAWindowsNameMessage) + name;
    if (name.isEmpty() || name.size() > 255 || name.endsWith(QLatin1Char('.'))
        || name.endsWith(QLatin1Char(' ')) || isReservedDeviceName(name))
        return refusal;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c))
            return refusal;
    }
    return QString();
}

bool FitsCodePage850(const QString &text)
{
    for (const QChar c : text) {
        if (byteOf850(c) < 0)
            return false;
    }
    return true;
}

QByteArray ToCodePage850(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const int byte = byteOf850(c);
        bytes += byte < 0 ? '?' : char(byte);
    }
    return bytes;
}

QString BatchFileRefusal(const BatchFileInput &input)
{
    QStringList names = {input.bigName};
    for (int i = 1; i <= input.pieces(); ++i)
        names << input.pieceName(i);
    for (const QString &name : names) {
        if (const QString refusal = WindowsNameRefusal(name); !refusal.isEmpty())
            return refusal;
        if (!FitsCodePage850(name))
            return Msg(OutsideCodePageMessage) + name;
    }
    if (bigFileIsAPiece(input, Qt::CaseInsensitive))
        return Msg(BigFileNamedAsPieceMessage) + input.bigName;
    return QString();
}

QString ShellScriptRefusal(const BatchFileInput &input)
{
    if (bigFileIsAPiece(input, Qt::CaseSensitive))
        return Msg(BigFileNamedAsPieceMessage) + input.bigName;
    return QString();
}

QStringList BatchFileLines(const BatchFileInput &input)
{
    if (!BatchFileRefusal(input).isEmpty())
        return {};
    // The lines after "chcp" are read in the code page they were written in.
    QStringList lines = batchHeader(input);
    lines << batchPreChecks(input) << QString();
    lines << batchCopies(input) << QString();
    lines << batchSizeCheck(input);
    if (input.deletePieces) {
        for (int i = 1; i <= input.pieces(); ++i)
            lines << QStringLiteral("del ") + quoted(input.pieceName(i));
    }
    lines << batchEnding(input);
    return lines;
}

bool WriteBatchFile(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        // A character without a place in the code page would name another file.
        if (!FitsCodePage850(line))
            return false;
        bytes += ToCodePage850(line);
        bytes += "\r\n";
    }
    return WriteWholeFile(path, bytes);
}

bool WriteWholeFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    int error = 0;
    return FileOps::writeNewFile(path, bytes, mode, error);
}

QString BatchFileDateTime(const QDateTime &moment)
{
    // In the form of the language the file speaks.
    return BatchFileDateTime(moment, LanguageLocale(LanguageIndex));
}

QString BatchFileDateTime(const QDateTime &moment, const QLocale &locale)
{
    // The long time format without its time zone.
    const QString longTime = locale.timeFormat(QLocale::LongFormat);
    QString format;
    bool quotedPart = false;
    for (const QChar c : longTime) {
        if (c == QLatin1Char('\''))
            quotedPart = !quotedPart;
        if (quotedPart || c != QLatin1Char('t'))
            format += c;
    }
    // The short date with its year whole: "04.01.2027", never "04.01.27".
    QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    dateFormat.replace(shortYear, QStringLiteral("yyyy"));
    const QString text = locale.toString(moment.date(), dateFormat) + QLatin1Char(' ')
                         + locale.toString(moment.time(), format.simplified());
    if (FitsCodePage850(text))
        return text;
    // Locales that write dates with letters the batch file's code page lacks
    // get the date and time in digits.
    return QLocale::c().toString(moment, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
