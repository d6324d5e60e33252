#pragma once

#include "split/PieceNames.h"

#include <QByteArray>
#include <QList>
#include <QString>

class TransferUi;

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

// A join over media that left pieces out (their media lost): the recovery
// files are asked for medium by medium after the last piece and copied
// beside the rebuilt file until it is done; the holes are filled from them
// in the rebuilt file (fd, at path), the sizes put right (1-based, the
// left-out ones as supposed before), and each piece rebuilt is compared
// with the set and with checkSums (1-based, the check file's) where given.
// Empty when done; otherwise why not, and the file holds no more than before.
struct LeftOutFill
{
    bool done = false;
    QString note;         // which pieces were rebuilt
    QString failure;
};
LeftOutFill FillLeftOutPieces(TransferUi &ui, const QString &pieceBase, const PieceNaming &naming, int fd,
                              const QString &path, QList<qint64> &sizes, const QList<int> &leftOut,
                              const QList<QByteArray> &checkSums);
