#include "BatchFile.h"

#include "MessageTexts.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QSaveFile>
#include <QStringEncoder>

namespace {

constexpr int RuleLength = 59;

// A text as the command interpreter must see it after "echo" so that it
// prints that text: its command characters taken literally, "%" doubled.
QString echoText(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '^':
        case '&':
        case '|':
        case '<':
        case '>':
            escaped += QLatin1Char('^');
            escaped += c;
            break;
        case '%':
            escaped += QStringLiteral("%%");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString echo(const QString &text)
{
    return QStringLiteral("echo ") + echoText(text);
}

// A file name in double quotes; inside them only "%" is still expanded.
QString quoted(const QString &name)
{
    QString doubled = name;
    doubled.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

// Whether a name can be quoted without changing the command it stands in:
// a double quote would end the quoting, a wildcard would make "copy" and
// "del" take other files, a control character would break the line.
bool fitsInBatchFile(const QString &name)
{
    for (const QChar c : name) {
        if (c == QLatin1Char('"') || c == QLatin1Char('*') || c == QLatin1Char('?')
            || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool fitsWindows1252(const QString &text)
{
    QStringEncoder encoder("windows-1252");
    const QByteArray bytes = encoder.encode(text);   // encodes only when taken
    Q_UNUSED(bytes);
    return encoder.isValid() && !encoder.hasError();
}

} // namespace

QStringList BatchFileLines(const BatchFileInput &input)
{
    if (!fitsInBatchFile(input.bigName) || !fitsInBatchFile(input.pieceBaseName)
        || !fitsInBatchFile(input.ending))
        return {};

    const QString big = quoted(input.bigName);
    const QString size = QString::number(input.bigSize);
    const QString rule = echo(QString(RuleLength, QLatin1Char('=')));
    auto piece = [&input](int i) { return quoted(input.pieceBaseName + input.ending + QString::number(i)); };
    // A piece is deleted only when the copy that used it has succeeded, so a
    // copy that fails (a full disk) leaves the pieces it did not append.
    auto del = [](const QString &quotedPiece) {
        return QStringLiteral("if not errorlevel 1 del ") + quotedPiece;
    };

    QStringList lines;
    lines << QStringLiteral("@echo off")
          << rule
          << echo(Msg(266) + QStringLiteral(": ") + input.bigName + QStringLiteral(" (") + size
                  + QStringLiteral(" bytes)"))
          << echo(Msg(254) + Msg(72) + QStringLiteral("; ") + input.createdAt)
          << QStringLiteral("echo ...");
    for (int n = 261; n <= 264; ++n)
        lines << echo(Msg(n));
    lines << rule << QString() << QStringLiteral("pause") << QString() << echo(Msg(38)) << QString();

    // The big file is built in place: pieces 1 and 2 make it, every later
    // piece is appended to it.
    if (input.pieceCount <= 1) {
        lines << QStringLiteral("copy/b ") + piece(1) + QLatin1Char(' ') + big;
        if (input.deletePieces)
            lines << del(piece(1));
    } else {
        lines << QStringLiteral("copy/b ") + piece(1) + QStringLiteral(" + ") + piece(2)
                     + QLatin1Char(' ') + big;
        if (input.deletePieces)
            lines << del(piece(1)) << del(piece(2));
        for (int i = 3; i <= input.pieceCount; ++i) {
            lines << QStringLiteral("copy/b ") + big + QStringLiteral(" + ") + piece(i)
                         + QLatin1Char(' ') + big;
            if (input.deletePieces)
                lines << del(piece(i));
        }
    }

    const QString ifExists = QStringLiteral("if exist ") + big + QLatin1Char(' ');
    lines << QString()
          << ifExists + echo(Msg(71))
          << QStringLiteral("if not exist ") + big + QLatin1Char(' ') + echo(Msg(85))
          << QString()
          << ifExists + QStringLiteral("dir ") + big
          << ifExists + echo(Msg(267) + input.bigName)
          << ifExists + echo(Msg(259) + size + QStringLiteral(" bytes") + Msg(268) + QLatin1Char('.'));
    return lines;
}

bool WriteBatchFile(const QString &path, const QStringList &lines)
{
    QStringEncoder encoder("windows-1252");
    if (!encoder.isValid())
        return false;
    QList<QByteArray> encoded;
    encoded.reserve(lines.size());
    for (const QString &line : lines) {
        QByteArray bytes = encoder.encode(line);
        bytes += "\r\n";
        encoded << bytes;
    }
    // A character the code page cannot hold would come out as another one.
    if (encoder.hasError())
        return false;

    // The file replaces an existing one only once it has been written whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QByteArray &bytes : encoded) {
        if (file.write(bytes) != bytes.size()) {
            file.cancelWriting();
            break;
        }
    }
    return file.commit();
}

QString BatchFileDateTime(const QDateTime &moment)
{
    const QLocale locale;
    const QString text = locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                         + locale.toString(moment.time(), QLocale::LongFormat);
    if (fitsWindows1252(text))
        return text;
    // Locales that write dates with letters the batch file's code page lacks
    // get the date and time in digits.
    return QLocale::c().toString(moment, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
