#pragma once

#include "split/PiecePlan.h"

#include <QList>

class UpdReg;

// The base-size list as the "BaseSize" group of the store holds it, read and
// written as a whole with one opening of the store each, so that its time
// grows with its length alone.
struct StoredBaseSizes
{
    enum class State {
        Stored,     // a list of 1 to MaxBaseSizeCount readable entries
        Repaired,   // the same after leaving out the entries that cannot be read;
                    // the caller stores it in place of the damaged one
        Missing,    // no list: "BaseSizes" missing or not above 0
        Unusable,   // a count beyond the maximum, or no entry that can be read
    };
    State state = State::Missing;
    QList<BaseSizeEntry> entries;   // the stored entries, when Stored or Repaired
    int index = 0;                  // "BaseSizeIndex" as stored, or the default given
};

// Reads the list. A missing value reads as 1, a missing text as
// "(undefined)". An entry that cannot be read is left out and noted among the
// store's replaced values under its own name; a list with nothing readable in
// it is noted under "BaseSizes", and the caller puts a sound list in its place.
StoredBaseSizes ReadBaseSizes(UpdReg &store, int defaultIndex);

// Stores a whole list and its chosen index, removing every entry beyond it.
void WriteBaseSizes(UpdReg &store, const QList<BaseSizeEntry> &entries, int index);

QString BaseSizeValueName(int entry);
QString BaseSizeTextName(int entry);
