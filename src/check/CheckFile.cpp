#include "check/CheckFile.h"

#include "base/FileOps.h"
#include "split/PieceNames.h"
#include "join/SeriesFolder.h"

#include <QFile>

#include <cstring>

namespace {

constexpr qsizetype HexDigits = 64;

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of a hexadecimal digit (one isHexDigit accepts).
int hexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

QByteArray escapedName(const QByteArray &name, bool &escaped)
{
    escaped = false;
    QByteArray result;
    result.reserve(name.size());
    for (const char c : name) {
        switch (c) {
        case '\\': result += "\\\\"; escaped = true; break;
        case '\n': result += "\\n"; escaped = true; break;
        case '\r': result += "\\r"; escaped = true; break;
        default: result += c;
        }
    }
    return result;
}

std::optional<QByteArray> unescapedName(const QByteArray &name)
{
    QByteArray result;
    result.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] != '\\') {
            result += name[i];
            continue;
        }
        if (++i == name.size())
            return std::nullopt;
        switch (name[i]) {
        case '\\': result += '\\'; break;
        case 'n': result += '\n'; break;
        case 'r': result += '\r'; break;
        default: return std::nullopt;
        }
    }
    return result;
}

} // namespace

QString CheckFilePath(const QString &pieceBase, const PieceNaming &naming)
{
    // Other tools' series have no ending: BASE.sha256, as a user of
    // sha256sum would name it.
    if (!naming.isOwn())
        return pieceBase + QStringLiteral(".sha256");
    const QString &ending = naming.ending();
    QString stem = ending;
    while (stem.endsWith(QLatin1Char('_')))
        stem.chop(1);
    if (stem.isEmpty())
        stem = ending;
    return pieceBase + stem + QStringLiteral(".sha256");
}

QByteArray HexOf(const QByteArray &sum)
{
    return sum.toHex();
}

QByteArray FormatCheckFile(const QList<CheckEntry> &entries)
{
    // Tens of thousands of lines: the text is made in one piece of memory
    // of the size it needs, measured first (a text that grows by doubling
    // would, for a moment, take twice its size and more).
    qsizetype size = 0;
    for (const CheckEntry &entry : entries) {
        bool escaped = false;
        size += 2 * entry.sum.size() + 3 + escapedName(entry.name.toUtf8(), escaped).size() + (escaped ? 1 : 0);
    }
    QByteArray text;
    text.reserve(size);
    for (const CheckEntry &entry : entries) {
        bool escaped = false;
        const QByteArray name = escapedName(entry.name.toUtf8(), escaped);
        if (escaped)
            text += '\\';
        text += HexOf(entry.sum);
        text += "  ";
        text += name;
        text += '\n';
    }
    return text;
}

std::optional<QList<CheckEntry>> ParseCheckFile(const QByteArray &text)
{
    // Read in place, line by line: a check file may list tens of thousands
    // of pieces.
    QList<CheckEntry> entries;
    const char *at = text.constData();
    const char *const end = at + text.size();
    while (at < end) {
        const char *lineEnd = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
        if (!lineEnd)
            lineEnd = end;
        QByteArrayView line(at, lineEnd - at);
        at = lineEnd + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const bool escaped = line.startsWith('\\');
        if (escaped)
            line = line.sliced(1);
        if (line.size() < HexDigits + 3 || line[HexDigits] != ' '
            || (line[HexDigits + 1] != ' ' && line[HexDigits + 1] != '*'))
            return std::nullopt;
        QByteArray sum(HexDigits / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < HexDigits; i += 2) {
            if (!isHexDigit(line[i]) || !isHexDigit(line[i + 1]))
                return std::nullopt;
            sum[i / 2] = char(hexValue(line[i]) << 4 | hexValue(line[i + 1]));
        }
        const QByteArrayView written = line.sliced(HexDigits + 2);
        std::optional<QByteArray> name;
        if (escaped)
            name = unescapedName(written.toByteArray());
        if (escaped ? !name || name->isEmpty() : written.isEmpty())
            return std::nullopt;
        entries.append({sum, QString::fromUtf8(escaped ? QByteArrayView(*name) : written)});
    }
    return entries;
}

std::optional<CheckList> PiecesOfSeries(const QList<CheckEntry> &entries,
                                        const QString &pieceBase, const PieceNaming &naming)
{
    const QString baseName = FileNamePart(pieceBase);
    QList<QByteArray> byNumber;
    for (const CheckEntry &entry : entries) {
        const int j = PieceNumberOf(entry.name, baseName, naming);
        if (j == 0)
            continue;
        if (j > entries.size())
            return std::nullopt;   // numbers beyond the lines cannot run from 1 without a gap
        if (byNumber.size() <= j)
            byNumber.resize(j + 1);
        if (!byNumber[j].isEmpty())
            return std::nullopt;
        byNumber[j] = entry.sum;
    }
    if (byNumber.size() < 2)
        return std::nullopt;
    for (qsizetype j = 1; j < byNumber.size(); ++j) {
        if (byNumber[j].isEmpty())
            return std::nullopt;
    }
    return CheckList{byNumber};
}

bool WriteCheckFile(const QString &path, const QByteArray &text)
{
    // Never through a link under the check file's name: a new file takes
    // the name once every byte is on the disk.
    int error = 0;
    return FileOps::writeNewFile(path, text, 0666, error);
}
