/*
 * Finds out what kind of device a path lies on and derives from it how a transfer treats its
 * media. A path is first reduced to a folder that exists, since the target may be yet to be
 * created; on Linux that folder's device number then leads to the device's entry in sysfs.
 * PlanMedia joins these answers with the pause mode. The installed probe is the one piece of
 * shared state, and it replaces the system's answer for both pausing and following.
 */
#include "base/Drives.h"

#include "split/PieceNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <optional>

#include <sys/statvfs.h>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#endif

namespace {

// Starts empty, which PiecesOnDiskette takes as a request for the system's answer.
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
    // Trimmed because sysfs ends the value with a newline.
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
    // The entry is a symbolic link; resolved, its path names the buses and the disk the device
    // hangs on, which the tests below search.
    const QString device = QFileInfo(link).canonicalFilePath();
    if (device.isEmpty())
        return false;   // no block device: tmpfs, network and other virtual volumes
    // Asked before the removable flag, because USB hard disks commonly report 0 there.
    if (device.contains(QLatin1String("/usb")))
        return true;
    if (QFileInfo::exists(device + QLatin1String("/partition")))
        return sysfsFlagSet(FolderOf(device) + QLatin1String("/removable"));
    return sysfsFlagSet(device + QLatin1String("/removable"));
}

// The statfs type numbers of network filesystems and FUSE.
bool networkOrUserSpace(long type)
{
    // Where long has 32 bits, a number such as 0xFF534D42 arrives negative; the cast lets it match
    // again.
    switch (static_cast<unsigned long>(type)) {
    case 0x6969UL:       // NFS
    case 0xFF534D42UL:   // CIFS
    case 0xFE534D42UL:   // SMB2
    case 0x517BUL:       // SMB
    case 0x01021997UL:   // 9p
    case 0x65735546UL:   // FUSE
    case 0x00C36400UL:   // Ceph
        return true;
    default:
        return false;
    }
}
#endif

} // namespace

bool PresumedSlowDevice(const QString &path)
{
#ifdef Q_OS_LINUX
    const QString folder = NearestExistingFolder(FolderOf(path));
    const QByteArray name = QFile::encodeName(folder);
    struct statfs volume;
    // Asked first, since network volumes have no block device for the lookup below to find. A
    // failed statfs just falls through to that lookup.
    if (::statfs(name.constData(), &volume) == 0 && networkOrUserSpace(long(volume.f_type)))
        return true;
    struct stat status;
    if (::stat(name.constData(), &status) != 0)
        return false;
    const QString device = QFileInfo(QStringLiteral("/sys/dev/block/%1:%2")
                                         .arg(major(status.st_dev))
                                         .arg(minor(status.st_dev)))
                               .canonicalFilePath();
    return device.contains(QLatin1String("/mmcblk")) || device.contains(QLatin1String("/mmc_host/"));
#else
    Q_UNUSED(path);
    return false;
#endif
}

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
    // A moved-from function has no specified content, so the slot is assigned anew at once.
    // Passing the returned probe back in restores the earlier state.
    DisketteProbe previous = std::move(installedProbe());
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
    default:
        return PauseMode::Never;
    }
}

// Inverse of PauseModeFrom for 0, 1 and 2; another number is not kept: 7 is read as Never and
// comes back as 2.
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
    // Left unset in the other modes, whose pause needs no probe.
    if (mode == PauseMode::RemovableOnly)
        piecesRemovable = PiecesOnDiskette(pieceBase);
    plan.pauseBeforeEachPiece = mode == PauseMode::Always || piecesRemovable.value_or(false);
    // A split under RemovableOnly reuses the answer above: true gives both pausing and following.
    // Under Always or Never nothing is known yet, so the target is probed here, as is a join's big
    // file in every mode.
    if (!writtenTo.isEmpty())
        plan.followDevice = writtenTo == pieceBase && piecesRemovable ? *piecesRemovable
                                                                     : PiecesOnDiskette(writtenTo);
    // Left false for a device already followed, so the two flags are never both set.
    plan.presumeSlowDevice = !writtenTo.isEmpty() && !plan.followDevice && PresumedSlowDevice(writtenTo);
    return plan;
}

qint64 FreeSpace(const QString &folder)
{
    const QString existing = NearestExistingFolder(folder);
    struct statvfs volume;
    if (::statvfs(QFile::encodeName(existing).constData(), &volume) != 0)
        return 0;
    // Both factors are widened before multiplying: 2,000,000 blocks of 4096 bytes make
    // 8,192,000,000, more than 32 bits hold.
    const quint64 available = quint64(volume.f_bavail) * quint64(volume.f_frsize);
    // Capped, as a larger count would turn negative in the signed result.
    return qint64(qMin<quint64>(available, quint64(std::numeric_limits<qint64>::max())));
}

QString NearestExistingFolder(const QString &folder)
{
    QString path = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    // Climbs one level at a time: for /media/x/new/deep with only /media/x present, it stops after
    // two steps. A plain file on the way is passed over too.
    while (!QFileInfo(path).isDir()) {
        const QString parent = FolderOf(path);
        // Ends the climb where no higher folder is left; without it the loop would not finish.
        if (parent.isEmpty() || parent == path)
            break;
        path = parent;
    }
    return path;
}
