#pragma once

#include "transfer/TransferTypes.h"

#include <QString>
#include <QtGlobal>

class Convert;

// The transfer engine's entry points on the job record.
namespace Engine {

// Splits job.BigPath into pieces job.PieceBase + the names of 1, 2, ... as
// planned in the job (or sized by the free space), reporting to job.Ui.
TransferResult Split(Convert &job, const TransferOptions &options);
// Rebuilds job.BigPath from pieces 1..job.PieceCount.
TransferResult Join(Convert &job, const TransferOptions &options);

} // namespace Engine
