#pragma once

#include "CopyObserver.h"

// Two observers of one copy, told the same facts: the check file's sums and
// the recovery data. A piece is refused when either refuses it (the first's
// answer first); bytes are shown to both when either wants them.
class CopyObserverPair final : public CopyObserver
{
public:
    CopyObserverPair(CopyObserver &first, CopyObserver &second) : m_first(first), m_second(second) {}

    bool seesBytesOf(qint64 pieceSize) const override;
    void bytesCopied(int piece, const char *data, qint64 size) override;
    void piecesPlanned(int source, const QList<qint64> &sizes) override;
    void pieceStarts(int piece, int source, qint64 offset, qint64 size) override;
    bool readsBesideTheCopy(qint64 pieceSize) const override;
    void pieceOpened(int piece, int source, qint64 offset, qint64 size,
                     const struct stat &opened) override;
    void pieceCopied(int piece, int source, qint64 offset, qint64 size) override;
    int pieceDone(int piece) override;
    void letGoOfPieces() override;

private:
    CopyObserver &m_first;
    CopyObserver &m_second;
};
