/*
 * Feeds each block to two running SHA-256 sums, one for the piece in hand and one for the whole
 * file, so pieceDone must come between one piece's last add and the next one's first.
 */
#include "jobs/PassingSums.h"

#include "check/CheckFile.h"
#include "check/Sha256.h"

#include <QList>

struct PassingSums::Sums
{
    Sha256 whole;
    Sha256 piece;
    QList<CheckEntry> entries;
};

PassingSums::PassingSums()
    : m_sums(std::make_unique<Sums>())
{
}

PassingSums::~PassingSums() = default;

void PassingSums::add(const char *data, qint64 size)
{
    m_sums->piece.add(data, size);
    m_sums->whole.add(data, size);
}

void PassingSums::pieceDone(const QString &pieceName)
{
    m_sums->entries.append({m_sums->piece.result(), pieceName});
}

QByteArray PassingSums::checkFileText(const QString &bigName)
{
    // Works on a copy, so the whole file's entry never lands among the pieces kept in m_sums.
    QList<CheckEntry> entries = m_sums->entries;
    entries.append({m_sums->whole.result(), bigName});
    return FormatCheckFile(entries);
}

QString PassingSums::checkFilePath(const QString &pieceBase, const PieceNaming &naming)
{
    return CheckFilePath(pieceBase, naming);
}
