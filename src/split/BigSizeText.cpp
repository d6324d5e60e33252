#include "split/BigSizeText.h"

#include <cmath>

qint64 UnitDivisor(int unit)
{
    switch (unit) {
    case 1:
        return 1;
    case 2:
        return 1024;
    case 3:
        return 1048576;
    case 4:
        return 1073741824;
    default:
        return 0;
    }
}

double ScaledSize(qint64 bytes, qint64 divisor)
{
    if (divisor == 0)
        return 0.0;
    return std::trunc(double(bytes) * 1000.0 / double(divisor) + 0.5) * 0.001;
}

QString BigSizeText(qint64 bytes, int unit, const QString &currentCaption, const QLocale &locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);

    QString caption = currentCaption;
    const qint64 divisor = UnitDivisor(unit);
    if (divisor == 1) {
        caption = QString::number(bytes);
    } else if (divisor > 1) {
        // Adding 0.0 turns the -0 of a small negative size into 0, so that an
        // unreadable file (-1 bytes) reads "0" and never "-0".
        caption = plain.toString(ScaledSize(bytes, divisor) + 0.0, 'g', 15);
    }

    if (bytes == 0)
        return QStringLiteral(" ");
    if (bytes > 0 && (caption == QLatin1String("0") || caption == plain.toString(0)))
        return plain.toString(0.0, 'f', 3);
    return caption;
}
