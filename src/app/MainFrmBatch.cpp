#include "MainFrm.h"

#include "BatchFile.h"
#include "Convert.h"
#include "DialogServices.h"
#include "MessageTexts.h"
#include "PieceNames.h"

#include <QDateTime>
#include <QLabel>

#include <optional>

// Writes the self-uniting batch file for the pieces of the last split. The
// names, the count and the options are read now, so a changed ending or a new
// plan made since the split shows in the file.
void TMain::CreateUnsnabberFileClick()
{
    const std::optional<QString> chosen = m_dialogs.saveFile(
        Msg(253), QStringLiteral("*.bat|*.bat"), JoinPath, QStringLiteral("SelfUnit.bat"));
    if (!chosen) {
        StatusPanel1->setText(Msg(256));
        return;
    }

    BatchFileInput input;
    input.pieceCount = m_job.PieceCount;
    input.bigName = FileNamePart(m_job.BigPath);
    input.pieceBaseName = FileNamePart(m_job.PieceBase);
    input.ending = Ending;
    input.bigSize = m_job.BigSize;
    input.deletePieces = RemoveSmallFiles;
    input.createdAt = BatchFileDateTime(QDateTime::currentDateTime());

    const QStringList lines = BatchFileLines(input);
    if (lines.isEmpty() || !WriteBatchFile(*chosen, lines)) {
        StatusPanel1->setText(Msg(256));
        return;
    }
    setBatchCommandEnabled(false);
    StatusPanel1->setText(Msg(255));
}
