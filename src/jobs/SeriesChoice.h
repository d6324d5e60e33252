#pragma once

#include "base/Drives.h"
#include "join/PieceFile.h"
#include "split/PieceNames.h"
#include "join/Series.h"

#include <QString>

// The series a join (or a self-uniting file) is to work on, located from
// the piece the user chose and counted, the same for the window and the
// command line.
struct ChosenSeries
{
    QString problem;            // why it cannot be used, worded; empty when it can
    QString pieceBase;          // empty when the chosen name is no piece's
    PieceNaming naming;
    bool needsName = false;     // the names hold no name of the big file
    SeriesCount count;
    bool acrossMedia = false;   // the count was given: pieces measured when their media are in

    bool usable() const { return problem.isEmpty() && !pieceBase.isEmpty(); }
};

// The series of the chosen piece, not yet counted. problem says why when
// the piece cannot be read; an empty pieceBase, when its name is no piece's
// with that ending (nor any other tool's).
ChosenSeries LocateChosenSeries(const QString &piece, const QString &ending);
// The same from the piece's name alone, whether it is there or not.
ChosenSeries LocateNamedSeries(const QString &piece, const QString &ending);

// Whether the pieces come on media changed during the join, so that their
// number is the user's to give rather than counted now.
bool CountIsGiven(PauseMode mode, const QString &pieceBase);

// Counts the located series from piece 1. A join that deleted the first
// pieces left them in a partly rebuilt file beside bigPath: the series then
// goes on from the lowest piece there (none is looked for with bigPath
// empty). False, with problem set, when it cannot be joined.
bool CountChosenSeries(ChosenSeries &series, const QString &bigPath);

// Without its first piece, a series that recovery files protect is counted
// by them (the join rebuilds what is missing first); false when none do or
// a piece is no regular file.
bool CountByRecovery(ChosenSeries &series);

// The series as the user gives it: count pieces on media that are asked for
// in turn, each measured when its medium is in.
void TakeGivenCount(ChosenSeries &series, int count);

// Whether the counted series has exactly count pieces; problem names the
// first one missing or the first one beyond it.
bool HasCount(ChosenSeries &series, int count);
