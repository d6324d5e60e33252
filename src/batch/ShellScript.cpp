#include "BatchFile.h"

#include "CheckFile.h"
#include "MessageTexts.h"

#include <QFile>

namespace {

constexpr int RuleLength = 59;

constexpr int FileMissingMessage = 95;
constexpr int WrongSizeMessage = 354;
constexpr int PiecesKeptMessage = 355;
constexpr int PressEnterMessage = 356;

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

// When the series' check file lies beside the pieces and a SHA-256 checker is
// installed, the pieces' lines of the check file (its first lines, in number
// order) are checked before anything is copied: a damaged piece rebuilds
// nothing.
QStringList shellSumChecks(const BatchFileInput &input)
{
    const QString check = quoted(CheckFilePath(input.pieceBaseName, input.naming));
    const QString lines = QStringLiteral("head -n ") + QString::number(input.pieces())
                          + QStringLiteral(" < ") + check;
    return {QStringLiteral("if [ -f ") + check + QStringLiteral(" ]; then"),
            QStringLiteral("    if command -v sha256sum >/dev/null 2>&1; then"),
            QStringLiteral("        ") + lines + QStringLiteral(" | sha256sum -c - || failed"),
            QStringLiteral("    elif command -v shasum >/dev/null 2>&1; then"),
            QStringLiteral("        ") + lines + QStringLiteral(" | shasum -a 256 -c - || failed"),
            QStringLiteral("    fi"),
            QStringLiteral("fi")};
}

} // namespace

QStringList ShellScriptLines(const BatchFileInput &input)
{
    if (!ShellScriptRefusal(input).isEmpty())
        return {};

    const QString big = quoted(input.bigName);
    const QString size = QString::number(input.bigSize);
    const QString rule = say(QString(RuleLength, QLatin1Char('=')));
    auto piece = [&input](int i) { return quoted(input.pieceName(i)); };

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
                 + QStringLiteral(" bytes)"))
          << say(Msg(254) + Msg(72) + QStringLiteral("; ") + input.createdAt)
          << say(QStringLiteral("..."));
    for (int n = 261; n <= 264; ++n)
        lines << say(Msg(n));
    lines << rule << QString()
          << QStringLiteral("printf '%s ' ") + quoted(Msg(PressEnterMessage))
          << QStringLiteral("read -r answer || echo")
          << QString()
          << say(Msg(38))
          << QString();

    lines << shellPreChecks(input) << QString() << shellSumChecks(input) << QString();

    if (input.pieceCount <= 1) {
        lines << QStringLiteral("cat -- ") + piece(1) + QStringLiteral(" > ") + big + QStringLiteral(" || failed");
    } else {
        lines << QStringLiteral("cat -- ") + piece(1) + QLatin1Char(' ') + piece(2) + QStringLiteral(" > ")
                     + big + QStringLiteral(" || failed");
        for (int i = 3; i <= input.pieceCount; ++i)
            lines << QStringLiteral("cat -- ") + piece(i) + QStringLiteral(" >> ") + big
                         + QStringLiteral(" || failed");
    }
    lines << QString()
          << QStringLiteral("size=$(wc -c < ") + big + QStringLiteral(" | tr -d ' \\t')")
          << QStringLiteral("[ \"$size\" = ") + quoted(size) + QStringLiteral(" ] || { ")
                 + say(Msg(WrongSizeMessage) + size + QStringLiteral(" bytes.")) + QStringLiteral("; failed; }");
    if (input.deletePieces) {
        for (int i = 1; i <= input.pieces(); ++i)
            lines << QStringLiteral("rm -f -- ") + piece(i);
    }
    lines << QString()
          << say(Msg(71))
          << QString()
          << QStringLiteral("ls -l -- ") + big
          << say(Msg(267) + input.bigName)
          << say(Msg(259) + size + QStringLiteral(" bytes") + Msg(268) + QLatin1Char('.'))
          << QStringLiteral("exit 0");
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
    if (!WriteWholeFile(path, bytes))
        return false;
    // Executable for whoever may read it.
    QFileDevice::Permissions permissions = QFile::permissions(path);
    if (permissions & QFileDevice::ReadOwner)
        permissions |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (permissions & QFileDevice::ReadGroup)
        permissions |= QFileDevice::ExeGroup;
    if (permissions & QFileDevice::ReadOther)
        permissions |= QFileDevice::ExeOther;
    return QFile::setPermissions(path, permissions);
}
