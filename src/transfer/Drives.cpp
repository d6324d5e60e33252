/*
 * Decides whether a path lies on removable media and derives from that when a transfer pauses and
 * whether it follows the device. Questions pass through one replaceable probe; while that is
 * empty, the system's own test answers, on Linux from sysfs and on Windows from the drive letter.
 * The pause setting is translated to and from its stored number here as well.
 */
#include "Drives.h"

#include "PieceNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace {

// The one probe shared by the whole process, empty until one is installed. It has no lock, so
// replacing it must not overlap with a call to it.
DisketteProbe &installedProbe()
{
    static DisketteProbe probe;
    return probe;
}

#ifdef Q_OS_LINUX
// A file that cannot be opened counts as a flag that is not set; trimming drops the newline that
// sysfs puts after the value.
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
    // The link is named after the device numbers; resolving it gives the real device path, whose
    // parts show the bus it hangs on.
    const QString device = QFileInfo(link).canonicalFilePath();
    if (device.isEmpty())
        return false;   // no block device: tmpfs, network and other virtual volumes
    if (device.contains(QLatin1String("/usb")))
        return true;
    // Only the whole disk has the removable flag, so a partition such as sdb1 is asked through its
    // parent folder sdb.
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
    // The folder for the pieces may not exist yet, and stat would fail on it, so the nearest one
    // that does stands for its volume.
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
    // The assignment must follow the move, which leaves the old probe in an unspecified state.
    installedProbe() = std::move(probe);
    return previous;
}

PauseMode PauseModeFrom(int setting)
{
    switch (setting) {
    case 0:
        return PauseMode::Always;
    case 1:
        return PauseMode::RemovableOnly;
    // Any other number, a negative one included, means no pause: 7 is read as Never and goes back
    // through SettingOf as 2.
    default:
        return PauseMode::Never;
    }
}

int SettingOf(PauseMode mode)
{
    switch (mode) {
    case PauseMode::Always:
        return 0;
    case PauseMode::RemovableOnly:
        return 1;
    case PauseMode::Never:
        break;
    }
    return 2;
}

bool PauseBeforeEachPiece(PauseMode mode, const QString &pieceBase)
{
    switch (mode) {
    case PauseMode::Always:
        return true;
    case PauseMode::RemovableOnly:
        return PiecesOnDiskette(pieceBase);
    case PauseMode::Never:
        break;
    }
    return false;
}

MediaPlan PlanMedia(PauseMode mode, const QString &pieceBase, const QString &writtenTo)
{
    MediaPlan plan;
    // Each place is probed once: a medium changed meanwhile gives no mixed answers.
    std::optional<bool> piecesRemovable;
    if (mode == PauseMode::RemovableOnly)
        piecesRemovable = PiecesOnDiskette(pieceBase);
    plan.pauseBeforeEachPiece = mode == PauseMode::Always || piecesRemovable.value_or(false);
    // An answer already found for the pieces is reused when the target is the same path; in the
    // other modes there is none yet, so the target is probed here.
    if (!writtenTo.isEmpty())
        plan.followDevice = writtenTo == pieceBase && piecesRemovable ? *piecesRemovable
                                                                     : PiecesOnDiskette(writtenTo);
    return plan;
}

QString NearestExistingFolder(const QString &folder)
{
    QString path = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    // With only /media/a existing, /media/a/b/c is cut to /media/a/b and then /media/a. A path
    // that cannot be shortened further ends the loop and is returned as it is.
    while (!QFileInfo(path).isDir()) {
        const QString parent = FolderOf(path);
        if (parent.isEmpty() || parent == path)
            break;
        path = parent;
    }
    return path;
}
