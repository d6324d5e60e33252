#pragma once

#include "recovery/Par2Packets.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// A PAR2 2.0 set as read from its files (ours or another program's): every
// packet whose MD5 is right counts, wherever it lies in whichever file; a
// damaged packet is passed over and the next one looked for. The set is the
// one of the first main packet found; packets of other sets are left out.
// Recovery slices are not held, only where they lie.
class Par2Set
{
public:
    struct RecoverySlice
    {
        QString path;
        qint64 dataOffset = 0;   // where its sliceSize bytes start
    };

    // Reads the packets of files; unreadable files count as holding none.
    static Par2Set read(const QStringList &paths);

    // Whether the set is whole enough to be used: a main packet, and a file
    // description and slice checksums for every file it protects.
    bool usable() const;
    QByteArray setId() const { return m_setId; }
    qint64 sliceSize() const { return m_sliceSize; }
    // The protected files in the code's order (that of their IDs).
    const QList<Par2::FileEntry> &files() const { return m_files; }
    // Each file's slices' sums (as many as its length needs).
    const QList<QList<Par2::SliceSum>> &sliceSums() const { return m_sliceSums; }
    // The first input slice of file f in the code's order.
    int firstSlice(int file) const { return m_firstSlice.value(file); }
    int inputSlices() const;
    int slicesOf(int file) const;
    // Recovery slices by exponent.
    const QMap<quint32, RecoverySlice> &recoverySlices() const { return m_recovery; }
    // Every packet of the set but the recovery slices, whole, once each.
    QList<QByteArray> packets(Par2::PacketType type) const { return m_packets.value(int(type)); }

private:
    void readFile(const QString &path);
    void take(Par2::PacketType type, const QByteArray &setId, const QByteArray &whole);
    void assemble();

    QByteArray m_setId;
    qint64 m_sliceSize = 0;
    QList<QByteArray> m_fileIds;
    QList<Par2::FileEntry> m_files;
    QList<QList<Par2::SliceSum>> m_sliceSums;
    QList<int> m_firstSlice;
    QMap<quint32, RecoverySlice> m_recovery;
    QHash<int, QList<QByteArray>> m_packets;
    // Before the set is known: everything good, by set.
    struct Found
    {
        QByteArray setId;
        Par2::PacketType type;
        QByteArray whole;
    };
    QList<Found> m_found;
    struct FoundSlice
    {
        QByteArray setId;
        quint32 exponent;
        RecoverySlice where;
    };
    QList<FoundSlice> m_foundSlices;
    bool m_usable = false;
};

// The files of the set whose index is at indexPath: every file in its folder
// whose name starts with the index's name without ".par2" and ends in
// ".par2" (par2's own names and ours), the index first.
QStringList Par2FilesOf(const QString &indexPath);
