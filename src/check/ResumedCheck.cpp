/*
 * Passes the copy's calls on to a hasher that knows just the appended pieces, taking the held
 * count off piece numbers on the way in and adding it to those handed back.
 */
#include "check/ResumedCheck.h"

#include "check/SeriesHasher.h"

ResumedCheck::ResumedCheck(const QList<QByteArray> &sums, int held, bool eachPiece)
    : m_hasher(std::make_unique<SeriesHasher>(false)), m_held(held)
{
    // Element 0 is a filler: with held 3, sums[4] becomes rest[1].
    QList<QByteArray> rest{QByteArray()};
    rest.append(sums.mid(held + 1));
    m_hasher->expectSums(rest, eachPiece);
}

ResumedCheck::~ResumedCheck() = default;

// The hasher counts the appended pieces from 1.
bool ResumedCheck::pieceOpened(const PieceBytes &bytes)
{
    PieceBytes own = bytes;
    own.piece -= m_held;
    return m_hasher->pieceOpened(own);
}

void ResumedCheck::bytesCopied(int piece, const char *data, qint64 size)
{
    m_hasher->bytesCopied(piece - m_held, data, size);
}

int ResumedCheck::pieceDone(const PieceBytes &bytes)
{
    PieceBytes own = bytes;
    own.piece -= m_held;
    const int refused = m_hasher->pieceDone(own);
    // 0 stands for no piece and stays 0; with held 3, a refused 1 becomes 4.
    return refused == 0 ? 0 : refused + m_held;
}

void ResumedCheck::releasePieces(bool ended)
{
    m_hasher->releasePieces(ended);
}

int ResumedCheck::damagedPiece()
{
    m_hasher->finish();
    const int damaged = m_hasher->damagedPiece();
    return damaged == 0 ? 0 : damaged + m_held;
}
