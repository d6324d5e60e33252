// Opening what a transfer reads and writes: the big file, the file it is
// rebuilt in, the series' lock and each piece, with the checks that keep the
// engine from writing over its own source or one piece over another.

#include "transfer/TransferRun.h"

#include "split/Convert.h"
#include "transfer/Outcome.h"
#include "split/PieceNames.h"
#include "transfer/SeriesLock.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileOps;
using Cause = TransferResult::Cause;

namespace {

// The reasons the engine gives where the system has none.
constexpr int WouldOverwriteOwnFileMessage = 907;   // the big file or an earlier piece
constexpr int WouldOverwritePieceMessage = 908;
constexpr int NotRegularFileMessage = 909;
constexpr int ReplacedMeanwhileMessage = 933;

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
    // A link at the big file's name is replaced itself: what it points to
    // is left alone, unless it is a piece (then the join is refused, as for
    // a file that is one).
    m_bigTarget = m_job.BigPath;
    m_bigPlace = openFolderOf(m_bigTarget);
    struct stat status;
    const bool exists = m_bigPlace.folder && !m_bigPlace.name.isEmpty()
                        && ::fstatat(m_bigPlace.folder.get(), m_bigPlace.name.constData(), &status,
                                     AT_SYMLINK_NOFOLLOW)
                               == 0;
    if (!m_bigPlace.folder || m_bigPlace.name.isEmpty())
        return fail(Cause::BigFileNotCreatable, m_job.BigPath,
                    m_bigPlace.folder ? EISDIR : errno);
    const bool link = exists && S_ISLNK(status.st_mode);
    if (exists && !link && !S_ISREG(status.st_mode))
        return fail(Cause::BigFileNotCreatable, m_job.BigPath,
                    S_ISDIR(status.st_mode) ? EISDIR : 0, NotRegularFileMessage);
    struct stat named;
    if (exists && statPath(m_bigTarget, named)) {
        const FileIdentity old = identityOf(named);
        for (int j = 1; j <= m_job.PieceCount; ++j) {
            if (identityOfPath(PieceName(m_job.PieceBase, m_options.ending, j)).sameFileAs(old))
                return fail(Cause::BigFileNotCreatable, m_bigTarget, 0,
                            WouldOverwritePieceMessage);
        }
    }
    const bool oldFile = exists && !link;
    if (oldFile) {
        // An old file there must be one this user may replace.
        if (::faccessat(m_bigPlace.folder.get(), m_bigPlace.name.constData(), W_OK, 0) != 0)
            return fail(Cause::BigFileNotCreatable, m_bigTarget, errno);
        struct stat oldStatus;
        Descriptor old(::openat(m_bigPlace.folder.get(), m_bigPlace.name.constData(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (old && ::fstat(old.get(), &oldStatus) == 0 && S_ISREG(oldStatus.st_mode)) {
            m_oldBig = std::move(old);
            if (!lockFile(m_oldBig.get(), m_bigTarget))
                return fail(Cause::InUse, m_bigTarget);
        }
    }

    if (const int code = openRebuildFile())
        return code;
    // The rebuilt file is the user's own: the replaced file's permissions,
    // as far as the umask allows them, else the usual ones.
    if (oldFile)
        ::fchmod(m_rebuild.get(), status.st_mode & 0777 & ~currentUmask());
    // The file must outlive a crash once pieces go.
    if (m_options.deletePieces && !flushFolder(FolderOf(m_rebuildPath)))
        return fail(Cause::RefusedBytes, FolderOf(m_rebuildPath), errno);
    m_reserveRebuild = reservingSpeedsUp(m_rebuild.get());
    return 0;
}

// The file the big file is rebuilt in: a new one beside its place, the
// partly rebuilt file a stopped join left (cut back to its whole pieces and
// appended to), or that file emptied when the join starts again in it. A
// file left is taken over only when it is the one that was checked, still a
// regular file of this user's with one name, and no other join has it.
int TransferRun::openRebuildFile()
{
    int error = 0;
    const QString &kept = m_options.resumePath.isEmpty() ? m_options.replacePartial
                                                         : m_options.resumePath;
    if (kept.isEmpty()) {
        m_rebuild = createRebuildFile(m_bigTarget, m_rebuildPath, error, &m_rebuildPlace.folder);
        if (!m_rebuild)
            return fail(Cause::BigFileNotCreatable, m_bigTarget, error);
        m_rebuildPlace.name = QFile::encodeName(FileNamePart(m_rebuildPath));
        ::flock(m_rebuild.get(), LOCK_EX | LOCK_NB);
        return 0;
    }
    struct stat status;
    const bool resuming = !m_options.resumePath.isEmpty();
    m_rebuildPlace = openFolderOf(kept);
    Untrusted why = Untrusted::None;
    if (m_rebuildPlace.folder)
        m_rebuild = openOwnFile(m_rebuildPlace.folder.get(), m_rebuildPlace.name, O_WRONLY, status, why);
    if (!m_rebuild) {
        // A file refused for what it is gets the catalogue's reason.
        const int error = errno;
        return fail(Cause::BigFileNotCreatable, kept,
                    why == Untrusted::None ? error : 0, UntrustedReason(why));
    }
    if (m_options.keptIdentity.known && !identityOf(status).sameFileAs(m_options.keptIdentity)) {
        m_rebuild.reset();
        return fail(Cause::BigFileNotCreatable, kept, 0,
                    ReplacedMeanwhileMessage);
    }
    int locked;
    do {
        locked = ::flock(m_rebuild.get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0 && errno == EWOULDBLOCK) {
        m_rebuild.reset();
        return fail(Cause::InUse, kept);
    }
    if ((resuming && qint64(status.st_size) < m_options.resumeLength)
        || ::ftruncate(m_rebuild.get(), off_t(resuming ? m_options.resumeLength : 0)) != 0) {
        m_rebuild.reset();
        return fail(Cause::BigFileNotCreatable, kept, errno);
    }
    m_rebuildPath = kept;
    if (resuming) {
        if (::lseek(m_rebuild.get(), 0, SEEK_END) != off_t(m_options.resumeLength))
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
    // Never without the lock: a second transfer of the series would go unseen.
    if (state == SeriesLock::State::Unavailable)
        return fail(Cause::NoLock, {}, errno);
    return state == SeriesLock::State::InUse
               ? fail(Cause::InUse, PieceName(m_job.PieceBase, m_options.ending, 1))
               : 0;
}

int TransferRun::openPieceForSplit(int j, Descriptor &piece, struct stat &status)
{
    if (j == 1 && m_options.beforeFirstPiece)
        m_options.beforeFirstPiece();
    // Opened without truncating: a piece that turns out to be the big file
    // or an earlier piece is left as it is. Whatever else lies under the
    // name and is not the user's own file (a link, another user's file, one
    // of several names) is replaced by a new file, never written through.
    const int opened = pieceFolder();
    const FolderAndName place = opened >= 0 ? FolderAndName{} : openFolderOf(m_job.PiecePath);
    const int folder = opened >= 0 ? opened : place.folder.get();
    const QByteArray name = QFile::encodeName(FileNamePart(m_job.PiecePath));
    struct stat there;
    if (folder >= 0 && ::fstatat(folder, name.constData(), &there, 0) == 0) {
        const FileIdentity identity = identityOf(there);
        if (identity.sameFileAs(m_bigIdentity) || m_written.contains(identity))
            return failAt(j, Cause::PieceNotOpened, m_job.PiecePath, 0, WouldOverwriteOwnFileMessage);
    }
    Untrusted found = Untrusted::None;
    if (folder >= 0)
        piece = openToWriteAnew(folder, name, status, found);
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
    // Holes left for the first pieces take this one's size.
    for (int k = j - 1; k >= 1 && m_leftOut.contains(k) && m_job.PieceSizes[k] < 0; --k) {
        m_job.PieceSizes[k] = m_job.PieceSizes[j];
        m_pieceTotal += m_job.PieceSizes[k];
    }
    if (j < m_job.PieceCount) {
        // 1000 × j / (PieceCount − 0.5), spread over the bytes so far
        m_progress.setScale(2 * qint64(TransferProgressMaximum) * j,
                            (2 * qint64(m_job.PieceCount) - 1) * m_measuredSoFar, -1);
    } else {
        m_progress.setScale(TransferProgressMaximum, m_measuredSoFar, m_measuredSoFar);
    }
    if (m_reserveRebuild && writesAreLarge(m_job.PieceSizes[j], 1) && !holdsHoles(status))
        reserveSpace(m_rebuild.get(), m_pieceTotal, m_job.PieceSizes[j]);
    return 0;
}

// The pieces' folder: without a change of medium the pieces are opened by
// name in it, and it is looked up once (again after any question); -1
// while media change.
int TransferRun::pieceFolder()
{
    if (!m_pause && !m_pieceFolder)
        m_pieceFolder = openFolderOf(m_job.PieceBase).folder;
    return m_pieceFolder ? m_pieceFolder.get() : -1;
}

// The piece at m_job.PiecePath.
Descriptor TransferRun::openPiece(int flags, struct stat &status)
{
    if (const int folder = pieceFolder(); folder >= 0)
        return openRegular(FileNamePart(m_job.PiecePath), flags, status, folder);
    return openRegular(m_job.PiecePath, flags, status);
}
