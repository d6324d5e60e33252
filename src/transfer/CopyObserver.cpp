/*
 * Passes the events of one transfer on to its observers, and merges their answers into the one the
 * engine gets. What each observer answers in pieceOpened() decides whether bytesCopied() reaches
 * it, until pieceDone() clears it.
 */
#include "transfer/CopyObserver.h"

void ObserverFan::add(CopyObserver *observer)
{
    if (observer)
        m_members.push_back({observer, false});
}

CopyObserver *ObserverFan::forEngine()
{
    if (m_members.empty())
        return nullptr;
    // The fan must outlive the transfer when it hands out itself. An observer added after a single
    // one was handed out is not reached.
    return m_members.size() == 1 ? m_members.front().observer : this;
}

// A stream's bytes go to every observer: none can read them again.
bool ObserverFan::pieceOpened(const PieceBytes &bytes)
{
    bool anySees = false;
    for (Member &member : m_members) {
        // The call stands first so that the observer is told of a stream's piece too.
        member.seesBytes = member.observer->pieceOpened(bytes) || bytes.source < 0;
        anySees = anySees || member.seesBytes;
    }
    return anySees;
}

void ObserverFan::bytesCopied(int piece, const char *data, qint64 size)
{
    for (const Member &member : m_members) {
        if (member.seesBytes)
            member.observer->bytesCopied(piece, data, size);
    }
}

int ObserverFan::pieceDone(const PieceBytes &bytes)
{
    int refused = 0;
    for (Member &member : m_members) {
        const int piece = member.observer->pieceDone(bytes);
        if (piece != 0 && (refused == 0 || piece < refused))
            refused = piece;
        member.seesBytes = false;
    }
    return refused;
}

void ObserverFan::releasePieces(bool ended)
{
    for (const Member &member : m_members)
        member.observer->releasePieces(ended);
}
