#include "app/MainFrm.h"
#include "app/WindowMeasures.h"

#include "split/Convert.h"
#include "app/PieceSizeList.h"
#include "app/TransferBridge.h"
#include "app/StatusPanels.h"

#include <QAction>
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

using namespace WindowMeasures;

// The window's controls: menus, speed bar, panels and status bar.

namespace {

QLabel *label(QWidget *parent, const char *name)
{
    auto *text = new QLabel(parent);
    text->setObjectName(QLatin1String(name));
    return text;
}

ValueLabel *valueLabel(QWidget *parent, const char *name)
{
    auto *text = new ValueLabel(parent);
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
        *this, [this](const QString &text, const QString &caption, TransferUi::Icon icon, bool noIsDefault) {
            return askForTransfer(text, caption, icon, noIsDefault);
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
    if (m_worker.count() > 0) {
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

QMenu *TMain::addMenu(const char *name)
{
    QMenu *menu = menuBar()->addMenu(QString());
    menu->setObjectName(QLatin1String(name));
    return menu;
}

void TMain::createMenus()
{
    createFileMenu();
    createOptionMenus();

    Help1 = addMenu("Help1");
    Hint = addMenuItem(Help1, "Hint");
    About = addMenuItem(Help1, "About");

    for (QAction *item : {ChangeAlways, ChangeSometimes, ChangeNever, LanguageEnglish,
                          LanguageSwedish, LanguageGerman, RemoveBig, RemoveSmall, WriteCheck, WriteRecovery, LeadingZeros})
        item->setCheckable(true);
}

void TMain::createFileMenu()
{
    auto addSeparator = [](QMenu *menu, const char *name) {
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
    WriteRecovery = addMenuItem(File1, "WriteRecovery");
    N2 = addSeparator(File1, "N2");
    JoinFiles = addMenuItem(File1, "JoinFiles", QKeySequence(Qt::CTRL | Qt::Key_D));
    FindPlaceToBigFile = addMenuItem(File1, "FindPlaceToBigFile", QKeySequence(Qt::CTRL | Qt::Key_E));
    DoJoin = addMenuItem(File1, "DoJoin", QKeySequence(Qt::CTRL | Qt::Key_J));
    N3 = addSeparator(File1, "N3");
    ClearRegistry = addMenuItem(File1, "ClearRegistry");
    Exit = addMenuItem(File1, "Exit", QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// The menus between File and Help, in the menu bar's order.
void TMain::createOptionMenus()
{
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
    BigFileName = valueLabel(BigFileGB, "BigFileName");
    BigFileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    BigFileName->setMinimumWidth(100);
    BigFileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblBigFileSize = label(BigFileGB, "lblBigFileSize");
    BigFileSize = valueLabel(BigFileGB, "BigFileSize");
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
    createSmallFilesControls();

    auto *namesRow = new QHBoxLayout;
    namesRow->addWidget(lblSmallFileNames);
    namesRow->addWidget(SmallFileNames, 1);

    auto *columns = new QHBoxLayout;
    columns->addLayout(smallFilesBaseColumn());
    columns->addLayout(smallFilesListColumn(), 1);
    columns->addLayout(smallFilesEditColumn());

    auto *smallLayout = new QVBoxLayout(ActualSizeGB);
    smallLayout->addLayout(namesRow);
    smallLayout->addLayout(columns, 1);
    return ActualSizeGB;
}

// Made in the order of the tab chain: Qt passes the focus on in the order
// the controls were made.
void TMain::createSmallFilesControls()
{
    lblSmallFileNames = label(ActualSizeGB, "lblSmallFileNames");
    SmallFileNames = valueLabel(ActualSizeGB, "SmallFileNames");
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
}

QLayout *TMain::smallFilesBaseColumn()
{
    auto *baseColumn = new QVBoxLayout;
    baseColumn->addWidget(BaseSizeHeadline);
    baseColumn->addWidget(CBBaseSize);
    baseColumn->addWidget(rbSizeBase);
    baseColumn->addWidget(rbSizeFree);
    baseColumn->addWidget(ApplyBaseSize);
    baseColumn->addStretch(1);
    baseColumn->addWidget(lblNrFiles);
    return baseColumn;
}

QLayout *TMain::smallFilesListColumn()
{
    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(SmallerSize);
    listColumn->addWidget(SmallerSizesLB, 1);
    return listColumn;
}

QLayout *TMain::smallFilesEditColumn()
{
    auto *editColumn = new QVBoxLayout;
    editColumn->addWidget(lblNewSize);
    editColumn->addWidget(txtNewSize);
    editColumn->addWidget(ChangeItem);
    editColumn->addWidget(ApplyNewSize);
    editColumn->addStretch(1);
    return editColumn;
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

QMenu *TMain::createPopupMenu()
{
    // The menu bar and the speed bar have no menu of their own: Qt's would
    // offer only to hide the speed bar.
    return nullptr;
}
