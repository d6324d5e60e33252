#include "join/SeriesFolder.h"

#include "base/FileOps.h"
#include "split/PieceNames.h"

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

FolderEntries::FolderEntries(const QString &folder)
    : m_folder(folder)
{
    const QString listed = folder.isEmpty() ? QStringLiteral(".") : folder;
#ifdef Q_OS_UNIX
    DIR *listing = ::opendir(QFile::encodeName(listed).constData());
    if (!listing)
        return;
    while (const dirent *entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        m_starts.append(m_names.size());
        m_names.append(entry->d_name, qsizetype(std::strlen(entry->d_name)) + 1);
        m_types.append(entry->d_type);
    }
    ::closedir(listing);
#else
    QDirIterator entries(listed, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QByteArray name = entries.fileName().toUtf8();
        m_starts.append(m_names.size());
        m_names.append(name.constData(), name.size() + 1);
        m_types.append(entries.fileInfo().isDir() ? 1 : 0);
    }
#endif
}

QStringList FolderEntries::startingWith(const QString &prefix) const
{
    QStringList names;
#ifdef Q_OS_UNIX
    const QByteArray encodedPrefix = QFile::encodeName(prefix);
#else
    const QByteArray encodedPrefix = prefix.toUtf8();
#endif
    for (const qsizetype start : m_starts) {
        const char *name = m_names.constData() + start;
        if (std::strncmp(name, encodedPrefix.constData(), size_t(encodedPrefix.size())) != 0)
            continue;
#ifdef Q_OS_UNIX
        const QString decoded = QFile::decodeName(name);
#else
        const QString decoded = QString::fromUtf8(name);
#endif
        if (decoded.startsWith(prefix))
            names.append(decoded);
    }
    return names;
}

QList<int> FolderEntries::piecesOf(const QString &pieceBase, const PieceNaming &naming) const
{
    QList<int> numbers;
    const QString baseName = FileNamePart(pieceBase);
    if (baseName.isEmpty() || (naming.isOwn() && naming.ending().isEmpty()))
        return numbers;
    // Names first, in the file system's encoding: only the entries that
    // start like a piece are decoded.
#ifdef Q_OS_UNIX
    const QByteArray encodedFolder = QFile::encodeName(folderOfBase(pieceBase));
    const QByteArray encodedPrefix = QFile::encodeName(baseName + naming.ending());
#else
    const QByteArray encodedPrefix = (baseName + naming.ending()).toUtf8();
#endif
    for (qsizetype i = 0; i < m_starts.size(); ++i) {
        const char *name = m_names.constData() + m_starts[i];
        if (std::strncmp(name, encodedPrefix.constData(), size_t(encodedPrefix.size())) != 0)
            continue;
#ifdef Q_OS_UNIX
        const int number = PieceNumberOf(QFile::decodeName(name), baseName, naming);
        if (number > 0 && !isFolder(encodedFolder, name, m_types[i]))
            numbers.append(number);
#else
        const int number = PieceNumberOf(QString::fromUtf8(name), baseName, naming);
        if (number > 0 && m_types[i] == 0)
            numbers.append(number);
#endif
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

QList<int> PiecesPresent(const QString &pieceBase, const PieceNaming &naming)
{
    if (FileNamePart(pieceBase).isEmpty() || (naming.isOwn() && naming.ending().isEmpty()))
        return {};
    return FolderEntries(FolderOf(pieceBase)).piecesOf(pieceBase, naming);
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
