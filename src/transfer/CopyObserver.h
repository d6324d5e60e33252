#pragma once

#include <QList>
#include <QtGlobal>

#include <vector>

struct stat;

// Where the bytes of one piece of a transfer are while it is copied: a
// split's in the big file, a join's in the piece.
struct PieceBytes
{
    int piece = 0;          // 1-based
    // The descriptor the bytes are in, the engine's own: an observer that
    // reads them itself does so through a descriptor of its own, for the
    // engine closes this one once the piece is done. -1 where they cannot be
    // read again (a split of a stream): they only pass through the buffer.
    int source = -1;
    qint64 offset = 0;      // where they start in source
    // How many: when opened, as planned or found; when done, as copied (the
    // last piece of a stream may be shorter than planned).
    qint64 size = 0;
    // The state source's file was opened in (a join's piece, a split's big
    // file); a file that is no longer in it once read has other bytes.
    // Given when the piece is opened, never for a stream.
    const struct stat *opened = nullptr;
    // A split's plan, where it is fixed from the start (not sized by free
    // space, not a stream): piece j is (*plan)[j] bytes of source (element 0
    // unused), the pieces one after the other from its start. Given with
    // the first piece only; an observer that reads the bytes itself may take
    // them in order from then on, ahead of the copy.
    const QList<qint64> *plan = nullptr;
};

// Watches a transfer's pieces as the engine copies them, piece by piece
// and in order, and may stop the transfer after a piece: the check file's
// sums do (check/SeriesHasher), and so can any other consumer of the bytes.
// The copy itself stays the kernel's (and so shares blocks where the
// filesystem can) unless an observer asks to see a piece's bytes as they
// pass through the engine's buffer: that is the one question the engine
// asks. How an observer reads the rest (beside the copy, after it, ahead of
// it from a plan) is its own business.
//
// To watch a transfer, implement the four hooks and hand the observer to
// the engine in TransferOptions::observer; for several at once (the check
// file's sums and another consumer), add each to an ObserverFan and hand
// over the fan. The engine calls, for each piece j from the first:
// pieceOpened(j), any bytesCopied(j, ...) it asked for, then pieceDone(j)
// once the copy has passed its checks (a piece whose copy failed gets no
// pieceDone); and releasePieces before each question for a medium and once
// the transfer ends, well or not. All on the transfer's own thread.
class CopyObserver
{
public:
    virtual ~CopyObserver() = default;

    // Piece bytes.piece is open and about to be copied. Returns whether its
    // bytes are to pass through the engine's buffer to bytesCopied (a
    // stream's always do): worth it for small pieces, where a read of their
    // own costs more than the copy. An observer that reads them itself may
    // start now, beside the copy.
    virtual bool pieceOpened(const PieceBytes &bytes) = 0;
    // The next bytes of piece `piece`, just copied; only for a piece whose
    // bytes were asked for (and a stream's).
    virtual void bytesCopied(int piece, const char *data, qint64 size)
    {
        Q_UNUSED(piece);
        Q_UNUSED(data);
        Q_UNUSED(size);
    }
    // Piece bytes.piece was copied and its checks passed; nothing has been
    // deleted for it yet. Returns 0 to go on, else the number of a piece
    // that was refused (this one or an earlier one): the transfer then ends
    // with that piece as its outcome, before anything more is deleted or
    // put in place.
    virtual int pieceDone(const PieceBytes &bytes) = 0;
    // Returns once the observer holds nothing of the pieces any more: every
    // piece done read and closed (the rest of one whose copy failed need not
    // be). ended is false before a question for a medium (the medium may be
    // taken out while it is asked), true once the transfer has ended.
    virtual void releasePieces(bool ended) { Q_UNUSED(ended); }
};

// Hands one transfer's events on to several observers, in the order they
// were added. The bytes pass through the buffer when any of them asks, and
// go to those that asked; every observer is told every piece done, and the
// transfer stops at the lowest piece any of them refused.
class ObserverFan final : public CopyObserver
{
public:
    // observer is not owned; a null one is left out.
    void add(CopyObserver *observer);
    bool isEmpty() const { return m_members.empty(); }
    // The one observer to hand the engine: null for none, the only one
    // itself, else this fan.
    CopyObserver *forEngine();

    bool pieceOpened(const PieceBytes &bytes) override;
    void bytesCopied(int piece, const char *data, qint64 size) override;
    int pieceDone(const PieceBytes &bytes) override;
    void releasePieces(bool ended) override;

private:
    struct Member
    {
        CopyObserver *observer = nullptr;
        bool seesBytes = false;   // asked for the bytes of the piece being copied
    };
    std::vector<Member> m_members;
};
