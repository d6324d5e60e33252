#pragma once

#include "recovery/Par2Packets.h"
#include "recovery/RecoveryPlan.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include <memory>
#include <mutex>
#include <vector>

class RegionSums;

// The MD5 of the first 16 KiB of each piece of a series whose pieces are
// sizes[j] bytes (0-based) of the file `source` one after the other from
// offset 0, read through pread; empty when it cannot be read.
QList<QByteArray> FirstBytesDigests(int source, const QList<qint64> &sizes);
// The same for the files at paths, each from its start; empty digests for
// those that cannot be read.
QList<QByteArray> FirstBytesDigestsOf(const QStringList &paths);

// Makes a series' recovery set as the series is written: it is given the
// pieces' bytes once, each piece's in order, and takes from them each
// piece's MD5 sums, each slice's MD5 and CRC-32 and the recovery slices.
// Several threads may give it bytes at once, each of other pieces: the
// work is done on the threads that give them. Memory: a block per piece
// being given and the recovery slices' bytes up to the cap (a window of
// each slice). Recovery data beyond the cap is made by more passes over the
// pieces once they are written, never with more memory. It owns no file
// until write().
class RecoveryCreator
{
public:
    // first16k: each piece's MD5 of its first 16 KiB (the whole piece when
    // shorter), known before its bytes are added, since they decide the
    // order of the slices in the code (see FirstBytesDigests).
    RecoveryCreator(const RecoveryLayout &layout, const QList<QByteArray> &first16k,
                    qint64 memoryCap);
    ~RecoveryCreator();
    RecoveryCreator(const RecoveryCreator &) = delete;
    RecoveryCreator &operator=(const RecoveryCreator &) = delete;

    // The next bytes of piece `file` (0-based). One thread at a time per
    // piece; other pieces' bytes may be added meanwhile on other threads.
    void addTo(int file, const char *data, qint64 size);
    // The next bytes of the pieces, one after another in series order, from
    // one thread.
    void add(const char *data, qint64 size);
    // Once every thread has stopped adding: true when what was added was
    // exactly the pieces' bytes. complete false gives up.
    bool finish(bool complete = true);

    // Passes over the pieces' bytes: the first is add(), the others read the
    // written pieces.
    int passes() const;
    qint64 windowBytes() const { return m_window; }

    struct Written
    {
        bool ok = false;
        QString failedPath;   // the file that could not be read or written
        int error = 0;        // errno
        QStringList paths;    // the index first, then the volumes in order
        bool declined = false; // writeEach: a file was not asked for
    };
    // Writes the set beside the pieces: the index and the volume files,
    // each whole or not at all (a hidden temporary file renamed into place,
    // on the disk first). base: see RecoveryIndexPath. piecePaths are the
    // written pieces in order, read again for the passes after the first.
    Written write(const QString &base, const QStringList &piecePaths);
    // The same one file after the other, each asked for first (a medium
    // put in for it): beforeFile(path) false stops, with the files before
    // it written (declined set). Only for a set made in one pass, whose
    // recovery data are all held: the pieces are not read again.
    Written writeEach(const QString &base, const std::function<bool(const QString &path)> &beforeFile);

    const RecoveryLayout &layout() const { return m_layout; }
    // After finish(): the set's packets as write() puts them in the files.
    QByteArray setId() const { return m_setId; }
    QByteArray descriptionPackets() const { return m_description; }
    QList<Par2::FileEntry> files() const { return m_files; }

private:
    struct Feed;
    // The piece's block is full or ends a slice or the piece: its sums.
    void takeBlock(int file, Feed &feed);
    void makePackets();
    bool readPass(qint64 from, qint64 to, const QStringList &piecePaths, RegionSums &sums,
                  Written &written);

    RecoveryLayout m_layout;
    qint64 m_window = 0;
    QList<QByteArray> m_fileIds;
    QList<int> m_firstSlice;            // each file's first input slice in the code's order
    QList<int> m_firstInSeries;         // and in series order
    std::unique_ptr<RegionSums> m_firstPass;
    // The recovery slices' bytes are shared: a lock for each stripe of them.
    std::vector<std::unique_ptr<std::mutex>> m_stripes;
    std::vector<std::unique_ptr<Feed>> m_feeds;
    std::mutex m_feedsMutex;
    int m_file = 0;                     // add(): the piece its bytes go to

    QList<QByteArray> m_fileDigests;
    QList<QByteArray> m_file16kDigests;  // as the pieces were given
    QList<QByteArray> m_first16k;        // as the creator was told
    QList<Par2::SliceSum> m_sliceSums;   // every input slice in series order

    QByteArray m_setId;
    QByteArray m_description;
    QList<Par2::FileEntry> m_files;
    bool m_finished = false;
    bool m_complete = false;
    bool m_overflow = false;            // bytes beyond the pieces were added
};
