#pragma once

#include "jobs/JoinRepair.h"
#include "jobs/SeriesChoice.h"

#include <QList>
#include <QString>
#include <QStringList>

// A series checked against its check file without joining it: each piece's
// verdict, and the partly rebuilt files a stopped join left beside it.
struct VerifyReport
{
    struct Piece
    {
        QString path;
        bool ok = false;
        QString verdict;   // worded
    };
    // The partly rebuilt files found beside the series, each with the
    // pieces it holds, two lines each.
    QStringList partials;
    // Why the pieces could not be checked (no check file, or one that
    // cannot be used), worded; empty when they were.
    QString problem;
    bool checkFilePresent = false;
    QList<Piece> pieces;
    // What the series' recovery files say of the pieces: whether what is
    // damaged can be rebuilt; without a check file they alone judge them.
    RepairVerdict repair;

    bool allOk() const;
};

// Verifies the located series; withPartials also looks for partly rebuilt
// files of its big file beside it.
VerifyReport VerifyChosenSeries(const ChosenSeries &series, bool withPartials);

// The partly rebuilt files of the series at pieceBase found beside bigPath,
// each with the pieces it holds, two lines each.
QStringList PartialFilesText(const QString &bigPath, const PieceNaming &naming, const SeriesCount &series,
                             const QString &pieceBase);
