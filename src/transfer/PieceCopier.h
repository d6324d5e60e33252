#pragma once

#include "TransferUi.h"

#include <QtGlobal>

#include <functional>
#include <memory>

class CopyObserver;

// The progress of one transfer: position = done × numerator / denominator,
// truncated, within 0..TransferProgressMaximum, and told only when it
// changes. Exact integer arithmetic, so that the last byte lands on the full
// bar.
class ProgressMeter
{
public:
    explicit ProgressMeter(TransferUi &ui) : m_ui(ui) {}

    // total: the bytes the transfer moves, when known (-1 otherwise).
    void setScale(qint64 numerator, qint64 denominator, qint64 total);
    void advance(qint64 bytes);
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
    CopyObserver *observer = nullptr;    // sees every byte; the bytes then pass the buffer
    // The source is a stream (a pipe): each chunk is what one read gives,
    // as soon as it comes, instead of a full buffer waited for.
    bool streamSource = false;
    // The buffer's allocation; nullptr stands for no memory. Empty: new.
    std::function<std::unique_ptr<char[]>(qint64 size)> allocate;
};

// Moves the bytes of one piece after another. The kernel copies while it can
// and no observer needs to see the bytes; otherwise they go through a buffer
// of at most the memory limit, allocated per piece (halved while the
// allocation fails, down to one byte at a time). After every chunk the
// progress moves and the user's cancel is asked. A failure keeps the
// system's reason.
class PieceCopier
{
public:
    PieceCopier(const CopierSettings &settings, TransferUi &ui, ProgressMeter &progress);

    // Copies up to size bytes of piece `piece` from source to target at
    // their positions. Only bytes that were read are written, so a source
    // that ends early leaves the target short. Returns the bytes the target
    // took.
    qint64 copy(int piece, int source, int target, qint64 size);

    bool cancelled() const { return m_cancelled; }
    // The errno of the last failed read, write or kernel copy; 0 when none.
    int error() const { return m_error; }
    // Whether that error came from reading the source, not from the target.
    bool errorAtSource() const { return m_errorAtSource; }

    // The most a single write puts into the target of a piece of this size:
    // the whole piece or a kernel chunk of at least 1 MiB, else the buffer.
    qint64 writeSizeFor(qint64 pieceSize) const;

private:
    // One chunk each; wanted receives the bytes the chunk was to move.
    qint64 copyChunkInKernel(int source, int target, qint64 left, qint64 &wanted, bool &fellBack);
    qint64 copyChunkThroughBuffer(int piece, int source, int target, qint64 size, qint64 left,
                                  qint64 &wanted);
    char *blockFor(qint64 pieceSize);

    const CopierSettings m_settings;
    TransferUi &m_ui;
    ProgressMeter &m_progress;
    bool m_kernelCopy;
    qint64 m_kernelChunk;
    int m_kernelTarget = -1;        // the target the kernel has copied into
    bool m_cancelled = false;
    int m_error = 0;
    bool m_errorAtSource = false;
    std::unique_ptr<char[]> m_buffer;
    qint64 m_bufferSize = -1;
    char m_byte = 0;
};
