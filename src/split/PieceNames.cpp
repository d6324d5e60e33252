#include "PieceNames.h"

#include <QDir>

namespace {

bool isSeparator(QChar c)
{
#ifdef Q_OS_WIN
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
#else
    return c == QLatin1Char('/');
#endif
}

qsizetype lastSeparator(const QString &path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path.at(i)))
            return i;
    }
    return -1;
}

} // namespace

QString PieceName(const QString &pieceBase, const QString &ending, int j)
{
    return pieceBase + ending + QString::number(j);
}

QString FileNamePart(const QString &path)
{
    return path.mid(lastSeparator(path) + 1);
}

QString JoinFolder(const QString &folder, const QString &name)
{
    if (!folder.isEmpty() && isSeparator(folder.back()))
        return folder + name;
    return folder + QDir::separator() + name;
}

QString FolderOf(const QString &path)
{
    const qsizetype separator = lastSeparator(path);
    if (separator < 0)
        return QString();
    // Keep the separator of a root ("/" or "C:\"), drop it otherwise.
#ifdef Q_OS_WIN
    const bool root = separator == 0 || (separator == 2 && path.at(1) == QLatin1Char(':'));
#else
    const bool root = separator == 0;
#endif
    return path.left(root ? separator + 1 : separator);
}
