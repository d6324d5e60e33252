#pragma once

#include "app/StatusPanels.h"
#include "app/ValueLabel.h"
#include "app/DesktopNotices.h"
#include "jobs/JobOutcome.h"
#include "jobs/JobQuestions.h"
#include "i18n/Help.h"
#include "i18n/QtOwnTexts.h"
#include "transfer/TransferUi.h"
#include "base/WorkThreads.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>
#include <thread>

class Convert;
class PieceNaming;
class DialogServices;
class TFrmBaseSize;
class TFrmFileType;
class TMemory;
class TfrmDisk;
class TfrmHint;
class TransferBridge;
class StatusPanelsLayout;
class UpdReg;
struct ChosenSeries;

class QAction;
class QComboBox;
class QGroupBox;
class QLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QShortcut;
class QToolBar;
class QToolButton;

// Groups of commands that are switched on and off together.
enum CommandGroup : unsigned {
    cgSplit = 0,
    cgPlaceForPieces = 1,
    cgJoin = 2,
    cgPlaceForBigFile = 3,
    cgBaseSizeChoice = 4,
    cgSizeEdit = 5,
    cgSizeList = 6,
};

// The main window: menu, speed bar, the big-file and small-files panels, the
// progress bar and the status bar. It owns the window's settings fields and
// routes every command to its handler. It works on the program's one job
// record, store and dialogs, which it does not own; the copying itself is the
// job record's, which runs it on a worker thread of the window's while the
// window shows its progress, asks its questions and offers to cancel it.
class TMain : public QMainWindow, public LanguageSurface
{
    Q_OBJECT

public:
    struct Dialogs
    {
        TfrmDisk *disk = nullptr;
        TfrmHint *hint = nullptr;
        TMemory *memory = nullptr;
        TFrmBaseSize *baseSize = nullptr;
        TFrmFileType *fileType = nullptr;
    };

    TMain(Convert &job, Help &help, UpdReg &store, DialogServices &dialogs,
          QWidget *parent = nullptr);
    ~TMain() override;

    // The dialogs are created after the main window; they are handed over here.
    void setDialogs(const Dialogs &dialogs) { m_windows = dialogs; }
    // Where the notice at the end of long work and the task-bar progress go
    // (the session bus unless replaced here).
    void setDesktopNotices(DesktopNotices &notices) { m_workNotice.setNotices(notices); }

    // The width of status panel 0 at a number of pixels per inch.
    static int StatusPanelWidth(int pixelsPerInch);

    // Runs a command; an error that escapes it goes to the error display and
    // the program goes on.
    void runCommand(const std::function<void()> &command);
    void ShowErrorDisplay(const QString &text);

    // Fields kept with the settings.
    int MaxRAM = 0;
    int BigUnit = 0;
    int MainTop = 0;
    int MainLeft = 0;
    int MainHeight = 0;
    int MainWidth = 0;
    int BaseSizeIndex = 0;
    int BaseSizeCount = 0;
    int PauseMode = 0;
    Qt::CursorShape SavedCursor = Qt::ArrowCursor;
    QString Ending;
    QString SplitPath;
    QString JoinPath;
    QList<qint64> BaseSizeValues;
    QStringList BaseSizeTexts;
    bool UseFreeSpace = false;
    bool RemoveSmallFiles = false;
    bool RemoveBigFile = false;
    bool WriteCheckFile = true;
    // Recovery files for any this many lost or damaged pieces; 0 none.
    int RecoveryFiles = 0;
    // Number the pieces of a split with leading zeros, so that their names sort.
    bool NumberWithZeros = false;
    // Whether the user has chosen a place for the pieces; until then they go
    // beside the big file.
    bool PiecePlaceChosen = false;
    // The located series names no big file (GNU split's "x" prefix): the
    // restore waits until a place for the big file has been chosen.
    bool BigNameNeeded = false;

    // Start-up and shutdown. During a transfer the exit command asks, as
    // the close box does, whether to stop it.
    void FormCreate();
    void ExitClick();
    void ClearRegistryClick();
    // Puts the window at its stored place and size, within the screen.
    void PlaceOnScreen();
    // One box naming the stored values that could not be used, which are
    // then stored as the values in force.
    void ReportReplacedSettings();
    void DisplayHint(const QString &hint);

    // Command availability and the busy indicator.
    void EnableGroup(unsigned group, bool enabled);
    Qt::CursorShape BeginBusy(const QString &text);
    void EndBusy(const QString &text, Qt::CursorShape cursor);
    void SavePauseMode();
    void ChangeAlwaysClick();
    void ChangeSometimesClick();
    void ChangeNeverClick();
    void RemoveSmallClick();
    void RemoveBigClick();
    void WriteCheckClick();
    void WriteRecoveryClick();
    void LeadingZerosClick();
    // How the pieces of a split of the job now planned are named.
    PieceNaming splitNaming() const;

    // Language.
    void SwitchLanguage();
    void LanguageEnglishClick();
    void LanguageSwedishClick();
    void LanguageGermanClick();

    // The big file and the place for the pieces.
    void ChooseSplitAFileClick();
    // Chooses path as the file to split, as the accepted open dialog does
    // (also for a dropped file and the command line's file).
    // A file the desktop hands over (a drop, the command line, Open With)
    // gets its pieces beside it, one chosen by the dialog where the user last
    // chose to put pieces.
    enum class GivenBy { Dialog, Desktop };
    void chooseSplitFile(const QString &path, GivenBy givenBy = GivenBy::Dialog);
    void FindPlaceToSmallFilesClick();
    void ShowBigSize(int unit);
    // An error box for a chosen file that cannot be used: missing, or a
    // name that cannot be used; reason, when given, says why in its place.
    void ReportMissingFile(const QString &path, const QString &reason = QString());
    void BigFileRB1Click() { ShowBigSize(1); }
    void BigFileRB2Click() { ShowBigSize(2); }
    void BigFileRB3Click() { ShowBigSize(3); }
    void BigFileRB4Click() { ShowBigSize(4); }

    // Piece-size planning.
    void LoadBaseSizes();
    void PlanPieceSizes(int keep);
    void ResetSizeList();
    void ApplySizeMode();
    void CBBaseSizeChange();
    void ApplyBaseSizeClick();
    void rbSizeFreeClick();
    void rbSizeBaseClick();
    void SmallerSizesLBClick();
    void txtNewSizeChange();
    void ApplyNewSizeClick();

    // Transfers. Split and restore start the copy on a worker thread and
    // return; transferFinished follows once the outcome has been reported.
    void DoSplitClick();
    void DoJoinClick();
    // Shows how a job ended in the job's own words: the status bar, a box
    // for a failure or a cancel, and what the job left behind.
    void ReportOutcome(const JobOutcome &outcome);
    void CancelBtnClick();
    bool transferRunning() const { return m_worker.count() > 0; }

    // Locating a series and the place for the big file.
    void JoinFilesClick();
    // Chooses path as a piece of the series to restore, as the accepted open
    // dialog does (also for a dropped file and the command line's file).
    void chooseSeriesPiece(const QString &path);
    void askForBigName();
    void FindPlaceToBigFileClick();

    // The self-uniting batch file.
    void CreateUnsnabberFileClick();

    // Options and help.
    void MemoryUsageClick();
    void ChooseFiletypeClick();
    void HintClick();
    // The About box: name, version, licence, the settings file, Qt's version.
    void AboutClick();

    // LanguageSurface
    void setCaption(const QString &control, const QString &caption) override;
    void setHint(const QString &control, const QString &hint) override;

    // A file given to the program (its command line): a name ending in the
    // piece-name ending and a number is a piece of a series to restore, any
    // other a file to split.
    void openGivenFile(const QString &path);

    // Whether the program has been told to end (exit or reset command).
    bool endRequested() const { return m_endRequested; }

    // Controls, under the object names tests and hints find them by.
    QMenu *File1 = nullptr;
    QAction *ChooseSplitAFile = nullptr;
    QAction *FindPlaceToSmallFiles = nullptr;
    QAction *DoSplit = nullptr;
    QAction *N1 = nullptr;
    QAction *CreateUnsnabberFile = nullptr;
    QAction *WriteCheck = nullptr;
    QAction *WriteRecovery = nullptr;
    QAction *N2 = nullptr;
    QAction *JoinFiles = nullptr;
    QAction *FindPlaceToBigFile = nullptr;
    QAction *DoJoin = nullptr;
    QAction *N3 = nullptr;
    QAction *ClearRegistry = nullptr;
    QAction *Exit = nullptr;
    QMenu *ChangeOfDisk = nullptr;
    QAction *ChangeAlways = nullptr;
    QAction *ChangeSometimes = nullptr;
    QAction *ChangeNever = nullptr;
    QMenu *Memory1 = nullptr;
    QAction *MemoryUsage = nullptr;
    QMenu *Filetype = nullptr;
    QAction *ChooseFiletype = nullptr;
    QAction *LeadingZeros = nullptr;
    QMenu *Language1 = nullptr;
    QAction *LanguageEnglish = nullptr;
    QAction *LanguageSwedish = nullptr;
    QAction *LanguageGerman = nullptr;
    QMenu *Remove1 = nullptr;
    QAction *RemoveBig = nullptr;
    QAction *RemoveSmall = nullptr;
    QMenu *Help1 = nullptr;
    QAction *Hint = nullptr;
    QAction *About = nullptr;

    QToolBar *SpeedBar = nullptr;
    QToolButton *SplitAFileBtn = nullptr;
    QToolButton *FindPlaceToSmallFilesBtn = nullptr;
    QToolButton *DoSplitBtn = nullptr;
    QToolButton *SelfUnitBtn = nullptr;
    QToolButton *JoinFilesBtn = nullptr;
    QToolButton *FindPlaceToBigFileBtn = nullptr;
    QToolButton *DoJoinBtn = nullptr;
    QToolButton *ExitBtn = nullptr;
    QToolButton *HintBtn = nullptr;

    QGroupBox *BigFileGB = nullptr;
    QLabel *lblBigFileName = nullptr;
    ValueLabel *BigFileName = nullptr;
    QLabel *lblBigFileSize = nullptr;
    ValueLabel *BigFileSize = nullptr;
    QRadioButton *BigFileRB1 = nullptr;
    QRadioButton *BigFileRB2 = nullptr;
    QRadioButton *BigFileRB3 = nullptr;
    QRadioButton *BigFileRB4 = nullptr;

    QGroupBox *ActualSizeGB = nullptr;
    QLabel *lblSmallFileNames = nullptr;
    ValueLabel *SmallFileNames = nullptr;
    QLabel *BaseSizeHeadline = nullptr;
    QComboBox *CBBaseSize = nullptr;
    QRadioButton *rbSizeBase = nullptr;
    QRadioButton *rbSizeFree = nullptr;
    QPushButton *ApplyBaseSize = nullptr;
    QLabel *lblNrFiles = nullptr;
    QLabel *SmallerSize = nullptr;
    QListWidget *SmallerSizesLB = nullptr;
    QLabel *lblNewSize = nullptr;
    QLineEdit *txtNewSize = nullptr;
    QLabel *ChangeItem = nullptr;
    QPushButton *ApplyNewSize = nullptr;

    QProgressBar *PBar = nullptr;
    QPushButton *CancelBtn = nullptr;
    StatusPanel *StatusPanel0 = nullptr;
    StatusPanel *StatusPanel1 = nullptr;

signals:
    // A transfer has ended and its outcome has been reported.
    void transferFinished(int outcome);

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    QMenu *createPopupMenu() override;
    // Files dropped on the big-file and smaller-files panels.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createMenus();
    void createFileMenu();
    void createOptionMenus();
    QMenu *addMenu(const char *name);
    void createSpeedBar();
    // The steps of start-up that restore what was stored.
    void restoreLanguage();
    void restoreDeleteOptions();
    void restoreWindowPosition();
    void restoreEnding();
    void restoreFolders();
    void restoreSizingMode();
    void restoreSizeUnit();
    void restorePauseMode();
    void disableTransferCommands();
    void showWelcome();
    void createPanels();
    QGroupBox *createBigFilePanel(QWidget *central);
    QGroupBox *createSmallFilesPanel(QWidget *central);
    void createSmallFilesControls();
    QLayout *smallFilesBaseColumn();
    QLayout *smallFilesListColumn();
    QLayout *smallFilesEditColumn();
    QLayout *createProgressRow(QWidget *central);
    void createStatusBar();
    void connectCommands();
    void connectMenuCommands();
    void connectCancelAndExitKeys();
    void connectToggles();
    void connectPanelControls();

    QAction *addMenuItem(QMenu *menu, const char *name, const QKeySequence &shortcut = {});
    QToolButton *addSpeedButton(const char *name, const QString &icon);
    // Connects a checkable menu item so that its handler sees the check mark
    // as it was before the click and sets it itself.
    void connectToggle(QAction *item, void (TMain::*handler)());
    void connectCommand(QAction *item, void (TMain::*handler)());
    void connectCommand(QToolButton *button, void (TMain::*handler)());
    void languageClick(QAction *item, int language);
    void pauseClick(QAction *item, int mode);
    void setBatchCommandEnabled(bool enabled);
    // The steps of choosing a piece of a series: the job takes the series of
    // the chosen piece, its pieces are listed (their number asked, or counted
    // with their sizes; false, after saying why, when there is no series to
    // restore), and the window shows the series located.
    void takeSeriesOf(const QString &chosen, const ChosenSeries &series);
    void listAskedCount(ChosenSeries &series);
    bool listCountedSeries(ChosenSeries &series);
    void showLocatedSeries(const ChosenSeries &located);
    // A question of a split or join before anything is written, asked with
    // a box that Enter answers No: whether a split may replace the pieces of
    // an earlier series in the way, whether a join may stop at a gap with
    // pieces beyond it and replace an existing big file.
    bool askBeforeWriting(const JobQuestion &question);
    bool askAboutPartial(const JobQuestion &question);
    int keptWidth() const;
    void fitWidthToLanguage(int chosenWidth);
    // The pieces a cancelled split had written, the one in hand included.
    QStringList unfinishedPieces() const;
    // Removes pieces, naming in a box those that could not be removed.
    void removePieces(const QStringList &pieces);
    QString replacedSizesText(const JobQuestion &question) const;
    // The options of a split or join as the window holds them.
    TransferOptions transferOptions() const;
    // What a split or join ended with, shown, and the commands available next.
    void showSplitOutcome(const JobOutcome &outcome, bool listEnabled);
    void showJoinOutcome(const JobOutcome &outcome, bool listEnabled, const QString &repairNote = QString());
    void setGroupHint(const QString &hint);
    // The names a screen reader gives the controls that show no text of
    // their own, in the current language.
    void applyAccessibleNames();
    void showPieceCount();
    // What a cancelled transfer left behind.
    QString cancelledText(bool splitting, const QString &details) const;
    void requestEnd();
    QString hintUnderPointer() const;
    // Runs command with the error display, also while a transfer runs.
    void runGuarded(const std::function<void()> &command);

    // A transfer: work runs on the worker thread and gives the outcome;
    // finish runs on the window's thread once work has ended. Meanwhile every
    // command is off and only Cancel (and the close box, which asks) works.
    // Runs work on the worker thread, then finish on the window's; false
    // (and a box saying why) when the system gives no thread for it.
    bool startTransfer(std::function<int()> work, std::function<void(int)> finish);
    void transferEnded(int outcome, std::exception_ptr error);
    void lockForTransfer(bool locked);
    // What the engine showed since the last frame, painted together.
    void paintTransferState();
    TransferUi::Answer askForTransfer(const QString &text, const QString &caption,
                                      TransferUi::Icon icon, bool noIsDefault);

    Convert &m_job;
    Help &m_help;
    QtOwnTexts m_qtTexts;
    UpdReg &m_store;
    DialogServices &m_dialogs;
    Dialogs m_windows;
    QSet<QString> m_tooltipControls;
    StatusPanelsLayout *m_statusPanels = nullptr;
    bool m_endRequested = false;

    std::unique_ptr<TransferBridge> m_bridge;
    std::unique_ptr<DesktopNotices> m_ownNotices =
        std::make_unique<DBusDesktopNotices>(QStringLiteral("se.tovrik.TheFileSnabber"));
    WorkNotice m_workNotice{*m_ownNotices};
    WorkThreads m_worker;             // the transfer's one thread, while it runs
    std::function<void(int)> m_transferFinish;
    QTimer m_frameTimer;
    QShortcut *m_cancelKey = nullptr;
    QShortcut *m_exitKey = nullptr;
    QList<QPointer<QWidget>> m_lockedControls;
    bool m_closeAfterTransfer = false;
    // A language whose texts need more room widens the window only while it
    // is in force: the width the window had before, and the one it was given.
    int m_widthBeforeLanguage = 0;
    int m_widthForLanguage = 0;
    // The question whether to stop the transfer and close is open; a
    // transfer that ends meanwhile is taken once it is answered.
    bool m_closeQuestionOpen = false;
    std::function<void()> m_endedWhileAsked;
};
