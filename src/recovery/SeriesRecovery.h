#pragma once

#include "recovery/Par2Repair.h"
#include "recovery/Par2Set.h"
#include "split/PieceNames.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class Convert;
class CopyObserver;
class RecoveryCreator;
struct RecoveryLayout;
class WorkThreads;

// The recovery data held in memory at once while a split makes its recovery
// files or a join rebuilds pieces; beyond it, more passes over the pieces.
constexpr qint64 RecoveryMemoryCap = qint64(1) << 30;

// The recovery files' path without ".par2": the check file's without
// ".sha256" (Setup.exe.Snabbed for Setup.exe.Snabbed_1, ...).
QString RecoveryBase(const QString &pieceBase, const PieceNaming &naming);

// The recovery files' part in a split: with a plan fixed from the start it
// reads the big file beside the copy and makes the recovery data on threads
// of its own; otherwise (free-space sizing, a stream) it reads the big file
// or the pieces once more at the end. Writes the index and the volume files
// beside the last piece when the split has succeeded.
class SplitRecovery
{
public:
    enum class Result {
        Off,          // none wanted
        Written,
        NoLayout,     // the pieces are too many or too small for a recovery set
        NotWritten,   // a file could not be read or written: failedPath, error
        NotSplit,     // the split failed
        Declined,     // a medium for a recovery file was not given
    };

    // lost: how many lost or damaged pieces the files rebuild; 0 for none.
    // job.PieceBase must be set.
    SplitRecovery(int lost, const Convert &job, const PieceNaming &naming,
                  qint64 memoryCap = RecoveryMemoryCap);
    ~SplitRecovery();

    // What the engine is to show the pieces to; null when none are wanted.
    CopyObserver *observer() const;
    // Just before the split writes its first piece: the recovery files of an
    // earlier series of this name go, wanted or not, since they would
    // rebuild its pieces over the new ones.
    void earlierSeriesGoes();
    // After the split (or before the big file is deleted) with its outcome
    // code. Once written, later calls give the same result. With
    // beforeFile, each file is asked for first (a medium put in for it, as
    // for a piece) and written whole before the next: then the recovery
    // data must have been made in one pass.
    Result finish(const Convert &job, int outcome,
                  const std::function<bool(const QString &path)> &beforeFile = {});

    QStringList paths() const { return m_paths; }
    QString failedPath() const { return m_failedPath; }
    int error() const { return m_error; }
    int lost() const { return m_lost; }

private:
    class Observer;
    friend class Observer;
    void planned(int source, const QList<qint64> &sizes);
    void readBigFile();
    // The recovery data from the big file or the pieces, read now.
    Result readAtTheEnd(const Convert &job, const RecoveryLayout &layout, const QStringList &piecePaths);
    Result write(RecoveryCreator &creator, const QStringList &piecePaths);
    std::function<bool(const QString &path)> m_beforeFile;

    const int m_lost;
    const QString m_pieceBase;
    const PieceNaming m_naming;
    const qint64 m_memoryCap;
    std::unique_ptr<Observer> m_observer;
    int m_source = -1;                    // our own descriptor of the big file
    QList<qint64> m_plannedSizes;     // 0-based
    std::unique_ptr<RecoveryCreator> m_creator;
    std::unique_ptr<WorkThreads> m_reader;
    std::atomic<bool> m_stop{false};
    bool m_readFailed = false;
    bool m_finished = false;
    Result m_result = Result::Off;
    QStringList m_paths;
    QString m_failedPath;
    int m_error = 0;
};

// The text of a split's recovery files for the status: where they are and
// what they rebuild, or why they are missing; empty for Off.
QString SplitRecoveryText(const SplitRecovery &recovery, SplitRecovery::Result result);

// A series' recovery set beside its pieces (ours, or one par2 made for
// exactly pieces 1..N under their names), its pieces checked against it and
// the damaged or missing ones rebuilt in place.
class SeriesRepair
{
public:
    SeriesRepair(const QString &pieceBase, const PieceNaming &naming);

    // Whether a usable set protects the series' pieces.
    bool present() const { return m_present; }
    QString indexPath() const { return m_indexPath; }
    // The pieces the set protects: 1..pieceCount().
    int pieceCount() const { return int(m_pieceOf.size()); }
    // 1-based, element 0 unused.
    QList<qint64> pieceSizes() const;

    // Reads every piece and compares its slices with the set; a piece
    // whose SHA-256 is in sums (1-based, the check file's) and right counts
    // as whole without its slices being read.
    void check(const QList<QByteArray> &sums = {});
    // After check(): the pieces (numbers) that are not whole.
    QList<int> damagedPieces() const;
    int recoverySlices() const { return m_check.recoverySlices; }
    int missingSlices() const { return m_check.missingSlices(); }
    int moreNeeded() const { return m_check.moreNeeded(); }
    bool repairable() const { return m_check.repairable(); }

    // ReplacedMeanwhile: a rebuilt piece's hidden name no longer held the
    // file made and checked (failedPath names it).
    enum class Result { Done, NotEnough, Failed, DiffersFromCheckFile, ReplacedMeanwhile };
    // Rebuilds the damaged pieces: each into a new hidden file beside it,
    // compared with the set's MD5 and, when sums are given (1-based, the
    // check file's), with its SHA-256, and only then renamed over its name,
    // while that hidden name still holds it. Nothing is put in place unless
    // every rebuilt piece is right.
    Result repair(const QList<QByteArray> &checkSums, qint64 memoryCap = RecoveryMemoryCap);
    QString failedPath() const { return m_failedPath; }
    int error() const { return m_error; }

private:
    QString m_pieceBase;
    PieceNaming m_naming;
    QString m_indexPath;
    Par2Set m_set;
    bool m_present = false;
    QList<int> m_pieceOf;     // the set's file f is piece m_pieceOf[f]
    QList<int> m_fileOf;      // piece j (1-based) is the set's file m_fileOf[j]
    SetCheck m_check;
    QString m_failedPath;
    int m_error = 0;
};

// The names of pieces for a message: "a, b, c".
QString PieceNamesText(const QString &pieceBase, const PieceNaming &naming, const QList<int> &pieces);
