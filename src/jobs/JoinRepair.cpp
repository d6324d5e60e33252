/*
 * Brings missing or damaged pieces of a series back from its recovery files, by two routes. With
 * the pieces in a folder, SeriesRepair checks and rebuilds them before the join starts, or is just
 * asked for a verdict. In a join over media that left pieces out, the recovery files are gathered
 * first, then the rebuilt file's holes are brought to their true sizes, and then the pieces are
 * rebuilt straight into them. That order matters, because the rebuilding works with offsets that
 * hold only once the holes have the right size. Results travel back as small structs whose texts
 * are ready to show.
 */
#include "jobs/JoinRepair.h"

#include "i18n/MessageTexts.h"
#include "jobs/PartialFiles.h"
#include "check/Sha256.h"
#include "check/SeriesCheck.h"
#include "recovery/Par2Repair.h"
#include "recovery/Par2Set.h"
#include "recovery/RecoveryPlan.h"
#include "recovery/SeriesRecovery.h"
#include "transfer/TransferUi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

// These numbers go to Msg, and the callers fill the texts with arg() in a fixed order:
// TooLittleMessage takes the piece names first, then how many more are needed.
constexpr int RebuiltMessage = 542;
constexpr int RepairableMessage = 543;
constexpr int NotRepairableMessage = 544;
constexpr int TooLittleMessage = 545;
constexpr int DiffersMessage = 546;
constexpr int NotRebuiltMessage = 547;
constexpr int NotFitMessage = 556;
constexpr int ChangeMediumCaption = 56;
constexpr int ReadyForRecoveryMessage = 565;
constexpr int NoRecoveryGivenMessage = 566;
constexpr qint64 MoveBlock = qint64(1) << 20;
constexpr int ReplacedMeanwhileMessage = 933;

// Gives nothing for error 0, so a message ending in a path stays as it is when the failure had no
// system error behind it.
QString reasonOf(int error)
{
    return error != 0 ? QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)) : QString();
}

// Moves the bytes from `from` to the end of the file to start at `to`, as
// memmove does, leaving the file as long as they need.
bool moveTail(int fd, qint64 from, qint64 to, qint64 end)
{
    if (from == to)
        return true;
    // Blocks go through one buffer, so the two ranges may overlap. Growing with a tail of 2.5 MiB
    // copies the last 1 MiB first (at 1.5), then the one at 0.5, then the remaining half at 0;
    // starting at the front would overwrite bytes not yet read.
    const qint64 length = end - from;
    std::unique_ptr<char[]> block(new char[size_t(MoveBlock)]);
    // Growing sets the new length first, which also covers a hole with no bytes after it, where
    // the loop has nothing to copy.
    if (to > from && ::ftruncate(fd, to + length) != 0)
        return false;
    for (qint64 done = 0; done < length;) {
        const qint64 step = std::min(MoveBlock, length - done);
        // Growing, from the end backwards; shrinking, from the start.
        const qint64 at = to > from ? length - done - step : done;
        if (::pread(fd, block.get(), size_t(step), off_t(from + at)) != step
            || ::pwrite(fd, block.get(), size_t(step), off_t(to + at)) != step)
            return false;
        done += step;
    }
    // Shrinking cuts the file last, since the old end is still being read until the loop is over.
    return to > from || ::ftruncate(fd, to + length) == 0;
}

// Returns an empty array when the range can't be read in full, which no real sum equals. A length
// of 0 gives the sum of no bytes.
QByteArray sumOfRange(int fd, qint64 offset, qint64 length)
{
    std::unique_ptr<char[]> block(new char[size_t(MoveBlock)]);
    Sha256 sum;
    for (qint64 at = 0; at < length;) {
        const qint64 step = std::min(MoveBlock, length - at);
        if (::pread(fd, block.get(), size_t(step), off_t(offset + at)) != step)
            return {};
        sum.add(block.get(), step);
        at += step;
    }
    return sum.result();
}

} // namespace

JoinRepairOutcome RepairBeforeJoin(const QString &pieceBase, const PieceNaming &naming, bool useCheckFile)
{
    JoinRepairOutcome outcome;
    SeriesRepair repair(pieceBase, naming);
    outcome.present = repair.present();
    if (!repair.present())
        return outcome;
    const QList<QByteArray> sums = useCheckFile ? CheckFileSums(pieceBase, naming) : QList<QByteArray>();
    // The answers about damage and repairability below rest on this check, so it comes first.
    repair.check(sums);
    const QList<int> damaged = repair.damagedPieces();
    if (damaged.isEmpty())
        return outcome;
    const QString names = PieceNamesText(pieceBase, naming, damaged);
    // Too few recovery slices end it here, before any attempt to write.
    if (!repair.repairable()) {
        outcome.refusal = Msg(TooLittleMessage).arg(names).arg(repair.moreNeeded());
        return outcome;
    }
    switch (repair.repair(sums)) {
    case SeriesRepair::Result::Done:
        outcome.rebuilt = damaged;
        outcome.note = Msg(RebuiltMessage).arg(names);
        break;
    // The repair itself can still come up short after the check was satisfied, so the number
    // needed is asked for again.
    case SeriesRepair::Result::NotEnough:
        outcome.refusal = Msg(TooLittleMessage).arg(names).arg(repair.moreNeeded());
        break;
    case SeriesRepair::Result::DiffersFromCheckFile:
        outcome.refusal = Msg(DiffersMessage) + repair.failedPath();
        break;
    case SeriesRepair::Result::Failed:
        outcome.refusal = Msg(NotRebuiltMessage) + repair.failedPath() + reasonOf(repair.error());
        break;
    case SeriesRepair::Result::ReplacedMeanwhile:
        outcome.refusal = Msg(NotRebuiltMessage) + repair.failedPath() + QStringLiteral(": ")
                          + Msg(ReplacedMeanwhileMessage);
        break;
    }
    return outcome;
}

// Uses the check file's sums unconditionally and never calls repair(), so nothing is written. With
// no damage the text stays empty, though repairable is still filled in.
RepairVerdict VerifyRepair(const QString &pieceBase, const PieceNaming &naming)
{
    RepairVerdict verdict;
    SeriesRepair repair(pieceBase, naming);
    verdict.present = repair.present();
    if (!repair.present())
        return verdict;
    repair.check(CheckFileSums(pieceBase, naming));
    const int damaged = int(repair.damagedPieces().size());
    verdict.damaged = damaged > 0;
    verdict.repairable = repair.repairable();
    if (damaged == 0)
        return verdict;
    verdict.text = repair.repairable()
        ? Msg(RepairableMessage).arg(damaged).arg(repair.missingSlices()).arg(repair.recoverySlices())
        : Msg(NotRepairableMessage).arg(damaged).arg(repair.moreNeeded()).arg(repair.recoverySlices());
    return verdict;
}

LeftOutFill FillLeftOutPieces(TransferUi &ui, const QString &pieceBase, const PieceNaming &naming, int fd,
                              const QString &path, QList<qint64> &sizes, const QList<int> &leftOut,
                              const QList<QByteArray> &checkSums)
{
    LeftOutFill fill;
    // The lists are 1-based with an unused entry 0, so four entries mean three pieces.
    const int count = int(sizes.size()) - 1;
    const QString names = PieceNamesText(pieceBase, naming, leftOut);
    const QString index = RecoveryIndexPath(RecoveryBase(pieceBase, naming));
    // The recovery files, gathered from the media beside the rebuilt file.
    QTemporaryDir gathered(JoinFolder(FolderOf(path), QStringLiteral(".") + FileNamePart(index)
                                                          + QStringLiteral("-XXXXXX")));
    // The folder lies beside the rebuilt file and is removed with its copies on every return.
    if (!gathered.isValid()) {
        fill.failure = Msg(NotRebuiltMessage) + FolderOf(path) + reasonOf(errno);
        return fill;
    }
    // Keyed by UTF-8 bytes to match the names stored in the set. Pieces count from 1, which leaves
    // 0 free to mean a name that isn't in this series.
    QHash<QByteArray, int> pieceNamed;
    for (int j = 1; j <= count; ++j)
        pieceNamed.insert(FileNamePart(PieceName(pieceBase, naming, j)).toUtf8(), j);
    Par2Set set;
    QList<int> pieceOf;   // the set's file f is piece pieceOf[f]
    // Stays -1 until a usable set has been read, which tells "no recovery files given" from "too
    // few of them" after the loop.
    int moreNeeded = -1;
    while (ui.askYesNo(Msg(ReadyForRecoveryMessage), Msg(ChangeMediumCaption), TransferUi::Icon::Question)
           == TransferUi::Answer::Yes) {
        // Listed anew each round, as the medium may have changed. A name already copied is
        // skipped, so the copies add up from medium to medium.
        for (const QString &file : Par2FilesOf(index)) {
            const QString copy = QDir(gathered.path()).filePath(FileNamePart(file));
            if (!QFile::exists(copy) && !QFile::copy(file, copy)) {
                fill.failure = Msg(NotRebuiltMessage) + file;
                return fill;
            }
        }
        QStringList copies;
        for (const QString &name : QDir(gathered.path()).entryList({QStringLiteral("*.par2")}, QDir::Files, QDir::Name))
            copies.append(QDir(gathered.path()).filePath(name));
        set = Par2Set::read(copies);
        // A set that can't be used yet, or covers another number of files, only leads to asking
        // for the next medium.
        if (!set.usable() || set.files().size() != count)
            continue;
        pieceOf.clear();
        QList<qint64> missing;
        for (const Par2::FileEntry &entry : set.files())
            pieceOf.append(pieceNamed.value(entry.name, 0));
        if (pieceOf.contains(0)) {
            fill.failure = Msg(NotFitMessage) + index;
            return fill;
        }
        // Counts just the slices of the left-out pieces. Two pieces of 3 slices with 4 recovery
        // slices at hand leave 2 needed, and the question comes again.
        int slices = 0;
        for (int f = 0; f < pieceOf.size(); ++f) {
            if (leftOut.contains(pieceOf.at(f)))
                slices += int(set.sliceSums().at(f).size());
        }
        moreNeeded = std::max(0, slices - int(set.recoverySlices().size()));
        if (moreNeeded == 0)
            break;
    }
    if (moreNeeded < 0) {
        fill.failure = Msg(NoRecoveryGivenMessage).arg(names);
        return fill;
    }
    if (moreNeeded > 0) {
        fill.failure = Msg(TooLittleMessage).arg(names).arg(moreNeeded);
        return fill;
    }
    // The pieces read must be the set's; the holes take the set's sizes,
    // the bytes after each moved to where they belong, the last hole first.
    QList<qint64> trueSizes = sizes;
    // A piece that was read must have exactly the set's length; only left-out pieces may take a
    // new size from it.
    for (int f = 0; f < pieceOf.size(); ++f) {
        const int j = pieceOf.at(f);
        const qint64 length = qint64(set.files().at(f).length);
        if (!leftOut.contains(j) && sizes.at(j) != length) {
            fill.failure = Msg(NotFitMessage) + index;
            return fill;
        }
        trueSizes[j] = length;
    }
    // sizes must describe the file as it lies now, so each entry is corrected only after its move.
    // With sizes 10, 10, 5 and a true 8 for piece 2, the bytes from 20 to 25 move to 18 and the
    // file ends at 23.
    for (int i = int(leftOut.size()) - 1; i >= 0; --i) {
        const int j = leftOut.at(i);
        qint64 start = 0;
        for (int k = 1; k < j; ++k)
            start += sizes.at(k);
        qint64 end = start;
        for (int k = j; k <= count; ++k)
            end += std::max<qint64>(0, sizes.at(k));
        const qint64 supposed = std::max<qint64>(0, sizes.at(j));
        if (!moveTail(fd, start + supposed, start + trueSizes.at(j), end)) {
            fill.failure = Msg(NotRebuiltMessage) + path + reasonOf(errno);
            return fill;
        }
        sizes[j] = trueSizes.at(j);
    }
    qint64 total = 0;
    QList<qint64> pieceOffsets(count + 1, 0);
    for (int j = 1; j <= count; ++j) {
        pieceOffsets[j] = total;
        total += sizes.at(j);
    }
    // Needed when no move set the length, as for a left-out last piece whose supposed size was
    // already right: moveTail returns at once there.
    if (::ftruncate(fd, total) != 0) {
        fill.failure = Msg(NotRebuiltMessage) + path + reasonOf(errno);
        return fill;
    }
    // These follow the set's file order, not the piece order, and the targets are keyed by the
    // same index f.
    QList<qint64> offsets;
    QList<bool> present;
    QHash<int, RebuildTarget> targets;
    for (int f = 0; f < pieceOf.size(); ++f) {
        const int j = pieceOf.at(f);
        offsets.append(pieceOffsets.at(j));
        present.append(!leftOut.contains(j));
        if (leftOut.contains(j))
            targets.insert(f, {fd, path, pieceOffsets.at(j), {}});
    }
    // The pieces read were compared with the check file as they came in.
    const SetCheck check = CheckWithinFile(set, path, offsets, present, !checkSums.isEmpty());
    // This check decides; the count in the loop took in the left-out pieces alone.
    if (!check.repairable()) {
        fill.failure = Msg(TooLittleMessage).arg(names).arg(check.moreNeeded());
        return fill;
    }
    const Rebuilt rebuilt = RebuildFiles(set, check, targets, RecoveryMemoryCap);
    if (rebuilt.result != Rebuilt::Result::Done) {
        fill.failure = Msg(NotRebuiltMessage) + rebuilt.path + reasonOf(rebuilt.error);
        return fill;
    }
    // A piece without a sum in the check file is passed over. One that can't be read back gives an
    // empty sum and so counts as differing.
    for (int j : leftOut) {
        const QByteArray expected = checkSums.value(j);
        if (!expected.isEmpty() && sumOfRange(fd, pieceOffsets.at(j), sizes.at(j)) != expected) {
            fill.failure = Msg(DiffersMessage) + PieceName(pieceBase, naming, j);
            return fill;
        }
    }
    // Reached only when every step succeeded; each earlier return leaves done false and a failure
    // text set.
    fill.done = true;
    fill.note = Msg(RebuiltMessage).arg(names);
    return fill;
}
