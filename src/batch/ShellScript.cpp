#include "batch/BatchFile.h"

#include "check/CheckFile.h"
#include "i18n/MessageTexts.h"
#include "recovery/RecoveryPlan.h"
#include "recovery/SeriesRecovery.h"

#include <QFile>

namespace {

constexpr int RuleLength = 59;

constexpr int FileMissingMessage = 95;
constexpr int WrongSizeMessage = 354;
constexpr int PiecesKeptMessage = 355;
constexpr int PressEnterMessage = 356;
constexpr int SumsNotCheckableMessage = 756;
constexpr int DeleteUncheckedMessage = 757;
constexpr int OnlySizeCheckedMessage = 758;
constexpr int BytesMessage = 670;
constexpr int Par2RepairsMessage = 558;
constexpr int NoPar2Message = 559;
constexpr int FirstShellInstruction = 671;
constexpr int LastShellInstruction = 674;

// A word in single quotes: nothing inside is special to the shell, and a
// single quote is closed, given escaped, and opened again.
QString quoted(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString say(const QString &text)
{
    return QStringLiteral("printf '%s\\n' ") + quoted(text);
}

// The lines that find out, before anything is copied, whether every piece is
// there: each missing one is named, then any of them leads to the failure.
QStringList shellPreChecks(const BatchFileInput &input)
{
    QStringList lines = {QStringLiteral("missing=")};
    for (int i = 1; i <= input.pieces(); ++i) {
        lines << QStringLiteral("[ -f ") + quoted(input.pieceName(i)) + QStringLiteral(" ] || { ")
                     + say(Msg(FileMissingMessage) + input.pieceName(i)) + QStringLiteral("; missing=1; }");
    }
    lines << QStringLiteral("[ -z \"$missing\" ] || failed");
    return lines;
}

// When the series' recovery files lie beside the pieces and par2 is
// installed, a missing or damaged piece is rebuilt with par2 repair before
// anything else is checked; without par2, a missing piece is said to be
// beyond the script's reach.
QStringList shellRepair(const BatchFileInput &input)
{
    const QString index = quoted(RecoveryIndexPath(RecoveryBase(input.pieceBaseName, input.naming)));
    QStringList lines = {QStringLiteral("if [ -f ") + index + QStringLiteral(" ]; then"),
                         QStringLiteral("    if command -v par2 >/dev/null 2>&1; then"),
                         QStringLiteral("        if ! par2 verify -q -q -- ") + index
                             + QStringLiteral(" >/dev/null 2>&1; then"),
                         QStringLiteral("            ") + say(Msg(Par2RepairsMessage)),
                         QStringLiteral("            par2 repair -q -q -- ") + index + QStringLiteral(" || failed"),
                         QStringLiteral("        fi"),
                         QStringLiteral("    else"),
                         QStringLiteral("        lost=")};
    for (int i = 1; i <= input.pieces(); ++i)
        lines << QStringLiteral("        [ -f ") + quoted(input.pieceName(i)) + QStringLiteral(" ] || lost=1");
    lines << QStringLiteral("        [ -z \"$lost\" ] || ") + say(Msg(NoPar2Message))
          << QStringLiteral("    fi")
          << QStringLiteral("fi");
    return lines;
}

// When the series' check file lies beside the pieces, the pieces' lines of
// the check file (its first lines, in number order) are checked before
// anything is copied: a damaged piece rebuilds nothing. Without a SHA-256
// checker the script says that the sums cannot be checked and notes it in
// "unchecked", so that it never deletes such pieces unasked nor calls the
// file restored without saying that only its size was checked.
QStringList shellSumChecks(const BatchFileInput &input)
{
    const QString check = quoted(CheckFilePath(input.pieceBaseName, input.naming));
    const QString lines = QStringLiteral("head -n ") + QString::number(input.pieces())
                          + QStringLiteral(" < ") + check;
    return {QStringLiteral("unchecked="),
            QStringLiteral("if [ -f ") + check + QStringLiteral(" ]; then"),
            QStringLiteral("    if command -v sha256sum >/dev/null 2>&1; then"),
            QStringLiteral("        ") + lines + QStringLiteral(" | sha256sum -c - || failed"),
            QStringLiteral("    elif command -v shasum >/dev/null 2>&1; then"),
            QStringLiteral("        ") + lines + QStringLiteral(" | shasum -a 256 -c - || failed"),
            QStringLiteral("    else"),
            QStringLiteral("        ") + say(Msg(SumsNotCheckableMessage)),
            QStringLiteral("        unchecked=1"),
            QStringLiteral("    fi"),
            QStringLiteral("fi")};
}

// The opening: the failure's lines, the header with the file's name, size
// and date, the instructions, and a wait for Enter before anything is done.
QStringList shellHeader(const BatchFileInput &input)
{
    const QString size = QString::number(input.bigSize);
    const QString rule = say(QString(RuleLength, QLatin1Char('=')));
    QStringList lines;
    lines << QStringLiteral("#!/bin/sh")
          << QString()
          << QStringLiteral("failed() {")
          << QStringLiteral("    ") + say(Msg(85))
          << QStringLiteral("    ") + say(Msg(PiecesKeptMessage))
          << QStringLiteral("    exit 1")
          << QStringLiteral("}")
          << QString()
          // The pieces lie beside the script, wherever it is started from.
          << QStringLiteral("cd -- \"$(dirname -- \"$0\")\" || exit 1")
          << QString()
          << rule
          << say(Msg(266) + QStringLiteral(": ") + input.bigName + QStringLiteral(" (") + size
                 + Msg(BytesMessage) + QLatin1Char(')'))
          << say(Msg(254) + Msg(72) + QStringLiteral("; ") + input.createdAt)
          << say(QStringLiteral("..."));
    // The script's own instructions: a shell script, in a Linux folder.
    for (int n = FirstShellInstruction; n <= LastShellInstruction; ++n)
        lines << say(Msg(n));
    lines << rule << QString()
          << QStringLiteral("printf '%s ' ") + quoted(Msg(PressEnterMessage))
          << QStringLiteral("read -r answer || echo")
          << QString()
          << say(Msg(38))
          << QString();
    return lines;
}

// The big file is built by "cat": pieces 1 and 2 make it, every later piece
// is appended to it.
QStringList shellCopies(const BatchFileInput &input)
{
    const QString big = quoted(input.bigName);
    auto piece = [&input](int i) { return quoted(input.pieceName(i)); };
    if (input.pieceCount <= 1)
        return {QStringLiteral("cat -- ") + piece(1) + QStringLiteral(" > ") + big + QStringLiteral(" || failed")};
    QStringList lines;
    lines << QStringLiteral("cat -- ") + piece(1) + QLatin1Char(' ') + piece(2) + QStringLiteral(" > ")
                 + big + QStringLiteral(" || failed");
    for (int i = 3; i <= input.pieceCount; ++i)
        lines << QStringLiteral("cat -- ") + piece(i) + QStringLiteral(" >> ") + big
                     + QStringLiteral(" || failed");
    return lines;
}

QStringList shellSizeCheck(const BatchFileInput &input)
{
    const QString big = quoted(input.bigName);
    const QString size = QString::number(input.bigSize);
    return {QString(),
            QStringLiteral("size=$(wc -c < ") + big + QStringLiteral(" | tr -d ' \\t')"),
            QStringLiteral("[ \"$size\" = ") + quoted(size) + QStringLiteral(" ] || { ")
                + say(Msg(WrongSizeMessage) + size + Msg(BytesMessage) + QLatin1Char('.'))
                + QStringLiteral("; failed; }")};
}

// Pieces whose sums could not be checked go only when the user says so;
// without an answer (no terminal) they stay.
QStringList shellDeletions(const BatchFileInput &input)
{
    QStringList lines;
    lines << QStringLiteral("keep=")
          << QStringLiteral("if [ -n \"$unchecked\" ]; then")
          << QStringLiteral("    printf '%s ' ") + quoted(Msg(DeleteUncheckedMessage))
          << QStringLiteral("    answer=")
          << QStringLiteral("    read -r answer || echo")
          << QStringLiteral("    case $answer in [yYjJ]*) ;; *) keep=1 ;; esac")
          << QStringLiteral("fi")
          << QStringLiteral("if [ -z \"$keep\" ]; then");
    for (int i = 1; i <= input.pieces(); ++i)
        lines << QStringLiteral("    rm -f -- ") + quoted(input.pieceName(i));
    lines << QStringLiteral("fi");
    return lines;
}

// The end of a restore: what was checked, what was kept, and the size to compare.
QStringList shellEnding(const BatchFileInput &input)
{
    const QString size = QString::number(input.bigSize);
    QStringList lines;
    lines << QString()
          << say(Msg(71))
          << QStringLiteral("[ -z \"$unchecked\" ] || ") + say(Msg(OnlySizeCheckedMessage));
    if (input.deletePieces)
        lines << QStringLiteral("[ -z \"$keep\" ] || ") + say(Msg(PiecesKeptMessage));
    lines << QString()
          << QStringLiteral("ls -l -- ") + quoted(input.bigName)
          << say(Msg(267) + input.bigName)
          << say(Msg(259) + size + Msg(BytesMessage) + Msg(268) + QLatin1Char('.'))
          << QStringLiteral("exit 0");
    return lines;
}

} // namespace

QStringList ShellScriptLines(const BatchFileInput &input)
{
    if (!ShellScriptRefusal(input).isEmpty())
        return {};
    QStringList lines = shellHeader(input);
    lines << shellRepair(input) << QString();
    lines << shellPreChecks(input) << QString() << shellSumChecks(input) << QString();
    lines << shellCopies(input) << shellSizeCheck(input);
    if (input.deletePieces)
        lines << shellDeletions(input);
    lines << shellEnding(input);
    return lines;
}

bool WriteShellScript(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        // A lone surrogate has no UTF-8 form and would name another file.
        if (!QStringView(line).isValidUtf16())
            return false;
        bytes += line.toUtf8();
        bytes += '\n';
    }
    // Executable for whoever the umask lets read it, made so before it
    // takes the name.
    return WriteWholeFile(path, bytes, 0777);
}
