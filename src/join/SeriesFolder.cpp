#include "SeriesFolder.h"

#include "FileOps.h"
#include "PieceNames.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cstring>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {

QString folderOfBase(const QString &pieceBase)
{
    const QString folder = FolderOf(pieceBase);
    return folder.isEmpty() ? QStringLiteral(".") : folder;
}

#ifdef Q_OS_UNIX
// Whether the entry name of the listed folder is a folder, following links;
// a link that points nowhere is not.
bool isFolder(const QByteArray &folder, const char *name, unsigned char type)
{
    if (type == DT_REG || type == DT_FIFO || type == DT_CHR || type == DT_BLK || type == DT_SOCK)
        return false;
    if (type == DT_DIR)
        return true;
    struct stat status;
    const QByteArray path = folder + '/' + name;
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}
#endif

// Whether there is an entry under path, also a link that points nowhere.
bool entryExists(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
#else
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
#endif
}

} // namespace

int PieceNumberOf(const QString &fileName, const QString &baseName, const PieceNaming &naming)
{
    if ((naming.isOwn() && naming.ending().isEmpty()) || !fileName.startsWith(baseName))
        return 0;
    return naming.numberOf(QStringView(fileName).mid(baseName.size()));
}

QList<int> PiecesPresent(const QString &pieceBase, const PieceNaming &naming)
{
    QList<int> numbers;
    const QString baseName = FileNamePart(pieceBase);
    if (baseName.isEmpty() || (naming.isOwn() && naming.ending().isEmpty()))
        return numbers;
    const QString folder = folderOfBase(pieceBase);
#ifdef Q_OS_UNIX
    // Names first, in the file system's encoding: only the few entries that
    // start like a piece are decoded.
    const QByteArray encodedFolder = QFile::encodeName(folder);
    const QByteArray encodedPrefix = QFile::encodeName(baseName + naming.ending());
    DIR *listing = ::opendir(encodedFolder.constData());
    if (!listing)
        return numbers;
    while (const dirent *entry = ::readdir(listing)) {
        if (std::strncmp(entry->d_name, encodedPrefix.constData(), size_t(encodedPrefix.size())) != 0)
            continue;
        const int number = PieceNumberOf(QFile::decodeName(entry->d_name), baseName, naming);
        if (number > 0 && !isFolder(encodedFolder, entry->d_name, entry->d_type))
            numbers.append(number);
    }
    ::closedir(listing);
#else
    QDirIterator entries(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const int number = PieceNumberOf(entries.fileName(), baseName, naming);
        if (number > 0 && !entries.fileInfo().isDir())
            numbers.append(number);
    }
#endif
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

QStringList EntriesStartingWith(const QString &folder, const QString &prefix)
{
    QStringList names;
    const QString listed = folder.isEmpty() ? QStringLiteral(".") : folder;
#ifdef Q_OS_UNIX
    const QByteArray encodedPrefix = QFile::encodeName(prefix);
    DIR *listing = ::opendir(QFile::encodeName(listed).constData());
    if (!listing)
        return names;
    while (const dirent *entry = ::readdir(listing)) {
        if (std::strncmp(entry->d_name, encodedPrefix.constData(), size_t(encodedPrefix.size())) != 0
            || std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (name.startsWith(prefix))
            names.append(name);
    }
    ::closedir(listing);
#else
    QDirIterator entries(listed, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        if (entries.fileName().startsWith(prefix))
            names.append(entries.fileName());
    }
#endif
    return names;
}

int HighestPiecePresent(const QString &pieceBase, const PieceNaming &naming)
{
    const QList<int> numbers = PiecesPresent(pieceBase, naming);
    return numbers.isEmpty() ? 0 : numbers.constLast();
}

std::optional<SeriesGap> GapAfter(const QList<int> &present, int count)
{
    if (present.isEmpty() || present.constLast() <= count)
        return std::nullopt;
    // The first number above count that the folder does not hold.
    int expected = count + 1;
    for (auto at = std::upper_bound(present.cbegin(), present.cend(), count);
         at != present.cend() && *at == expected; ++at)
        ++expected;
    if (expected > present.constLast())
        return std::nullopt;
    return SeriesGap{expected, present.constLast()};
}

QList<int> EarlierSeries::above(int count) const
{
    return QList<int>(std::upper_bound(numbers.cbegin(), numbers.cend(), count), numbers.cend());
}

EarlierSeries EarlierSeriesAt(const QString &pieceBase, const PieceNaming &naming)
{
    return EarlierSeries{PiecesPresent(pieceBase, naming)};
}

QStringList RemovePieces(const QString &pieceBase, const PieceNaming &naming,
                         const QList<int> &numbers, const QString &keepPath)
{
    QStringList failed;
    for (int j : numbers) {
        const QString path = PieceName(pieceBase, naming, j);
        if (FileOps::SameFile(path, keepPath) || (!QFile::remove(path) && entryExists(path)))
            failed.append(path);
    }
    return failed;
}
