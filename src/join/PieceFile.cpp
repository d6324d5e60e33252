#include "join/PieceFile.h"

#include "i18n/MessageTexts.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int FileMissingMessage = 95;
constexpr int NameCannotBeUsedMessage = 755;

} // namespace

FileEntry FileEntryAt(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    if (::stat(name.constData(), &status) == 0)
        return S_ISREG(status.st_mode) ? FileEntry::Regular : FileEntry::NotRegular;
    return ::lstat(name.constData(), &status) == 0 ? FileEntry::NotRegular : FileEntry::Absent;
#else
    const QFileInfo info(path);
    if (info.isFile())
        return FileEntry::Regular;
    return info.exists() || info.isSymLink() ? FileEntry::NotRegular : FileEntry::Absent;
#endif
}

int OpenRegularForReading(const QString &path, FileEntry *entry)
{
    FileEntry found = FileEntry::Regular;
    int fd = -1;
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    struct stat status;
    if (fd < 0) {
        found = FileEntryAt(path);
    } else if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        found = FileEntryAt(path) == FileEntry::Regular ? FileEntry::Regular : FileEntry::NotRegular;
        ::close(fd);
        fd = -1;
    } else {
        // Reads of a regular file never wait anyway; the flag goes so that
        // the descriptor behaves as any other.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
#else
    found = FileEntryAt(path);
#endif
    if (entry)
        *entry = found;
    return fd;
}

bool NameCannotBeUsed(const QString &path)
{
    // A byte that is not UTF-8 comes to the program as the replacement
    // character; a name that really holds that character is found as it is.
    return path.contains(QChar::ReplacementCharacter) && FileEntryAt(path) == FileEntry::Absent;
}

QString ChosenFileMissingText(const QString &path)
{
    return Msg(NameCannotBeUsed(path) ? NameCannotBeUsedMessage : FileMissingMessage) + path;
}
