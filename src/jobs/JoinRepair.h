#pragma once

#include "split/PieceNames.h"

#include <QList>
#include <QString>

// Before a join: when recovery files lie beside the series and some of its
// pieces are missing, cut short or damaged, they are rebuilt in their place
// (each checked against the recovery files and, when there is one, the
// check file, before it replaces anything), so that the join then finds the
// series whole. The window and the command line call it alike.
struct JoinRepairOutcome
{
    bool present = false;        // a recovery set protects the series
    QList<int> rebuilt;          // the pieces rebuilt
    QString note;                // which were rebuilt, for the user
    QString refusal;             // not empty: the join must not start
};

JoinRepairOutcome RepairBeforeJoin(const QString &pieceBase, const PieceNaming &naming, bool useCheckFile);

// What a series' recovery files say of its pieces without changing any:
// present, and one line: "2 smaller files damaged; repairable with 2 of 3
// recovery pieces" or how many more are needed; empty when all are whole.
struct RepairVerdict
{
    bool present = false;
    bool damaged = false;
    bool repairable = false;
    QString text;
};
RepairVerdict VerifyRepair(const QString &pieceBase, const PieceNaming &naming);
