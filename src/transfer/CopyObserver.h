#pragma once

#include <QList>
#include <QtGlobal>

struct stat;

// Takes the sums of a transfer's pieces (the check file's), piece by piece
// and in order, and may stop the transfer after a piece. The copy itself
// stays the kernel's (and so shares blocks where the filesystem can): the
// observer reads the bytes of a copied piece itself, beside the copy. Only
// the bytes of pieces it asks to see pass through the engine's buffer.
class CopyObserver
{
public:
    virtual ~CopyObserver() = default;

    // Whether the bytes of a piece of this size are to be shown as they are
    // copied (bytesCopied) rather than read by the observer (pieceCopied):
    // for small pieces, where a read of their own costs more than the copy.
    virtual bool seesBytesOf(qint64 pieceSize) const
    {
        Q_UNUSED(pieceSize);
        return false;
    }
    // The next bytes of piece `piece` (1-based), just copied.
    virtual void bytesCopied(int piece, const char *data, qint64 size)
    {
        Q_UNUSED(piece);
        Q_UNUSED(data);
        Q_UNUSED(size);
    }
    // A split's plan, where it is fixed from the start (not sized by free
    // space, not a stream): piece j is sizes[j] bytes of source (element 0
    // unused), the pieces one after the other from the start. Told once,
    // before the first piece; an observer that reads the bytes itself may
    // take them in order from now on, ahead of the copy.
    virtual void piecesPlanned(int source, const QList<qint64> &sizes)
    {
        Q_UNUSED(source);
        Q_UNUSED(sizes);
    }
    // Piece `piece` is about to be copied: size bytes of source from offset
    // on. An observer that reads them itself may start now, beside the copy
    // (the source stays as it is while it is copied); pieceCopied follows
    // once the copy has passed its size check.
    virtual void pieceStarts(int piece, int source, qint64 offset, qint64 size)
    {
        Q_UNUSED(piece);
        Q_UNUSED(source);
        Q_UNUSED(offset);
        Q_UNUSED(size);
    }
    // Whether a piece of this size is to be handed over as soon as it is
    // opened (pieceOpened), so that its bytes are read beside its copy
    // rather than after it: for large pieces, whose sum read after the copy
    // would keep the transfer waiting. pieceCopied follows for it all the
    // same once its copy has passed its checks.
    virtual bool readsBesideTheCopy(qint64 pieceSize) const
    {
        Q_UNUSED(pieceSize);
        return false;
    }
    // Piece `piece` was opened in the state `opened` and is about to be
    // copied: its bytes are in source, size of them from offset on. The
    // observer reads them through a descriptor of its own while the copy
    // runs (source stays the engine's); a piece that is no longer in that
    // state once they are read gets no sum.
    virtual void pieceOpened(int piece, int source, qint64 offset, qint64 size,
                             const struct stat &opened)
    {
        Q_UNUSED(piece);
        Q_UNUSED(source);
        Q_UNUSED(offset);
        Q_UNUSED(size);
        Q_UNUSED(opened);
    }
    // Piece `piece` was copied and its size check passed: its bytes are in
    // source, size of them from offset on. The observer reads them, now or
    // later through a descriptor of its own (source stays the engine's and
    // may be closed as soon as this returns); a piece handed over when it
    // was opened is only confirmed by this: its sum counts.
    virtual void pieceCopied(int piece, int source, qint64 offset, qint64 size)
    {
        Q_UNUSED(piece);
        Q_UNUSED(source);
        Q_UNUSED(offset);
        Q_UNUSED(size);
    }
    // Piece `piece` is complete; nothing has been deleted for it yet.
    // Returns 0 to go on, else the number of a piece that was refused (this
    // one or an earlier one): the transfer then ends with that piece as its
    // outcome, before anything more is deleted or put in place.
    virtual int pieceDone(int piece) = 0;
    // Returns once the observer holds nothing of the pieces any more: every
    // piece handed over read and closed. Asked before each question for a
    // medium, and when the transfer ends.
    virtual void letGoOfPieces() {}
};
