#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

// The size of the big file in bytes (1), kB (2), MB (3) or GB (4).

// The divisor of a unit (1 for bytes), or 0 for a value that is no unit.
qint64 UnitDivisor(int unit);

// trunc(bytes * 1000 / divisor + 0.5) * 0.001: the size rounded half up to
// three decimals.
double ScaledSize(qint64 bytes, qint64 divisor);

// The caption of the size label for a size in a unit: bytes as a plain
// integer, other units in the shortest form with the locale's decimal
// separator and no group separator; " " for 0 bytes, "0.000" (locale's
// separator) for a file too small for its unit. An unknown unit keeps
// the current caption.
QString BigSizeText(qint64 bytes, int unit, const QString &currentCaption,
                    const QLocale &locale = QLocale());
