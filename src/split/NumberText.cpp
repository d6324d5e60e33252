#include "split/NumberText.h"

#include <limits>

qint64 ReadDecimal(const QString &text)
{
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size && text.at(i).isSpace())
        ++i;

    bool negative = false;
    if (i < size && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }

    // Accumulate towards the sign so that the most negative value is reachable,
    // and stop growing at the end of the range instead of wrapping.
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            break;
        const int digit = c - u'0';
        if (negative) {
            value = value < (lowest + digit) / 10 ? lowest : value * 10 - digit;
        } else {
            value = value > (highest - digit) / 10 ? highest : value * 10 + digit;
        }
    }
    return value;
}

int ReadDecimalInt(const QString &text)
{
    constexpr qint64 lowest = std::numeric_limits<int>::min();
    constexpr qint64 highest = std::numeric_limits<int>::max();
    return int(qBound(lowest, ReadDecimal(text), highest));
}

std::optional<qint64> ReadSize(const QString &text, qint64 lowest, qint64 highest,
                               QChar decimalSeparator)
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
    if (at < text.size() && (text.at(at) == QLatin1Char('.') || text.at(at) == decimalSeparator)) {
        ++at;
        fraction = digits();
        if (fraction.isEmpty())
            return std::nullopt;
    }
    if (whole.isEmpty() || fraction.size() > 9)
        return std::nullopt;

    // One blank may stand before a unit, as Swedish and German write it
    // ("1,44 MB", the blank a no-break one or not).
    if (at + 1 < text.size() && (text.at(at) == QLatin1Char(' ') || text.at(at) == QChar(0x00A0))
        && text.at(at + 1).isLetter())
        ++at;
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

qint64 ReadTypedSize(const QString &text, QChar decimalSeparator)
{
    const std::optional<qint64> size =
        ReadSize(text.trimmed(), 0, std::numeric_limits<qint64>::max(), decimalSeparator);
    return size ? *size : ReadDecimal(text);
}
