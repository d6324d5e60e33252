#include "app/MainFrm.h"

#include "split/PieceNames.h"
#include "dialogs/RecoveryFrm.h"
#include "app/StatusPanels.h"
#include "settings/UpdReg.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolButton>

// Status bar and hints, command availability, the busy indicator and the Pause and Remove menus.

void TMain::DisplayHint(const QString &hint)
{
    StatusPanel0->setText(hint);
}

QString TMain::hintUnderPointer() const
{
    QWidget *under = QApplication::widgetAt(QCursor::pos());
    // Over the status bar the hint stays, so that a hint cut short can be
    // read whole in the panel's tooltip.
    if (under && statusBar()->isAncestorOf(under))
        return StatusPanel0->text();
    for (QWidget *widget = under; widget; widget = widget->parentWidget()) {
        if (!widget->statusTip().isEmpty())
            return widget->statusTip();
        if (widget == this)
            break;
    }
    return QString();
}

bool TMain::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        // Qt sends an empty tip when the pointer leaves a child for its
        // parent; the hint then comes from the nearest enclosing control.
        // A menu item (highlighted by mouse or keyboard) without a hint
        // leaves the panel empty.
        QString tip = static_cast<QStatusTipEvent *>(event)->tip();
        const bool fromMenu = menuBar()->activeAction()
            || qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (tip.isEmpty() && !fromMenu)
            tip = hintUnderPointer();
        DisplayHint(tip);
        m_statusPanels->activate();
        return true;
    }
    return QMainWindow::event(event);
}

// --- Command availability, busy indicator, toggles ---

void TMain::EnableGroup(unsigned group, bool enabled)
{
    switch (group) {
    case cgSplit:
        DoSplit->setEnabled(enabled);
        DoSplitBtn->setEnabled(enabled);
        SmallerSizesLB->setEnabled(enabled);
        break;
    case cgPlaceForPieces:
        FindPlaceToSmallFiles->setEnabled(enabled);
        FindPlaceToSmallFilesBtn->setEnabled(enabled);
        break;
    case cgJoin:
        DoJoin->setEnabled(enabled);
        DoJoinBtn->setEnabled(enabled);
        CBBaseSize->setEnabled(!enabled && !UseFreeSpace);
        rbSizeBase->setEnabled(!enabled);
        rbSizeFree->setEnabled(!enabled);
        // The base-size editor works only in base-size mode.
        ApplyBaseSize->setEnabled(!enabled && !UseFreeSpace);
        break;
    case cgPlaceForBigFile:
        FindPlaceToBigFile->setEnabled(enabled);
        FindPlaceToBigFileBtn->setEnabled(enabled);
        break;
    case cgBaseSizeChoice:
        CBBaseSize->setEnabled(enabled);
        break;
    case cgSizeEdit:
        ApplyNewSize->setEnabled(enabled);
        txtNewSize->setEnabled(enabled);
        ChangeItem->setEnabled(enabled);
        break;
    case cgSizeList:
        SmallerSizesLB->setEnabled(enabled);
        break;
    default:
        break;
    }
}

void TMain::setBatchCommandEnabled(bool enabled)
{
    CreateUnsnabberFile->setEnabled(enabled);
    SelfUnitBtn->setEnabled(enabled);
}

Qt::CursorShape TMain::BeginBusy(const QString &text)
{
    // The window's own cursor, never changed by the program.
    const Qt::CursorShape own = cursor().shape();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    StatusPanel1->setText(text);
    // Laid out at once: the panels may share their room anew for the text.
    m_statusPanels->activate();
    StatusPanel1->repaint();
    return own;
}

void TMain::EndBusy(const QString &text, Qt::CursorShape cursor)
{
    // However busy phases nested, none of them leaves the hour-glass behind.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (cursor != Qt::ArrowCursor)
        QApplication::setOverrideCursor(cursor);
    StatusPanel0->clear();
    StatusPanel1->setText(text);
}

void TMain::SavePauseMode()
{
    m_store.WriteInt(m_store.ChangeDiskGroup, QStringLiteral("ChangeDisk"), PauseMode);
}

void TMain::pauseClick(QAction *item, int mode)
{
    if (item->isChecked())
        return;
    ChangeAlways->setChecked(item == ChangeAlways);
    ChangeSometimes->setChecked(item == ChangeSometimes);
    ChangeNever->setChecked(item == ChangeNever);
    PauseMode = mode;
    SavePauseMode();
}

void TMain::ChangeAlwaysClick() { pauseClick(ChangeAlways, 0); }
void TMain::ChangeSometimesClick() { pauseClick(ChangeSometimes, 1); }
void TMain::ChangeNeverClick() { pauseClick(ChangeNever, 2); }

void TMain::RemoveSmallClick()
{
    const bool mark = RemoveSmall->isChecked();
    RemoveSmallFiles = !mark;
    RemoveSmall->setChecked(!mark);
    m_store.WriteBool(m_store.DelFileGroup, QStringLiteral("RemoveSmallFiles"), RemoveSmallFiles);
}

void TMain::RemoveBigClick()
{
    const bool mark = RemoveBig->isChecked();
    RemoveBigFile = !mark;
    RemoveBig->setChecked(!mark);
    m_store.WriteBool(m_store.DelFileGroup, QStringLiteral("RemoveBigFile"), RemoveBigFile);
}

void TMain::WriteCheckClick()
{
    const bool mark = WriteCheck->isChecked();
    WriteCheckFile = !mark;
    WriteCheck->setChecked(!mark);
    m_store.WriteBool(m_store.CheckFileGroup, QStringLiteral("WriteCheckFile"), WriteCheckFile);
}

// The count is asked in a small dialog; the item stays checked while it is
// more than 0.
void TMain::WriteRecoveryClick()
{
    TRecovery dialog(RecoveryFiles, this);
    if (dialog.exec() == QDialog::Accepted) {
        RecoveryFiles = dialog.lost();
        m_store.WriteInt(m_store.CheckFileGroup, QStringLiteral("RecoveryFiles"), RecoveryFiles);
    }
    WriteRecovery->setChecked(RecoveryFiles > 0);
}

void TMain::LeadingZerosClick()
{
    const bool mark = LeadingZeros->isChecked();
    NumberWithZeros = !mark;
    LeadingZeros->setChecked(!mark);
    m_store.WriteBool(m_store.AddedFileTypeGroup, QStringLiteral("LeadingZeros"), NumberWithZeros);
}
