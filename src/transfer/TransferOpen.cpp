// Opening what a transfer reads and writes: the big file, the file it is
// rebuilt in, the series' lock and each piece, with the checks that keep the
// engine from writing over its own source or one piece over another.

#include "TransferRun.h"

#include "Convert.h"
#include "Outcome.h"
#include "PieceNames.h"
#include "SeriesLock.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileOps;
using Cause = TransferResult::Cause;

namespace {

// The reasons the engine gives where the system has none.
constexpr int WouldOverwriteOwnFileMessage = 907;   // the big file or an earlier piece
constexpr int WouldOverwritePieceMessage = 908;
constexpr int NotRegularFileMessage = 909;

} // namespace

int TransferRun::openBigFileForSplit()
{
    struct stat status;
    m_big = openRegular(m_job.BigPath, O_RDONLY, status);
    if (!m_big)
        return failOpening(Cause::BigFileNotReadable, m_job.BigPath);
    if (!lockFile(m_big.get(), m_job.BigPath))
        return fail(Cause::InUse, m_job.BigPath);
    m_bigIdentity = identityOf(status);
    m_bigStatus = status;
    m_bigSize = qint64(status.st_size);
    ::posix_fadvise(m_big.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return refuseAliasedPieces();
}

// The engine never writes over its own source or one piece over another: a
// planned piece that is the big file, or an earlier piece, under another
// name (a link, another spelling of the path) ends the split before
// anything is written. Each piece is checked again when opened.
int TransferRun::refuseAliasedPieces()
{
    if (m_options.useFreeSpace)
        return 0;
    QSet<FileIdentity> seen{m_bigIdentity};
    for (int j = 1; j <= m_job.PieceCount; ++j) {
        const QString path = PieceName(m_job.PieceBase, m_options.ending, j);
        const FileIdentity piece = identityOfPath(path);
        if (!piece.known)
            continue;
        if (seen.contains(piece))
            return failAt(j, Cause::PieceNotOpened, path, 0, WouldOverwriteOwnFileMessage);
        seen.insert(piece);
    }
    return 0;
}

int TransferRun::openBigFileForJoin()
{
    // A link at the big file's path is followed: the file it names is replaced.
    m_bigTarget = m_job.BigPath;
    const QFileInfo info(m_job.BigPath);
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        m_bigTarget = info.canonicalFilePath();

    struct stat status;
    const bool exists = statPath(m_bigTarget, status);
    if (m_bigTarget.isEmpty() || (exists && !S_ISREG(status.st_mode)))
        return fail(Cause::BigFileNotCreatable, m_job.BigPath,
                    exists && S_ISDIR(status.st_mode) ? EISDIR : 0,
                    exists ? NotRegularFileMessage : 0);
    if (exists) {
        // An old file there must be one this user may replace, and never one
        // of the pieces.
        if (::access(QFile::encodeName(m_bigTarget).constData(), W_OK) != 0)
            return fail(Cause::BigFileNotCreatable, m_bigTarget, errno);
        const FileIdentity old = identityOf(status);
        for (int j = 1; j <= m_job.PieceCount; ++j) {
            if (identityOfPath(PieceName(m_job.PieceBase, m_options.ending, j)).sameFileAs(old))
                return fail(Cause::BigFileNotCreatable, m_bigTarget, 0,
                            WouldOverwritePieceMessage);
        }
        struct stat oldStatus;
        m_oldBig = openRegular(m_bigTarget, O_RDONLY, oldStatus);
        if (m_oldBig && !lockFile(m_oldBig.get(), m_bigTarget))
            return fail(Cause::InUse, m_bigTarget);
    }

    if (const int code = openRebuildFile())
        return code;
    if (exists)
        ::fchmod(m_rebuild.get(), status.st_mode & 07777);   // the replaced file's permissions
    if (m_options.deletePieces)
        flushFolder(FolderOf(m_rebuildPath));   // the file must outlive a crash once pieces go
    m_reserveRebuild = reservingSpeedsUp(m_rebuild.get());
    return 0;
}

// The file the big file is rebuilt in: a new one beside its place, the
// partly rebuilt file a stopped join left (cut back to its whole pieces and
// appended to), or that file emptied when the join starts again in it.
int TransferRun::openRebuildFile()
{
    int error = 0;
    const QString &kept = m_options.resumePath.isEmpty() ? m_options.replacePartial
                                                         : m_options.resumePath;
    if (kept.isEmpty()) {
        m_rebuild = createRebuildFile(m_bigTarget, m_rebuildPath, error);
        if (!m_rebuild)
            return fail(Cause::BigFileNotCreatable, m_bigTarget, error);
        return 0;
    }
    struct stat status;
    const bool resuming = !m_options.resumePath.isEmpty();
    m_rebuild = openRegular(kept, O_WRONLY | (resuming ? 0 : O_TRUNC), status);
    if (!m_rebuild || (resuming && qint64(status.st_size) < m_options.resumeLength))
        return fail(Cause::BigFileNotCreatable, kept, errno);
    m_rebuildPath = kept;
    if (resuming) {
        if (::ftruncate(m_rebuild.get(), off_t(m_options.resumeLength)) != 0
            || ::lseek(m_rebuild.get(), 0, SEEK_END) != off_t(m_options.resumeLength))
            return fail(Cause::BigFileNotCreatable, kept, errno);
        m_pieceTotal = m_options.resumeLength;
        m_piecesDone = m_options.resumeAfter;
        m_resumed = true;
    }
    return 0;
}

int TransferRun::lockSeries()
{
    SeriesLock::State state;
    m_seriesLock = SeriesLock::take(m_job.PieceBase, m_options.ending.ending(), state);
    return state == SeriesLock::State::InUse
               ? fail(Cause::InUse, PieceName(m_job.PieceBase, m_options.ending, 1))
               : 0;
}

int TransferRun::openPieceForSplit(int j, Descriptor &piece, struct stat &status)
{
    if (j == 1 && m_options.beforeFirstPiece)
        m_options.beforeFirstPiece();
    // Opened without truncating: a piece that turns out to be the big file
    // or an earlier piece is left as it is.
    piece = openPiece(O_WRONLY | O_CREAT, status);
    if (!piece)
        return failOpening(Cause::PieceNotOpened, m_job.PiecePath, j);
    const FileIdentity identity = identityOf(status);
    if (identity.sameFileAs(m_bigIdentity) || m_written.contains(identity))
        return failAt(j, Cause::PieceNotOpened, m_job.PiecePath, 0, WouldOverwriteOwnFileMessage);
    if (status.st_size != 0 && ::ftruncate(piece.get(), 0) != 0)
        return failAt(j, Cause::PieceNotOpened, m_job.PiecePath, errno);
    reserveForPiece(piece, identity, m_job.PieceSizes[j]);
    m_job.LastPieceWritten = j;
    m_written.insert(identity);
    m_pieceIdentities[size_t(j)] = identity;
    if (!m_flushEachPiece && !m_pieceVolumes.count(identity.device))
        m_pieceVolumes.emplace(identity.device, Descriptor(::dup(piece.get())));
    return 0;
}

void TransferRun::reserveForPiece(const Descriptor &piece, const FileIdentity &identity, qint64 size)
{
    if (m_options.useFreeSpace || !writesAreLarge(size, 1))
        return;
    const auto volume = m_reserveOnVolume.try_emplace(identity.device, false);
    if (volume.second)
        volume.first->second = reservingSpeedsUp(piece.get());
    if (volume.first->second)
        reserveSpace(piece.get(), 0, size);
}

int TransferRun::openPieceForJoin(int j, Descriptor &piece, struct stat &status)
{
    piece = openPiece(O_RDONLY, status);
    if (!piece)
        return failOpening(Cause::PieceNotOpened, m_job.PiecePath, j);
    if (!m_pause)
        return 0;
    // Measured when its medium is in.
    m_job.PieceSizes[j] = qint64(status.st_size);
    m_measuredSoFar += m_job.PieceSizes[j];
    if (j < m_job.PieceCount) {
        // 1000 × j / (PieceCount − 0.5), spread over the bytes so far
        m_progress.setScale(2 * qint64(TransferProgressMaximum) * j,
                            (2 * qint64(m_job.PieceCount) - 1) * m_measuredSoFar, -1);
    } else {
        m_progress.setScale(TransferProgressMaximum, m_measuredSoFar, m_measuredSoFar);
    }
    if (m_reserveRebuild && writesAreLarge(m_job.PieceSizes[j], 1))
        reserveSpace(m_rebuild.get(), m_pieceTotal, m_job.PieceSizes[j]);
    return 0;
}

// The piece at m_job.PiecePath. Without a change of medium, the pieces are
// opened by name in their folder, which is looked up once (again after any
// question).
Descriptor TransferRun::openPiece(int flags, struct stat &status)
{
    if (!m_pause && !m_pieceFolder) {
#ifdef O_PATH
        constexpr int LookUpOnly = O_PATH;
#else
        constexpr int LookUpOnly = O_RDONLY;
#endif
        m_pieceFolder = Descriptor(::open(QFile::encodeName(FolderOf(m_job.PieceBase)).constData(),
                                          LookUpOnly | O_DIRECTORY | O_CLOEXEC));
    }
    if (m_pieceFolder) {
        return openRegular(FileNamePart(m_job.PiecePath), flags, status, m_pieceFolder.get());
    }
    return openRegular(m_job.PiecePath, flags, status);
}
