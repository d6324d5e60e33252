#include "jobs/JoinRepair.h"

#include "i18n/MessageTexts.h"
#include "jobs/PartialFiles.h"
#include "check/SeriesCheck.h"
#include "recovery/SeriesRecovery.h"

#include <cstring>

namespace {

constexpr int RebuiltMessage = 542;
constexpr int RepairableMessage = 543;
constexpr int NotRepairableMessage = 544;
constexpr int TooLittleMessage = 545;
constexpr int DiffersMessage = 546;
constexpr int NotRebuiltMessage = 547;

QString reasonOf(int error)
{
    return error != 0 ? QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)) : QString();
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
    repair.check(sums);
    const QList<int> damaged = repair.damagedPieces();
    if (damaged.isEmpty())
        return outcome;
    const QString names = PieceNamesText(pieceBase, naming, damaged);
    if (!repair.repairable()) {
        outcome.refusal = Msg(TooLittleMessage).arg(names).arg(repair.moreNeeded());
        return outcome;
    }
    switch (repair.repair(sums)) {
    case SeriesRepair::Result::Done:
        outcome.rebuilt = damaged;
        outcome.note = Msg(RebuiltMessage).arg(names);
        break;
    case SeriesRepair::Result::NotEnough:
        outcome.refusal = Msg(TooLittleMessage).arg(names).arg(repair.moreNeeded());
        break;
    case SeriesRepair::Result::DiffersFromCheckFile:
        outcome.refusal = Msg(DiffersMessage) + repair.failedPath();
        break;
    case SeriesRepair::Result::Failed:
        outcome.refusal = Msg(NotRebuiltMessage) + repair.failedPath() + reasonOf(repair.error());
        break;
    }
    return outcome;
}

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
