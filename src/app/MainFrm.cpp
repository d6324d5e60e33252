#include "MainFrm.h"
#include "WindowMeasures.h"

#include "Convert.h"
#include "PieceSizeList.h"
#include "DialogServices.h"
#include "MessageTexts.h"
#include "TransferBridge.h"
#include "StatusPanels.h"
#include "UpdReg.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

using namespace WindowMeasures;

// The window's controls, how commands reach their handlers, and the error display.

namespace {

QLabel *label(QWidget *parent, const char *name)
{
    auto *text = new QLabel(parent);
    text->setObjectName(QLatin1String(name));
    return text;
}

QRadioButton *radio(QWidget *parent, const char *name, const QString &caption = QString())
{
    auto *button = new QRadioButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

TMain::TMain(Convert &job, Help &help, UpdReg &store, DialogServices &dialogs, QWidget *parent)
    : QMainWindow(parent)
    , m_job(job)
    , m_help(help)
    , m_store(store)
    , m_dialogs(dialogs)
    , m_tooltipControls{QStringLiteral("SplitAFileBtn"), QStringLiteral("FindPlaceToSmallFilesBtn"),
                        QStringLiteral("DoSplitBtn"), QStringLiteral("SelfUnitBtn"),
                        QStringLiteral("JoinFilesBtn"), QStringLiteral("FindPlaceToBigFileBtn"),
                        QStringLiteral("DoJoinBtn"), QStringLiteral("ExitBtn"),
                        QStringLiteral("HintBtn"), QStringLiteral("CBBaseSize"),
                        QStringLiteral("BigFileRB1"), QStringLiteral("BigFileRB2"),
                        QStringLiteral("BigFileRB3"), QStringLiteral("BigFileRB4"),
                        QStringLiteral("ApplyBaseSize"), QStringLiteral("SmallerSizesLB"),
                        QStringLiteral("txtNewSize"), QStringLiteral("ApplyNewSize"),
                        QStringLiteral("PBar"), QStringLiteral("CancelBtn")}
{
    setObjectName(QStringLiteral("Main"));
    createMenus();
    createSpeedBar();
    createPanels();
    createStatusBar();
    connectCommands();
    // The designed size, or more where the texts need it.
    resize(QSize(DesignedClientWidth, DesignedClientHeight).expandedTo(minimumSizeHint()));
    m_bridge = std::make_unique<TransferBridge>(
        *this, [this](const QString &text, const QString &caption, TransferUi::Icon icon) {
            return askForTransfer(text, caption, icon);
        });
    m_job.Ui = m_bridge.get();
    m_frameTimer.setInterval(int(FrameMilliseconds));
    connect(&m_frameTimer, &QTimer::timeout, this, [this] { paintTransferState(); });
    // A size can be changed only once a piece of a plan is picked.
    EnableGroup(cgSizeEdit, false);

    runCommand([this] { FormCreate(); });
}

TMain::~TMain()
{
    // A transfer still running is stopped after its chunk in hand; its
    // questions are answered No.
    if (m_worker.joinable()) {
        m_bridge->abandon();
        m_worker.join();
    }
    if (m_job.Ui == m_bridge.get())
        m_job.Ui = nullptr;
}

// --- Building the window ---

QAction *TMain::addMenuItem(QMenu *menu, const char *name, const QKeySequence &shortcut)
{
    // Parented to the window, so that their status tips reach it.
    auto *item = new QAction(this);
    item->setObjectName(QLatin1String(name));
    item->setShortcut(shortcut);
    menu->addAction(item);
    return item;
}

void TMain::createMenus()
{
    auto addMenu = [this](const char *name) {
        QMenu *menu = menuBar()->addMenu(QString());
        menu->setObjectName(QLatin1String(name));
        // Once the menu closes, the notice panel has its room back.
        connect(menu, &QMenu::aboutToHide, this, [this] {
            m_statusPanels->setHintFirst(false);
            m_statusPanels->activate();
        });
        return menu;
    };
    auto addSeparator = [this](QMenu *menu, const char *name) {
        QAction *separator = menu->addSeparator();
        separator->setObjectName(QLatin1String(name));
        return separator;
    };

    File1 = addMenu("File1");
    ChooseSplitAFile = addMenuItem(File1, "ChooseSplitAFile", QKeySequence(Qt::CTRL | Qt::Key_A));
    FindPlaceToSmallFiles = addMenuItem(File1, "FindPlaceToSmallFiles", QKeySequence(Qt::CTRL | Qt::Key_B));
    DoSplit = addMenuItem(File1, "DoSplit", QKeySequence(Qt::CTRL | Qt::Key_S));
    N1 = addSeparator(File1, "N1");
    CreateUnsnabberFile = addMenuItem(File1, "CreateUnsnabberFile", QKeySequence(Qt::CTRL | Qt::Key_R));
    WriteCheck = addMenuItem(File1, "WriteCheck");
    N2 = addSeparator(File1, "N2");
    JoinFiles = addMenuItem(File1, "JoinFiles", QKeySequence(Qt::CTRL | Qt::Key_D));
    FindPlaceToBigFile = addMenuItem(File1, "FindPlaceToBigFile", QKeySequence(Qt::CTRL | Qt::Key_E));
    DoJoin = addMenuItem(File1, "DoJoin", QKeySequence(Qt::CTRL | Qt::Key_J));
    N3 = addSeparator(File1, "N3");
    ClearRegistry = addMenuItem(File1, "ClearRegistry");
    Exit = addMenuItem(File1, "Exit", QKeySequence(Qt::CTRL | Qt::Key_Q));

    ChangeOfDisk = addMenu("ChangeOfDisk");
    ChangeAlways = addMenuItem(ChangeOfDisk, "ChangeAlways");
    ChangeSometimes = addMenuItem(ChangeOfDisk, "ChangeSometimes");
    ChangeNever = addMenuItem(ChangeOfDisk, "ChangeNever");

    Memory1 = addMenu("Memory1");
    MemoryUsage = addMenuItem(Memory1, "MemoryUsage");

    Filetype = addMenu("Filetype");
    ChooseFiletype = addMenuItem(Filetype, "ChooseFiletype");
    LeadingZeros = addMenuItem(Filetype, "LeadingZeros");

    Language1 = addMenu("Language1");
    LanguageEnglish = addMenuItem(Language1, "LanguageEnglish");
    LanguageSwedish = addMenuItem(Language1, "LanguageSwedish");
    LanguageGerman = addMenuItem(Language1, "LanguageGerman");

    Remove1 = addMenu("Remove1");
    RemoveBig = addMenuItem(Remove1, "RemoveBig");
    RemoveSmall = addMenuItem(Remove1, "RemoveSmall");

    Help1 = addMenu("Help1");
    Hint = addMenuItem(Help1, "Hint");
    About = addMenuItem(Help1, "About");

    for (QAction *item : {ChangeAlways, ChangeSometimes, ChangeNever, LanguageEnglish,
                          LanguageSwedish, LanguageGerman, RemoveBig, RemoveSmall, WriteCheck, LeadingZeros})
        item->setCheckable(true);
}

QToolButton *TMain::addSpeedButton(const char *name, const QString &icon)
{
    auto *button = new QToolButton(SpeedBar);
    button->setObjectName(QLatin1String(name));
    button->setIcon(QIcon(QStringLiteral(":/icons/") + icon + QStringLiteral(".svg")));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(SpeedButtonSize, SpeedButtonSize);
    button->setAutoRaise(true);
    SpeedBar->addWidget(button);
    return button;
}

void TMain::createSpeedBar()
{
    SpeedBar = new QToolBar(this);
    SpeedBar->setObjectName(QStringLiteral("SpeedBar"));
    SpeedBar->setMovable(false);
    SpeedBar->setFloatable(false);
    SpeedBar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, SpeedBar);

    SplitAFileBtn = addSpeedButton("SplitAFileBtn", QStringLiteral("split-choose"));
    FindPlaceToSmallFilesBtn = addSpeedButton("FindPlaceToSmallFilesBtn", QStringLiteral("pieces-place"));
    DoSplitBtn = addSpeedButton("DoSplitBtn", QStringLiteral("split-start"));
    SelfUnitBtn = addSpeedButton("SelfUnitBtn", QStringLiteral("self-unite"));
    SpeedBar->addSeparator();
    JoinFilesBtn = addSpeedButton("JoinFilesBtn", QStringLiteral("join-choose"));
    FindPlaceToBigFileBtn = addSpeedButton("FindPlaceToBigFileBtn", QStringLiteral("bigfile-place"));
    DoJoinBtn = addSpeedButton("DoJoinBtn", QStringLiteral("join-start"));
    SpeedBar->addSeparator();
    ExitBtn = addSpeedButton("ExitBtn", QStringLiteral("exit"));

    HintBtn = new QToolButton(SpeedBar);
    HintBtn->setObjectName(QStringLiteral("HintBtn"));
    HintBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    HintBtn->setMinimumSize(HintButtonWidth, SpeedButtonSize);
    HintBtn->setAutoRaise(true);
    SpeedBar->addWidget(HintBtn);
}

void TMain::createPanels()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(createBigFilePanel(central));
    layout->addWidget(createSmallFilesPanel(central), 1);
    layout->addLayout(createProgressRow(central));

    // A file dropped on a panel is chosen for that side; the new-size edit
    // leaves such drops to its panel.
    for (QGroupBox *panel : {BigFileGB, ActualSizeGB}) {
        panel->setAcceptDrops(true);
        panel->installEventFilter(this);
    }
    txtNewSize->setAcceptDrops(false);

    setCentralWidget(central);
}

QGroupBox *TMain::createBigFilePanel(QWidget *central)
{
    BigFileGB = new QGroupBox(central);
    BigFileGB->setObjectName(QStringLiteral("BigFileGB"));
    lblBigFileName = label(BigFileGB, "lblBigFileName");
    BigFileName = label(BigFileGB, "BigFileName");
    BigFileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    BigFileName->setMinimumWidth(100);
    BigFileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblBigFileSize = label(BigFileGB, "lblBigFileSize");
    BigFileSize = label(BigFileGB, "BigFileSize");
    BigFileSize->setMinimumWidth(90);
    BigFileRB1 = radio(BigFileGB, "BigFileRB1", QStringLiteral("B"));
    BigFileRB2 = radio(BigFileGB, "BigFileRB2", QStringLiteral("kB"));
    BigFileRB3 = radio(BigFileGB, "BigFileRB3", QStringLiteral("MB"));
    BigFileRB4 = radio(BigFileGB, "BigFileRB4", QStringLiteral("GB"));
    auto *bigGrid = new QGridLayout(BigFileGB);
    bigGrid->addWidget(lblBigFileName, 0, 0);
    bigGrid->addWidget(BigFileName, 0, 1, 1, 6);
    bigGrid->addWidget(lblBigFileSize, 1, 0);
    bigGrid->addWidget(BigFileSize, 1, 1);
    bigGrid->addWidget(BigFileRB1, 1, 2);
    bigGrid->addWidget(BigFileRB2, 1, 3);
    bigGrid->addWidget(BigFileRB3, 1, 4);
    bigGrid->addWidget(BigFileRB4, 1, 5);
    bigGrid->setColumnStretch(6, 1);
    return BigFileGB;

}

QGroupBox *TMain::createSmallFilesPanel(QWidget *central)
{
    ActualSizeGB = new QGroupBox(central);
    ActualSizeGB->setObjectName(QStringLiteral("ActualSizeGB"));
    lblSmallFileNames = label(ActualSizeGB, "lblSmallFileNames");
    SmallFileNames = label(ActualSizeGB, "SmallFileNames");
    SmallFileNames->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SmallFileNames->setMinimumWidth(100);
    SmallFileNames->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    BaseSizeHeadline = label(ActualSizeGB, "BaseSizeHeadline");
    CBBaseSize = new QComboBox(ActualSizeGB);
    CBBaseSize->setObjectName(QStringLiteral("CBBaseSize"));
    CBBaseSize->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    rbSizeBase = radio(ActualSizeGB, "rbSizeBase");
    rbSizeFree = radio(ActualSizeGB, "rbSizeFree");
    ApplyBaseSize = new QPushButton(ActualSizeGB);
    ApplyBaseSize->setObjectName(QStringLiteral("ApplyBaseSize"));
    lblNrFiles = label(ActualSizeGB, "lblNrFiles");
    SmallerSize = label(ActualSizeGB, "SmallerSize");
    auto *sizeList = new PieceSizeList(ActualSizeGB);
    SmallerSizesLB = sizeList;
    SmallerSizesLB->setObjectName(QStringLiteral("SmallerSizesLB"));
    SmallerSizesLB->setUniformItemSizes(true);
    SmallerSizesLB->setMinimumWidth(110);
    lblNewSize = label(ActualSizeGB, "lblNewSize");
    txtNewSize = new QLineEdit(ActualSizeGB);
    txtNewSize->setObjectName(QStringLiteral("txtNewSize"));
    ChangeItem = label(ActualSizeGB, "ChangeItem");
    ApplyNewSize = new QPushButton(ActualSizeGB);
    ApplyNewSize->setObjectName(QStringLiteral("ApplyNewSize"));

    auto *namesRow = new QHBoxLayout;
    namesRow->addWidget(lblSmallFileNames);
    namesRow->addWidget(SmallFileNames, 1);

    auto *baseColumn = new QVBoxLayout;
    baseColumn->addWidget(BaseSizeHeadline);
    baseColumn->addWidget(CBBaseSize);
    baseColumn->addWidget(rbSizeBase);
    baseColumn->addWidget(rbSizeFree);
    baseColumn->addWidget(ApplyBaseSize);
    baseColumn->addStretch(1);
    baseColumn->addWidget(lblNrFiles);

    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(SmallerSize);
    listColumn->addWidget(SmallerSizesLB, 1);

    auto *editColumn = new QVBoxLayout;
    editColumn->addWidget(lblNewSize);
    editColumn->addWidget(txtNewSize);
    editColumn->addWidget(ChangeItem);
    editColumn->addWidget(ApplyNewSize);
    editColumn->addStretch(1);

    auto *columns = new QHBoxLayout;
    columns->addLayout(baseColumn);
    columns->addLayout(listColumn, 1);
    columns->addLayout(editColumn);

    auto *smallLayout = new QVBoxLayout(ActualSizeGB);
    smallLayout->addLayout(namesRow);
    smallLayout->addLayout(columns, 1);
    return ActualSizeGB;

}

QLayout *TMain::createProgressRow(QWidget *central)
{
    PBar = new QProgressBar(central);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setRange(0, 100);
    PBar->setValue(0);
    PBar->setTextVisible(false);
    // Cancel stands beside the bar only while a transfer runs.
    CancelBtn = new QPushButton(central);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->hide();
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(PBar, 1);
    progressRow->addWidget(CancelBtn);
    m_cancelKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_cancelKey->setEnabled(false);
    // The exit command's key while its menu is off during a transfer.
    m_exitKey = new QShortcut(Exit->shortcut(), this);
    m_exitKey->setEnabled(false);
    return progressRow;
}

void TMain::createStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    // Plain panels: the program never shows a temporary status message. The
    // hint panel has its designed width unless a long hint widens it.
    auto *panels = new QWidget(bar);
    panels->setObjectName(QStringLiteral("StatusPanels"));
    auto *panel0 = new StatusPanel(panels);
    panel0->setObjectName(QStringLiteral("StatusPanel0"));
    auto *panel1 = new StatusPanel(panels);
    panel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel0 = panel0;
    StatusPanel1 = panel1;
    m_statusPanels = new StatusPanelsLayout(panels, panel0, panel1);
    m_statusPanels->setDesignedWidth(DesignedPanelWidth);
    bar->addWidget(panels, 1);
}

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
    // Cancel works while everything else is off.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { runGuarded([this] { CancelBtnClick(); }); });
    connect(m_cancelKey, &QShortcut::activated, this, [this] { runGuarded([this] { CancelBtnClick(); }); });
    // During a transfer the exit command's key asks, as the close box does,
    // whether to stop it.
    connect(m_exitKey, &QShortcut::activated, this, [this] { runGuarded([this] { close(); }); });

    connectToggle(ChangeAlways, &TMain::ChangeAlwaysClick);
    connectToggle(ChangeSometimes, &TMain::ChangeSometimesClick);
    connectToggle(ChangeNever, &TMain::ChangeNeverClick);
    connectToggle(RemoveBig, &TMain::RemoveBigClick);
    connectToggle(RemoveSmall, &TMain::RemoveSmallClick);
    connectToggle(WriteCheck, &TMain::WriteCheckClick);
    connectToggle(LeadingZeros, &TMain::LeadingZerosClick);
    connectToggle(LanguageEnglish, &TMain::LanguageEnglishClick);
    connectToggle(LanguageSwedish, &TMain::LanguageSwedishClick);
    connectToggle(LanguageGerman, &TMain::LanguageGermanClick);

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

QMenu *TMain::createPopupMenu()
{
    // The menu bar and the speed bar have no menu of their own: Qt's would
    // offer only to hide the speed bar.
    return nullptr;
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
