#include "SeriesLock.h"

#include "PieceNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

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
// link, and closed to everybody else.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat status;
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode)
           && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

QByteArray ensurePrivateFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return isPrivateFolder(path) ? path : QByteArray();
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
    // The session's runtime folder where there is one (it is the user's own
    // and goes with the session), else a private folder in the temporary one.
    QByteArray base;
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/'
        && isPrivateFolder(runtime)) {
        base = ensurePrivateFolder(QByteArray(runtime) + "/the-file-snabber");
    } else {
        const char *temporary = std::getenv("TMPDIR");
        const QByteArray folder = temporary && *temporary == '/' ? temporary : "/tmp";
        base = ensurePrivateFolder(folder + "/the-file-snabber-" + QByteArray::number(::geteuid()));
    }
    return base.isEmpty() ? QString() : QFile::decodeName(base);
}

SeriesLock SeriesLock::take(const QString &pieceBase, const QString &ending, State &state)
{
    state = State::Unavailable;
    const QString folder = lockFolder();
    if (folder.isEmpty())
        return {};
    const QString series = JoinFolder(realFolderOf(pieceBase), FileNamePart(pieceBase)) + ending;
    const QByteArray name =
        QCryptographicHash::hash(series.toUtf8(), QCryptographicHash::Sha256).toHex();
    const QByteArray path = QFile::encodeName(folder) + "/series-" + name + ".lock";
    // The file goes when its holder is done, so a lock taken on a file that
    // has just gone (or been made anew) is no lock: then it is taken again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd;
        do {
            fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        } while (fd < 0 && errno == EINTR);
        // The folder went with another's last lock: made anew.
        if (fd < 0 && errno == ENOENT && lockFolder() == folder)
            continue;
        if (fd < 0)
            return {};
        SeriesLock lock(fd, path);
        int result;
        do {
            result = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            state = errno == EWOULDBLOCK ? State::InUse : State::Unavailable;
            lock.m_path.clear();   // another's: not to be removed
            return {};
        }
        struct stat held;
        struct stat named;
        if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0
            && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            state = State::Held;
            return lock;
        }
        lock.m_path.clear();
    }
    return {};
}
