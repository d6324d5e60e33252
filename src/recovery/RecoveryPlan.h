#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// How a series' recovery set is laid out: the slice size, the recovery
// slices and the files they go into, chosen so that any `lost` pieces of
// the series can be rebuilt from the others and the recovery files, and so
// that no recovery file is larger than the largest piece (a recovery file
// fits wherever a piece fits). The largest piece is cut into `slicesPerPiece`
// slices (at least two, since a file of one whole slice would be larger
// than the piece); smaller pieces take fewer. Rebuilding any `lost` pieces
// takes as many recovery slices as the `lost` pieces of most slices hold.
struct RecoveryLayout
{
    qint64 sliceSize = 0;           // a multiple of 4
    QList<qint64> fileSizes;        // the pieces in series order, 0-based
    QList<QByteArray> fileNames;    // their names in the set: no folder
    int slicesPerPiece = 0;         // of the largest piece
    int recoverySlices = 0;         // exponents 0 .. recoverySlices - 1
    int lost = 0;                   // pieces that may be lost
    struct Volume
    {
        quint32 firstExponent = 0;
        int count = 0;
    };
    QList<Volume> volumes;
    // Whether every recovery file also holds the set's description (the
    // main, file description and slice checksum packets and the creator);
    // false only where a piece is too small for it beside a slice. The
    // index file always holds it.
    bool descriptionInVolumes = true;

    int slicesOf(int file) const;
    int inputSlices() const;
    // The first input slice of file (0-based), in the set's order of files.
    qint64 largestFile() const;
    // Bytes of the description packets (main, file descriptions, slice
    // checksums, creator).
    qint64 descriptionBytes() const;
    qint64 volumeBytes(const Volume &volume) const;
};

// The creator packet's text.
QByteArray RecoveryCreatorText();

// nullopt when no layout fits: the series has more pieces than PAR2 has
// slices for (32,768 in all), or its pieces are too small to hold a
// recovery slice each.
std::optional<RecoveryLayout> PlanRecovery(const QList<qint64> &pieceSizes,
                                           const QList<QByteArray> &pieceNames, int lost);

// The names of the files: BASE.par2 (the index) and BASE.volA+B.par2, A the
// first exponent and B the count, both with at least two digits and as
// many as the largest of them needs, as par2 names them. base is the check
// file's path without ".sha256".
QString RecoveryIndexPath(const QString &base);
QString RecoveryVolumePath(const QString &base, const RecoveryLayout &layout,
                           const RecoveryLayout::Volume &volume);
