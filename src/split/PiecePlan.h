#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Planning the piece sizes of a split by a base size.

inline constexpr int MaxPieceCount = 32760;

struct BaseSizeEntry
{
    qint64 value;   // bytes, 1 up
    QString text;
};

// The six base sizes written when no list is stored; index 1 is the default.
QList<BaseSizeEntry> FactoryBaseSizes();
inline constexpr int FactoryBaseSizeIndex = 1;

enum class PlanOutcome {
    Planned,      // sizes[1..count] add up to bigSize
    KeptTooBig,   // the kept pieces exceeded the big file; a fresh plan was made instead
    TooMany,      // more than MaxPieceCount pieces would be needed; count is 0
    NoBigFile,    // bigSize is 0 or less; nothing was changed
};

// Plans pieces keep+1, keep+2, ... of bigSize by baseSize, keeping
// sizes[1..keep]. Every planned piece is at least 1 byte; a remainder equal to
// the base size is a full last piece. sizes ends with count + 1 elements.
PlanOutcome PlanPieceSizes(qint64 bigSize, qint64 baseSize, int keep, int &count,
                           QList<qint64> &sizes);
