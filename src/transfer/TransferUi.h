#pragma once

#include <QString>
#include <QtGlobal>

// What a transfer tells its front end, as facts: it began, a piece was
// begun or finished, how far the bytes are, how it ended; and the questions
// it asks. The front end keeps its own display of them (the window's piece
// list and progress bar, the terminal's progress line). Every call comes
// from the thread the transfer runs on.
class TransferUi
{
public:
    enum class Icon { Question, Warning };
    enum class Answer { Yes, No };

    virtual ~TransferUi() = default;

    // A transfer begins; nothing of an earlier one applies any more.
    virtual void transferStarted() {}
    // The progress moved: position of TransferProgressMaximum, and the bytes
    // done of the total (-1 while the total is not known).
    virtual void progressed(int position, qint64 bytesDone, qint64 bytesTotal)
    {
        Q_UNUSED(position);
        Q_UNUSED(bytesDone);
        Q_UNUSED(bytesTotal);
    }
    // Piece `piece` (1-based) at path, of size bytes, is being written or read.
    virtual void pieceStarted(int piece, const QString &path, qint64 size) = 0;
    // Piece `piece` is done and checked.
    virtual void pieceFinished(int piece) { Q_UNUSED(piece); }
    // The pieces are over: all of them transferred, or the transfer stopped
    // at one. The progress goes back to 0 and the final checks follow.
    virtual void piecesEnded(bool allTransferred) { Q_UNUSED(allTransferred); }
    // A modal question with Yes and No; the transfer waits for the answer.
    virtual Answer askYesNo(const QString &text, const QString &caption, Icon icon) = 0;
    // Asked after every chunk: true ends the transfer as cancelled.
    virtual bool cancelRequested() { return false; }
};

// The full progress position.
inline constexpr int TransferProgressMaximum = 1000;
