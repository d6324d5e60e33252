#include "transfer/TransferRun.h"

#include "transfer/Engine.h"

#include "split/Convert.h"
#include "transfer/CopyObserver.h"
#include "base/Drives.h"
#include "i18n/MessageTexts.h"
#include "transfer/Outcome.h"
#include "split/PieceNames.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>

using namespace FileOps;
using Cause = TransferResult::Cause;

namespace {

// Catalogue numbers of the engine's prompts.
constexpr int ReadyForPieceMessage = 55;
constexpr int ChangeDisketteMessage = 56;
constexpr int NoSpaceMessage = 230;
constexpr int FileMissingMessage = 95;
constexpr int GoOnWithoutPieceMessage = 564;
// The outcome of a question for a piece's medium that left the piece out.
constexpr int LeftOutCode = -1;
// The reason the engine gives where the system has none.
constexpr int NotRegularFileMessage = 909;

// Up to this many pieces, a split that deletes the big file flushes each
// piece as it is done; a longer series is flushed once per volume.
constexpr int ManyPiecesToFlushOneByOne = 256;

} // namespace

TransferRun::TransferRun(Convert &job, TransferUi &ui, bool splitting, const TransferOptions &options)
    : m_job(job), m_ui(ui), m_splitting(splitting), m_options(options),
      m_stream(job.BigStream >= 0), m_progress(ui)
{
}

int TransferRun::fail(Cause cause, const QString &path, int osError, int reasonMessage)
{
    return failAt(m_result.piece, cause, path, osError, reasonMessage);
}

int TransferRun::failAt(int piece, Cause cause, const QString &path, int osError, int reasonMessage)
{
    m_result.cause = cause;
    m_result.piece = piece;
    m_result.code = OutcomeCode(cause, piece);
    m_result.path = path;
    m_result.osError = osError;
    m_result.reasonMessage = osError == 0 ? reasonMessage : 0;
    return m_result.code;
}

// After a file at path could not be opened: errno says why, and its absence
// that the file is not a regular one (FileOps::openRegular).
int TransferRun::failOpening(Cause cause, const QString &path, int piece)
{
    const int error = errno;
    return failAt(piece, cause, path, error, NotRegularFileMessage);
}

qint64 TransferRun::freeSpace(const QString &folder) const
{
    return m_job.MeasureFreeSpace ? m_job.MeasureFreeSpace(folder) : FreeSpace(folder);
}

TransferResult TransferRun::run()
{
    m_job.PartialPath.clear();
    m_job.PartialPieces = 0;
    m_job.LastPieceWritten = 0;
    m_job.NotDeleted.clear();
    m_job.ChangedPiece = 0;
    if (m_job.PieceSizes.size() < qsizetype(m_job.PieceCount) + 1)
        m_job.ResizePieceSizes(m_job.PieceCount);

    if (const int code = prepare()) {
        m_result.code = code;
        return m_result;
    }
    m_ui.transferStarted();
    m_progress.reset();

    int code = transferPieces();
    if (m_options.observer)
        m_options.observer->releasePieces(true);
    if (code == 0)
        m_progress.complete();
    m_ui.piecesEnded(code == 0);
    m_progress.reset();
    if (code == 0)
        code = m_splitting ? finishSplit() : finishJoin();
    if (code != 0) {
        leaveBehind(code);
        m_result.code = code;
        return m_result;
    }
    m_job.LastPieceWritten = 0;
    return m_result;
}

// Opens the big file and takes the locks; nothing else has been touched
// when this fails.
int TransferRun::prepare()
{
    // A join of no pieces at all (a diskette count never given) has nothing
    // to rebuild and must not replace a file with an empty one.
    if (!m_splitting && m_job.PieceCount <= 0)
        return fail(Cause::NotAllMedia);
    if (const int code = !m_splitting    ? lockSeries()
                         : m_stream      ? openStreamForSplit()
                                         : openBigFileForSplit())
        return code;
    if (const int code = m_splitting ? lockSeries()
                         : m_stream  ? openStreamForJoin()
                                     : openBigFileForJoin())
        return code;

    m_pause = m_options.media.pauseBeforeEachPiece;
    // What a piece's target holds is brought to the disk when the piece is
    // done: before the next medium is asked for, and, when the big file is
    // to go, so that it goes only with its pieces on the disk. Only this
    // program's bytes are waited for then; a long series of small pieces,
    // where that would cost a journal commit each, is flushed once per volume
    // at the end instead.
    m_flushEachPiece =
        m_pause || (m_options.deleteBig && m_job.PieceCount <= ManyPiecesToFlushOneByOne);
    if (m_options.useFreeSpace) {
        m_job.PieceCount = 1;
        m_job.ResizePieceSizes(1);
        m_job.PieceDrive = FolderOf(m_job.PieceBase);
        m_remaining = m_bigSize;
    }
    CopierSettings settings;
    settings.bufferLimit = m_options.bufferLimit;
    // The kernel copies between regular files only. A pipe that a join
    // writes into is given copies of the bytes, not the pieces' cached
    // pages: those would change with a piece written to after its check,
    // and be lost to the reader when a deleted piece's pages go.
    settings.kernelCopy = m_job.UseKernelCopy && !m_stream;
    settings.streamSource = m_stream && m_splitting;
    settings.streamTarget = m_stream && !m_splitting;
    settings.followDevice = !m_stream && m_options.media.followDevice;
    settings.presumeSlowDevice = !m_stream && m_options.media.presumeSlowDevice;
    settings.allocate = m_job.AllocateBuffer;
    // A join's small pieces go into the rebuilt file many to a write, where
    // nothing is flushed piece by piece.
    settings.holdSmallWrites = !m_splitting && !m_stream && !m_pause;
    m_copier.emplace(settings, m_ui, m_progress);
    return 0;
}

int TransferRun::transferPieces()
{
    // A join that goes on from a partly rebuilt file starts after its pieces.
    const int first = m_splitting ? 1 : m_piecesDone + 1;
    qint64 total = 0;   // the bytes to move, unless a join measures them as it goes
    if (m_splitting) {
        total = m_bigSize;
    } else if (!m_pause) {
        for (int j = first; j <= m_job.PieceCount; ++j)
            total += m_job.PieceSizes[j];
    }
    // A join with a pause measures each piece when its medium is in and
    // works out its scale piece by piece.
    if (m_splitting && m_stream)
        m_progress.setScale(0, 0, -1);   // the total is known only at the stream's end
    else if (m_splitting || !m_pause)
        m_progress.setScale(TransferProgressMaximum, total, total);

    // Where it helps, a target's blocks are set aside before its bytes come:
    // the rebuilt file's for the whole series at once (piece by piece when
    // each is measured on its medium), each piece's when it is opened. A
    // split by free space fills the disk, so nothing is set aside there;
    // nor for pieces with holes, which the rebuilt file keeps: the blocks
    // of the holes would be taken from other writers only to be given back.
    if (m_reserveRebuild && !m_pause && writesAreLarge(total, m_job.PieceCount - first + 1)
        && !piecesHoldHoles(first))
        reserveSpace(m_rebuild.get(), m_pieceTotal, total);
    if (m_splitting)
        m_pieceIdentities.assign(size_t(m_job.PieceCount) + 1, FileIdentity{});
    // A split's plan fixed from the start goes to the observer with its first piece.
    if (m_splitting && !m_stream && !m_options.useFreeSpace && m_options.observer)
        m_plan = m_job.PieceSizes.mid(0, m_job.PieceCount + 1);

    for (int j = first; j <= m_job.PieceCount; ++j) {
        if (const int code = preparePiece(j); code == LeftOutCode) {
            leaveOut(j);
            continue;
        } else if (code != 0) {
            return code;
        }
        m_job.PiecePath = PieceName(m_job.PieceBase, m_options.ending, j);
        struct stat status;
        Descriptor piece;
        if (const int code = m_splitting ? openPieceForSplit(j, piece, status)
                                         : openPieceForJoin(j, piece, status))
            return code;
        m_ui.pieceStarted(j, m_job.PiecePath, m_job.PieceSizes[j]);
        if (const int code = copyPiece(j, piece, status))
            return code;
        if (const int code = finishPiece(j, piece))
            return code;
        m_ui.pieceFinished(j);
        if (m_splitting && m_stream) {
            if (const int code = continueStream())
                return code;
        }
    }
    if (!m_copier->writeHeld())
        return fail(Cause::RefusedBytes, m_bigTarget, m_copier->error());
    if (!m_copier->settleDevice())
        return fail(Cause::RefusedBytes, m_splitting ? m_job.PiecePath : m_bigTarget, m_copier->error());
    return 0;
}

// The questions and the sizing before piece j.
int TransferRun::preparePiece(int j)
{
    if (m_pause) {
        if (const int code = askForMedium(j))
            return code;
    }
    if (m_options.useFreeSpace)
        return sizeByFreeSpace(j);
    if (m_splitting && m_stream)
        m_job.PieceSizes[j] = m_streamPieceSize;
    return 0;
}

// A join asks again while the medium given does not hold piece j: an
// empty medium, or the wrong one, is a slip of the hand, not the end.
int TransferRun::askForMedium(int j)
{
    const QString ready = Msg(ReadyForPieceMessage) + QString::number(j) + QLatin1Char('?');
    if (const int code = askWithMediumFree(ready, TransferUi::Icon::Question))
        return code;
    const QString path = PieceName(m_job.PieceBase, m_options.ending, j);
    const auto absent = [&path] {
        struct stat status;
        return !statPath(path, status) && errno == ENOENT;
    };
    while (!m_splitting && absent()) {
        if (const int code = askWithMediumFree(Msg(FileMissingMessage) + path + QLatin1Char('\n') + ready,
                                               TransferUi::Icon::Warning))
            return leavesOut(j) ? LeftOutCode : code;
    }
    return 0;
}

// No to the question for a piece's medium ends the join; a medium given
// without the piece, and given up (No when asked again), may be lost: the
// join then asks whether to go on without it. Only a join that keeps its
// pieces may leave one out: the bytes after the
// hole would otherwise be lost with their pieces when the hole cannot be
// filled.
bool TransferRun::leavesOut(int j)
{
    if (m_splitting || m_stream || !m_options.fillLeftOut || m_options.deletePieces)
        return false;
    if (m_ui.askYesNo(Msg(GoOnWithoutPieceMessage).arg(j), Msg(ChangeDisketteMessage), TransferUi::Icon::Warning)
        == TransferUi::Answer::No)
        return false;
    m_result = TransferResult{};
    return true;
}

// The piece's bytes are a hole of the size the piece before it has; the
// first piece's that of the piece after it, once that one is measured.
void TransferRun::leaveOut(int j)
{
    m_leftOut.append(j);
    if (m_options.pieceLeftOut)
        m_options.pieceLeftOut(j);
    m_job.PieceSizes[j] = j > 1 ? m_job.PieceSizes[j - 1] : -1;
    if (m_job.PieceSizes[j] > 0)
        m_pieceTotal += m_job.PieceSizes[j];
    m_piecesDone = j;
}

// Piece j gets the free space of the medium that is there now (measured
// after any answer), or the rest of the big file when that is less.
int TransferRun::sizeByFreeSpace(int j)
{
    while (freeSpace(m_job.PieceDrive) <= 0) {
        if (const int code = askWithMediumFree(Msg(NoSpaceMessage) + Msg(ReadyForPieceMessage)
                                                   + QString::number(j) + QLatin1Char('?'),
                                               TransferUi::Icon::Warning))
            return code;
    }
    const qint64 free = qMax<qint64>(0, freeSpace(m_job.PieceDrive));
    if (m_stream) {
        // Where a stream's series ends, the stream decides.
        m_job.PieceSizes[j] = qMax<qint64>(1, free);
        return 0;
    }
    if (free >= m_remaining) {
        m_job.PieceSizes[j] = m_remaining;
        m_remaining = 0;
    } else {
        m_job.PieceSizes[j] = free;
        m_remaining -= free;
        ++m_job.PieceCount;
        m_job.ResizePieceSizes(m_job.PieceCount);
        m_pieceIdentities.resize(size_t(m_job.PieceCount) + 1);
    }
    return 0;
}

// Copies piece j and checks the sizes on the open files: what the target
// took, and the piece's size on disk (as written, or as found when joining).
// The check file's sums are read beside the copy, from the same bytes.
int TransferRun::copyPiece(int j, const Descriptor &piece, const struct stat &status)
{
    PieceSpan span;
    span.piece = j;
    span.size = m_job.PieceSizes[j];
    span.source = m_splitting ? m_big.get() : piece.get();
    span.sourceOffset = m_splitting ? m_pieceTotal : 0;
    span.target = m_splitting ? piece.get() : m_rebuild.get();
    span.targetOffset = m_splitting ? 0 : m_pieceTotal;
    CopyObserver *const observer = m_options.observer;
    PieceBytes bytes;
    bytes.piece = j;
    bytes.size = span.size;
    // A stream cannot be read again: its bytes always pass the buffer.
    if (!(m_splitting && m_stream)) {
        bytes.source = span.source;
        bytes.offset = span.sourceOffset;
        bytes.opened = m_splitting ? &m_bigStatus : &status;
    }
    if (j == 1 && !m_plan.isEmpty())
        bytes.plan = &m_plan;
    CopyObserver *const seer =
        observer && (observer->pieceOpened(bytes) || bytes.source < 0) ? observer : nullptr;
    int error = 0;
    const qint64 copied = m_splitting && m_stream ? copyFromStream(span, seer, error)
                                                  : m_copier->copy(span, seer);
    if (m_splitting && copied != span.size)
        releaseReserve(span.target);   // a rebuilt file is cut or removed when the join fails
    if (m_copier->cancelled())
        return fail(Cause::Cancelled);
    // Bytes held from earlier pieces that the rebuilt file refused end the
    // join, whatever this piece's copy counted.
    if (m_copier->missingFrom() >= 0)
        return fail(Cause::RefusedBytes, m_bigTarget, m_copier->error());
    // A stream that ends within a piece makes it the last, as long as it came.
    if (m_splitting && m_stream && copied < span.size && error == 0 && m_copier->error() == 0) {
        span.size = copied;
        m_job.PieceSizes[j] = copied;
        m_streamEnded = true;
    }
    if (const int code = checkCopiedSizes(j, piece, status, copied, error))
        return code;
    return 0;
}

// aheadError: why the byte a piece of a stream begins with was refused.
int TransferRun::checkCopiedSizes(int j, const Descriptor &piece, const struct stat &status,
                                  qint64 copied, int aheadError)
{
    const qint64 size = m_job.PieceSizes[j];
    const qint64 pieceSize = m_splitting ? sizeOf(piece.get()) : qint64(status.st_size);
    if (copied != size) {
        // A target that refused bytes says why, and so does a source that
        // could not be read. A big file that ended early has changed since
        // its size was taken; a piece that did is caught by its size. A join
        // names the big file it rebuilds, not the file it rebuilds it in.
        const QString sourcePath = m_splitting ? m_job.BigPath : m_job.PiecePath;
        const QString targetPath = m_splitting ? m_job.PiecePath : m_bigTarget;
        if (aheadError != 0)
            return fail(Cause::RefusedBytes, targetPath, aheadError);
        if (m_copier->error() != 0 && !m_copier->errorAtSource())
            return fail(Cause::RefusedBytes, targetPath, m_copier->error());
        if (m_copier->error() != 0)
            return fail(Cause::NotReadable, sourcePath, m_copier->error());
        return fail(m_splitting ? Cause::BigFileChanged : Cause::SizesDiffer,
                    sourcePath);
    }
    if (pieceSize != size)
        return fail(Cause::SizesDiffer, m_job.PiecePath);
    // A piece must not have changed while it was read (a copy onto its
    // medium still running): its bytes would not be the ones measured.
    if (!m_splitting && !unchangedSince(piece.get(), status)) {
        m_job.ChangedPiece = j;
        m_result.piece = j;
        return fail(Cause::PieceChanged, m_job.PiecePath);
    }
    return 0;
}

int TransferRun::releaseMedium()
{
    if (m_options.observer)
        m_options.observer->releasePieces(false);
    m_pieceFolder.reset();
    m_written.clear();
    m_firstOnMedium = m_piecesDone + 1;
    int error = 0;
    for (auto &entry : m_pieceVolumes) {
        if (entry.second && !flushVolume(entry.second.get()) && error == 0)
            error = errno != 0 ? errno : EIO;
    }
    m_pieceVolumes.clear();
    return error;
}

int TransferRun::askWithMediumFree(const QString &text, TransferUi::Icon icon)
{
    if (const int error = releaseMedium())
        return fail(Cause::RefusedBytes, m_job.PiecePath, error);
    if (m_ui.askYesNo(text, Msg(ChangeDisketteMessage), icon) == TransferUi::Answer::No)
        return fail(Cause::NotAllMedia);
    return 0;
}

// Whether a piece from first on has fewer blocks than its size needs.
bool TransferRun::piecesHoldHoles(int first) const
{
    for (int j = first; j <= m_job.PieceCount; ++j) {
        struct stat status;
        if (statPath(PieceName(m_job.PieceBase, m_options.ending, j), status) && holdsHoles(status))
            return true;
    }
    return false;
}

bool TransferRun::writesAreLarge(qint64 bytes, qint64 pieces) const
{
    return pieces > 0 && m_copier->writeSizeFor(bytes / pieces) >= SmallestWriteIntoReserve;
}
