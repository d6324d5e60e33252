// The transfer engine's entry points: the split and the join, each run by a
// TransferRun.
//
// What the engine guards against, besides copying: a target that refuses
// bytes (a full disk, a file-size limit) ends the transfer at once; a join
// rebuilds into a file of its own beside the big file and puts it in place
// only when every piece is in, so an old file at that path survives a failed
// join; a piece or the big file is deleted only after the bytes it gave are
// on the disk and checked; a file that is another piece or the big file under
// a second name is never written; and a second transfer on the same big file
// or series is refused while one runs (advisory locks: on the big file, and
// for the series in the user's runtime folder).

#include "transfer/Engine.h"

#include "split/Convert.h"
#include "base/Drives.h"
#include "base/FileOps.h"
#include "transfer/TransferRun.h"
#include "transfer/TransferUi.h"

namespace {

// Stands in when no screen was attached: shows nothing and declines every
// question, so that a transfer that would need the user ends instead of
// waiting for an answer nobody can give.
class SilentTransferUi final : public TransferUi
{
public:
    void pieceStarted(int, const QString &, qint64) override {}
    Answer askYesNo(const QString &, const QString &, Icon) override { return Answer::No; }
};

TransferResult transfer(Convert &job, bool splitting, TransferOptions options)
{
    FileOps::meetFileSizeLimitAsAnError();
    if (splitting) {
        options.deletePieces = false;
    } else {
        options.useFreeSpace = false;
        options.deleteBig = false;
    }
    // A stream keeps what it was given: there is no big file to delete, and
    // no rebuilt file that would hold the pieces' bytes once they went.
    if (job.BigStream >= 0) {
        options.deleteBig = false;
        options.deletePieces = false;
    }
    SilentTransferUi silent;
    TransferRun run(job, job.Ui ? *job.Ui : silent, splitting, options);
    return run.run();
}

} // namespace

namespace Engine {

TransferResult Split(Convert &job, const TransferOptions &options)
{
    return transfer(job, true, options);
}

TransferResult Join(Convert &job, const TransferOptions &options)
{
    return transfer(job, false, options);
}

} // namespace Engine
