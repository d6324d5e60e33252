// The end of each piece and of the whole transfer: flushing, the check
// file's verdict, deleting what may go, putting the rebuilt file in place,
// and what a failed transfer leaves behind.

#include "transfer/TransferRun.h"

#include "split/Convert.h"
#include "transfer/CopyObserver.h"
#include "transfer/Outcome.h"
#include "split/PieceNames.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>

using namespace FileOps;
using Cause = TransferResult::Cause;

namespace {

constexpr int ReplacedMeanwhileMessage = 933;

} // namespace

// Each piece's bytes go to the disk when it is done where the pieces are
// asked for one by one, where the big file is to go with them, and where
// the copy follows a slow device.
bool TransferRun::flushesEachPiece() const
{
    return m_flushEachPiece || m_copier->followsDevice();
}

// After its copy: piece j's bytes to the disk where asked, its check, and
// its deletion when a join deletes the pieces.
int TransferRun::finishPiece(int j, const Descriptor &piece)
{
    const int target = m_splitting ? piece.get() : m_rebuild.get();
    // A stream is not for flushing.
    if (flushesEachPiece() && (m_splitting || !m_stream)) {
        if (!m_copier->writeHeld())
            return fail(Cause::RefusedBytes, m_bigTarget, m_copier->error());
        if (!flushData(target))
            return fail(Cause::RefusedBytes,
                        m_splitting ? m_job.PiecePath : m_bigTarget, errno);
    }
    // Before the medium is changed, its folder must know the new piece.
    if (m_splitting && m_pause && !flushFolder(FolderOf(m_job.PiecePath)))
        return fail(Cause::RefusedBytes, FolderOf(m_job.PiecePath), errno);
    if (const int refused = observePieceDone(j, piece)) {
        m_result.piece = refused;
        return failAt(refused, Cause::Damaged, PieceName(m_job.PieceBase, m_options.ending, refused));
    }
    m_pieceTotal += m_job.PieceSizes[j];
    m_piecesDone = j;
    return m_options.deletePieces ? deleteJoinedPiece(j) : 0;
}

// The observer's verdict on piece j, told where its bytes are as copied.
int TransferRun::observePieceDone(int j, const Descriptor &piece)
{
    if (!m_options.observer)
        return 0;
    PieceBytes bytes;
    bytes.piece = j;
    bytes.size = m_job.PieceSizes[j];
    if (!(m_splitting && m_stream)) {
        bytes.source = m_splitting ? m_big.get() : piece.get();
        bytes.offset = m_splitting ? m_pieceTotal : 0;
    }
    return m_options.observer->pieceDone(bytes);
}

// A piece goes only once the rebuilt file holds its bytes on disk. The last
// two stay until the file is in its place: whatever stops the join before,
// a piece that is not the last is then still there, and its size tells
// where the pieces end in the partly rebuilt file when the join goes on;
// a join stopped just before the file is put in place finds every piece
// it needs to go on.
int TransferRun::deleteJoinedPiece(int j)
{
    if (j >= m_job.PieceCount - 1)
        return 0;
    if (!m_copier->writeHeld())
        return fail(Cause::RefusedBytes, m_bigTarget, m_copier->error());
    if (sizeOf(m_rebuild.get()) != m_pieceTotal)
        return fail(Cause::SizesDiffer, m_bigTarget);
    if (!flushesEachPiece() && !flushData(m_rebuild.get()))
        return fail(Cause::RefusedBytes, m_bigTarget, errno);
    deletePiece(j);
    return 0;
}

void TransferRun::deletePiece(int j)
{
    const QString path = PieceName(m_job.PieceBase, m_options.ending, j);
    if (removeFile(path))
        m_piecesDeleted = true;
    else
        m_job.NotDeleted << path;
}

int TransferRun::finishSplit()
{
    // A big file that grew while it was split (or since it was measured for
    // the plan) is not all in the pieces.
    // The check file's sums were read from the big file beside the copy:
    // they are the pieces' only while it stayed as it was; and a big file
    // that is to go must go with its bytes as the pieces hold them.
    if (!m_stream
        && (sizeOf(m_big.get()) != m_pieceTotal
            || ((m_options.observer || m_options.deleteBig) && !unchangedSince(m_big.get(), m_bigStatus))))
        return fail(Cause::BigFileChanged, m_job.BigPath);
    // Onto a slow medium, done means on the medium.
    if (!m_options.deleteBig && !m_copier->followsDevice())
        return 0;

    // The big file goes only when every piece is on the disk, and is still
    // the file of its planned size that this split wrote (those on media
    // changed since were flushed before the change).
    for (const auto &entry : m_pieceVolumes) {
        if (!entry.second)
            return fail(Cause::RefusedBytes, m_job.PiecePath);
        if (!flushVolume(entry.second.get()))
            return fail(Cause::RefusedBytes, m_job.PiecePath, errno);
    }
    if (!m_options.deleteBig)
        return 0;
    QStringList folders;
    for (int j = m_firstOnMedium; j <= m_job.PieceCount; ++j) {
        struct stat status;
        const QString path = PieceName(m_job.PieceBase, m_options.ending, j);
        if (!statPath(path, status))
            return fail(Cause::SizesDiffer, path, errno);
        if (!identityOf(status).sameFileAs(m_pieceIdentities[size_t(j)])
            || qint64(status.st_size) != m_job.PieceSizes[j])
            return fail(Cause::SizesDiffer, path);
        if (!folders.contains(FolderOf(path)))
            folders << FolderOf(path);
    }
    // What must be on the disk before the big file goes (its check file),
    // and what must be gone before it.
    if (m_options.beforeDeletingBig && !m_options.beforeDeletingBig())
        return 0;
    // The pieces' names, and the names gone, must outlive a crash too.
    for (const QString &folder : std::as_const(folders)) {
        if (!flushFolder(folder))
            return fail(Cause::RefusedBytes, folder, errno);
    }
    if (!identityOfPath(m_job.BigPath).sameFileAs(m_bigIdentity) || !removeFile(m_job.BigPath))
        m_job.NotDeleted << m_job.BigPath;
    return 0;
}

int TransferRun::finishJoin()
{
    if (m_stream)
        return 0;   // every piece went whole into the stream, and there is nothing to put in place
    if (const int code = fillLeftOut())
        return code;
    if (sizeOf(m_rebuild.get()) != m_pieceTotal)
        return fail(Cause::SizesDiffer, m_bigTarget);
    if ((m_copier->followsDevice() || m_options.deletePieces) && !flushData(m_rebuild.get()))
        return fail(Cause::RefusedBytes, m_bigTarget, errno);
    // The name must still be the file rebuilt: one put there meanwhile is
    // never moved into the big file's place.
    if (!stillNamedBy(m_rebuildPlace.folder.get(), m_rebuildPlace.name, m_rebuild.get()))
        return fail(Cause::BigFileNotCreatable, m_rebuildPath, 0,
                    ReplacedMeanwhileMessage);
    if (::renameat(m_rebuildPlace.folder.get(), m_rebuildPlace.name.constData(), m_bigPlace.folder.get(),
                   m_bigPlace.name.constData())
        != 0)
        return fail(Cause::BigFileNotCreatable, m_bigTarget, errno);
    m_rebuildPath.clear();
    if (!m_options.deletePieces)
        return 0;
    // The last pieces go once the file's name in its place is on the disk.
    if (!flushFolder(FolderOf(m_bigTarget)))
        return fail(Cause::RefusedBytes, FolderOf(m_bigTarget), errno);
    const int last = m_job.PieceCount;
    if (last - 1 >= 1 && last - 1 > m_options.resumeAfter)
        deletePiece(last - 1);
    deletePiece(last);
    return 0;
}

int TransferRun::fillLeftOut()
{
    if (m_leftOut.isEmpty())
        return 0;
    // A hole at the end is no byte of the file yet.
    if (::ftruncate(m_rebuild.get(), m_pieceTotal) != 0)
        return fail(Cause::RefusedBytes, m_bigTarget, errno);
    if (const int error = releaseMedium())
        return fail(Cause::RefusedBytes, m_job.PiecePath, error);
    QList<qint64> sizes = m_job.PieceSizes.mid(0, m_job.PieceCount + 1);
    if (!m_options.fillLeftOut(m_rebuild.get(), m_rebuildPath, sizes, m_leftOut))
        return failAt(m_leftOut.first(), Cause::NotAllMedia);
    m_pieceTotal = 0;
    for (int j = 1; j <= m_job.PieceCount; ++j) {
        m_job.PieceSizes[j] = sizes.value(j);
        m_pieceTotal += m_job.PieceSizes[j];
    }
    m_leftOut.clear();
    return 0;
}

int TransferRun::leaveBehind(int code)
{
    if (m_splitting) {
        removeCutShortPiece();
        return code;
    }
    if (m_rebuildPath.isEmpty())
        return code;
    // With a piece left out, only the pieces before it are whole.
    if (!m_leftOut.isEmpty()) {
        m_piecesDone = m_leftOut.first() - 1;
        m_pieceTotal = 0;
        for (int j = 1; j <= m_piecesDone; ++j)
            m_pieceTotal += m_job.PieceSizes[j];
        m_leftOut.clear();
    }
    keepOnlyWrittenPieces();
    // A rebuilt file that cannot be put in place would not be put there by
    // a join run again either.
    const bool cannotBePlaced = m_result.cause == Cause::BigFileNotCreatable && !m_piecesDeleted;
    if ((m_piecesDone == 0 || cannotBePlaced) && !m_resumed) {
        // Not one piece is in (or it could never be used): the rebuilt file
        // goes, and an old file at the big file's path was never touched.
        if (stillNamedBy(m_rebuildPlace.folder.get(), m_rebuildPlace.name, m_rebuild.get()))
            ::unlinkat(m_rebuildPlace.folder.get(), m_rebuildPlace.name.constData(), 0);
        m_rebuild.reset();
        return code;
    }
    // The rebuilt file is kept holding exactly the pieces that were checked,
    // so that a join run again goes on from it; the bytes of pieces that
    // have gone exist only there.
    if (::ftruncate(m_rebuild.get(), m_pieceTotal) == 0)
        flushData(m_rebuild.get());
    m_job.PartialPath = m_rebuildPath;
    m_job.PartialPieces = m_piecesDone;
    return code;
}

// Bytes of small pieces still held go into the rebuilt file first. Where
// it refused some, the pieces counted as in stop before the first of them.
void TransferRun::keepOnlyWrittenPieces()
{
    m_copier->writeHeld();
    const qint64 missing = m_copier->missingFrom();
    if (missing < 0)
        return;
    while (m_piecesDone > m_options.resumeAfter && m_pieceTotal > missing) {
        m_pieceTotal -= m_job.PieceSizes[m_piecesDone];
        --m_piecesDone;
    }
}

// A split that stopped leaves only whole pieces: the one it was writing goes,
// when its name still is the file this split wrote.
void TransferRun::removeCutShortPiece()
{
    const int j = m_job.LastPieceWritten;
    if (j <= m_piecesDone || size_t(j) >= m_pieceIdentities.size())
        return;
    const QString path = PieceName(m_job.PieceBase, m_options.ending, j);
    if (identityOfPath(path).sameFileAs(m_pieceIdentities[size_t(j)])) {
        m_pieceIdentities[size_t(j)] = FileIdentity{};
        if (!removeFile(path))
            return;
    }
    m_job.LastPieceWritten = m_piecesDone;
}

