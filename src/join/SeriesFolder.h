#pragma once

#include "split/PieceNames.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the folder of a piece series holds, found by listing the folder once:
// which numbers of the series are there, whether a counted series stops at a
// gap with higher pieces beyond it, and which pieces of an earlier series a
// new split would replace or leave behind. Nothing here opens or reads a
// piece, so all of it may be asked before anything is written.
//
// A series is named by its piece base (folder plus name, as in PieceName) and
// its naming. Piece j of it is the entry of the base's folder named
// FileNamePart(base) + the naming's suffix of j: exactly the names PieceName
// gives. Any other entry (for names without leading zeros
// Setup.exe.Snabbed_01, Setup.exe.Snabbed_3a, Setup.exe.Snabbed_0) is not a
// piece of the series. Every entry under such a name counts as present
// except a folder, so a link that points nowhere counts: a split would write
// through it and a join could not read it.

// The piece number that fileName (a name without folder) has in the series
// whose pieces start with baseName and the naming, or 0 when it is not a piece name
// of that series. Case-sensitive, like the derivation of the base.
int PieceNumberOf(const QString &fileName, const QString &baseName, const PieceNaming &naming);

// The numbers of the pieces of the series present in their folder now,
// ascending. Lists the folder once; an unreadable or missing folder gives an
// empty list.
QList<int> PiecesPresent(const QString &pieceBase, const PieceNaming &naming);

// The entries of one folder, listed once, for several questions about the
// names in it (a join asks for its series' pieces and for partly rebuilt
// files beside them). The names are kept as the file system gives them;
// only those a question matches are decoded, so that a folder of tens of
// thousands of pieces costs little more than its listing. An unreadable or
// missing folder holds no entry.
class FolderEntries
{
public:
    explicit FolderEntries(const QString &folder);

    // The folder as given ("" for the working folder).
    const QString &folder() const { return m_folder; }
    // The names (without folder) that start with prefix, in no particular order.
    QStringList startingWith(const QString &prefix) const;
    // The numbers of the pieces of the series among them, ascending (as
    // PiecesPresent gives them); pieceBase must lie in this folder.
    QList<int> piecesOf(const QString &pieceBase, const PieceNaming &naming) const;

private:
    QString m_folder;
    QByteArray m_names;                  // each name followed by a NUL
    QList<qsizetype> m_starts;           // where each name starts in m_names
    QList<unsigned char> m_types;        // its entry type (d_type), or 0 when not known
};

// The highest number in PiecesPresent, or 0 when no piece of the series is
// there. A series counted or planned up to n pieces has stale pieces beyond
// it when this is above n.
int HighestPiecePresent(const QString &pieceBase, const PieceNaming &naming);

// A gap in a series: the first missing number, and the highest number present
// beyond it.
struct SeriesGap
{
    int missing = 0;
    int highest = 0;
};

// Whether a series whose pieces 1 to count are used goes on beyond count
// after a gap: some number above count is present and a number between count
// and it is missing. present is ascending, as PiecesPresent gives it. A folder
// that holds count + 1 and on without a hole has no gap (that series is only
// longer than counted).
std::optional<SeriesGap> GapAfter(const QList<int> &present, int count);

// The pieces of an earlier series lying where a new split of plannedCount
// pieces writes. plannedCount 0 means that the count is not known before the
// split (free-space sizing): then every piece present is in the way.
struct EarlierSeries
{
    QList<int> numbers;      // every piece of the series present, ascending

    bool isEmpty() const { return numbers.isEmpty(); }
    int first() const { return numbers.isEmpty() ? 0 : numbers.constFirst(); }
    int highest() const { return numbers.isEmpty() ? 0 : numbers.constLast(); }
    // The numbers above count: what a new series of count pieces leaves
    // behind unless they are removed.
    QList<int> above(int count) const;
};

EarlierSeries EarlierSeriesAt(const QString &pieceBase, const PieceNaming &naming);

// Removes the pieces with the given numbers, except any that is the same file
// as keepPath (the big file, which may bear a piece name of its own series or
// be linked to a piece). Returns the paths left in place: those that could not
// be removed and those kept for being the big file. A piece already gone is
// not a failure.
QStringList RemovePieces(const QString &pieceBase, const PieceNaming &naming,
                         const QList<int> &numbers, const QString &keepPath);
