#include "Drives.h"

#include "PieceNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace {

DisketteProbe &installedProbe()
{
    static DisketteProbe probe;
    return probe;
}

#ifdef Q_OS_LINUX
bool sysfsFlagSet(const QString &file)
{
    QFile flag(file);
    if (!flag.open(QIODevice::ReadOnly))
        return false;
    return flag.readAll().trimmed() == "1";
}

// The block device behind the folder's volume: removable (a card reader, a
// floppy drive) or attached by USB. A partition reports through its disk.
bool folderOnRemovableMedia(const QString &folder)
{
    struct stat status;
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
        return false;
    const QString link = QStringLiteral("/sys/dev/block/%1:%2")
                             .arg(major(status.st_dev))
                             .arg(minor(status.st_dev));
    const QString device = QFileInfo(link).canonicalFilePath();
    if (device.isEmpty())
        return false;   // no block device: tmpfs, network and other virtual volumes
    if (device.contains(QLatin1String("/usb")))
        return true;
    if (QFileInfo::exists(device + QLatin1String("/partition")))
        return sysfsFlagSet(FolderOf(device) + QLatin1String("/removable"));
    return sysfsFlagSet(device + QLatin1String("/removable"));
}
#endif

} // namespace

bool SystemPiecesOnDiskette(const QString &pieceBase)
{
#ifdef Q_OS_WIN
    const QString drive = pieceBase.left(1);
    return drive == QLatin1String("A") || drive == QLatin1String("B");
#elif defined(Q_OS_LINUX)
    return folderOnRemovableMedia(NearestExistingFolder(FolderOf(pieceBase)));
#else
    Q_UNUSED(pieceBase);
    return false;
#endif
}

bool PiecesOnDiskette(const QString &pieceBase)
{
    const DisketteProbe &probe = installedProbe();
    return probe ? probe(pieceBase) : SystemPiecesOnDiskette(pieceBase);
}

DisketteProbe SetDisketteProbe(DisketteProbe probe)
{
    DisketteProbe previous = std::move(installedProbe());
    installedProbe() = std::move(probe);
    return previous;
}

bool PauseBeforeEachPiece(int pauseMode, const QString &pieceBase)
{
    switch (pauseMode) {
    case 0:
        return true;
    case 1:
        return PiecesOnDiskette(pieceBase);
    default:
        return false;
    }
}

QString NearestExistingFolder(const QString &folder)
{
    QString path = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    while (!QFileInfo(path).isDir()) {
        const QString parent = FolderOf(path);
        if (parent.isEmpty() || parent == path)
            break;
        path = parent;
    }
    return path;
}
