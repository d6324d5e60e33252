#include "MainFrm.h"

#include "BaseSize.h"
#include "BigSizeText.h"
#include "Convert.h"
#include "DialogServices.h"
#include "Diskette.h"
#include "MemoryFrm.h"
#include "MessageTexts.h"
#include "NumberText.h"
#include "Outcome.h"
#include "PieceNames.h"
#include "PiecePlan.h"
#include "Series.h"
#include "UpdReg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <exception>
#include <optional>

namespace {

constexpr int DesignedClientWidth = 529;
constexpr int DesignedClientHeight = 369;
constexpr int DesignedPanelWidth = 345;
constexpr int DesignedPixelsPerInch = 120;
constexpr int SpeedButtonSize = 30;
constexpr int HintButtonWidth = 149;
constexpr qint64 FrameMilliseconds = 100;

const QString ApplicationTitle = QStringLiteral("The File Snabber");

QString shortHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

QString longHint(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

DialogServices::Icon boxIcon(TransferUi::Icon icon)
{
    return icon == TransferUi::Icon::Warning ? DialogServices::Icon::Warning
                                             : DialogServices::Icon::Question;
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
                        QStringLiteral("ApplyBaseSize"), QStringLiteral("SmallerSizesLB"),
                        QStringLiteral("txtNewSize"), QStringLiteral("ApplyNewSize"),
                        QStringLiteral("PBar")}
{
    setObjectName(QStringLiteral("Main"));
    createMenus();
    createSpeedBar();
    createPanels();
    createStatusBar();
    connectCommands();
    // The designed size, or more where the texts need it.
    resize(QSize(DesignedClientWidth, DesignedClientHeight).expandedTo(minimumSizeHint()));
    m_job.Ui = this;
    // A size can be changed only once a piece of a plan is picked.
    EnableGroup(cgSizeEdit, false);

    runCommand([this] { FormCreate(); });
}

TMain::~TMain()
{
    if (m_job.Ui == this)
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

    Language1 = addMenu("Language1");
    LanguageEnglish = addMenuItem(Language1, "LanguageEnglish");
    LanguageSwedish = addMenuItem(Language1, "LanguageSwedish");
    LanguageGerman = addMenuItem(Language1, "LanguageGerman");

    Remove1 = addMenu("Remove1");
    RemoveBig = addMenuItem(Remove1, "RemoveBig");
    RemoveSmall = addMenuItem(Remove1, "RemoveSmall");

    Help1 = addMenu("Help1");
    Hint = addMenuItem(Help1, "Hint");

    for (QAction *item : {ChangeAlways, ChangeSometimes, ChangeNever, LanguageEnglish,
                          LanguageSwedish, LanguageGerman, RemoveBig, RemoveSmall})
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

    auto label = [](QWidget *parent, const char *name) {
        auto *text = new QLabel(parent);
        text->setObjectName(QLatin1String(name));
        return text;
    };
    auto radio = [](QWidget *parent, const char *name, const QString &caption = QString()) {
        auto *button = new QRadioButton(caption, parent);
        button->setObjectName(QLatin1String(name));
        return button;
    };

    // The big file.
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
    layout->addWidget(BigFileGB);

    // The smaller files.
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
    SmallerSizesLB = new QListWidget(ActualSizeGB);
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
    layout->addWidget(ActualSizeGB, 1);

    PBar = new QProgressBar(central);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setRange(0, 100);
    PBar->setValue(0);
    PBar->setTextVisible(false);
    layout->addWidget(PBar);

    setCentralWidget(central);
}

void TMain::createStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    StatusPanel0 = new QLabel(bar);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel1 = new QLabel(bar);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    for (QLabel *panel : {StatusPanel0, StatusPanel1}) {
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // Panel 0 keeps its width whatever it shows; panel 1 takes the rest and
    // never widens the window for a long text.
    StatusPanel0->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    StatusPanel0->setFixedWidth(DesignedPanelWidth);
    // Plain panels: the program never shows a temporary status message.
    bar->addWidget(StatusPanel0);
    bar->addWidget(StatusPanel1, 1);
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

    connectToggle(ChangeAlways, &TMain::ChangeAlwaysClick);
    connectToggle(ChangeSometimes, &TMain::ChangeSometimesClick);
    connectToggle(ChangeNever, &TMain::ChangeNeverClick);
    connectToggle(RemoveBig, &TMain::RemoveBigClick);
    connectToggle(RemoveSmall, &TMain::RemoveSmallClick);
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
    connect(SmallerSizesLB, &QListWidget::itemClicked, this, [this] { runCommand([this] { SmallerSizesLBClick(); }); });
    connect(SmallerSizesLB, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && !m_selectingRowInCode)
            runCommand([this] { SmallerSizesLBClick(); });
    });
}

// --- Errors ---

void TMain::runCommand(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &error) {
        ShowErrorDisplay(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorDisplay(QString());
    }
}

void TMain::ShowErrorDisplay(const QString &text)
{
    // A failed command may have left the hour-glass on.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    m_dialogs.message(ApplicationTitle, text, DialogServices::Icon::Error);
}

// --- Start-up and shutdown ---

int TMain::StatusPanelWidth(int pixelsPerInch)
{
    return DesignedPanelWidth * pixelsPerInch / DesignedPixelsPerInch;
}

void TMain::FormCreate()
{
    // 1. Language.
    m_store.ReadInt(m_store.LanguageGroup, QStringLiteral("Language"), LanguageIndex, 0);
    LanguageEnglish->setChecked(LanguageIndex == 0);
    LanguageSwedish->setChecked(LanguageIndex == 1);
    LanguageGerman->setChecked(LanguageIndex == 2);

    // 2. Delete options.
    m_store.ReadBool(m_store.DelFileGroup, QStringLiteral("RemoveSmallFiles"), RemoveSmallFiles, false);
    m_store.ReadBool(m_store.DelFileGroup, QStringLiteral("RemoveBigFile"), RemoveBigFile, false);
    RemoveSmall->setChecked(RemoveSmallFiles);
    RemoveBig->setChecked(RemoveBigFile);

    // 3. Memory limit.
    m_store.ReadInt(m_store.MemoryGroup, QStringLiteral("MaxRAM"), MaxRAM, 100000);

    // 4. Window position; a stored size only when both parts are set.
    m_store.ReadInt(m_store.PositionGroup, QStringLiteral("mainTop"), MainTop, 50);
    m_store.ReadInt(m_store.PositionGroup, QStringLiteral("mainLeft"), MainLeft, 100);
    m_store.ReadInt(m_store.PositionGroup, QStringLiteral("mainHeight"), MainHeight, 0);
    m_store.ReadInt(m_store.PositionGroup, QStringLiteral("mainWidth"), MainWidth, 0);
    move(MainLeft, MainTop);
    if (MainHeight > 0 && MainWidth > 0)
        resize(MainWidth, MainHeight);

    // 5. Status panel 0 follows the screen's pixels per inch.
    StatusPanel0->setFixedWidth(StatusPanelWidth(logicalDpiX()));

    // 6. Ending.
    m_store.ReadString(m_store.AddedFileTypeGroup, QStringLiteral("AddedFileType"), Ending,
                       DefaultEnding);

    // 7. Catalogue and texts.
    m_help.FillCatalogue(Ending);
    m_help.ApplyLanguage(*this);

    // 8.
    ChangeItem->setText(Msg(57));
    setWindowTitle(Msg(72));

    // 9. Folders.
    m_store.ReadString(m_store.PathGroup, QStringLiteral("SplitPath"), SplitPath, QDir::homePath());
    m_store.ReadString(m_store.PathGroup, QStringLiteral("JoinPath"), JoinPath, QDir::homePath());

    // 10. Base sizes.
    LoadBaseSizes();

    // 11. Sizing mode.
    m_store.ReadBool(m_store.BaseSizeGroup, QStringLiteral("UseFreeSpace"), UseFreeSpace, false);
    if (UseFreeSpace) {
        rbSizeFree->setChecked(true);
        rbSizeFreeClick();
    } else {
        rbSizeBase->setChecked(true);
        rbSizeBaseClick();
    }
    ApplySizeMode();

    // 12. Size unit.
    m_store.ReadInt(m_store.BigUnitGroup, QStringLiteral("BigUnit"), BigUnit, 3);
    const std::array<QRadioButton *, 4> units{BigFileRB1, BigFileRB2, BigFileRB3, BigFileRB4};
    if (BigUnit >= 1 && BigUnit <= 4) {
        units[BigUnit - 1]->setChecked(true);
        ShowBigSize(BigUnit);
    }

    // 13. Pause mode.
    m_store.ReadInt(m_store.ChangeDiskGroup, QStringLiteral("ChangeDisk"), PauseMode, 1);
    ChangeAlways->setChecked(PauseMode == 0);
    ChangeSometimes->setChecked(PauseMode == 1);
    ChangeNever->setChecked(PauseMode == 2);

    // 14. Nothing to split or restore yet.
    EnableGroup(cgSplit, false);
    EnableGroup(cgPlaceForPieces, false);
    EnableGroup(cgJoin, false);
    EnableGroup(cgPlaceForBigFile, false);
    setBatchCommandEnabled(false);

    // 15. Hints reach panel 0 through event().

    // 16. Welcome.
    StatusPanel0->setText(Msg(117) + QLatin1Char(' ') + Msg(72) + QStringLiteral(", ")
                          + Msg(74).toLower() + QLatin1Char(' ') + ProgramVersion);
}

void TMain::ExitClick()
{
    MainTop = y();
    MainLeft = x();
    MainHeight = height();
    MainWidth = width();
    m_store.WriteInt(m_store.PositionGroup, QStringLiteral("mainTop"), MainTop);
    m_store.WriteInt(m_store.PositionGroup, QStringLiteral("mainLeft"), MainLeft);
    m_store.WriteInt(m_store.PositionGroup, QStringLiteral("mainHeight"), MainHeight);
    m_store.WriteInt(m_store.PositionGroup, QStringLiteral("mainWidth"), MainWidth);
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
    // The close box saves the position just as the exit command does.
    if (!m_endRequested)
        runCommand([this] { ExitClick(); });
    event->accept();
}

void TMain::DisplayHint(const QString &hint)
{
    StatusPanel0->setText(hint);
}

QString TMain::hintUnderPointer() const
{
    for (QWidget *widget = QApplication::widgetAt(QCursor::pos()); widget;
         widget = widget->parentWidget()) {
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
        QString tip = static_cast<QStatusTipEvent *>(event)->tip();
        if (tip.isEmpty())
            tip = hintUnderPointer();
        DisplayHint(tip);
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
        ApplyBaseSize->setEnabled(!enabled);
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

// --- Language ---

void TMain::setCaption(const QString &control, const QString &caption)
{
    QObject *target = findChild<QObject *>(control);
    if (auto *item = qobject_cast<QAction *>(target))
        item->setText(caption);
    else if (auto *menu = qobject_cast<QMenu *>(target))
        menu->setTitle(caption);
    else if (auto *box = qobject_cast<QGroupBox *>(target))
        box->setTitle(caption);
    else if (auto *text = qobject_cast<QLabel *>(target))
        text->setText(caption);
    else if (auto *button = qobject_cast<QAbstractButton *>(target))
        button->setText(caption);
}

void TMain::setHint(const QString &control, const QString &hint)
{
    QObject *target = findChild<QObject *>(control);
    if (auto *item = qobject_cast<QAction *>(target)) {
        // Menu items show no tooltip; their hint reaches the status bar alone.
        item->setStatusTip(longHint(hint));
        item->setToolTip(QString());
    } else if (auto *widget = qobject_cast<QWidget *>(target)) {
        widget->setStatusTip(longHint(hint));
        widget->setToolTip(m_tooltipControls.contains(control) ? shortHint(hint) : QString());
    }
}

void TMain::setGroupHint(const QString &hint)
{
    ActualSizeGB->setStatusTip(hint);
}

void TMain::showPieceCount()
{
    lblNrFiles->setText(Msg(68) + QString::number(m_job.PieceCount));
    setGroupHint(Msg(115) + QString::number(m_job.PieceCount));
}

void TMain::SwitchLanguage()
{
    m_help.ApplyLanguage(*this);
    if (UseFreeSpace) {
        lblNrFiles->clear();
        setGroupHint(Msg(115) + QLatin1Char('?'));
    } else {
        showPieceCount();
    }
    ChangeItem->setText(Msg(57));
    setWindowTitle(Msg(72));
    m_store.WriteInt(m_store.LanguageGroup, QStringLiteral("Language"), LanguageIndex);
    StatusPanel0->clear();
    StatusPanel1->clear();
}

void TMain::languageClick(QAction *item, int language)
{
    if (item->isChecked())
        return;
    LanguageEnglish->setChecked(item == LanguageEnglish);
    LanguageSwedish->setChecked(item == LanguageSwedish);
    LanguageGerman->setChecked(item == LanguageGerman);
    LanguageIndex = language;
    SwitchLanguage();
}

void TMain::LanguageEnglishClick() { languageClick(LanguageEnglish, 0); }
void TMain::LanguageSwedishClick() { languageClick(LanguageSwedish, 1); }
void TMain::LanguageGermanClick() { languageClick(LanguageGerman, 2); }

// --- The big file and the place for the pieces ---

void TMain::ChooseSplitAFileClick()
{
    const std::optional<QString> chosen = m_dialogs.openFile(Msg(30), Msg(31), SplitPath);
    if (!chosen) {
        StatusPanel1->setText(Msg(69));
        return;
    }
    m_job.BigPath = *chosen;
    m_job.BigSize = Convert::FileSize(m_job.BigPath);
    if (m_job.BigSize == -1) {
        ReportMissingFile(m_job.BigPath);
        return;
    }
    BigFileName->setText(m_job.BigPath);
    ShowBigSize(BigUnit);
    SplitPath = FolderOf(m_job.BigPath);
    m_store.WriteString(m_store.PathGroup, QStringLiteral("SplitPath"), SplitPath);
    m_job.PieceBase = JoinFolder(JoinPath, FileNamePart(m_job.BigPath));
    PlanPieceSizes(0);
    if (m_job.BigSize > 0) {
        SmallFileNames->setText(m_job.PieceBase + Ending + QLatin1Char('*'));
        // A plan that stopped at the piece limit leaves nothing to split.
        const bool planned = UseFreeSpace || m_job.PieceCount > 0;
        EnableGroup(cgSplit, planned);
        EnableGroup(cgPlaceForPieces, planned);
        EnableGroup(cgJoin, false);
        EnableGroup(cgPlaceForBigFile, false);
    }
    setBatchCommandEnabled(false);
}

void TMain::FindPlaceToSmallFilesClick()
{
    const std::optional<QString> chosen =
        m_dialogs.saveFile(Msg(49), Msg(51), JoinPath, FileNamePart(m_job.BigPath));
    if (!chosen)
        return;   // The pieces stay where the window says they go.
    if (*chosen != m_job.PieceBase) {
        StatusPanel1->setText(Msg(70));
        m_job.PieceBase = *chosen;
    }
    SmallFileNames->setText(m_job.PieceBase + Ending + QLatin1Char('*'));
    JoinPath = FolderOf(*chosen);
    m_store.WriteString(m_store.PathGroup, QStringLiteral("JoinPath"), JoinPath);
}

void TMain::ShowBigSize(int unit)
{
    BigUnit = unit;
    BigFileSize->setText(BigSizeText(m_job.BigSize, unit, BigFileSize->text()));
    m_store.WriteInt(m_store.BigUnitGroup, QStringLiteral("BigUnit"), BigUnit);
}

void TMain::ReportMissingFile(const QString &path)
{
    m_dialogs.message(Msg(83), Msg(95) + path, DialogServices::Icon::Error);
    StatusPanel1->setText(Msg(83));
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// --- Piece-size planning ---

void TMain::LoadBaseSizes()
{
    const QString group = m_store.BaseSizeGroup;
    m_store.ReadInt(group, QStringLiteral("BaseSizeIndex"), BaseSizeIndex, 1);
    m_store.ReadInt(group, QStringLiteral("BaseSizes"), BaseSizeCount, 0);
    if (BaseSizeCount <= 0) {
        const QList<BaseSizeEntry> factory = FactoryBaseSizes();
        BaseSizeCount = int(factory.size());
        BaseSizeIndex = FactoryBaseSizeIndex;
        m_store.WriteInt(group, QStringLiteral("BaseSizes"), BaseSizeCount);
        m_store.WriteInt(group, QStringLiteral("BaseSizeIndex"), BaseSizeIndex);
        for (int n = 0; n < BaseSizeCount; ++n) {
            m_store.WriteInt(group, QStringLiteral("BaseSizeValue_") + QString::number(n), factory[n].value);
            m_store.WriteString(group, QStringLiteral("BaseSizeText_") + QString::number(n), factory[n].text);
        }
    }
    BaseSizeValues.resize(BaseSizeCount + 1);
    BaseSizeTexts.resize(BaseSizeCount + 1);
    CBBaseSize->clear();
    for (int n = 0; n < BaseSizeCount; ++n) {
        m_store.ReadInt(group, QStringLiteral("BaseSizeValue_") + QString::number(n), BaseSizeValues[n], 1);
        m_store.ReadString(group, QStringLiteral("BaseSizeText_") + QString::number(n), BaseSizeTexts[n],
                           QStringLiteral("(undefined)"));
        CBBaseSize->addItem(BaseSizeTexts[n]);
    }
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
    if (UseFreeSpace) {
        ResetSizeList();
        StatusPanel1->setText(Msg(35));
        return;
    }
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
        m_dialogs.message(Msg(48), Msg(112), DialogServices::Icon::Warning);
        EndBusy(Msg(48), SavedCursor);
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

    if (outcome == PlanOutcome::KeptTooBig)
        m_dialogs.message(Msg(86), Msg(87), DialogServices::Icon::Warning);

    EnableGroup(cgSplit, true);
    EnableGroup(cgPlaceForPieces, true);
    showPieceCount();
    EndBusy(Msg(35), SavedCursor);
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
    const qint64 value = ReadDecimal(txtNewSize->text());
    if (value > 0 && j >= 1 && j < m_job.PieceSizes.size()) {
        m_job.PieceSizes[j] = value;
        ChangeItem->setText(Msg(57));
        EnableGroup(cgSizeEdit, false);
        PlanPieceSizes(j);
    } else {
        m_dialogs.message(Msg(110), Msg(111), DialogServices::Icon::Warning);
        EnableGroup(cgSizeEdit, false);
    }
}

// --- Transfers ---

void TMain::DoSplitClick()
{
    SavedCursor = BeginBusy(Msg(36));
    const bool listEnabled = SmallerSizesLB->isEnabled();
    SmallerSizesLB->setEnabled(true);
    const int outcome = m_job.Split(MaxRAM, Ending, PauseMode, UseFreeSpace, RemoveSmallFiles,
                                    RemoveBigFile);
    paintTransferState();
    SmallerSizesLB->setEnabled(listEnabled);
    ReportOutcome(outcome, 37, 92);
    EnableGroup(cgSplit, false);
    EnableGroup(cgPlaceForPieces, false);
    EnableGroup(cgSizeEdit, false);
    setBatchCommandEnabled(true);
}

void TMain::DoJoinClick()
{
    SavedCursor = BeginBusy(Msg(38));
    const bool listEnabled = SmallerSizesLB->isEnabled();
    SmallerSizesLB->setEnabled(true);
    const int outcome = m_job.Join(MaxRAM, Ending, PauseMode, RemoveSmallFiles);
    paintTransferState();
    SmallerSizesLB->setEnabled(listEnabled);
    ReportOutcome(outcome, 71, 93);
    m_job.BigSize = Convert::FileSize(m_job.BigPath);
    ShowBigSize(BigUnit);
    EnableGroup(cgJoin, false);
    EnableGroup(cgPlaceForBigFile, false);
}

void TMain::ReportOutcome(int code, int doneMessage, int pieceMessage)
{
    if (code == 0) {
        EndBusy(Msg(doneMessage), SavedCursor);
    } else {
        m_dialogs.message(Msg(83), OutcomeText(code, pieceMessage), DialogServices::Icon::Error);
        EndBusy(Msg(83), SavedCursor);
    }
    showPieceCount();
}

// --- Locating a series ---

void TMain::JoinFilesClick()
{
    const std::optional<QString> chosen = m_dialogs.openFile(Msg(32), Msg(33), JoinPath);
    if (!chosen)
        return;
    m_job.PiecePath = *chosen;
    m_job.PieceBase = DerivePieceBase(m_job.PiecePath, Ending);
    m_job.BigPath = m_job.PieceBase;
    if (Convert::FileSize(m_job.PiecePath) == -1) {
        ReportMissingFile(m_job.PiecePath);
        return;
    }
    setBatchCommandEnabled(false);
    JoinPath = FolderOf(*chosen);
    m_store.WriteString(m_store.PathGroup, QStringLiteral("JoinPath"), JoinPath);
    m_job.BigPath = JoinFolder(SplitPath, FileNamePart(m_job.PieceBase));
    m_job.BigSize = 0;
    ResetSizeList();
    SmallFileNames->setText(m_job.PieceBase + Ending + QLatin1Char('*'));
    m_job.PiecePath = PieceName(m_job.PieceBase, Ending, 1);

    if (CountMustBeAsked(PauseMode, m_job.PieceBase)) {
        if (m_windows.disk)
            m_windows.disk->exec();
        m_job.PieceCount = DisketteCount;
        m_job.PieceSizes.fill(0);
        m_job.ResizePieceSizes(m_job.PieceCount);
        QStringList rows;
        rows.reserve(m_job.PieceCount);
        for (int n = 1; n <= m_job.PieceCount; ++n)
            rows.append(QStringLiteral("?"));
        SmallerSizesLB->addItems(rows);
    } else {
        SavedCursor = BeginBusy(Msg(65));
        m_job.PieceCount = 0;
        const SeriesCount series = CountSeries(m_job.PieceBase, Ending);
        if (!series.firstFound) {
            ReportMissingFile(m_job.PiecePath);
            return;
        }
        m_job.PieceCount = series.count();
        m_job.PieceSizes = series.sizes;
        m_job.BigSize = series.total;
        m_job.PiecePath = series.firstMissing;
        QStringList rows;
        rows.reserve(m_job.PieceCount);
        for (int n = 1; n <= m_job.PieceCount; ++n)
            rows.append(QString::number(m_job.PieceSizes[n]));
        SmallerSizesLB->addItems(rows);
    }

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
}

void TMain::FindPlaceToBigFileClick()
{
    const std::optional<QString> chosen =
        m_dialogs.saveFile(Msg(50), QString(), SplitPath, FileNamePart(m_job.PieceBase));
    if (!chosen)
        return;   // The big file is rebuilt where the window says.
    if (*chosen != m_job.BigPath) {
        StatusPanel1->setText(Msg(70));
        m_job.BigPath = *chosen;
    }
    BigFileName->setText(m_job.BigPath);
    SplitPath = FolderOf(*chosen);
    m_store.WriteString(m_store.PathGroup, QStringLiteral("SplitPath"), SplitPath);
}

// --- Options ---

void TMain::MemoryUsageClick()
{
    if (!m_windows.memory)
        return;
    m_windows.memory->exec();
    MaxRAM = m_windows.memory->StoredLimit;
}

// --- What the transfer engine shows ---

// While a transfer runs, what the engine shows (progress, the piece's path,
// the rows and the selected row) is collected and painted together, once a
// frame, before every question and at the end, so that the screen never
// slows the copy.

void TMain::clearPieceList()
{
    m_waitingRows.clear();
    m_waitingSelection = NoWaitingSelection;
    SmallerSizesLB->clear();
}

int TMain::setProgressRange(int max)
{
    PBar->setRange(0, max);
    return PBar->maximum();
}

void TMain::setProgress(int position)
{
    m_progressWaiting = position;
    // The start and the end of a transfer show at once.
    if (position == PBar->minimum() || position == PBar->maximum())
        paintTransferState();
    else
        paintFrameIfDue();
}

void TMain::showPiecePath(const QString &path)
{
    m_waitingPath = path;
    paintFrameIfDue();
}

void TMain::addPieceRow(const QString &row)
{
    m_waitingRows.append(row);
}

void TMain::selectPieceRow(int row)
{
    m_waitingSelection = row;
}

void TMain::repaintPieceList()
{
    paintFrameIfDue();
}

void TMain::paintFrameIfDue()
{
    // A frame a tenth of a second, but never so often that painting takes
    // more than about a hundredth of the transfer's time.
    const qint64 interval = qMax(FrameMilliseconds, m_frameCostNanoseconds / 10'000);
    if (m_framePainted.isValid() && m_framePainted.elapsed() < interval)
        return;
    paintTransferState();
}

void TMain::paintTransferState()
{
    m_framePainted.restart();
    if (m_progressWaiting >= 0 && m_progressWaiting != PBar->value()) {
        // The bar would paint itself at once; it is painted with the rest.
        PBar->setUpdatesEnabled(false);
        PBar->setValue(m_progressWaiting);
        PBar->setUpdatesEnabled(true);
    }
    m_progressWaiting = -1;
    if (m_waitingPath) {
        StatusPanel0->setText(*m_waitingPath);
        m_waitingPath.reset();
    }
    if (!m_waitingRows.isEmpty()) {
        SmallerSizesLB->addItems(m_waitingRows);
        m_waitingRows.clear();
    }
    if (m_waitingSelection != NoWaitingSelection) {
        m_selectingRowInCode = true;
        SmallerSizesLB->setCurrentRow(m_waitingSelection);
        m_selectingRowInCode = false;
        m_waitingSelection = NoWaitingSelection;
    }
    SmallerSizesLB->doItemsLayout();
    if (QListWidgetItem *current = SmallerSizesLB->currentItem())
        SmallerSizesLB->scrollToItem(current);

    QRegion region;
    for (QWidget *shown : std::initializer_list<QWidget *>{PBar, StatusPanel0, SmallerSizesLB})
        region += QRect(shown->mapTo(this, QPoint(0, 0)), shown->size());
    repaint(region);
    m_frameCostNanoseconds = m_framePainted.nsecsElapsed();
}

TransferUi::Answer TMain::askYesNo(const QString &text, const QString &caption, Icon icon)
{
    paintTransferState();
    return m_dialogs.askYesNo(caption, text, boxIcon(icon)) ? Answer::Yes : Answer::No;
}

void TMain::repaintMainWindow()
{
    repaint();
}
