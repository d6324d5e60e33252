#include "app/MainFrm.h"
#include "app/WindowMeasures.h"

#include "split/Convert.h"
#include "dialogs/DialogServices.h"
#include "i18n/MessageTexts.h"
#include "split/PieceNames.h"
#include "app/TransferBridge.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListWidgetItem>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QToolBar>

using namespace WindowMeasures;

namespace {

constexpr int NoThreadMessage = 586;

DialogServices::Icon boxIcon(TransferUi::Icon icon)
{
    return icon == TransferUi::Icon::Warning ? DialogServices::Icon::Warning
                                             : DialogServices::Icon::Question;
}

} // namespace

// A running transfer: its worker thread, what it shows (progress, the piece's path, the piece list),
// the engine's questions, Cancel, and the report of its outcome.

// --- Outcome ---

void TMain::ReportOutcome(const JobOutcome &outcome)
{
    using Status = JobOutcome::Status;
    const bool splitting = outcome.job == JobOutcome::Job::Split;
    const QString said = OutcomeSaid(outcome);
    // What the transfer left behind (a kept partial file, a deletion that
    // failed, a big file kept) goes into the box; a success with such news
    // gets a box of its own. The busy state ends before any box.
    const QString details = LeftBehindText(outcome.leftBehind);
    // A piece found damaged once later ones were read: its row is the one
    // shown, not the last piece read.
    const TransferResult &result = outcome.result;
    if (result.cause == TransferResult::Cause::Damaged && result.piece > 0
        && result.piece <= SmallerSizesLB->count())
        SmallerSizesLB->setCurrentRow(result.piece - 1);
    // The desktop hears of it first, naming the file and offering the
    // folder of what was written: a box waits for the user.
    m_workNotice.ended(FileNamePart(m_job.BigPath),
                       outcome.status == Status::Done || outcome.status == Status::Cancelled
                           ? said
                           : Msg(83) + QLatin1Char('\n') + OutcomeSaidBriefly(outcome),
                       isActiveWindow(), FolderOf(splitting ? m_job.PieceBase : m_job.BigPath));
    if (outcome.status == Status::Done) {
        const QString doneMessage = Msg(splitting ? 37 : 71);
        EndBusy(said, SavedCursor);
        StatusPanel1->announce(StatusPanel1->text());
        if (m_closeAfterTransfer) {
            // The user asked to stop it, and the window is about to go: the
            // box says that it was done all the same.
            m_dialogs.message(doneMessage,
                              Msg(EndedBeforeStopMessage)
                                  + (details.isEmpty() ? QString() : QStringLiteral("\n\n") + details),
                              details.isEmpty() ? DialogServices::Icon::Information
                                                : DialogServices::Icon::Warning);
        } else if (!details.isEmpty()) {
            m_dialogs.message(doneMessage, details, DialogServices::Icon::Warning);
        }
    } else if (outcome.status == Status::Cancelled) {
        EndBusy(said, SavedCursor);
        StatusPanel1->announce(said);
        // Also when closing the window was the reason: what is left is said
        // before the window goes. The pieces of an unfinished series can go.
        const QStringList written = splitting ? unfinishedPieces() : QStringList();
        const QString text = cancelledText(splitting, details);
        if (written.isEmpty())
            m_dialogs.message(said, text, DialogServices::Icon::Information);
        else if (m_dialogs.askYesNoDefaultNo(said, text + QStringLiteral("\n\n") + Msg(RemoveWrittenPiecesQuestion),
                                             DialogServices::Icon::Question))
            removePieces(written);
    } else {
        QString text = said;
        if (!details.isEmpty())
            text += QStringLiteral("\n\n") + details;
        EndBusy(Msg(83), SavedCursor);
        StatusPanel1->announce(Msg(83));
        m_dialogs.message(Msg(83), text, DialogServices::Icon::Error);
    }
    showPieceCount();
}

QStringList TMain::unfinishedPieces() const
{
    // From piece 1 to the one in hand when the split stopped; none when that
    // is not a piece of this series.
    QStringList pieces;
    if (m_job.PiecePath.isEmpty())
        return pieces;
    for (int j = 1; j <= m_job.PieceCount; ++j) {
        const QString name = PieceName(m_job.PieceBase, m_job.Naming, j);
        const QFileInfo piece(name);
        if (piece.isFile() && !piece.isSymLink())
            pieces.append(name);
        if (name == m_job.PiecePath)
            return pieces;
    }
    return {};
}

void TMain::removePieces(const QStringList &pieces)
{
    QStringList lines;
    for (const QString &piece : pieces)
        if (!QFile::remove(piece))
            lines.append(Msg(325) + piece);
    if (!lines.isEmpty())
        m_dialogs.message(Msg(72), lines.join(QLatin1Char('\n')), DialogServices::Icon::Warning);
}

QString TMain::cancelledText(bool splitting, const QString &details) const
{
    // A join that had deleted pieces keeps what it restored, and the details
    // say where; otherwise nothing of the big file is left.
    QString text = splitting || details.isEmpty() ? Msg(splitting ? 373 : 374) : QString();
    if (!details.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + details;
    return text;
}

// --- Before writing ---

bool TMain::askBeforeWriting(const JobQuestion &question)
{
    QString caption = Msg(334);
    QString text;
    switch (question.kind) {
    case JobQuestion::Kind::ReplaceEarlierPieces:
        text = Msg(336) + QLatin1Char('\n') + question.first;
        if (!question.last.isEmpty())
            text += (question.more ? QStringLiteral("\n...\n") : QStringLiteral("\n")) + question.last;
        if (question.higherGo)
            text += QStringLiteral("\n\n") + Msg(337);
        if (!question.links.isEmpty())
            text += QStringLiteral("\n\n") + Msg(936) + QLatin1Char('\n') + question.links.join(QLatin1Char('\n'));
        break;
    case JobQuestion::Kind::RestoreBeforeGap:
        caption = Msg(330);
        text = Msg(331) + question.first + QLatin1Char('\n') + Msg(332) + question.last
               + QStringLiteral("\n\n") + Msg(333);
        break;
    case JobQuestion::Kind::ReplaceBigFile:
        text = Msg(335) + QLatin1Char('\n') + question.first + QStringLiteral("\n\n")
               + (question.link ? Msg(939) + QStringLiteral("\n\n") : QString()) + replacedSizesText(question);
        break;
    case JobQuestion::Kind::GoOnFromPartial:
    case JobQuestion::Kind::GoOnUnchecked:
    case JobQuestion::Kind::StartAgainBesidePartial:
        return askAboutPartial(question);
    }
    return m_dialogs.askYesNoDefaultNo(caption, text, DialogServices::Icon::Warning);
}

QString TMain::replacedSizesText(const JobQuestion &question) const
{
    const QLocale locale = LanguageLocale(LanguageIndex);
    if (question.newSize < 0)
        return Msg(995).arg(locale.toString(question.existingSize));
    return Msg(988).arg(locale.toString(question.existingSize), locale.toString(question.newSize));
}

// A partly restored file of the series: Yes goes on from it (or, when it
// cannot be used, starts again beside it); No leaves it as it is, which is
// also what Enter answers.
bool TMain::askAboutPartial(const JobQuestion &question)
{
    QString text = question.details + QStringLiteral("\n\n");
    switch (question.kind) {
    case JobQuestion::Kind::GoOnFromPartial:
        text += Msg(975).arg(question.piece) + QLatin1Char('\n')
                + Msg(question.canStartAgain ? 986 : 994);
        break;
    case JobQuestion::Kind::GoOnUnchecked:
        text += Msg(982) + QStringLiteral("\n\n") + Msg(984) + QLatin1Char('\n') + Msg(994);
        break;
    default:
        text += QStringLiteral("\n") + Msg(997);
        break;
    }
    return m_dialogs.askYesNoDefaultNo(Msg(998), text, DialogServices::Icon::Question);
}

TransferOptions TMain::transferOptions() const
{
    TransferOptions options;
    options.bufferLimit = MaxRAM;
    options.ending = m_job.Naming;
    options.pauseMode = PauseModeFrom(PauseMode);
    options.useFreeSpace = UseFreeSpace;
    options.deletePieces = RemoveSmallFiles;
    options.deleteBig = RemoveBigFile;
    return options;
}

// --- Running a transfer ---

bool TMain::startTransfer(std::function<int()> work, std::function<void(int)> finish)
{
    m_bridge->begin();
    m_workNotice.begun();
    m_transferFinish = std::move(finish);
    m_closeAfterTransfer = false;
    lockForTransfer(true);
    // The hour-glass says the window is at work; over Cancel the pointer
    // must still show that a click is taken.
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::BusyCursor);
    m_frameTimer.start();
    const int started = m_worker.start(1, [this, work = std::move(work)] {
        int outcome = 0;
        std::exception_ptr error;
        try {
            outcome = work();
        } catch (...) {
            error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            this, [this, outcome, error] { transferEnded(outcome, error); }, Qt::QueuedConnection);
    });
    if (started == 1)
        return true;
    // The system gave no thread (a limit on processes, no memory): nothing
    // was written, and the window is as it was before, saying why.
    m_frameTimer.stop();
    m_transferFinish = {};
    lockForTransfer(false);
    paintTransferState();
    m_workNotice.ended(QString(), QString(), true);
    EndBusy(Msg(83), SavedCursor);
    m_dialogs.message(Msg(83), Msg(NoThreadMessage), DialogServices::Icon::Error);
    return false;
}

void TMain::transferEnded(int outcome, std::exception_ptr error)
{
    // The question whether to close comes first; its answer decides how the
    // end is taken.
    if (m_closeQuestionOpen) {
        m_endedWhileAsked = [this, outcome, error] { transferEnded(outcome, error); };
        return;
    }
    m_worker.join();
    m_frameTimer.stop();
    paintTransferState();
    setWindowTitle(Msg(72));
    lockForTransfer(false);
    const std::function<void(int)> finish = std::exchange(m_transferFinish, {});
    runGuarded([&] {
        if (error)
            std::rethrow_exception(error);
        if (finish)
            finish(outcome);
    });
    // A transfer that ended in an error display had no outcome to report:
    // its progress leaves the task bar all the same.
    m_workNotice.ended(QString(), QString(), true);
    emit transferFinished(outcome);
    if (m_closeAfterTransfer) {
        m_closeAfterTransfer = false;
        close();
    }
}

void TMain::lockForTransfer(bool locked)
{
    // The menus show that they are off; their items and the speed buttons
    // keep their own states for afterwards.
    for (QAction *menu : menuBar()->actions())
        menu->setEnabled(!locked);
    SpeedBar->setEnabled(!locked);
    if (locked) {
        m_lockedControls.clear();
        for (QWidget *control : std::initializer_list<QWidget *>{
                 BigFileRB1, BigFileRB2, BigFileRB3, BigFileRB4, CBBaseSize, rbSizeBase,
                 rbSizeFree, ApplyBaseSize, txtNewSize, ChangeItem, ApplyNewSize}) {
            if (control->isEnabled()) {
                control->setEnabled(false);
                m_lockedControls.append(control);
            }
        }
    } else {
        for (const QPointer<QWidget> &control : std::as_const(m_lockedControls)) {
            if (control)
                control->setEnabled(true);
        }
        m_lockedControls.clear();
    }
    // The list shows the engine's rows in normal colours, but takes no
    // choice of the user's meanwhile.
    SmallerSizesLB->setAttribute(Qt::WA_TransparentForMouseEvents, locked);
    SmallerSizesLB->setFocusPolicy(locked ? Qt::NoFocus : Qt::StrongFocus);
    setCaption(QStringLiteral("CancelBtn"), Msg(371));
    setHint(QStringLiteral("CancelBtn"), Msg(372));
    CancelBtn->setEnabled(true);
    CancelBtn->setVisible(locked);
    m_cancelKey->setEnabled(locked);
    m_exitKey->setEnabled(locked);
    if (locked)
        CancelBtn->setFocus();
}

void TMain::CancelBtnClick()
{
    if (!transferRunning())
        return;
    m_bridge->requestCancel();
    CancelBtn->setEnabled(false);
}

// --- What the transfer engine shows ---

// What the engine shows (progress, the piece's path, the rows and the
// selected row) is collected by the bridge and painted here together, once a
// frame, before every question and at the end.
void TMain::paintTransferState()
{
    TransferBridge::Shown shown = m_bridge->takeShown();
    if (shown.progressRange)
        PBar->setRange(0, *shown.progressRange);
    if (shown.progress)
        PBar->setValue(*shown.progress);
    if (shown.path)
        StatusPanel0->setText(*shown.path);
    if (shown.clearList)
        SmallerSizesLB->clear();
    if (!shown.rows.isEmpty())
        SmallerSizesLB->addItems(shown.rows);
    if (shown.selection)
        SmallerSizesLB->setCurrentRow(*shown.selection);
    if (QListWidgetItem *current = SmallerSizesLB->currentItem())
        SmallerSizesLB->scrollToItem(current);

    if (transferRunning())
        m_workNotice.progress(PBar->value(), PBar->maximum());
    if (transferRunning() && PBar->maximum() > 0) {
        const qint64 percent = qint64(PBar->value()) * 100 / PBar->maximum();
        setWindowTitle(QString::number(percent) + QStringLiteral("% \u2013 ") + Msg(72));
    }
}

TransferUi::Answer TMain::askForTransfer(const QString &text, const QString &caption,
                                         TransferUi::Icon icon, bool noIsDefault)
{
    bool yes = false;
    runGuarded([&] {
        paintTransferState();
        yes = noIsDefault ? m_dialogs.askYesNoDefaultNo(caption, text, boxIcon(icon))
                          : m_dialogs.askYesNo(caption, text, boxIcon(icon));
    });
    return yes ? TransferUi::Answer::Yes : TransferUi::Answer::No;
}
