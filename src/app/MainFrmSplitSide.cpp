#include "app/MainFrm.h"
#include "base/FileOps.h"
#include "jobs/SeriesChoice.h"

#include "dialogs/BaseSize.h"
#include "settings/BaseSizeList.h"
#include "split/BigSizeText.h"
#include "split/Convert.h"
#include "jobs/SplitJob.h"
#include "dialogs/DialogServices.h"
#include "i18n/MessageTexts.h"
#include "split/NumberText.h"
#include "app/WindowMeasures.h"
#include "split/PieceNames.h"
#include "split/PiecePlan.h"
#include "settings/UpdReg.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <optional>

// The split side: choosing the big file, the place for the pieces, planning their sizes, splitting.

// --- The big file and the place for the pieces ---

void TMain::ChooseSplitAFileClick()
{
    const std::optional<QString> chosen = m_dialogs.openFile(Msg(30), Msg(31), SplitPath);
    if (!chosen) {
        StatusPanel1->setText(Msg(69));
        return;
    }
    chooseSplitFile(*chosen);
}

void TMain::chooseSplitFile(const QString &path, GivenBy givenBy)
{
    // A file that cannot be opened is refused: the job, and so what Split or
    // Restore would do and what the window shows of it, stay as they were.
    const qint64 size = FileOps::fileSize(path);
    if (size == -1) {
        ReportMissingFile(path);
        return;
    }
    m_job.BigPath = path;
    m_job.BigSize = size;
    BigFileName->setText(m_job.BigPath);
    ShowBigSize(BigUnit);
    SplitPath = FolderOf(m_job.BigPath);
    m_store.WriteString(m_store.PathGroup, QStringLiteral("SplitPath"), SplitPath);
    // Until a place for the pieces has been chosen, they go beside the big
    // file, and so do those of a file from the desktop until one is chosen
    // for it.
    const bool chosenPlace = PiecePlaceChosen && givenBy == GivenBy::Dialog;
    m_job.PieceBase = JoinFolder(chosenPlace ? JoinPath : FolderOf(m_job.BigPath), FileNamePart(m_job.BigPath));
    PlanPieceSizes(0);
    if (m_job.BigSize > 0) {
        SmallFileNames->setText(m_job.PieceBase + Ending + QLatin1Char('*'));
        // A plan that stopped at the piece limit leaves nothing to split.
        const bool planned = UseFreeSpace || m_job.PieceCount > 0;
        EnableGroup(cgSplit, planned);
        EnableGroup(cgPlaceForPieces, planned);
    } else {
        // An empty file has nothing to split; the list shows no other file's plan.
        ResetSizeList();
        lblNrFiles->clear();
        setGroupHint(QString());
        SmallFileNames->clear();
    }
    // A series located for a restore is given up, whatever the file holds:
    // BigPath now names the file to split.
    EnableGroup(cgJoin, false);
    EnableGroup(cgPlaceForBigFile, false);
    setBatchCommandEnabled(false);
}

void TMain::FindPlaceToSmallFilesClick()
{
    const std::optional<QString> chosen = m_dialogs.saveFile(
        Msg(49), Msg(51), PiecePlaceChosen ? JoinPath : FolderOf(m_job.PieceBase), FileNamePart(m_job.BigPath));
    if (!chosen)
        return;   // The pieces stay where the window says they go.
    if (*chosen != m_job.PieceBase) {
        StatusPanel1->setText(Msg(70));
        m_job.PieceBase = *chosen;
    }
    SmallFileNames->setText(m_job.PieceBase + Ending + QLatin1Char('*'));
    JoinPath = FolderOf(*chosen);
    m_store.WriteString(m_store.PathGroup, QStringLiteral("JoinPath"), JoinPath);
    if (!PiecePlaceChosen) {
        PiecePlaceChosen = true;
        m_store.WriteBool(m_store.PathGroup, QStringLiteral("PiecePlaceChosen"), true);
    }
}

PieceNaming TMain::splitNaming() const
{
    // In free-space sizing the count is known only afterwards: the numbers
    // get as many digits as the most pieces the split can make.
    const qint64 count = UseFreeSpace ? qMin<qint64>(MaxPieceCount, m_job.BigSize) : m_job.PieceCount;
    return NamingForSplit(Ending, NumberWithZeros ? 1 : 0, count);
}

void TMain::ShowBigSize(int unit)
{
    BigUnit = unit;
    BigFileSize->setText(BigSizeText(m_job.BigSize, unit, BigFileSize->text()));
    m_store.WriteInt(m_store.BigUnitGroup, QStringLiteral("BigUnit"), BigUnit);
}

void TMain::ReportMissingFile(const QString &path, const QString &reason)
{
    // The busy state (of counting a series) ends before the box.
    StatusPanel1->setText(Msg(83));
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    m_dialogs.message(Msg(83), reason.isEmpty() ? ChosenFileMissingText(path) : reason,
                      DialogServices::Icon::Error);
}

// --- Piece-size planning ---

void TMain::LoadBaseSizes()
{
    StoredBaseSizes stored = ReadBaseSizes(m_store, FactoryBaseSizeIndex);
    BaseSizeIndex = stored.index;
    if (stored.state == StoredBaseSizes::State::Repaired) {
        // The entries that could be read stay; the store holds them alone.
        BaseSizeIndex = qBound(0, BaseSizeIndex, int(stored.entries.size()) - 1);
        WriteBaseSizes(m_store, stored.entries, BaseSizeIndex);
    } else if (stored.state != StoredBaseSizes::State::Stored) {
        // No list, or one that cannot be read: the factory list takes its place.
        stored.entries = FactoryBaseSizes();
        BaseSizeIndex = FactoryBaseSizeIndex;
        WriteBaseSizes(m_store, stored.entries, BaseSizeIndex);
    }
    BaseSizeCount = int(stored.entries.size());
    BaseSizeValues.resize(BaseSizeCount + 1);
    BaseSizeTexts.resize(BaseSizeCount + 1);
    for (int n = 0; n < BaseSizeCount; ++n) {
        BaseSizeValues[n] = stored.entries.at(n).value;
        BaseSizeTexts[n] = stored.entries.at(n).text;
    }
    CBBaseSize->clear();
    CBBaseSize->addItems(BaseSizeTexts.mid(0, BaseSizeCount));
    // A stored index beyond the list (an edited store) selects its last entry.
    BaseSizeIndex = qBound(0, BaseSizeIndex, BaseSizeCount - 1);
    CBBaseSize->setCurrentIndex(BaseSizeIndex);
}

void TMain::ResetSizeList()
{
    SmallerSizesLB->clear();
    ChangeItem->setText(Msg(57));
    txtNewSize->clear();
    EnableGroup(cgSizeEdit, false);
}

void TMain::PlanPieceSizes(int keep)
{
    // Free-space sizing makes no plan; the engine sizes the pieces. Only a
    // file with content is ready to split.
    if (UseFreeSpace && m_job.BigSize > 0) {
        ResetSizeList();
        StatusPanel1->setText(Msg(35));
        return;
    }
    if (UseFreeSpace)
        ResetSizeList();
    if (m_job.BigSize <= 0) {
        EnableGroup(cgSplit, false);
        EnableGroup(cgPlaceForPieces, false);
        StatusPanel1->clear();
        return;
    }
    ResetSizeList();
    SavedCursor = BeginBusy(Msg(64));
    const qint64 base = BaseSizeValues.value(BaseSizeIndex, 1);
    const PlanOutcome outcome =
        ::PlanPieceSizes(m_job.BigSize, base, keep, m_job.PieceCount, m_job.PieceSizes);

    if (outcome == PlanOutcome::TooMany) {
        lblNrFiles->clear();
        setGroupHint(QString());
        ResetSizeList();
        // The busy state ends before the box.
        EndBusy(Msg(48), SavedCursor);
        m_dialogs.message(Msg(48), Msg(112), DialogServices::Icon::Warning);
        EnableGroup(cgSplit, false);
        EnableGroup(cgPlaceForPieces, false);
        EnableGroup(cgSizeEdit, false);
        return;
    }

    QStringList rows;
    rows.reserve(m_job.PieceCount);
    for (int i = 1; i <= m_job.PieceCount; ++i)
        rows.append(QString::number(m_job.PieceSizes[i]));
    SmallerSizesLB->addItems(rows);

    EnableGroup(cgSplit, true);
    EnableGroup(cgPlaceForPieces, true);
    showPieceCount();
    EndBusy(Msg(35), SavedCursor);
    // The fresh plan is in place and the busy state over before the box.
    if (outcome == PlanOutcome::KeptTooBig)
        m_dialogs.message(Msg(86), Msg(87), DialogServices::Icon::Warning);
}

void TMain::ApplySizeMode()
{
    m_store.WriteBool(m_store.BaseSizeGroup, QStringLiteral("UseFreeSpace"), UseFreeSpace);
    CBBaseSize->setEnabled(!UseFreeSpace);
    ApplyBaseSize->setEnabled(!UseFreeSpace);
    if (UseFreeSpace) {
        ResetSizeList();
        lblNrFiles->clear();
        setGroupHint(BigFileName->text().isEmpty() ? QString() : Msg(115) + QLatin1Char('?'));
    } else if (m_job.BigSize > 0) {
        PlanPieceSizes(0);
    }
}

void TMain::CBBaseSizeChange()
{
    BaseSizeIndex = CBBaseSize->currentIndex();
    m_store.WriteInt(m_store.BaseSizeGroup, QStringLiteral("BaseSizeIndex"), BaseSizeIndex);
    EnableGroup(cgSizeList, true);
    EnableGroup(cgSizeEdit, false);
    PlanPieceSizes(0);
}

void TMain::ApplyBaseSizeClick()
{
    if (m_windows.baseSize)
        m_windows.baseSize->exec();
    LoadBaseSizes();
    // The editor belongs to base-size mode; free-space sizing makes no plan.
    if (!UseFreeSpace)
        PlanPieceSizes(0);
}

void TMain::rbSizeFreeClick()
{
    UseFreeSpace = true;
    ApplySizeMode();
}

void TMain::rbSizeBaseClick()
{
    UseFreeSpace = false;
    ApplySizeMode();
}

void TMain::SmallerSizesLBClick()
{
    const int row = SmallerSizesLB->currentRow();
    if (row < 0)
        return;
    ChangeItem->setText(Msg(57) + QString::number(row + 1));
    txtNewSize->setText(SmallerSizesLB->item(row)->text());
    EnableGroup(cgSizeEdit, true);
}

void TMain::txtNewSizeChange()
{
    EnableGroup(cgSizeEdit, true);
}

void TMain::ApplyNewSizeClick()
{
    const int j = SmallerSizesLB->currentRow() + 1;
    const qint64 value = ReadTypedSize(txtNewSize->text(), LanguageDecimalSeparator(LanguageIndex));
    if (value > 0 && j >= 1 && j < m_job.PieceSizes.size()) {
        m_job.PieceSizes[j] = value;
        ChangeItem->setText(Msg(57));
        EnableGroup(cgSizeEdit, false);
        PlanPieceSizes(j);
    } else {
        m_dialogs.message(Msg(110), Msg(111) + QStringLiteral("\n\n") + Msg(WindowMeasures::SizeFormsMessage),
                          DialogServices::Icon::Warning);
        EnableGroup(cgSizeEdit, false);
    }
}

// --- Splitting ---

void TMain::DoSplitClick()
{
    m_job.Naming = splitNaming();   // settled with the plan it splits by
    auto split = std::make_shared<SplitJob>(m_job, SplitSettings{transferOptions(), WriteCheckFile, RecoveryFiles});
    AnsweredBy questions([this](const JobQuestion &question) { return askBeforeWriting(question); });
    const bool prepared = split->prepare(questions);
    if (split->outcome().status == JobOutcome::Status::Declined) {
        StatusPanel1->setText(Msg(339));
        return;
    }
    SavedCursor = BeginBusy(Msg(36));
    const bool listEnabled = SmallerSizesLB->isEnabled();
    SmallerSizesLB->setEnabled(true);
    const auto finish = [this, split, listEnabled](int) {
        showSplitOutcome(split->finish(), listEnabled);
    };
    if (!prepared)
        return finish(split->outcome().result.code);
    if (!startTransfer([split] { return split->transfer().code; }, finish))
        SmallerSizesLB->setEnabled(listEnabled);
}

void TMain::showSplitOutcome(const JobOutcome &outcome, bool listEnabled)
{
    SmallerSizesLB->setEnabled(listEnabled);
    const int code = outcome.result.code;
    ReportOutcome(outcome);
    // What is left of an earlier series beyond the new one.
    if (!outcome.notRemoved.isEmpty())
        m_dialogs.message(Msg(72), LeftBehindText(outcome.notRemoved), DialogServices::Icon::Warning);
    EnableGroup(cgSplit, false);
    EnableGroup(cgPlaceForPieces, false);
    EnableGroup(cgSizeEdit, false);
    // A batch file for a failed split could rebuild nothing.
    setBatchCommandEnabled(code == 0);
}
