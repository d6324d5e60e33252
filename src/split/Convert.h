#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

#include "split/PieceNames.h"

class TransferUi;

// The one transfer job of a run: which big file, where its pieces lie and what
// they are called, how many pieces there are and how large each is. Choosing a
// file, planning and locating a series fill it; the transfer engine
// (Engine.h) reads it and, in free-space sizing, extends it. It does not own
// the user interface it reports to.
class Convert
{
public:
    Convert();
    ~Convert();

    int PieceCount = 0;         // pieces 1..PieceCount; 0 means no plan
    QString BigPath;            // the file to split, or the file a join rebuilds
    QString PieceBase;          // folder plus name of the pieces, without ending and number
    QString PiecePath;          // the piece in hand
    qint64 BigSize = 0;         // bytes; -1 when the big file cannot be opened
    QList<qint64> PieceSizes;   // element j is piece j's size; element 0 is never read
    QString PieceDrive;         // folder whose volume free-space sizing measures
    PieceNaming Naming;         // how the pieces are named after PieceBase
    // The big file as a stream that is already open (a pipe), -1 when it is
    // BigPath: a split reads it, a join writes it. Its size is known only at
    // its end, so a split makes pieces of PieceSizes[1] (or of the free
    // space) until the stream ends and leaves PieceCount at the pieces
    // written. It is neither locked, replaced nor deleted; BigPath is empty.
    int BigStream = -1;

    // Resizes PieceSizes to count + 1 elements, keeping what remains and
    // filling new elements with 0.
    void ResizePieceSizes(int count);

    // Who shows progress and asks the questions of a transfer; none: every
    // question is answered No.
    TransferUi *Ui = nullptr;

    // Substitutable for tests: the copy buffer's allocation (nullptr means no
    // memory) and the free-space measurement.
    std::function<std::unique_ptr<char[]>(qint64 size)> AllocateBuffer;
    std::function<qint64(const QString &folder)> MeasureFreeSpace;
    // Whether the kernel may move a piece's chunks between the files itself
    // (and share blocks where the filesystem can) instead of through the buffer.
    bool UseKernelCopy = true;

    // What the last transfer left behind beyond its outcome code, for its report.
    // A join that stopped once it held a whole piece keeps the file it was
    // rebuilding: PartialPath holds pieces 1..PartialPieces, and the pieces
    // after them are still in place (a join run again goes on from it).
    QString PartialPath;
    int PartialPieces = 0;
    // A split that did not end in success: the highest piece it wrote whole
    // (0 when none); the piece it was writing when it stopped is removed.
    int LastPieceWritten = 0;
    // A join that stopped because a piece changed while it was read: its number.
    int ChangedPiece = 0;
    // Files a delete option should have removed but could not.
    QStringList NotDeleted;
};
