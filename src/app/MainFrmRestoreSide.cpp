#include "app/MainFrm.h"
#include "app/TransferBridge.h"
#include "base/FileOps.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>

#include "split/Convert.h"
#include "jobs/JoinJob.h"
#include "jobs/JoinRepair.h"
#include "dialogs/DialogServices.h"
#include "dialogs/Diskette.h"
#include "i18n/MessageTexts.h"
#include "split/PieceNames.h"
#include "jobs/SeriesChoice.h"
#include "settings/UpdReg.h"

#include <optional>

// The restore side: locating a series, the place for the big file, restoring.

// --- Restoring ---

void TMain::DoJoinClick()
{
    // Pieces missing or damaged are rebuilt from the series' recovery files
    // first, unless they come on media asked for one by one.
    QString repairNote;
    if (!CountIsGiven(PauseModeFrom(PauseMode), m_job.PieceBase)) {
        const JoinRepairOutcome repaired = RepairBeforeJoin(m_job.PieceBase, m_job.Naming, true);
        if (!repaired.refusal.isEmpty()) {
            m_dialogs.message(Msg(83), repaired.refusal, DialogServices::Icon::Error);
            StatusPanel1->setText(Msg(83));
            return;
        }
        if (!repaired.rebuilt.isEmpty()) {
            ResetSizeList();
            ChosenSeries series;
            series.pieceBase = m_job.PieceBase;
            series.naming = m_job.Naming;
            if (!listCountedSeries(series))
                return;
            repairNote = repaired.note;
        }
    }
    JoinSettings settings{transferOptions(), true};
    // Over diskettes, pieces taken from a partly restored file that no check
    // file turned up for are put in place only when the user says so, at
    // the end; Enter answers No.
    settings.askAcceptUnchecked = [this] {
        return m_bridge->askYesNoDefaultNo(Msg(1000), Msg(998), TransferUi::Icon::Warning) == TransferUi::Answer::Yes;
    };
    auto join = std::make_shared<JoinJob>(m_job, settings);
    AnsweredBy questions([this](const JobQuestion &question) { return askBeforeWriting(question); });
    const bool prepared = join->prepare(questions);
    if (join->outcome().status == JobOutcome::Status::Declined) {
        StatusPanel1->setText(Msg(339));
        return;
    }
    // A series that does not match its check file must be located again.
    if (join->outcome().status == JobOutcome::Status::Refused) {
        const QString &caption = join->outcome().refusalCaption;
        m_dialogs.message(caption.isEmpty() ? Msg(83) : caption, join->outcome().refusal,
                          DialogServices::Icon::Error);
        StatusPanel1->setText(Msg(83));
        EnableGroup(cgJoin, false);
        EnableGroup(cgPlaceForBigFile, false);
        return;
    }
    SavedCursor = BeginBusy(Msg(38));
    const bool listEnabled = SmallerSizesLB->isEnabled();
    SmallerSizesLB->setEnabled(true);
    const auto finish = [this, join, listEnabled, repairNote](int) {
        showJoinOutcome(join->finish(), listEnabled, repairNote);
    };
    if (!prepared)
        return finish(join->outcome().result.code);
    if (!startTransfer([join] { return join->transfer().code; }, finish))
        SmallerSizesLB->setEnabled(listEnabled);
}

void TMain::showJoinOutcome(const JobOutcome &outcome, bool listEnabled, const QString &repairNote)
{
    SmallerSizesLB->setEnabled(listEnabled);
    JobOutcome shown = outcome;
    if (!repairNote.isEmpty())
        shown.doneText = (shown.doneText.isEmpty() ? Msg(71) : shown.doneText) + QLatin1Char(' ') + repairNote;
    ReportOutcome(shown);
    // Where no file stands at the big file's place, what the restore left
    // is its partly restored file: the size is that file's.
    m_job.BigSize = FileOps::fileSize(m_job.BigPath);
    if (m_job.BigSize < 0) {
        m_job.BigSize = 0;
        for (const LeftBehind &left : outcome.leftBehind)
            if (left.kind == LeftBehind::Kind::PartialFile)
                m_job.BigSize = qMax<qint64>(FileOps::fileSize(left.path), 0);
    }
    ShowBigSize(BigUnit);
    EnableGroup(cgJoin, false);
    EnableGroup(cgPlaceForBigFile, false);
}

// --- Locating a series ---

void TMain::JoinFilesClick()
{
    // The pieces first, then any file for a series with another ending.
    const std::optional<QString> chosen =
        m_dialogs.openFile(Msg(32), Msg(33) + QLatin1Char('|') + Msg(31), JoinPath);
    if (!chosen)
        return;
    chooseSeriesPiece(*chosen);
}

void TMain::chooseSeriesPiece(const QString &chosen)
{
    // A piece that cannot be opened is refused before the job changes, so
    // that Split or Restore still does what the window shows.
    ChosenSeries series = LocateChosenSeries(chosen, Ending);
    if (!series.problem.isEmpty()) {
        ReportMissingFile(chosen, series.problem);
        return;
    }
    takeSeriesOf(chosen, series);
    if (CountIsGiven(PauseModeFrom(PauseMode), m_job.PieceBase)) {
        listAskedCount(series);
    } else {
        SavedCursor = BeginBusy(Msg(65));
        if (!listCountedSeries(series))
            return;
    }
    showLocatedSeries(series);
}

void TMain::takeSeriesOf(const QString &chosen, const ChosenSeries &series)
{
    m_job.PiecePath = chosen;
    m_job.PieceBase = series.pieceBase;
    m_job.Naming = series.naming;
    m_job.BigPath = m_job.PieceBase;
    setBatchCommandEnabled(false);
    JoinPath = FolderOf(chosen);
    m_store.WriteString(m_store.PathGroup, QStringLiteral("JoinPath"), JoinPath);
    m_job.BigPath = JoinFolder(SplitPath, FileNamePart(m_job.PieceBase));
    m_job.BigSize = 0;
    ResetSizeList();
    SmallFileNames->setText(m_job.PieceBase + m_job.Naming.pattern());
    m_job.PiecePath = PieceName(m_job.PieceBase, m_job.Naming, 1);
}

void TMain::listAskedCount(ChosenSeries &series)
{
    // The pieces come on media changed during the restore, so they cannot
    // be counted now: the user gives their number.
    if (m_windows.disk)
        m_windows.disk->exec();
    TakeGivenCount(series, DisketteCount);
    m_job.PieceCount = series.count.count();
    m_job.PieceSizes = series.count.sizes;
    QStringList rows;
    rows.reserve(m_job.PieceCount);
    for (int n = 1; n <= m_job.PieceCount; ++n)
        rows.append(QStringLiteral("?"));
    SmallerSizesLB->addItems(rows);
}

bool TMain::listCountedSeries(ChosenSeries &series)
{
    m_job.PieceCount = 0;
    // A restore that deleted the first smaller files left them in its
    // partly restored file: the series goes on from the lowest one there.
    // Without its first piece, a series that recovery files protect is
    // counted by them: the restore rebuilds what is missing.
    const bool counted = CountChosenSeries(series, m_job.BigPath);
    const bool byRecovery = !counted && CountByRecovery(series);
    if (!counted && !byRecovery) {
        // The job no longer names a file to split, nor a series: neither
        // side has anything to do.
        EnableGroup(cgSplit, false);
        EnableGroup(cgPlaceForPieces, false);
        EnableGroup(cgJoin, false);
        EnableGroup(cgPlaceForBigFile, false);
        lblNrFiles->clear();
        ReportMissingFile(m_job.PiecePath, series.problem);
        return false;
    }
    m_job.PieceCount = series.count.count();
    m_job.PieceSizes = series.count.sizes;
    m_job.BigSize = series.count.total;
    if (!byRecovery)
        m_job.PiecePath = series.count.firstMissing;
    QStringList rows;
    rows.reserve(m_job.PieceCount);
    for (int n = 1; n <= m_job.PieceCount; ++n)
        rows.append(QString::number(m_job.PieceSizes[n]));
    SmallerSizesLB->addItems(rows);
    return true;
}

void TMain::showLocatedSeries(const ChosenSeries &located)
{
    EnableGroup(cgSplit, false);
    EnableGroup(cgPlaceForPieces, false);
    EnableGroup(cgJoin, true);
    EnableGroup(cgPlaceForBigFile, true);
    EnableGroup(cgBaseSizeChoice, false);
    lblNrFiles->setText(Msg(68) + QString::number(m_job.PieceCount));
    BigFileName->setText(m_job.BigPath);
    ShowBigSize(BigUnit);
    setGroupHint(Msg(115) + QString::number(m_job.PieceCount));
    EndBusy(Msg(34), SavedCursor);
    BigNameNeeded = located.needsName;
    if (BigNameNeeded)
        askForBigName();
}

void TMain::askForBigName()
{
    // Nothing is restored under the pieces' prefix alone: the user names the
    // big file, and until then only the place for it can be chosen.
    EnableGroup(cgJoin, false);
    BigFileName->clear();
    StatusPanel1->setText(Msg(803));
    m_dialogs.message(Msg(803), Msg(802), DialogServices::Icon::Information);
    FindPlaceToBigFileClick();
}

void TMain::FindPlaceToBigFileClick()
{
    const std::optional<QString> chosen = m_dialogs.saveFile(
        Msg(50), QString(), SplitPath, BigNameNeeded ? QString() : FileNamePart(m_job.PieceBase));
    if (!chosen)
        return;   // The big file is rebuilt where the window says.
    if (BigNameNeeded) {
        BigNameNeeded = false;
        EnableGroup(cgJoin, true);
    }
    if (*chosen != m_job.BigPath) {
        StatusPanel1->setText(Msg(70));
        m_job.BigPath = *chosen;
    }
    BigFileName->setText(m_job.BigPath);
    SplitPath = FolderOf(*chosen);
    m_store.WriteString(m_store.PathGroup, QStringLiteral("SplitPath"), SplitPath);
}
