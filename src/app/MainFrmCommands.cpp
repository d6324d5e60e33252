#include "app/MainFrm.h"

#include "dialogs/DialogServices.h"
#include "i18n/MessageTexts.h"
#include "app/PieceSizeList.h"
#include "settings/UpdReg.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QToolButton>

#include <exception>

// How commands reach their handlers, and the error display for what escapes one.

void TMain::connectCommand(QAction *item, void (TMain::*handler)())
{
    connect(item, &QAction::triggered, this, [this, handler] { runCommand([this, handler] { (this->*handler)(); }); });
}

void TMain::connectCommand(QToolButton *button, void (TMain::*handler)())
{
    connect(button, &QToolButton::clicked, this, [this, handler] { runCommand([this, handler] { (this->*handler)(); }); });
}

void TMain::connectToggle(QAction *item, void (TMain::*handler)())
{
    // Qt has already flipped the mark when triggered arrives; put it back so
    // that the handler decides from the mark as the user saw it.
    connect(item, &QAction::triggered, this, [this, item, handler](bool checked) {
        item->setChecked(!checked);
        runCommand([this, handler] { (this->*handler)(); });
    });
}

void TMain::connectCommands()
{
    connectMenuCommands();
    connectCancelAndExitKeys();
    connectToggles();
    connectPanelControls();
}

void TMain::connectMenuCommands()
{
    // A menu item and its speed button run the same handler.
    connectCommand(ChooseSplitAFile, &TMain::ChooseSplitAFileClick);
    connectCommand(SplitAFileBtn, &TMain::ChooseSplitAFileClick);
    connectCommand(FindPlaceToSmallFiles, &TMain::FindPlaceToSmallFilesClick);
    connectCommand(FindPlaceToSmallFilesBtn, &TMain::FindPlaceToSmallFilesClick);
    connectCommand(DoSplit, &TMain::DoSplitClick);
    connectCommand(DoSplitBtn, &TMain::DoSplitClick);
    connectCommand(JoinFiles, &TMain::JoinFilesClick);
    connectCommand(JoinFilesBtn, &TMain::JoinFilesClick);
    connectCommand(FindPlaceToBigFile, &TMain::FindPlaceToBigFileClick);
    connectCommand(FindPlaceToBigFileBtn, &TMain::FindPlaceToBigFileClick);
    connectCommand(DoJoin, &TMain::DoJoinClick);
    connectCommand(DoJoinBtn, &TMain::DoJoinClick);
    connectCommand(ClearRegistry, &TMain::ClearRegistryClick);
    connectCommand(Exit, &TMain::ExitClick);
    connectCommand(ExitBtn, &TMain::ExitClick);
    connectCommand(MemoryUsage, &TMain::MemoryUsageClick);
    connectCommand(CreateUnsnabberFile, &TMain::CreateUnsnabberFileClick);
    connectCommand(SelfUnitBtn, &TMain::CreateUnsnabberFileClick);
    connectCommand(ChooseFiletype, &TMain::ChooseFiletypeClick);
    connectCommand(Hint, &TMain::HintClick);
    connectCommand(HintBtn, &TMain::HintClick);
    connectCommand(About, &TMain::AboutClick);
}

void TMain::connectCancelAndExitKeys()
{
    // Cancel works while everything else is off.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { runGuarded([this] { CancelBtnClick(); }); });
    connect(m_cancelKey, &QShortcut::activated, this, [this] { runGuarded([this] { CancelBtnClick(); }); });
    // During a transfer the exit command's key asks, as the close box does,
    // whether to stop it.
    connect(m_exitKey, &QShortcut::activated, this, [this] { runGuarded([this] { close(); }); });
}

void TMain::connectToggles()
{
    connectToggle(ChangeAlways, &TMain::ChangeAlwaysClick);
    connectToggle(ChangeSometimes, &TMain::ChangeSometimesClick);
    connectToggle(ChangeNever, &TMain::ChangeNeverClick);
    connectToggle(RemoveBig, &TMain::RemoveBigClick);
    connectToggle(RemoveSmall, &TMain::RemoveSmallClick);
    connectToggle(WriteCheck, &TMain::WriteCheckClick);
    connectToggle(WriteRecovery, &TMain::WriteRecoveryClick);
    connectToggle(LeadingZeros, &TMain::LeadingZerosClick);
    connectToggle(LanguageEnglish, &TMain::LanguageEnglishClick);
    connectToggle(LanguageSwedish, &TMain::LanguageSwedishClick);
    connectToggle(LanguageGerman, &TMain::LanguageGermanClick);
}

void TMain::connectPanelControls()
{
    auto onClick = [this](QAbstractButton *button, void (TMain::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { runCommand([this, handler] { (this->*handler)(); }); });
    };
    onClick(BigFileRB1, &TMain::BigFileRB1Click);
    onClick(BigFileRB2, &TMain::BigFileRB2Click);
    onClick(BigFileRB3, &TMain::BigFileRB3Click);
    onClick(BigFileRB4, &TMain::BigFileRB4Click);
    onClick(rbSizeBase, &TMain::rbSizeBaseClick);
    onClick(rbSizeFree, &TMain::rbSizeFreeClick);
    onClick(ApplyBaseSize, &TMain::ApplyBaseSizeClick);
    onClick(ApplyNewSize, &TMain::ApplyNewSizeClick);

    // A choice of the user's, not a selection made in code.
    connect(CBBaseSize, &QComboBox::activated, this, [this] { runCommand([this] { CBBaseSizeChange(); }); });
    connect(txtNewSize, &QLineEdit::textChanged, this, [this] { runCommand([this] { txtNewSizeChange(); }); });
    // Only the user's choice of a row, by mouse or keyboard; not the row Qt
    // makes current when the list receives the focus.
    connect(SmallerSizesLB, &QListWidget::itemClicked, this, [this] { runCommand([this] { SmallerSizesLBClick(); }); });
    connect(static_cast<PieceSizeList *>(SmallerSizesLB), &PieceSizeList::rowChosenByKey, this,
            [this] { runCommand([this] { SmallerSizesLBClick(); }); });
    // Enter in the new size applies it, as the button does.
    connect(txtNewSize, &QLineEdit::returnPressed, this, [this] {
        if (ApplyNewSize->isEnabled())
            runCommand([this] { ApplyNewSizeClick(); });
    });
}

// --- Errors ---

void TMain::runCommand(const std::function<void()> &command)
{
    // While a transfer runs, only Cancel and the close box do anything; a
    // command that reaches here all the same (a short cut, a drop) is ignored.
    if (transferRunning())
        return;
    runGuarded(command);
}

void TMain::runGuarded(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &error) {
        ShowErrorDisplay(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorDisplay(QString());
    }
    // A setting the store refused does not stop the command; it is shown once it ended.
    for (const QString &failure : UpdReg::TakeWriteFailures())
        ShowErrorDisplay(failure);
}

void TMain::ShowErrorDisplay(const QString &text)
{
    // A failed command may have left the hour-glass on.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    // Captioned with the program's title in the window's language.
    m_dialogs.message(Msg(72), text, DialogServices::Icon::Error);
}
