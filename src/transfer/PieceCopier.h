#pragma once

#include "transfer/DeviceFollower.h"
#include "transfer/TransferUi.h"

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>

class CopyObserver;

// The progress of one transfer: position = done × numerator / denominator,
// truncated, within 0..TransferProgressMaximum - 1, and told only when it
// changes. Exact integer arithmetic, so that the last byte lands one step
// short of the full bar: the full bar is shown once every piece is done and
// checked, so that a piece found damaged at the end is named on a bar that
// never said it was all done.
class ProgressMeter
{
public:
    explicit ProgressMeter(TransferUi &ui) : m_ui(ui) {}

    // total: the bytes the transfer moves, when known (-1 otherwise).
    void setScale(qint64 numerator, qint64 denominator, qint64 total);
    void advance(qint64 bytes);
    // Every piece is done and checked: the full bar, where it has one.
    void complete();
    void reset();

private:
    TransferUi &m_ui;
    qint64 m_numerator = 0;
    qint64 m_denominator = 0;
    qint64 m_total = -1;
    qint64 m_done = 0;
    int m_shown = 0;
};

// How a copier moves bytes.
struct CopierSettings
{
    int bufferLimit = 100000;            // the most bytes a buffer holds; 0: byte by byte
    bool kernelCopy = true;              // the kernel may copy (and share blocks)
    bool followDevice = false;           // the progress waits for the target's device
    bool presumeSlowDevice = false;      // followed until the device is shown fast
    // The source is a stream (a pipe): each chunk is what one read gives,
    // as soon as it comes, instead of a full buffer waited for.
    bool streamSource = false;
    // The target is a stream: written where it stands, no holes, no flush.
    bool streamTarget = false;
    // The bytes of small pieces that an observer sees, one piece after
    // another into one target, are held for one write of many (a verified
    // join of tiny pieces would else pay a write for each); writeHeld()
    // writes them.
    bool holdSmallWrites = false;
    // The buffer's allocation; nullptr stands for no memory. Empty: new.
    std::function<std::unique_ptr<char[]>(qint64 size)> allocate;
};

// Where one piece's bytes come from and go to.
struct PieceSpan
{
    int piece = 0;
    int source = -1;
    qint64 sourceOffset = 0;
    int target = -1;
    qint64 targetOffset = 0;
    qint64 size = 0;
};

// Moves the bytes of one piece after another. The kernel copies while it
// can; otherwise, and for the bytes an observer is to see, they go through
// a buffer of at most the memory limit, allocated per piece (halved while
// the allocation fails, down to one byte at a time). Where asked, the bytes
// of small pieces an observer sees wait instead in one buffer of at most
// the limit, allocated once, for a write of many pieces. The source's holes
// stay holes in the target. After every chunk the progress moves (once the
// chunk is on the device, where the copy follows the device) and the user's
// cancel is asked. A failure keeps the system's reason.
class PieceCopier
{
public:
    PieceCopier(const CopierSettings &settings, TransferUi &ui, ProgressMeter &progress);

    // Copies up to span.size bytes. Only bytes that were read are written,
    // so a source that ends early leaves the target short. With seer, the
    // bytes pass the buffer and seer sees them. Returns the bytes the
    // target took.
    qint64 copy(const PieceSpan &span, CopyObserver *seer = nullptr);

    bool cancelled() const { return m_cancelled; }
    // The errno of the last failed read, write, flush or kernel copy; 0 when none.
    int error() const { return m_error; }
    // Whether that error came from reading the source, not from the target.
    bool errorAtSource() const { return m_errorAtSource; }
    // Whether the copy waits for the target's device (asked for, or found slow).
    bool followsDevice() const { return m_device.following(); }
    // The copy is over: the judgement of the target's device still under
    // way is waited for, so that followsDevice() is final, and a device it
    // finds slow has every byte written; false when the device refused
    // them (error() says why).
    bool settleDevice();

    // Writes the bytes held for a write of many; false when the target
    // refused them (error() says why), then and ever after. Until it has
    // returned true, the target may lack bytes a copy has counted.
    bool writeHeld();
    // After writeHeld failed: the offset in the target from which on bytes
    // that were counted may be missing; -1 when none are.
    qint64 missingFrom() const { return m_missingFrom; }

    // The most a single write puts into the target of a piece of this size:
    // the whole piece or a kernel chunk of at least 1 MiB, else the buffer.
    qint64 writeSizeFor(qint64 pieceSize) const;

private:
    // One run of the piece (data, or a hole), from done bytes on.
    qint64 copyRun(const PieceSpan &span, qint64 done, qint64 left, CopyObserver *seer,
                   qint64 &wanted, bool &fellBack);
    // One chunk each; wanted receives the bytes the chunk was to move.
    qint64 copyChunkInKernel(const PieceSpan &span, qint64 done, qint64 left, qint64 &wanted,
                             bool &fellBack);
    qint64 copyChunkThroughBuffer(const PieceSpan &span, qint64 done, qint64 left,
                                  CopyObserver *seer, qint64 &wanted);
    qint64 skipHole(const PieceSpan &span, qint64 done, qint64 length);
    bool endTarget(const PieceSpan &span, qint64 copied);
    void adaptKernelChunk(qint64 moved, std::chrono::steady_clock::duration taken);
    // Whether a byte of source can be read at offset: which side of a
    // failed kernel copy it was.
    static bool sourceReadableAt(int source, qint64 offset);
    char *blockFor(qint64 pieceSize);
    // Where the next wanted bytes of span go to be held, after writing what
    // is held when they cannot join it; nullptr when they are not to be held
    // (or writing what was held failed: error set).
    char *holdFor(const PieceSpan &span, qint64 done, qint64 wanted, bool &failed);
    bool mayHold(const PieceSpan &span, const CopyObserver *seer) const;

    const CopierSettings m_settings;
    TransferUi &m_ui;
    ProgressMeter &m_progress;
    DeviceFollower m_device;
    bool m_kernelCopy;
    qint64 m_kernelChunk;
    int m_kernelTarget = -1;        // the target the kernel has copied into
    bool m_cancelled = false;
    int m_error = 0;
    bool m_errorAtSource = false;
    std::unique_ptr<char[]> m_buffer;
    qint64 m_bufferSize = -1;
    char m_byte = 0;
    std::unique_ptr<char[]> m_held;     // bytes held for one write of many
    qint64 m_heldCapacity = -1;         // -1: not allocated yet; 0: none to be had
    qint64 m_heldSize = 0;
    qint64 m_heldAt = 0;                // their offset in the target
    int m_heldTarget = -1;
    qint64 m_missingFrom = -1;
    bool m_chunkHeld = false;           // the last chunk's bytes are held, not written
};
