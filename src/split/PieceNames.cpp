#include "split/PieceNames.h"

#include <QDir>

#include <climits>

namespace {

// The length of the first names of a widening series.
constexpr int WideningStart = 2;

bool isSeparator(QChar c)
{
#ifdef Q_OS_WIN
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
#else
    return c == QLatin1Char('/');
#endif
}

qsizetype lastSeparator(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path.at(i)))
            return i;
    }
    return -1;
}

// text + value in decimal digits, with leading zeros up to width digits.
// Built by hand: names are made once per piece, tens of thousands of times
// for a long series.
QString withNumber(const QString &text, qint64 value, int width)
{
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    QString result;
    result.reserve(text.size() + qMax(count, width));
    result += text;
    for (int pad = count; pad < width; ++pad)
        result += QLatin1Char('0');
    while (count > 0)
        result += QLatin1Char(digits[--count]);
    return result;
}

} // namespace

PieceNaming::PieceNaming(const QString &ending)
    : m_ending(ending)
{
}

PieceNaming PieceNaming::OwnWithDigits(const QString &ending, int digits)
{
    PieceNaming naming(ending);
    naming.m_digits = qBound(0, digits, MaxPieceDigits);
    return naming;
}

PieceNaming PieceNaming::Numbered(const QString &separator, int digits, int first)
{
    PieceNaming naming(separator);
    naming.m_form = Form::Numbered;
    naming.m_digits = qBound(1, digits, MaxPieceDigits);
    naming.m_first = first == 0 ? 0 : 1;
    return naming;
}

PieceNaming PieceNaming::Lettered(int letters)
{
    PieceNaming naming{QString()};
    naming.m_form = Form::Lettered;
    naming.m_digits = qMax(1, letters);
    return naming;
}

PieceNaming PieceNaming::Widening(bool numbered, const QString &separator)
{
    PieceNaming naming = numbered ? Numbered(separator, WideningStart, 0) : Lettered(WideningStart);
    naming.m_widens = true;
    return naming;
}

PieceNaming PieceNaming::widening() const
{
    const bool fits = m_digits == WideningStart
                      && (m_form == Form::Lettered || (m_form == Form::Numbered && m_first == 0));
    return fits ? Widening(m_form == Form::Numbered, m_ending) : *this;
}

// Piece j's characters in a widening series: the names of each length n
// (2, 4, 6, ...) are n/2 - 1 times the highest character and then n/2 + 1
// characters whose first is below it, counted up from the lowest.
QString PieceNaming::widenedSuffix(int j) const
{
    const bool letters = m_form == Form::Lettered;
    const int radix = letters ? 26 : 10;
    const char low = letters ? 'a' : '0';
    qint64 rest = qint64(j) - 1;
    qint64 names = qint64(radix - 1) * radix;   // of the current length
    int level = 0;                               // highest characters in front
    while (rest >= names) {
        rest -= names;
        names *= radix;
        ++level;
    }
    QString text(level, QLatin1Char(char(low + radix - 1)));
    QString counted(level + WideningStart, QLatin1Char(low));
    for (qsizetype at = counted.size() - 1; at >= 0 && rest > 0; --at) {
        counted[at] = QLatin1Char(char(low + rest % radix));
        rest /= radix;
    }
    return m_ending + text + counted;
}

int PieceNaming::widenedNumberOf(QStringView text) const
{
    if (!text.startsWith(m_ending))
        return 0;
    const QStringView rest = text.mid(m_ending.size());
    const bool letters = m_form == Form::Lettered;
    const int radix = letters ? 26 : 10;
    const QChar low = letters ? QLatin1Char('a') : QLatin1Char('0');
    const QChar high = QLatin1Char(char(low.unicode() + radix - 1));
    qsizetype level = 0;
    while (level < rest.size() && rest.at(level) == high)
        ++level;
    if (rest.size() != 2 * level + WideningStart)
        return 0;
    // The names of the shorter lengths come first.
    qint64 before = 0;
    qint64 names = qint64(radix - 1) * radix;
    for (qsizetype shorter = 0; shorter < level; ++shorter) {
        before += names;
        names *= radix;
        if (before > INT_MAX)
            return 0;
    }
    qint64 value = 0;
    for (const QChar c : rest.mid(level)) {
        if (c < low || c > high)
            return 0;
        value = value * radix + (c.unicode() - low.unicode());
        if (value > INT_MAX)
            return 0;
    }
    const qint64 j = before + value + 1;
    if (j > INT_MAX)
        return 0;
    // The first counted character is below the highest: checked by spelling.
    return widenedSuffix(int(j)) == text ? int(j) : 0;
}

QString PieceNaming::suffix(int j) const
{
    if (j < 1)
        return QString();
    if (m_widens)
        return widenedSuffix(j);
    switch (m_form) {
    case Form::Own:
        return withNumber(m_ending, j, m_digits);
    case Form::Numbered: {
        const QString name = withNumber(m_ending, qint64(j) - 1 + m_first, m_digits);
        return name.size() - m_ending.size() > m_digits ? QString() : name;
    }
    case Form::Lettered: {
        QString letters(m_digits, QLatin1Char('a'));
        qint64 rest = qint64(j) - 1;
        for (qsizetype at = letters.size() - 1; at >= 0 && rest > 0; --at) {
            letters[at] = QLatin1Char(char('a' + rest % 26));
            rest /= 26;
        }
        return rest > 0 ? QString() : letters;
    }
    }
    return QString();
}

int PieceNaming::numberOf(QStringView text) const
{
    if (m_widens)
        return widenedNumberOf(text);
    if (!text.startsWith(m_ending))
        return 0;
    const QStringView rest = text.mid(m_ending.size());
    if (rest.isEmpty() || rest.size() > qMax<qsizetype>(m_digits, MaxPieceDigits))
        return 0;
    qint64 value = 0;
    for (const QChar c : rest) {
        const bool letter = m_form == Form::Lettered;
        const QChar low = letter ? QLatin1Char('a') : QLatin1Char('0');
        const QChar high = letter ? QLatin1Char('z') : QLatin1Char('9');
        if (c < low || c > high)
            return 0;
        value = value * (letter ? 26 : 10) + (c.unicode() - low.unicode());
        if (value > qint64(INT_MAX) + 1)
            return 0;
    }
    const qint64 j = m_form == Form::Lettered ? value + 1
                     : m_form == Form::Numbered ? value - m_first + 1
                                                : value;
    if (j < 1 || j > INT_MAX)
        return 0;
    // Only the one way of writing the number counts: no other leading zeros.
    return suffix(int(j)) == text ? int(j) : 0;
}

QString PieceNaming::pattern() const
{
    return m_ending + QLatin1Char('*');
}

int DigitsFor(qint64 count)
{
    int digits = 1;
    for (qint64 rest = count; rest >= 10; rest /= 10)
        ++digits;
    return digits;
}

PieceNaming NamingForSplit(const QString &ending, int minimumDigits, qint64 count)
{
    if (minimumDigits <= 0)
        return PieceNaming(ending);
    return PieceNaming::OwnWithDigits(ending, qMax(minimumDigits, DigitsFor(count)));
}

QString PieceName(const QString &pieceBase, const PieceNaming &naming, int j)
{
    const QString suffix = naming.suffix(j);
    return suffix.isEmpty() ? QString() : pieceBase + suffix;
}

QString FileNamePart(const QString &path)
{
    return path.mid(lastSeparator(path) + 1);
}

QString JoinFolder(const QString &folder, const QString &name)
{
    if (!folder.isEmpty() && isSeparator(folder.back()))
        return folder + name;
    return folder + QDir::separator() + name;
}

QString FolderOf(const QString &path)
{
    const qsizetype separator = lastSeparator(path);
    if (separator < 0)
        return QString();
    // Keep the separator of a root ("/" or "C:\"), drop it otherwise.
#ifdef Q_OS_WIN
    const bool root = separator == 0 || (separator == 2 && path.at(1) == QLatin1Char(':'));
#else
    const bool root = separator == 0;
#endif
    return path.left(root ? separator + 1 : separator);
}
