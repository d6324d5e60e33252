#pragma once

#include "split/PieceNames.h"
#include "join/Series.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "transfer/CopyObserver.h"
#include "base/FileOps.h"

#include <memory>
#include <optional>

class FolderEntries;
class SeriesHasher;

// The partly rebuilt files a stopped join leaves beside the big file's place
// (NAME.partial, NAME.partial2, ... as the engine names them), and how far a
// join can go on from one.

// Those of the big file at bigPath that are there, in the order of their
// names: only regular files of this user's with one name, which a join may
// take over.
QStringList PartialFilesOf(const QString &bigPath);
// The same from a listing of the big file's folder already made.
QStringList PartialFilesOf(const QString &bigPath, const FolderEntries &folder);

// The names of partly rebuilt files of the big file that a join never takes
// over nor replaces (a link, another user's file, anything but a regular
// file, one of several names), and what each is.
struct UntrustedPartial
{
    QString path;
    FileOps::Untrusted why = FileOps::Untrusted::None;
};
QList<UntrustedPartial> UntrustedPartialFilesOf(const QString &bigPath, const FolderEntries &folder);
// The one written last of them; empty when there is none.
QString NewestPartialFile(const QStringList &partials);
// All of them, the one written last first.
QStringList NewestPartialFirst(const QStringList &partials);

// A series whose first pieces are gone, as a join that deleted them leaves
// it with a partly rebuilt file of the big file at bigPath: counted from its
// lowest piece that is there; sizes[j] is 0 for the pieces before it.
// Nothing when piece 1 is there, no partly rebuilt file is, or no piece is.
std::optional<SeriesCount> CountSeriesAfterPartial(const QString &pieceBase, const PieceNaming &naming,
                                                   const QString &bigPath);

// How a join can go on from a partly rebuilt file.
struct ResumePlan
{
    enum class State {
        Usable,      // pieces 1..held are in its first wholeLength bytes, checked
        Unchecked,   // as Usable, but the pieces it holds are gone and no check file is there
        Unusable,    // it is not the start of this series: problem says why
    };
    State state = State::Unusable;
    QString path;
    int held = 0;               // whole pieces it holds
    qint64 wholeLength = 0;     // their bytes; anything past them is cut off
    int firstPresent = 1;       // the lowest piece still there
    QString problem;            // Unusable: the sentence that says why
    FileOps::FileIdentity identity;   // the file that was read
    QList<qint64> sizes;        // the series' sizes, those of pieces gone worked out
};

// Works out which pieces the partly rebuilt file at path holds, by the sizes
// of the series (pieces 1..count, sizes[j] of those there; the pieces gone
// are taken to be as large as the first one there, as a split plans them),
// and checks them: with the check file's sums (sums[j] for piece j, empty
// without one) by reading the file, else against the pieces still there
// where they overlap. Nothing is written.
ResumePlan PlanResume(const QString &path, const QString &pieceBase, const PieceNaming &naming,
                      int count, const QList<qint64> &sizes, const QList<QByteArray> &sums);

// Whether the first length bytes of the file at path are those of start.
bool FileStartsWith(const QString &path, const QString &start, qint64 length);

