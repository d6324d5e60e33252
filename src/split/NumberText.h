#pragma once

#include <QString>
#include <QtGlobal>

// Numbers typed by the user: leading blanks skipped, one optional sign, digits
// up to the first other character, no digits giving 0. Values beyond the range
// of qint64 saturate.
qint64 ReadDecimal(const QString &text);

// The same, clamped into the range of a signed 32-bit integer.
int ReadDecimalInt(const QString &text);
