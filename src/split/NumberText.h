#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>

#include <optional>

// Numbers typed by the user: leading blanks skipped, one optional sign, digits
// up to the first other character, no digits giving 0. Values beyond the range
// of qint64 saturate.
qint64 ReadDecimal(const QString &text);

// The same, clamped into the range of a signed 32-bit integer.
int ReadDecimalInt(const QString &text);

// A size: decimal digits with an optional fraction and unit, read as GNU split
// reads them: K, M, G, T, P, E (also KiB, MiB, ...) are powers of 1024, KB,
// MB, GB, TB, PB, EB powers of 1000, B or no unit is bytes; letters in any
// case. The fraction follows a point, or the given decimal separator (a comma
// in Swedish and German: 1,44MB), and one blank may come before the unit
// (1,44 MB). Fractions of a byte are dropped. Nothing else (no sign, no other
// blanks) is a size, nor one outside lowest..highest.
std::optional<qint64> ReadSize(const QString &text, qint64 lowest, qint64 highest,
                               QChar decimalSeparator = QLatin1Char('.'));

// A size typed into one of the window's number fields: a size with its unit
// or fraction as ReadSize takes it (1,44MB, 700K), any other text as
// ReadDecimal reads it. Nothing is refused.
qint64 ReadTypedSize(const QString &text, QChar decimalSeparator);
