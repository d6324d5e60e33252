/*
 * Passes what a copy reports on to two observers, the first before the second, and merges their
 * answers into the one the copy gets back. The pair holds only references and no state of its own,
 * so both observers must outlive it.
 */
#include "CopyObserverPair.h"

bool CopyObserverPair::seesBytesOf(qint64 pieceSize) const
{
    // A Yes from the first settles it, and the second is then not asked.
    return m_first.seesBytesOf(pieceSize) || m_second.seesBytesOf(pieceSize);
}

void CopyObserverPair::bytesCopied(int piece, const char *data, qint64 size)
{
    // An observer that wanted no bytes of this size still gets them here when the other one did.
    m_first.bytesCopied(piece, data, size);
    m_second.bytesCopied(piece, data, size);
}

void CopyObserverPair::piecesPlanned(int source, const QList<qint64> &sizes)
{
    m_first.piecesPlanned(source, sizes);
    m_second.piecesPlanned(source, sizes);
}

void CopyObserverPair::pieceStarts(int piece, int source, qint64 offset, qint64 size)
{
    m_first.pieceStarts(piece, source, offset, size);
    m_second.pieceStarts(piece, source, offset, size);
}

bool CopyObserverPair::readsBesideTheCopy(qint64 pieceSize) const
{
    return m_first.readsBesideTheCopy(pieceSize) || m_second.readsBesideTheCopy(pieceSize);
}

void CopyObserverPair::pieceOpened(int piece, int source, qint64 offset, qint64 size,
                                   const struct stat &opened)
{
    m_first.pieceOpened(piece, source, offset, size, opened);
    m_second.pieceOpened(piece, source, offset, size, opened);
}

void CopyObserverPair::pieceCopied(int piece, int source, qint64 offset, qint64 size)
{
    m_first.pieceCopied(piece, source, offset, size);
    m_second.pieceCopied(piece, source, offset, size);
}

int CopyObserverPair::pieceDone(int piece)
{
    // Both are told before either answer is weighed, so the second hears of the piece's end even
    // when the first refuses it. Answers 0 and 5 give 5; 3 and 5 give 3.
    const int first = m_first.pieceDone(piece);
    const int second = m_second.pieceDone(piece);
    return first != 0 ? first : second;
}

void CopyObserverPair::letGoOfPieces()
{
    m_first.letGoOfPieces();
    m_second.letGoOfPieces();
}
