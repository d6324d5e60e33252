#include "join/Series.h"

#include "base/Drives.h"
#include "i18n/MessageTexts.h"
#include "join/PieceFile.h"
#include "split/PieceNames.h"
#include "base/WorkThreads.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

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
    PieceSizes(const QString &pieceBase, const PieceNaming &naming)
        : m_pieceBase(pieceBase), m_naming(naming)
    {
#ifdef Q_OS_UNIX
        const QString folder = FolderOf(pieceBase);
        m_folder = ::open(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                          LookUpOnly | O_DIRECTORY | O_CLOEXEC);
        m_baseName = FileNamePart(pieceBase);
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
        const QString suffix = m_naming.suffix(n);
        if (suffix.isEmpty())
            return -1;   // the naming has no name for it: the series ends
#ifdef Q_OS_UNIX
        struct stat status;
        const bool found = m_folder >= 0
            ? ::fstatat(m_folder, QFile::encodeName(m_baseName + suffix).constData(),
                        &status, 0) == 0
            : ::stat(QFile::encodeName(m_pieceBase + suffix).constData(), &status) == 0;
        return found && S_ISREG(status.st_mode) ? qint64(status.st_size) : -1;
#else
        const QFileInfo info(m_pieceBase + suffix);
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
    const PieceNaming m_naming;
#ifdef Q_OS_UNIX
    int m_folder = -1;
    QString m_baseName;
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

namespace {

// The names of two letters, aa to zz.
constexpr int TwoLetterNames = 26 * 26;

bool isPieceFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The length of the run of characters from low to high at the end of text.
qsizetype trailingRun(const QString &text, char low, char high)
{
    qsizetype run = 0;
    while (run < text.size()) {
        const QChar c = text.at(text.size() - 1 - run);
        if (c < QLatin1Char(low) || c > QLatin1Char(high))
            break;
        ++run;
    }
    return run;
}

LocatedSeries foreignSeries(const QString &base, const PieceNaming &naming)
{
    return {base, naming, FileNamePart(base) == QLatin1String("x")};
}

// A series of two-character names that GNU split may have widened: its
// names agree up to xyz (x89). It is the widening one when the chosen name
// is of that series only (xzaaa, x9000), or when the first longer name is
// there and the chosen one is no name of the fixed width only (xza, x90).
PieceNaming widenedIfSo(const QString &base, const PieceNaming &fixed, const QString &chosenSuffix)
{
    const PieceNaming widening = fixed.widening();
    if (widening == fixed)
        return fixed;
    const int chosen = widening.numberOf(chosenSuffix);
    if (chosen > 0 && widening.suffix(chosen).size() > fixed.suffix(1).size())
        return widening;
    if (chosen == 0)
        return fixed;
    // The first name that is longer in the widening series.
    int firstLonger = 1;
    while (widening.suffix(firstLonger).size() == fixed.suffix(1).size())
        ++firstLonger;
    return isPieceFile(PieceName(base, widening, firstLonger)) ? widening : fixed;
}

} // namespace

bool NamesFirstPieceOfOtherTool(const QString &path)
{
    const QString name = FileNamePart(path);
    const QLatin1String numbered(".001");
    return (name.endsWith(numbered) && name.size() > numbered.size())
        || name == QLatin1String("xaa") || name == QLatin1String("x00");
}

LocatedSeries LocateSeries(const QString &chosenPath, const QString &ending)
{
    // The program's own names.
    LocatedSeries own{DerivePieceBase(chosenPath, ending), PieceNaming(ending), false};
    if (!own.pieceBase.isEmpty()) {
        const QString number = chosenPath.mid(own.pieceBase.size() + ending.size());
        QList<int> widths;
        if (!number.startsWith(QLatin1Char('0')))
            widths.append(0);
        if (trailingRun(number, '0', '9') == number.size() && number.size() <= MaxPieceDigits
            && (number.size() > 1 || widths.isEmpty()))
            widths.append(int(number.size()));
        for (const int width : widths) {
            const PieceNaming naming = PieceNaming::OwnWithDigits(ending, width);
            if (isPieceFile(PieceName(own.pieceBase, naming, 1)))
                return {own.pieceBase, naming, false};
        }
        own.naming = PieceNaming::OwnWithDigits(ending, widths.value(0));
    }

    // Other tools' numbers: BASE.001, BASE.000, x00, and GNU split's
    // widened x9000.
    const QString name = FileNamePart(chosenPath);
    const qsizetype digits = trailingRun(name, '0', '9');
    if (digits >= 1 && digits <= MaxPieceDigits) {
        const QString stem = chosenPath.chopped(digits);
        const bool dotted = stem.endsWith(QLatin1Char('.'));
        const QString base = dotted ? stem.chopped(1) : stem;
        if (!FileNamePart(base).isEmpty()) {
            const QString separator = dotted ? QStringLiteral(".") : QString();
            const QString suffix = chosenPath.mid(base.size());
            const bool fromZero = isPieceFile(stem + QString(digits, QLatin1Char('0')));
            const PieceNaming naming = PieceNaming::Numbered(separator, int(digits), fromZero ? 0 : 1);
            if (isPieceFile(PieceName(base, naming, 1)))
                return foreignSeries(base, widenedIfSo(base, naming, suffix));
            const PieceNaming widening = PieceNaming::Widening(true, separator);
            if (widening.numberOf(suffix) > 0 && isPieceFile(PieceName(base, widening, 1)))
                return foreignSeries(base, widening);
        }
    }

    // GNU split's letters: the shortest base whose first piece is there;
    // of one base, a widened name (xzaaa) before the fixed width of its
    // letters.
    const qsizetype letters = trailingRun(name, 'a', 'z');
    const PieceNaming widening = PieceNaming::Widening(false);
    for (qsizetype width = letters; width >= 1; --width) {
        const QString base = chosenPath.chopped(width);
        if (FileNamePart(base).isEmpty())
            continue;
        const QString suffix = chosenPath.right(width);
        if (width > 2 && widening.numberOf(suffix) > 0 && isPieceFile(PieceName(base, widening, 1)))
            return foreignSeries(base, widening);
        const PieceNaming naming = PieceNaming::Lettered(int(width));
        if (!isPieceFile(PieceName(base, naming, 1)))
            continue;
        // A prefix ending in a (split ... formula makes formulaaa, formulaab,
        // ...) reads as more letters under a shorter prefix as well: split's
        // default two letters are taken unless the series goes on past the
        // names the two readings share (partbaa after partazz under -a 3).
        // Under split's own prefix x, xaaa is split -a 3's name, not one of
        // a prefix xa.
        const qsizetype extra = width - 2;
        if (extra > 0 && FileNamePart(base) != QLatin1String("x")
            && suffix.left(extra) == QString(extra, QLatin1Char('a'))
            && !isPieceFile(PieceName(base, naming, TwoLetterNames + 1))) {
            const QString longer = base + suffix.left(extra);
            const PieceNaming two = PieceNaming::Lettered(2);
            return foreignSeries(longer, widenedIfSo(longer, two, suffix.right(2)));
        }
        return foreignSeries(base, widenedIfSo(base, naming, suffix));
    }
    return own;
}

bool CountMustBeAsked(PauseMode pauseMode, const QString &pieceBase)
{
    return PauseBeforeEachPiece(pauseMode, pieceBase);
}

namespace {

// A series is measured one piece after another up to this number. A longer
// one (a split into diskettes of a big file can make tens of thousands of
// pieces) is measured on by several threads at once, a block of numbers
// each, since the lookups are independent of each other and there they are
// most of what a join does before its first byte.
constexpr int MeasuredInTurn = 1024;
constexpr int BlockOfPieces = 1024;
constexpr int MostMeasuringThreads = 8;

// Measures pieces first, first + 1, ... until the first number missing, in
// blocks on several threads, and appends their sizes to sizes. Returns the
// first number missing.
qint64 MeasureOnInBlocks(const PieceSizes &pieces, qint64 first, QList<qint64> &sizes)
{
    const int threads = qMax(2, UsefulThreads(MostMeasuringThreads));
    std::atomic<qint64> nextBlock{0};
    std::atomic<qint64> firstMissing{std::numeric_limits<qint64>::max()};
    std::mutex found;
    std::map<qint64, std::vector<qint64>> blocks;   // by block number: the sizes measured in it

    const auto measure = [&] {
        for (;;) {
            const qint64 block = nextBlock++;
            const qint64 start = first + block * BlockOfPieces;
            if (start >= firstMissing.load() || start > std::numeric_limits<int>::max())
                return;
            std::vector<qint64> measured;
            measured.reserve(BlockOfPieces);
            for (qint64 n = start; n < start + BlockOfPieces && n < firstMissing.load(); ++n) {
                const qint64 size = pieces.of(int(n));
                if (size < 0) {
                    qint64 known = firstMissing.load();
                    while (n < known && !firstMissing.compare_exchange_weak(known, n)) {
                    }
                    break;
                }
                measured.push_back(size);
            }
            const std::lock_guard lock(found);
            blocks.emplace(block, std::move(measured));
        }
    };
    RunOnThreads(threads, measure);

    // Every number below the first missing one lies in a block that was
    // measured up to its end or up to that number; the series ends at the
    // first number not measured, whatever the reason.
    const qint64 end = qMin<qint64>(firstMissing.load(), qint64(std::numeric_limits<int>::max()) + 1);
    qint64 next = first;
    for (const auto &[block, measured] : blocks) {
        const qint64 start = first + block * BlockOfPieces;
        if (start != next || start >= end)
            break;
        const qint64 wanted = qMin<qint64>(BlockOfPieces, end - start);
        if (qint64(measured.size()) < wanted) {
            for (const qint64 size : measured)
                sizes.append(size);
            return start + qint64(measured.size());
        }
        for (qint64 k = 0; k < wanted; ++k)
            sizes.append(measured[size_t(k)]);
        next = start + wanted;
    }
    return next;
}

} // namespace

SeriesCount CountSeries(const QString &pieceBase, const PieceNaming &naming)
{
    SeriesCount series;
    series.sizes.append(0);
    const PieceSizes pieces(pieceBase, naming);
    qint64 missing = 0;
    for (int n = 1; n <= MeasuredInTurn && missing == 0; ++n) {
        const qint64 size = pieces.of(n);
        if (size < 0)
            missing = n;
        else
            series.sizes.append(size);
    }
    if (missing == 0)
        missing = MeasureOnInBlocks(pieces, MeasuredInTurn + 1, series.sizes);
    for (qsizetype n = 1; n < series.sizes.size(); ++n)
        series.total += series.sizes[n];
    series.firstMissing = PieceName(pieceBase, naming, int(qMin<qint64>(missing, std::numeric_limits<int>::max())));
    series.firstFound = series.sizes.size() > 1;
    // A piece that is there but is no regular file ends the count without
    // ending the series: one more lookup tells it from a missing number.
    if (missing <= std::numeric_limits<int>::max() && FileEntryAt(series.firstMissing) == FileEntry::NotRegular)
        series.notRegular = int(missing);
    return series;
}

QString NotRegularPieceText(const SeriesCount &series)
{
    constexpr int NotRegularMessage = 750;
    return series.notRegular == 0 ? QString() : Msg(NotRegularMessage) + series.firstMissing;
}
