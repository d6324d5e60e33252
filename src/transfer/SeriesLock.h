#pragma once

#include <QByteArray>
#include <QString>

// Keeps two transfers of one user off one piece series. The lock lives in a
// file of a folder private to the user (the session's runtime folder, else
// one in the temporary folder, else one in the user's cache folder), named
// after the series (the real path of the pieces' folder, their name and
// ending), never on the medium that holds the pieces: a medium must stay
// free to be unmounted and changed between pieces. The lock goes with the
// object (its file too, and the folder with the last lock in it), or with
// the process however it ends.
class SeriesLock
{
public:
    SeriesLock() = default;
    ~SeriesLock();
    SeriesLock(SeriesLock &&other) noexcept;
    SeriesLock &operator=(SeriesLock &&other) noexcept;
    SeriesLock(const SeriesLock &) = delete;
    SeriesLock &operator=(const SeriesLock &) = delete;

    enum class State {
        Held,        // this transfer has the series to itself
        InUse,       // another transfer holds it
        Unavailable  // no private folder for locks, or no lock in it: the transfer must not go on
    };

    // Takes the lock of the series whose pieces are pieceBase + ending + number.
    static SeriesLock take(const QString &pieceBase, const QString &ending, State &state);

    // The folder the locks live in; empty when none can be had safely.
    static QString lockFolder();

private:
    SeriesLock(int fd, const QByteArray &path) : m_fd(fd), m_path(path) {}
    void release();

    int m_fd = -1;
    QByteArray m_path;   // the lock's file, removed when the lock goes
};
