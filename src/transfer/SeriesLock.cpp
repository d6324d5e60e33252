#include "transfer/SeriesLock.h"

#include "base/FileOps.h"
#include "split/PieceNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QList>

#include <utility>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder that only this user can write into: owned by the user, not a
// link, and closed to everybody else. Made (mode 0700) where nothing is
// there, and checked on the folder opened, so that a link or a folder put
// under the name between the look and the opening counts for nothing.
FileOps::Descriptor openPrivateFolder(const QByteArray &path)
{
    if (path.isEmpty() || (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST))
        return {};
    FileOps::Descriptor folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status;
    if (!folder || ::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode)
        || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0)
        return {};
    return folder;
}

// The folders the locks may live in, best first: the session's runtime
// folder where there is one (it is the user's own and goes with the
// session), a private folder in the temporary one, and one in the user's
// cache folder, which nobody else can make first.
QList<QByteArray> lockFolderChoices()
{
    QList<QByteArray> choices;
    const auto absolute = [](const char *value) { return value && *value == '/'; };
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); absolute(runtime)) {
        struct stat status;
        if (::lstat(runtime, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
            && (status.st_mode & 077) == 0)
            choices << QByteArray(runtime) + "/the-file-snabber";
    }
    const char *temporary = std::getenv("TMPDIR");
    choices << (absolute(temporary) ? QByteArray(temporary) : QByteArray("/tmp")) + "/the-file-snabber-"
                   + QByteArray::number(::geteuid());
    const char *cache = std::getenv("XDG_CACHE_HOME");
    const char *home = std::getenv("HOME");
    const QByteArray cacheFolder = absolute(cache) ? QByteArray(cache)
                                   : absolute(home) ? QByteArray(home) + "/.cache"
                                                    : QByteArray();
    if (!cacheFolder.isEmpty()) {
        // The cache folder itself may not be there yet.
        QDir().mkpath(QFile::decodeName(cacheFolder));
        choices << cacheFolder + "/the-file-snabber-locks";
    }
    return choices;
}

// The first folder of the choices that is private, opened; path receives its path.
FileOps::Descriptor openLockFolder(QByteArray &path)
{
    for (const QByteArray &choice : lockFolderChoices()) {
        FileOps::Descriptor folder = openPrivateFolder(choice);
        if (folder) {
            path = choice;
            return folder;
        }
    }
    path.clear();
    return {};
}

// The real path of the pieces' folder, so that links and other spellings of
// it name one series.
QString realFolderOf(const QString &pieceBase)
{
    const QByteArray folder = QFile::encodeName(FolderOf(pieceBase));
    char resolved[PATH_MAX];
    if (::realpath(folder.isEmpty() ? "." : folder.constData(), resolved))
        return QFile::decodeName(resolved);
    return QDir::cleanPath(QDir::current().absoluteFilePath(FolderOf(pieceBase)));
}

} // namespace

SeriesLock::~SeriesLock()
{
    release();
}

SeriesLock::SeriesLock(SeriesLock &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::exchange(other.m_path, {}))
{
}

SeriesLock &SeriesLock::operator=(SeriesLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::exchange(other.m_path, {});
    }
    return *this;
}

void SeriesLock::release()
{
    // Removed while still held, so that no one takes a lock on it meanwhile;
    // the folder goes with the last lock in it (a lock taken meanwhile keeps
    // it, and one about to be made in it makes it anew).
    if (!m_path.isEmpty()) {
        ::unlink(m_path.constData());
        const qsizetype slash = m_path.lastIndexOf('/');
        if (slash > 0)
            ::rmdir(m_path.left(slash).constData());
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

QString SeriesLock::lockFolder()
{
    QByteArray path;
    return openLockFolder(path) ? QFile::decodeName(path) : QString();
}

SeriesLock SeriesLock::take(const QString &pieceBase, const QString &ending, State &state)
{
    state = State::Unavailable;
    QByteArray folderPath;
    FileOps::Descriptor folder = openLockFolder(folderPath);
    if (!folder)
        return {};
    const QString series = JoinFolder(realFolderOf(pieceBase), FileNamePart(pieceBase)) + ending;
    const QByteArray name = "series-"
                            + QCryptographicHash::hash(series.toUtf8(), QCryptographicHash::Sha256).toHex()
                            + ".lock";
    // The file goes when its holder is done, so a lock taken on a file that
    // has just gone (or been made anew) is no lock: then it is taken again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd;
        do {
            fd = ::openat(folder.get(), name.constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        } while (fd < 0 && errno == EINTR);
        // The folder went with another's last lock: made anew (or another
        // private one taken).
        if (fd < 0 && errno == ENOENT) {
            folder = openLockFolder(folderPath);
            if (!folder)
                return {};
            continue;
        }
        if (fd < 0)
            return {};
        SeriesLock lock(fd, folderPath + '/' + name);
        struct stat held;
        if (::fstat(fd, &held) != 0 || FileOps::untrustedFile(held) != FileOps::Untrusted::None) {
            lock.m_path.clear();   // not one of ours: left alone
            return {};
        }
        int result;
        do {
            result = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            state = errno == EWOULDBLOCK ? State::InUse : State::Unavailable;
            lock.m_path.clear();   // another's: not to be removed
            return {};
        }
        struct stat named;
        if (::fstatat(folder.get(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            state = State::Held;
            return lock;
        }
        lock.m_path.clear();
    }
    return {};
}
