#pragma once

#include "recovery/Par2Set.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What a set's files say about the files it protects as they lie in a
// folder, slice by slice: which slices are there and right (their MD5 and
// CRC-32 match), so that only the others need rebuilding. A file cut short
// keeps the slices before the cut; a missing file has none.
struct ProtectedFile
{
    int file = 0;               // in the set's order
    QString path;
    // Where its bytes start in path: 0 for a file of its own; within a
    // larger file (a join's partly rebuilt big file), its place there.
    qint64 offset = 0;
    bool within = false;
    bool present = false;
    qint64 sizeOnDisk = 0;
    QList<bool> goodSlices;
    // Its bytes are the set's: every slice right and the size too.
    bool whole(const Par2Set &set) const;
    int badSlices() const;
};

struct SetCheck
{
    QList<ProtectedFile> files;   // in the set's order
    int recoverySlices = 0;        // recovery slices of the set at hand
    int damagedFiles(const Par2Set &set) const;
    int missingSlices() const;
    bool repairable() const { return missingSlices() <= recoverySlices; }
    // Recovery slices more that a repair needs; 0 when it has enough.
    int moreNeeded() const { return std::max(0, missingSlices() - recoverySlices); }
};

// Checks the set's files as they lie in folder (each under its name in the
// set), several at once. A file whose SHA-256 is known (sha256 by the set's
// file index, a check file's) is whole when its size and that sum are right,
// and only otherwise checked slice by slice: the sum costs a third of the
// slices' MD5 and CRC-32.
SetCheck CheckAgainstSet(const Par2Set &set, const QString &folder,
                         const QHash<int, QByteArray> &sha256 = {});

// The set's files as they lie one after another within one file (a join's
// partly rebuilt big file), file f from offsets[f] on: those left out
// (present[f] false, a hole where their bytes go) are missing, the others
// whole when trusted (their bytes were checked as they came in, against a
// check file) and otherwise checked slice by slice, several at once.
SetCheck CheckWithinFile(const Par2Set &set, const QString &path, const QList<qint64> &offsets,
                         const QList<bool> &present, bool trusted);

struct Rebuilt
{
    enum class Result {
        Done,
        NotEnough,     // too few recovery slices: SetCheck::moreNeeded
        Unsolvable,    // the recovery slices at hand do not decide the missing ones
        ReadFailed,    // a file could not be read
        WriteFailed,   // a rebuilt file could not be written
        Differs,       // a rebuilt file's MD5 is not the set's
        SumDiffers,    // a rebuilt file's SHA-256 is not its target's sha256
    };
    Result result = Result::Done;
    QString path;      // the file that failed
    int error = 0;     // errno
};

// Where a damaged file is rebuilt: a new, empty file open to read and
// write, and its path for messages; or, for a file that lies within a
// larger one (CheckWithinFile), that file, already as large as it is to
// be, with the file's place in it, where its right slices already are.
struct RebuildTarget
{
    int fd = -1;
    QString path;
    qint64 offset = 0;
    QByteArray sha256;   // not empty: the rebuilt file's SHA-256 must be this too
};

// Rebuilds every file of the set that is not whole, file f into
// targets[f] (written, brought to the disk, its MD5 compared with the
// set's and its SHA-256 with the target's, side by side), from the right
// slices of the others and the set's recovery slices. At most memoryCap
// bytes of slices are held at once (with more missing, more passes over
// the files). Nothing is created, renamed, closed or deleted: the caller
// made the targets, and puts them in place.
Rebuilt RebuildFiles(const Par2Set &set, const SetCheck &check, const QHash<int, RebuildTarget> &targets,
                     qint64 memoryCap);
