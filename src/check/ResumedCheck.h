#pragma once

#include "transfer/CopyObserver.h"

#include <QByteArray>
#include <QList>

#include <memory>

class SeriesHasher;

// The check file's sums of the pieces a join appends to a partly rebuilt
// file holding pieces 1..held: each piece checked as a join checks it, at
// once when it is deleted after it, else once the last is in.
class ResumedCheck final : public CopyObserver
{
public:
    ResumedCheck(const QList<QByteArray> &sums, int held, bool eachPiece);
    ~ResumedCheck() override;
    bool pieceOpened(const PieceBytes &bytes) override;
    void bytesCopied(int piece, const char *data, qint64 size) override;
    int pieceDone(const PieceBytes &bytes) override;
    void releasePieces(bool ended) override;
    // After the join: the first piece whose sum differed; 0 when none.
    int damagedPiece();

private:
    std::unique_ptr<SeriesHasher> m_hasher;
    int m_held;
};
