#include "transfer/Outcome.h"

#include "transfer/Engine.h"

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
    case Cause::NotReadable:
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
    case Cause::NoLock:
        return InUseOutcome;
    }
    return SizesDifferOutcome;
}

namespace {
constexpr int NotRegularFileMessage = 909;
constexpr int LinkMessage = 930;
constexpr int OtherOwnerMessage = 931;
constexpr int MoreNamesMessage = 932;
} // namespace

int UntrustedReason(FileOps::Untrusted why)
{
    switch (why) {
    case FileOps::Untrusted::Link:
        return LinkMessage;
    case FileOps::Untrusted::NotRegular:
        return NotRegularFileMessage;
    case FileOps::Untrusted::OtherOwner:
        return OtherOwnerMessage;
    case FileOps::Untrusted::MoreNames:
        return MoreNamesMessage;
    case FileOps::Untrusted::None:
        break;
    }
    return 0;
}
