#include "app/MainFrm.h"

#include "batch/BatchFile.h"
#include "split/Convert.h"
#include "dialogs/DialogServices.h"
#include "i18n/MessageTexts.h"
#include "split/PieceNames.h"

#include <QDateTime>
#include <QLabel>

#include <optional>

namespace {
// The save dialog's two types of file, "description|pattern" each.
constexpr int BatchFileType = 675;
constexpr int ShellScriptType = 676;
} // namespace

// Writes the self-uniting file for the pieces of the last split: a batch file,
// or a shell script when the chosen name ends in ".sh". The names, the count
// and the options are read now, so a changed ending or a new plan made since
// the split shows in the file.
void TMain::CreateUnsnabberFileClick()
{
    const std::optional<QString> chosen = m_dialogs.saveFile(
        Msg(253), Msg(BatchFileType) + QLatin1Char('|') + Msg(ShellScriptType), JoinPath, SelfUnitingFileName(SelfUnitingKind::Batch));
    if (!chosen) {
        StatusPanel1->setText(Msg(256));
        return;
    }

    BatchFileInput input;
    input.pieceCount = m_job.PieceCount;
    input.bigName = FileNamePart(m_job.BigPath);
    input.pieceBaseName = FileNamePart(m_job.PieceBase);
    input.naming = splitNaming();
    input.bigSize = m_job.BigSize;
    input.deletePieces = RemoveSmallFiles;
    input.createdAt = BatchFileDateTime(QDateTime::currentDateTime());

    const SelfUnitingOutcome outcome =
        WriteSelfUnitingFile(*chosen, SelfUnitingKindOf(*chosen), input, FolderOf(m_job.PieceBase),
                             m_job.BigPath);
    if (!outcome.written) {
        // A name the file cannot hold is said at once; a file that could not
        // be written shows only in the status bar.
        if (!outcome.refusal.isEmpty())
            m_dialogs.message(Msg(253), outcome.refusal, DialogServices::Icon::Warning);
        StatusPanel1->setText(Msg(256));
        return;
    }
    setBatchCommandEnabled(false);
    StatusPanel1->announce(Msg(255));
}
