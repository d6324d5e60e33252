#include "Series.h"

#include "Drives.h"
#include "PieceNames.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Reads the sizes of the pieces of one series from their directory entries,
// without opening them: -1 for a piece that is not there as a regular file.
// On Unix the pieces' folder is looked up once and each piece by its name
// in it, so that a long series costs one short lookup per piece.
class PieceSizes
{
public:
    PieceSizes(const QString &pieceBase, const QString &ending)
        : m_pieceBase(pieceBase), m_ending(ending)
    {
#ifdef Q_OS_UNIX
        const QString folder = FolderOf(pieceBase);
        m_folder = ::open(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                          LookUpOnly | O_DIRECTORY | O_CLOEXEC);
        m_namePrefix = FileNamePart(pieceBase) + ending;
#endif
    }
    ~PieceSizes()
    {
#ifdef Q_OS_UNIX
        if (m_folder >= 0)
            ::close(m_folder);
#endif
    }
    PieceSizes(const PieceSizes &) = delete;
    PieceSizes &operator=(const PieceSizes &) = delete;

    qint64 of(int n) const
    {
#ifdef Q_OS_UNIX
        struct stat status;
        const bool found = m_folder >= 0
            ? ::fstatat(m_folder, QFile::encodeName(m_namePrefix + QString::number(n)).constData(),
                        &status, 0) == 0
            : ::stat(QFile::encodeName(PieceName(m_pieceBase, m_ending, n)).constData(), &status) == 0;
        return found && S_ISREG(status.st_mode) ? qint64(status.st_size) : -1;
#else
        const QFileInfo info(PieceName(m_pieceBase, m_ending, n));
        return info.isFile() ? info.size() : -1;
#endif
    }

private:
#if defined(Q_OS_UNIX) && defined(O_PATH)
    static constexpr int LookUpOnly = O_PATH;
#elif defined(Q_OS_UNIX)
    static constexpr int LookUpOnly = O_RDONLY;
#endif
    const QString m_pieceBase;
    const QString m_ending;
#ifdef Q_OS_UNIX
    int m_folder = -1;
    QString m_namePrefix;
#endif
};

} // namespace

QString DerivePieceBase(const QString &chosenPath, const QString &ending)
{
    // The occurrence must leave at least one character after it, so the last
    // possible start is size - ending.size() - 1.
    const qsizetype lastStart = chosenPath.size() - ending.size() - 1;
    if (ending.isEmpty() || lastStart < 0)
        return QString();
    const qsizetype start = chosenPath.lastIndexOf(ending, lastStart, Qt::CaseSensitive);
    return start < 0 ? QString() : chosenPath.left(start);
}

bool CountMustBeAsked(int pauseMode, const QString &pieceBase)
{
    return PauseBeforeEachPiece(pauseMode, pieceBase);
}

SeriesCount CountSeries(const QString &pieceBase, const QString &ending)
{
    SeriesCount series;
    series.sizes.append(0);
    const PieceSizes pieces(pieceBase, ending);
    for (int n = 1;; ++n) {
        const qint64 size = pieces.of(n);
        if (size < 0) {
            series.firstMissing = PieceName(pieceBase, ending, n);
            break;
        }
        series.sizes.append(size);
        series.total += size;
    }
    series.firstFound = series.sizes.size() > 1;
    return series;
}
