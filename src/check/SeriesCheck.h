#pragma once

#include "check/CheckFile.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class Convert;
class CopyObserver;
class SeriesHasher;

// The check file's part in a split: sums the bytes as the engine copies
// them and, when the split has succeeded, writes the check file beside the
// last piece. A check file of an earlier series of the same name that the
// split has made wrong (by writing pieces over that series) is removed, so
// that no check file ever describes other pieces than those beside it.
class SplitCheck
{
public:
    enum class Result {
        Off,          // no check file wanted
        Written,
        NoRoom,       // free-space sizing left no room for it beside the last piece
        NotWritten,   // it could not be written
        NotSplit,     // the split failed
    };

    // job.PieceBase must be set; the check file goes beside its pieces.
    SplitCheck(bool wanted, const Convert &job, const PieceNaming &naming);
    ~SplitCheck();

    // What the engine is to show the bytes to; null when no check file is wanted.
    CopyObserver *observer() const;

    // Just before the split writes its first piece: a check file of an
    // earlier series there goes, since its pieces are about to change.
    void earlierSeriesGoes();
    // After the split with its outcome code. A written check file is on the
    // disk when this returns.
    Result finish(const Convert &job, int outcome, bool freeSpaceSizing);

    QString path() const { return m_path; }

private:
    // Which file a path is and when it last changed: a piece written over
    // changes its stamp.
    struct FileStamp
    {
        bool exists = false;
        quint64 inode = 0;
        qint64 changed = 0;   // nanoseconds
    };
    static FileStamp stampOf(const QString &path);
    bool firstPieceChanged() const;

    QString m_path;
    QString m_firstPiece;
    PieceNaming m_naming;
    bool m_wanted = false;
    bool m_onBigFile = false;   // the big file bears the check file's name
    bool m_hadCheckFile = false;
    FileStamp m_firstPieceBefore;
    std::unique_ptr<SeriesHasher> m_hasher;
};

// The status text of a split that succeeded: message 37, or the texts that
// say the check file was left out.
QString SplitDoneText(SplitCheck::Result result, const QString &checkPath);

// What was found under a series' check-file name.
enum class CheckFileFound {
    Absent,
    Unreadable,   // it cannot be opened or read, or is no regular file
    Empty,        // it holds no line
    Unfit,        // its lines are not the sums of pieces 1..N of this series
    Read,
};

// What a join over media does with the pieces it took from a partly rebuilt
// file when its last piece is in and no check file turned up to check them.
struct KeptUnchecked
{
    // Asked then, on the transfer's thread: true puts them in place
    // unchecked. Unset, they are not.
    std::function<bool()> take;
    // The catalogue number of why the join failed when they are not.
    int refusalMessage = 0;
};

// The check file's part in a join: before anything is written it compares
// the series' check file, when there is one beside the pieces, with the
// series counted (pieces 1 to pieceCount present, the next one not) or
// whose length the user gave; during the join it checks each piece's sum as
// the piece is copied: at once when the join deletes each piece after it, at
// the end (before the big file is put in place) otherwise. A series whose
// pieces are asked for medium by medium may carry its check file on a later
// medium (a split writes it beside the last piece): without one beside the
// first piece, every piece is summed as it is copied, the check file is
// looked for beside each piece in turn, and once it is there every piece so
// far and every later one is compared with it as soon as it is in.
class JoinCheck
{
public:
    JoinCheck(const QString &pieceBase, const PieceNaming &naming, int pieceCount, bool deletesPieces,
              bool pieceByPiece = false);
    ~JoinCheck();

    // Whether the series has a check file (for media, found so far).
    bool present() const { return m_present; }
    // Empty when the join may go ahead; otherwise a message (lines) naming
    // the missing, foreign or unreadable files, and nothing may be written.
    QString refusal() const { return m_refusal; }
    // What the engine is to show the bytes to; null without a check file.
    CopyObserver *observer() const;
    // The sums the check file lists for pieces 1..N (element 0 unused),
    // read once as the join is prepared; empty unless they fit the series.
    // A join going on from a partly rebuilt file checks by the same.
    const QList<QByteArray> &sums() const { return m_sums; }

    // After the join: the first piece whose bytes did not match; 0 when none.
    int damagedPiece();
    // The message that names it.
    QString damageText();
    // After a join that succeeded: once its pieces have all been deleted,
    // the check file goes with them (never the big file at bigPath).
    void dropWhenPiecesAreGone(int outcome, const QString &bigPath);

    QString path() const { return m_path; }

    // A piece left out of a join over media (to be rebuilt in the file at
    // the end): its sum is not looked for as the pieces after it come in.
    void leaveOut(int piece);
    // Over media with no check file yet: pieces 1..k are not copied but
    // taken from a partly rebuilt file, with these sums of its bytes (1-based,
    // element 0 unused), compared once the check file turns up. A join whose
    // last piece brings none puts them in place unchecked only as unchecked
    // says. False when sums are not looked for later.
    bool keepSums(const QList<QByteArray> &kept, const KeptUnchecked &unchecked);
    // The same once found beside a piece (for media, the last medium's);
    // empty while none was found.
    QList<QByteArray> sumsFound() const;

private:
    class LaterSums;

    // Why the check file found does not fit a series of pieceCount pieces;
    // empty when it fits.
    QString fitProblem(CheckFileFound found, const CheckList &list, int pieceCount) const;

    QString m_path;
    QString m_pieceBase;
    PieceNaming m_naming;
    bool m_present = false;
    int m_listed = 0;
    QString m_refusal;
    QList<QByteArray> m_sums;
    std::unique_ptr<SeriesHasher> m_hasher;
    std::unique_ptr<LaterSums> m_later;
    QList<int> m_leftOut;
};


// The one reader of a series' check file at path: its list when it is a
// regular file of at most 64 MiB whose lines are the sums of pieces 1..N of
// the series at pieceBase, else what was found instead.
CheckFileFound ReadCheckList(const QString &path, const QString &pieceBase, const PieceNaming &naming,
                             CheckList &list);
// The sums the check file beside the series lists for its pieces, 1-based;
// empty when there is none that fits.
QList<QByteArray> CheckFileSums(const QString &pieceBase, const PieceNaming &naming);

// The message naming a check file that is there but cannot be used; empty
// for Absent and Read.
QString CheckFileProblemText(CheckFileFound found, const QString &checkPath);

// One piece's state against the check file.
struct PieceVerdict
{
    // NotRegular: something else than a regular file lies under its name.
    enum class State { Ok, Missing, Damaged, NotListed, NotRegular, Unreadable };
    QString path;
    State state = State::Ok;
};

struct SeriesVerdict
{
    QString checkPath;
    bool present = false;            // a check file exists
    bool readable = false;           // and lists pieces 1..N of this series
    CheckFileFound found = CheckFileFound::Absent;
    QList<PieceVerdict> pieces;      // 1..N, then any pieces N+1, N+2, ... present
    bool allOk() const;
};

// Reads every piece the check file lists and compares their sums, several
// pieces at once; nothing is written.
SeriesVerdict VerifySeries(const QString &pieceBase, const PieceNaming &naming);

// The catalogue word for a verdict.
QString VerdictText(PieceVerdict::State state);
