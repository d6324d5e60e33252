#pragma once

#include "split/PieceNames.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The check file of a split whose pieces go to a command instead of into
// files of their own: each piece's sum and the whole file's, taken from the
// bytes as they pass, and the check file's text in sha256sum's format.
class PassingSums
{
public:
    PassingSums();
    ~PassingSums();
    PassingSums(const PassingSums &) = delete;
    PassingSums &operator=(const PassingSums &) = delete;

    // The next bytes of the piece in hand, and of the whole file.
    void add(const char *data, qint64 size);
    // The piece in hand is complete; pieceName is its name in the check file.
    void pieceDone(const QString &pieceName);
    // The check file's text: the pieces done, then the whole file as bigName.
    QByteArray checkFileText(const QString &bigName);

    // Where the check file of the series at pieceBase goes.
    static QString checkFilePath(const QString &pieceBase, const PieceNaming &naming);

private:
    struct Sums;
    std::unique_ptr<Sums> m_sums;
};
