#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

// The damage cases of a series that has a check file, as one table for the
// window's and the command line's tests: a series of five pieces of
// PieceSize bytes (the last one shorter), split with its check file, then
// damaged.
namespace SeriesDamage {

enum Case {
    FlippedByteInPiece2,
    Piece3MissingWith4Present,
    StaleHigherPiece,
    TruncatedLastPiece,
    // Not among the rows of addRows: the pieces are intact, and the check
    // file's line for piece 2 differs from its sum in the last hex digit.
    Piece2SumOtherInLastDigit,
};

inline constexpr int Pieces = 5;
inline constexpr qint64 PieceSize = 100000;
inline constexpr qint64 BigSize = 5 * PieceSize - 1234;

// damage, the piece the message names, whether the series is refused before
// anything is written (or else during the join), and what verify says of
// each piece in turn.
inline void addColumns()
{
    QTest::addColumn<int>("damage");
    QTest::addColumn<int>("named");
    QTest::addColumn<bool>("beforeWriting");
    QTest::addColumn<QStringList>("verdicts");
}

inline void addRows()
{
    const QString ok = QStringLiteral("ok");
    QTest::newRow("flipped byte in piece 2")
        << int(FlippedByteInPiece2) << 2 << false
        << QStringList{ok, QStringLiteral("damaged"), ok, ok, ok};
    QTest::newRow("piece 3 missing, piece 4 present")
        << int(Piece3MissingWith4Present) << 3 << true
        << QStringList{ok, ok, QStringLiteral("missing"), ok, ok};
    QTest::newRow("stale higher piece")
        << int(StaleHigherPiece) << 6 << true
        << QStringList{ok, ok, ok, ok, ok, QStringLiteral("not in the check file")};
    QTest::newRow("truncated last piece")
        << int(TruncatedLastPiece) << 5 << false
        << QStringList{ok, ok, ok, ok, QStringLiteral("damaged")};
}

inline QString piecePath(const QString &pieceBase, int j)
{
    return pieceBase + QStringLiteral(".Snabbed_") + QString::number(j);
}

// Damages the series of pieceBase with the standard ending; false when a
// file could not be changed.
inline bool apply(int damage, const QString &pieceBase)
{
    switch (damage) {
    case FlippedByteInPiece2: {
        QFile piece(piecePath(pieceBase, 2));
        if (!piece.open(QIODevice::ReadWrite) || !piece.seek(PieceSize / 2))
            return false;
        char byte = 0;
        piece.getChar(&byte);
        piece.seek(PieceSize / 2);
        return piece.putChar(char(byte ^ 0x10));
    }
    case Piece3MissingWith4Present:
        return QFile::remove(piecePath(pieceBase, 3));
    case StaleHigherPiece: {
        QFile stale(piecePath(pieceBase, 6));
        return stale.open(QIODevice::WriteOnly) && stale.write(QByteArray(777, 's')) == 777;
    }
    case TruncatedLastPiece:
        return QFile::resize(piecePath(pieceBase, 5), BigSize - 4 * PieceSize - 100);
    case Piece2SumOtherInLastDigit: {
        QFile check(pieceBase + QStringLiteral(".Snabbed.sha256"));
        if (!check.open(QIODevice::ReadWrite))
            return false;
        QByteArray text = check.readAll();
        const qsizetype last = text.indexOf('\n') + 64;   // line 2's last hex digit
        if (last < 64 || last >= text.size())
            return false;
        text[last] = text[last] == '0' ? '1' : '0';
        return check.seek(0) && check.write(text) == text.size();
    }
    }
    return false;
}

// Every piece's bytes as they are on disk, 1..6 (empty for a missing piece).
inline QList<QByteArray> pieceBytes(const QString &pieceBase)
{
    QList<QByteArray> bytes;
    for (int j = 1; j <= Pieces + 1; ++j) {
        QFile piece(piecePath(pieceBase, j));
        bytes.append(piece.open(QIODevice::ReadOnly) ? piece.readAll() : QByteArray());
    }
    return bytes;
}

} // namespace SeriesDamage
