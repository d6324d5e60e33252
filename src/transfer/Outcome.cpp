#include "Outcome.h"

#include "Engine.h"

int OutcomeCode(TransferResult::Cause cause, int piece)
{
    using Cause = TransferResult::Cause;
    switch (cause) {
    case Cause::None:
        return 0;
    case Cause::BigFileNotReadable:
    case Cause::EmptyStream:
        return BigFileNotReadableOutcome;
    case Cause::BigFileNotCreatable:
        return BigFileNotCreatableOutcome;
    case Cause::PieceNotOpened:
    case Cause::Damaged:
        return piece;
    case Cause::RefusedBytes:
    case Cause::SizesDiffer:
    case Cause::BigFileChanged:
    case Cause::TooManyPieces:
        return SizesDifferOutcome;
    case Cause::PieceChanged:
        return PieceChangedOutcome;
    case Cause::NotAllMedia:
        return NotAllDiskettesOutcome;
    case Cause::Cancelled:
        return CancelledOutcome;
    case Cause::InUse:
        return InUseOutcome;
    }
    return SizesDifferOutcome;
}
