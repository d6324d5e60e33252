#pragma once

#include "base/Drives.h"
#include "split/PieceNames.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// Locating a piece series from any one of its pieces.

// Everything before the rightmost occurrence of ending that is followed by at
// least one more character (case-sensitive); empty when there is none.
QString DerivePieceBase(const QString &chosenPath, const QString &ending);

// The series a chosen file is a piece of, and how its pieces are named.
struct LocatedSeries
{
    QString pieceBase;     // empty when the name is no piece name at all
    PieceNaming naming;
    // Other tools' series made under GNU split's standard prefix "x" (xaa,
    // x00): the base says nothing of the big file, whose name must be given.
    bool needsName = false;
};

// Finds the series of the chosen piece from its name: first the program's
// own names with the ending, with or without leading zeros (whichever has
// its piece 1 present; without them when neither has); then other tools'
// names whose first piece is present: BASE.001 or BASE.000 and on (any
// number of digits, also without the dot: x00), and GNU split's letters
// (BASEaa, xaa, xaaa). Failing all, the own names with the ending, as
// DerivePieceBase gives their base.
LocatedSeries LocateSeries(const QString &chosenPath, const QString &ending);

// Whether a file's name is one other splitters give the first piece of their
// series: BASE.001 (7-Zip's volumes and many others), xaa and x00 (GNU split
// without a prefix). The desktop's type for first pieces lists the same names.
bool NamesFirstPieceOfOtherTool(const QString &path);

// Whether the number of pieces must be asked rather than counted: the pause
// rule of the transfer (mode 0 always, mode 1 for pieces on diskettes).
bool CountMustBeAsked(PauseMode pauseMode, const QString &pieceBase);

struct SeriesCount
{
    bool firstFound = false;     // piece 1 is there
    QList<qint64> sizes;         // 1-based: sizes[n] is piece n's size; sizes[0] unused
    qint64 total = 0;            // sum of the sizes
    QString firstMissing;        // path of the first number that is not there
    // That number when something else than a regular file lies under its
    // name (a link that points nowhere, a folder, a FIFO, a socket, a
    // device): the series does not end there, it cannot be read; 0 otherwise.
    int notRegular = 0;
    int count() const { return sizes.isEmpty() ? 0 : int(sizes.size()) - 1; }
};

// Measures pieces 1, 2, ... of a series until the first number that is not a
// regular file. Reads each piece's size once from its directory entry (stat)
// and opens none, so a piece that is there but cannot be read is counted and
// the join names it.
SeriesCount CountSeries(const QString &pieceBase, const PieceNaming &naming);

// Why a counted series cannot be used as it stands: its count stops at a
// name that holds something else than a regular file. Empty when it does not.
QString NotRegularPieceText(const SeriesCount &series);
