#include "FakeMedium.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/mount.h>

FakeMedium::FakeMedium(const QString &mountPoint, const QString &shelf, qint64 capacity)
    : m_path(QDir::cleanPath(mountPoint)), m_shelf(QDir::cleanPath(shelf)), m_capacity(capacity)
{
    QDir().mkpath(m_path);
    QDir().mkpath(m_shelf);
}

FakeMedium::~FakeMedium()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

bool FakeMedium::mountTmpfs()
{
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", 0, "size=2m") == 0;
    return m_mounted;
}

void FakeMedium::change()
{
    const QDir medium(m_path);
    for (const QString &name : medium.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile::remove(QDir(m_shelf).filePath(name));
        QFile::rename(medium.filePath(name), QDir(m_shelf).filePath(name));
    }
    if (m_mounted) {
        if (::umount(QFile::encodeName(m_path).constData()) != 0) {
            ++m_busy;
            return;
        }
        mountTmpfs();
        return;
    }
    QDir(m_path).removeRecursively();
    QDir().mkpath(m_path);
}

bool FakeMedium::insert(const QString &name)
{
    return QFile::rename(QDir(m_shelf).filePath(name), QDir(m_path).filePath(name));
}

qint64 FakeMedium::freeSpace() const
{
    qint64 used = 0;
    for (const QFileInfo &file : QDir(m_path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        used += file.size();
    return qMax<qint64>(0, m_capacity - used);
}

QStringList FakeMedium::openBelow(qint64 pid) const
{
    const QString fds = pid > 0 ? QStringLiteral("/proc/%1/fd").arg(pid) : QStringLiteral("/proc/self/fd");
    QStringList held;
    for (const QFileInfo &fd :
         QDir(fds).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        // A file or folder that has gone is shown with " (deleted)" after its path.
        QString target = fd.symLinkTarget();
        if (target.endsWith(QLatin1String(" (deleted)")))
            target.chop(10);
        if (target == m_path || target.startsWith(m_path + QLatin1Char('/')))
            held.append(fd.fileName() + QStringLiteral(" -> ") + fd.symLinkTarget());
    }
    return held;
}

QByteArray FakeMedium::joined(const QStringList &names) const
{
    QByteArray bytes;
    for (const QString &name : names) {
        QFile file(QDir(m_shelf).filePath(name));
        if (!file.exists())
            file.setFileName(QDir(m_path).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    return bytes;
}
