#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// A folder in which nothing can be created, as a user meets one: for root
// (whom file modes do not stop) a read-only volume mounted there, else a
// folder without write permission. error() is the errno that creating a
// file in it gives, 0 when no such folder could be made here.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &path) : m_path(path)
    {
        QDir().mkpath(path);
        const QByteArray name = QFile::encodeName(path);
        if (::geteuid() == 0) {
            if (::mount("tmpfs", name.constData(), "tmpfs", MS_RDONLY, "size=64k") == 0) {
                m_mounted = true;
                m_error = EROFS;
            }
        } else if (::chmod(name.constData(), 0555) == 0) {
            m_error = EACCES;
        }
    }
    ~ReadOnlyFolder()
    {
        const QByteArray name = QFile::encodeName(m_path);
        if (m_mounted)
            ::umount2(name.constData(), MNT_DETACH);
        else
            ::chmod(name.constData(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    int error() const { return m_error; }
    const QString &path() const { return m_path; }

private:
    QString m_path;
    bool m_mounted = false;
    int m_error = 0;
};
