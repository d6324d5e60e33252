#include "split/PiecePlan.h"

#include <algorithm>

QList<BaseSizeEntry> FactoryBaseSizes()
{
    return {
        {730112, QStringLiteral("720 kB 3.5'' single")},
        {1457664, QStringLiteral("1.44 MB 3.5'' double")},
        {109850624, QStringLiteral("105 MB SyQuest")},
        {125958144, QStringLiteral("120 MB SuperDisk")},
        {267612160, QStringLiteral("270 MB SyQuest")},
        {1070284800, QStringLiteral("1 GB Jaz Drive")},
    };
}

PlanOutcome PlanPieceSizes(qint64 bigSize, qint64 baseSize, int keep, int &count,
                           QList<qint64> &sizes)
{
    if (bigSize <= 0)
        return PlanOutcome::NoBigFile;

    // Only pieces that exist in the list can be kept.
    keep = qMax(0, qMin(keep, int(sizes.size()) - 1));

    qint64 remaining = bigSize;
    for (int i = 1; i <= keep; ++i)
        remaining -= sizes.at(i);

    if (remaining < 0) {
        const PlanOutcome fresh = PlanPieceSizes(bigSize, baseSize, 0, count, sizes);
        return fresh == PlanOutcome::Planned ? PlanOutcome::KeptTooBig : fresh;
    }

    // Every new piece but the last is a full base size; a remainder equal to
    // the base size is a full last piece, so no piece of 0 bytes is planned.
    qint64 newPieces = 0;
    if (remaining > 0) {
        newPieces = baseSize > 0 ? remaining / baseSize + (remaining % baseSize != 0 ? 1 : 0)
                                 : qint64(MaxPieceCount) + 1;
    }
    if (keep + newPieces > MaxPieceCount) {
        count = 0;
        sizes.resize(1);
        return PlanOutcome::TooMany;
    }

    count = keep + int(newPieces);
    sizes.resize(count + 1);
    if (newPieces > 0) {
        qint64 *pieces = sizes.data();
        std::fill(pieces + keep + 1, pieces + count, baseSize);
        pieces[count] = remaining - (newPieces - 1) * baseSize;
    }
    return PlanOutcome::Planned;
}
