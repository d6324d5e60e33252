#include "app/MainFrm.h"
#include "split/PiecePlan.h"
#include "app/WindowMeasures.h"

#include "dialogs/DialogServices.h"
#include "i18n/MessageTexts.h"
#include "split/PieceNames.h"
#include "app/StatusPanels.h"
#include "settings/StoredValues.h"
#include "app/TransferBridge.h"
#include "settings/UpdReg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>

#include <array>

using namespace WindowMeasures;

// Start-up and shutdown: restoring the window from the store, the exit and reset commands, the close box.

// --- Start-up and shutdown ---

int TMain::StatusPanelWidth(int pixelsPerInch)
{
    return DesignedPanelWidth * pixelsPerInch / DesignedPixelsPerInch;
}

void TMain::FormCreate()
{
    restoreLanguage();           // 1
    restoreDeleteOptions();      // 2
    MaxRAM = ReadMaxRAM(m_store);   // 3. Memory limit.
    restoreWindowPosition();     // 4
    // 5. Status panel 0 follows the screen's pixels per inch.
    m_statusPanels->setDesignedWidth(StatusPanelWidth(logicalDpiX()));
    restoreEnding();             // 6
    // 7. Catalogue and texts.
    m_help.FillCatalogue(Ending);
    m_help.ApplyLanguage(*this);
    applyAccessibleNames();
    // 8.
    ChangeItem->setText(Msg(57));
    setWindowTitle(Msg(72));
    restoreFolders();            // 9
    LoadBaseSizes();             // 10
    restoreSizingMode();         // 11
    restoreSizeUnit();           // 12
    restorePauseMode();          // 13
    disableTransferCommands();   // 14
    // 15. Hints reach panel 0 through event().
    showWelcome();               // 16
    ReportReplacedSettings();
}

// A number without a catalogue row is English; until one is chosen, the
// system's.
void TMain::restoreLanguage()
{
    LanguageIndex = ReadLanguage(m_store);
    LanguageEnglish->setChecked(LanguageIndex == 0);
    LanguageSwedish->setChecked(LanguageIndex == 1);
    LanguageGerman->setChecked(LanguageIndex == 2);
    m_qtTexts.follow(LanguageIndex);
    QLocale::setDefault(LanguageLocale(LanguageIndex));
}

void TMain::restoreDeleteOptions()
{
    m_store.ReadBool(m_store.DelFileGroup, QStringLiteral("RemoveSmallFiles"), RemoveSmallFiles, false);
    m_store.ReadBool(m_store.DelFileGroup, QStringLiteral("RemoveBigFile"), RemoveBigFile, false);
    RemoveSmall->setChecked(RemoveSmallFiles);
    RemoveBig->setChecked(RemoveBigFile);
    m_store.ReadBool(m_store.CheckFileGroup, QStringLiteral("WriteCheckFile"), WriteCheckFile, true);
    WriteCheck->setChecked(WriteCheckFile);
    m_store.ReadInt(m_store.CheckFileGroup, QStringLiteral("RecoveryFiles"), RecoveryFiles, 0, 0, MaxPieceCount);
    WriteRecovery->setChecked(RecoveryFiles > 0);
}

// A stored size only when both parts are set.
void TMain::restoreWindowPosition()
{
    m_store.ReadInt(m_store.PositionGroup, QStringLiteral("mainTop"), MainTop, 50);
    m_store.ReadInt(m_store.PositionGroup, QStringLiteral("mainLeft"), MainLeft, 100);
    m_store.ReadInt(m_store.PositionGroup, QStringLiteral("mainHeight"), MainHeight, 0);
    m_store.ReadInt(m_store.PositionGroup, QStringLiteral("mainWidth"), MainWidth, 0);
    PlaceOnScreen();
}

void TMain::restoreEnding()
{
    Ending = ReadEnding(m_store);
    m_store.ReadBool(m_store.AddedFileTypeGroup, QStringLiteral("LeadingZeros"), NumberWithZeros, false);
    LeadingZeros->setChecked(NumberWithZeros);
}

void TMain::restoreFolders()
{
    m_store.ReadString(m_store.PathGroup, QStringLiteral("SplitPath"), SplitPath, QDir::homePath());
    m_store.ReadString(m_store.PathGroup, QStringLiteral("JoinPath"), JoinPath, QDir::homePath());
    m_store.ReadBool(m_store.PathGroup, QStringLiteral("PiecePlaceChosen"), PiecePlaceChosen, false);
}

void TMain::restoreSizingMode()
{
    m_store.ReadBool(m_store.BaseSizeGroup, QStringLiteral("UseFreeSpace"), UseFreeSpace, false);
    if (UseFreeSpace) {
        rbSizeFree->setChecked(true);
        rbSizeFreeClick();
    } else {
        rbSizeBase->setChecked(true);
        rbSizeBaseClick();
    }
    ApplySizeMode();
}

void TMain::restoreSizeUnit()
{
    m_store.ReadInt(m_store.BigUnitGroup, QStringLiteral("BigUnit"), BigUnit, 3);
    const std::array<QRadioButton *, 4> units{BigFileRB1, BigFileRB2, BigFileRB3, BigFileRB4};
    if (BigUnit >= 1 && BigUnit <= 4) {
        units[BigUnit - 1]->setChecked(true);
        ShowBigSize(BigUnit);
    }
}

void TMain::restorePauseMode()
{
    m_store.ReadInt(m_store.ChangeDiskGroup, QStringLiteral("ChangeDisk"), PauseMode, 1);
    ChangeAlways->setChecked(PauseMode == 0);
    ChangeSometimes->setChecked(PauseMode == 1);
    ChangeNever->setChecked(PauseMode == 2);
}

// Nothing to split or restore yet.
void TMain::disableTransferCommands()
{
    EnableGroup(cgSplit, false);
    EnableGroup(cgPlaceForPieces, false);
    EnableGroup(cgJoin, false);
    EnableGroup(cgPlaceForBigFile, false);
    setBatchCommandEnabled(false);
}

void TMain::showWelcome()
{
    StatusPanel0->setText(Msg(117) + QLatin1Char(' ') + Msg(72) + QStringLiteral(", ")
                          + Msg(74).toLower() + QLatin1Char(' ') + ProgramVersion);
}

void TMain::PlaceOnScreen()
{
    // The size the window was built with: the designed one, or more where
    // the texts need it.
    const QSize built = size();
    QSize wanted = built;
    if (MainHeight > 0 && MainWidth > 0)
        wanted = QSize(MainWidth, MainHeight);
    // A stored place off every screen (one that is gone, or another layout)
    // opens on the primary screen; no stored size makes the window larger
    // than the screen, nor smaller than it was built.
    QScreen *screen = QGuiApplication::screenAt(QPoint(MainLeft, MainTop));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        move(MainLeft, MainTop);
        resize(wanted);
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize placed = wanted.boundedTo(area.size()).expandedTo(built);
    const int left = qMax(area.left(), qMin(MainLeft, area.left() + area.width() - placed.width()));
    const int top = qMax(area.top(), qMin(MainTop, area.top() + area.height() - placed.height()));
    move(left, top);
    resize(placed);
}

void TMain::ReportReplacedSettings()
{
    const QList<UpdReg::Replaced> replaced = m_store.TakeReplaced();
    if (replaced.isEmpty())
        return;
    // Each value now holds what is in force, so the next start finds it sound.
    QStringList names;
    for (const UpdReg::Replaced &value : replaced) {
        const QString meaning = SettingMeaning(value.group, value.name);
        if (!names.contains(meaning))
            names.append(meaning);
        if (value.value.isValid())
            m_store.WriteValues(value.group, {{value.name, value.value}});
    }
    m_dialogs.message(Msg(DamagedSettingsCaption),
                      Msg(DamagedSettingsText) + QLatin1Char('\n') + names.join(QStringLiteral(", ")),
                      DialogServices::Icon::Warning);
}

void TMain::ExitClick()
{
    MainTop = y();
    MainLeft = x();
    MainHeight = height();
    // Not the width a language's texts forced, but the one the window had.
    MainWidth = keptWidth();
    m_store.WriteInt(m_store.PositionGroup, QStringLiteral("mainTop"), MainTop);
    m_store.WriteInt(m_store.PositionGroup, QStringLiteral("mainLeft"), MainLeft);
    m_store.WriteInt(m_store.PositionGroup, QStringLiteral("mainHeight"), MainHeight);
    m_store.WriteInt(m_store.PositionGroup, QStringLiteral("mainWidth"), MainWidth);
    // A position that could not be saved ends the command like any failed
    // one: the error is shown and the program goes on. Once that cause has
    // been reported, a further exit ends the program.
    if (UpdReg::WriteFailurePending())
        return;
    requestEnd();
}

void TMain::ClearRegistryClick()
{
    m_store.ResetAll();
    requestEnd();
}

void TMain::requestEnd()
{
    if (m_endRequested)
        return;
    m_endRequested = true;
    close();
    QCoreApplication::quit();
}

void TMain::closeEvent(QCloseEvent *event)
{
    // A running transfer waits while the user is asked whether to stop it;
    // Yes cancels it as Cancel does, and the window closes once its outcome
    // has been shown.
    if (transferRunning()) {
        event->ignore();
        if (m_closeAfterTransfer || m_closeQuestionOpen)
            return;
        m_closeQuestionOpen = true;
        m_bridge->hold();
        bool stop = false;
        runGuarded([&] {
            stop = m_dialogs.askYesNo(Msg(375), Msg(376) + QStringLiteral("\n\n") + Msg(TransferWaitsMessage),
                                      DialogServices::Icon::Question);
        });
        m_closeQuestionOpen = false;
        if (stop) {
            m_closeAfterTransfer = true;
            CancelBtnClick();
        }
        m_bridge->release();
        // A transfer that ended while the question was open is taken now,
        // once this close event is over, so that it can close the window.
        if (std::function<void()> ended = std::exchange(m_endedWhileAsked, {}))
            QMetaObject::invokeMethod(this, std::move(ended), Qt::QueuedConnection);
        return;
    }
    // The close box saves the position just as the exit command does, and
    // like it keeps the window open when that failed.
    if (!m_endRequested)
        runCommand([this] { ExitClick(); });
    if (m_endRequested)
        event->accept();
    else
        event->ignore();
}
