#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// A removable medium for tests: a folder that is "changed" by moving every
// file on it to a shelf and putting a new, empty folder at its path, as a
// user who takes out one diskette and puts in the next. It also tells which
// open descriptors of a process lie below it, which must be none whenever
// the program asks for the next medium, and gives a free-space measure of a
// medium of a fixed capacity.
class FakeMedium
{
public:
    // mountPoint: the medium's folder (created); shelf: where its files go.
    FakeMedium(const QString &mountPoint, const QString &shelf, qint64 capacity = 0);
    ~FakeMedium();
    FakeMedium(const FakeMedium &) = delete;
    FakeMedium &operator=(const FakeMedium &) = delete;

    // Makes the medium a real tmpfs of 2 MiB (needs root), unmounted and
    // mounted anew at every change; false when it cannot be mounted.
    bool mountTmpfs();
    // Changes that found the medium busy (it could not be unmounted).
    int busyChanges() const { return m_busy; }

    QString path() const { return m_path; }
    QString shelf() const { return m_shelf; }

    // Every file on the medium goes to the shelf; a new folder replaces it.
    void change();
    // Moves a file from the shelf onto the medium.
    bool insert(const QString &name);
    // The capacity less the bytes of the files on the medium; 0 when full.
    qint64 freeSpace() const;

    // What the process (this one for 0) holds open on the medium or below it.
    QStringList openBelow(qint64 pid = 0) const;

    // The files named, read from the shelf (or the medium) and joined in order.
    QByteArray joined(const QStringList &names) const;

private:
    QString m_path;
    QString m_shelf;
    qint64 m_capacity;
    bool m_mounted = false;
    int m_busy = 0;
};
