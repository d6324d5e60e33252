// The main window's start-up, shutdown, command availability, toggles and
// language switching.

#include "AppFixture.h"

#include "i18n/Help.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusTipEvent>
#include <QTest>
#include <QToolButton>

#include <stdexcept>

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void firstStartTakesEveryDefault();
    void storedSizeNeedsBothParts();
    void statusPanelFollowsPixelsPerInch_data();
    void statusPanelFollowsPixelsPerInch();
    void exitAndCloseBoxSavePosition_data();
    void exitAndCloseBoxSavePosition();
    void secondStartOpensWhereFirstEnded();
    void resetForgetsSettingsAndSavesNothing();
    void unknownPauseModeChecksNothing();
    void enableGroup_data();
    void enableGroup();
    void pauseItems();
    void removeItemsToggle();
    void languageSwitchRetextsEveryControl_data();
    void languageSwitchRetextsEveryControl();
    void languageSwitchRecomputesCounts();
    void currentLanguageItemChangesNothing();
    void languageSwitchKeepsTheWidth_data();
    void languageSwitchKeepsTheWidth();
    void aboutBoxNamesCopyrightAndWebsite();
    void menuHintsReachStatusPanel();
    void enclosingControlGivesHint();
    void errorInCommandReachesErrorDisplay();
    void busyPhasesLeaveNoHourGlass();
};

void TestMainWindow::firstStartTakesEveryDefault()
{
    AppFixture app;
    TMain &window = app.start();

    QCOMPARE(LanguageIndex, 0);
    QVERIFY(window.LanguageEnglish->isChecked());
    QVERIFY(!window.LanguageSwedish->isChecked() && !window.LanguageGerman->isChecked());
    window.show();
    QCOMPARE(window.y(), 50);
    QCOMPARE(window.x(), 100);
    // The designed size, or more where the texts need it.
    QCOMPARE(window.size(), QSize(529, 369).expandedTo(window.minimumSize()));
    QCOMPARE(window.Ending, QStringLiteral(".Snabbed_"));
    QCOMPARE(window.SplitPath, QDir::homePath());
    QCOMPARE(window.JoinPath, QDir::homePath());
    QCOMPARE(window.MaxRAM, 100000);
    QCOMPARE(window.BigUnit, 3);
    QVERIFY(window.BigFileRB3->isChecked());
    QCOMPARE(window.PauseMode, 1);
    QVERIFY(window.ChangeSometimes->isChecked());
    QVERIFY(!window.ChangeAlways->isChecked() && !window.ChangeNever->isChecked());
    QVERIFY(!window.RemoveBigFile && !window.RemoveSmallFiles);
    QVERIFY(!window.RemoveBig->isChecked() && !window.RemoveSmall->isChecked());
    QCOMPARE(window.windowTitle(), QStringLiteral("The File Snabber"));
    QCOMPARE(window.StatusPanel0->text(), QStringLiteral("Welcome to The File Snabber, version 1.11"));

    for (QAction *disabled : {window.DoSplit, window.FindPlaceToSmallFiles, window.DoJoin,
                              window.FindPlaceToBigFile, window.CreateUnsnabberFile})
        QVERIFY2(!disabled->isEnabled(), qPrintable(disabled->objectName()));
    for (QToolButton *disabled : {window.DoSplitBtn, window.FindPlaceToSmallFilesBtn, window.DoJoinBtn,
                                  window.FindPlaceToBigFileBtn, window.SelfUnitBtn})
        QVERIFY2(!disabled->isEnabled(), qPrintable(disabled->objectName()));
    QVERIFY(!window.SmallerSizesLB->isEnabled());
    QVERIFY(!window.txtNewSize->isEnabled() && !window.ApplyNewSize->isEnabled());
    QVERIFY(window.ChooseSplitAFile->isEnabled() && window.JoinFiles->isEnabled());
    QVERIFY(app.dialogs.requests.isEmpty());

    // A start without any user action stores only the base-size list, the
    // sizing mode and the unit.
    QStringList keys = app.settings.keys();
    keys.sort();
    QStringList expected{QStringLiteral("v1.11/BaseSize/BaseSizeIndex"), QStringLiteral("v1.11/BaseSize/BaseSizes"),
                         QStringLiteral("v1.11/BaseSize/UseFreeSpace"), QStringLiteral("v1.11/BigUnit/BigUnit")};
    for (int n = 0; n < 6; ++n) {
        expected << QStringLiteral("v1.11/BaseSize/BaseSizeText_%1").arg(n)
                 << QStringLiteral("v1.11/BaseSize/BaseSizeValue_%1").arg(n);
    }
    expected.sort();
    QCOMPARE(keys, expected);
    QCOMPARE(app.settings.stored(QStringLiteral("BigUnit"), QStringLiteral("BigUnit")).toInt(), 3);
    QCOMPARE(app.settings.stored(QStringLiteral("BaseSize"), QStringLiteral("UseFreeSpace")).toInt(), 0);
}

void TestMainWindow::storedSizeNeedsBothParts()
{
    AppFixture app;
    app.settings.store(QStringLiteral("Position"), QStringLiteral("mainTop"), 120);
    app.settings.store(QStringLiteral("Position"), QStringLiteral("mainLeft"), 80);
    app.settings.store(QStringLiteral("Position"), QStringLiteral("mainHeight"), 0);
    app.settings.store(QStringLiteral("Position"), QStringLiteral("mainWidth"), 500);
    TMain &window = app.start();
    window.show();
    QCOMPARE(window.pos(), QPoint(80, 120));
    QCOMPARE(window.size(), QSize(529, 369).expandedTo(window.minimumSize()));
}

void TestMainWindow::statusPanelFollowsPixelsPerInch_data()
{
    QTest::addColumn<int>("pixelsPerInch");
    QTest::addColumn<int>("width");
    QTest::newRow("96") << 96 << 276;
    QTest::newRow("120") << 120 << 345;
    QTest::newRow("144") << 144 << 414;
}

void TestMainWindow::statusPanelFollowsPixelsPerInch()
{
    QFETCH(int, pixelsPerInch);
    QFETCH(int, width);
    QCOMPARE(TMain::StatusPanelWidth(pixelsPerInch), width);

    AppFixture app;
    TMain &window = app.start();
    QCOMPARE(window.StatusPanel0->width(), TMain::StatusPanelWidth(window.logicalDpiX()));
}

void TestMainWindow::exitAndCloseBoxSavePosition_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("exit command") << false;
    QTest::newRow("close box") << true;
}

void TestMainWindow::exitAndCloseBoxSavePosition()
{
    QFETCH(bool, closeBox);
    AppFixture app;
    TMain &window = app.start();
    window.show();
    window.move(210, 160);
    window.resize(700, 480);
    if (closeBox)
        window.close();
    else
        window.Exit->trigger();

    QVERIFY(window.endRequested());
    QCOMPARE(app.settings.stored(QStringLiteral("Position"), QStringLiteral("mainTop")).toInt(), window.y());
    QCOMPARE(app.settings.stored(QStringLiteral("Position"), QStringLiteral("mainLeft")).toInt(), window.x());
    QCOMPARE(app.settings.stored(QStringLiteral("Position"), QStringLiteral("mainHeight")).toInt(), window.height());
    QCOMPARE(app.settings.stored(QStringLiteral("Position"), QStringLiteral("mainWidth")).toInt(), window.width());
    QCOMPARE(window.size(), QSize(700, 480));
}

void TestMainWindow::secondStartOpensWhereFirstEnded()
{
    AppFixture app;
    TMain &first = app.start();
    first.show();
    // A place where the whole window fits the test's screen.
    first.move(111, 77);
    first.resize(640, 500);
    first.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&first));
    QTest::keyClick(&first, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(first.endRequested());

    TMain &second = app.start();
    QCOMPARE(second.pos(), QPoint(111, 77));
    QCOMPARE(second.size(), QSize(640, 500));
}

void TestMainWindow::resetForgetsSettingsAndSavesNothing()
{
    AppFixture app;
    app.settings.store(QStringLiteral("Memory"), QStringLiteral("MaxRAM"), 5000);
    app.settings.store(QStringLiteral("Other"), QStringLiteral("Kept"), 1);
    TMain &window = app.start();
    window.move(400, 300);
    window.ClearRegistry->trigger();

    QVERIFY(window.endRequested());
    for (const QString &key : app.settings.keys())
        QVERIFY2(key.startsWith(QStringLiteral("v1.11/Other/")), qPrintable(key));
    QCOMPARE(app.settings.stored(QStringLiteral("Other"), QStringLiteral("Kept")).toInt(), 1);

    TMain &again = app.start();
    QCOMPARE(again.pos(), QPoint(100, 50));
    QCOMPARE(again.MaxRAM, 100000);
}

void TestMainWindow::unknownPauseModeChecksNothing()
{
    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 5);
    TMain &window = app.start();
    QCOMPARE(window.PauseMode, 5);
    QVERIFY(!window.ChangeAlways->isChecked());
    QVERIFY(!window.ChangeSometimes->isChecked());
    QVERIFY(!window.ChangeNever->isChecked());
}

void TestMainWindow::enableGroup_data()
{
    QTest::addColumn<unsigned>("group");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("freeSpace");
    QTest::addColumn<QStringList>("on");
    QTest::addColumn<QStringList>("off");

    const QStringList planning{QStringLiteral("rbSizeBase"), QStringLiteral("rbSizeFree"), QStringLiteral("ApplyBaseSize")};
    QTest::newRow("split on") << 0u << true << false
                              << QStringList{QStringLiteral("DoSplit"), QStringLiteral("DoSplitBtn"), QStringLiteral("SmallerSizesLB")}
                              << QStringList{};
    QTest::newRow("place for pieces on") << 1u << true << false
                                         << QStringList{QStringLiteral("FindPlaceToSmallFiles"), QStringLiteral("FindPlaceToSmallFilesBtn")}
                                         << QStringList{};
    QTest::newRow("join on locks planning") << 2u << true << false
                                            << QStringList{QStringLiteral("DoJoin"), QStringLiteral("DoJoinBtn")}
                                            << planning + QStringList{QStringLiteral("CBBaseSize")};
    QTest::newRow("join off unlocks planning") << 2u << false << false
                                               << planning + QStringList{QStringLiteral("CBBaseSize")}
                                               << QStringList{QStringLiteral("DoJoin"), QStringLiteral("DoJoinBtn")};
    // The base-size list and its editor only in base-size mode.
    QTest::newRow("join off in free-space mode") << 2u << false << true
                                                 << QStringList{QStringLiteral("rbSizeBase"), QStringLiteral("rbSizeFree")}
                                                 << QStringList{QStringLiteral("CBBaseSize"), QStringLiteral("ApplyBaseSize"),
                                                                QStringLiteral("DoJoin")};
    QTest::newRow("place for big file on") << 3u << true << false
                                           << QStringList{QStringLiteral("FindPlaceToBigFile"), QStringLiteral("FindPlaceToBigFileBtn")}
                                           << QStringList{};
    QTest::newRow("base-size choice off") << 4u << false << false << QStringList{}
                                          << QStringList{QStringLiteral("CBBaseSize")};
    QTest::newRow("size edit on") << 5u << true << false
                                  << QStringList{QStringLiteral("ApplyNewSize"), QStringLiteral("txtNewSize"), QStringLiteral("ChangeItem")}
                                  << QStringList{};
    QTest::newRow("size list on") << 6u << true << false << QStringList{QStringLiteral("SmallerSizesLB")}
                                  << QStringList{};
}

static bool isEnabled(TMain &window, const QString &name)
{
    QObject *control = window.findChild<QObject *>(name);
    if (auto *item = qobject_cast<QAction *>(control))
        return item->isEnabled();
    return qobject_cast<QWidget *>(control)->isEnabled();
}

void TestMainWindow::enableGroup()
{
    QFETCH(unsigned, group);
    QFETCH(bool, enabled);
    QFETCH(bool, freeSpace);
    QFETCH(QStringList, on);
    QFETCH(QStringList, off);

    AppFixture app;
    TMain &window = app.start();
    window.UseFreeSpace = freeSpace;
    // Start from the opposite state so that every change shows.
    for (const QString &name : on + off) {
        QObject *control = window.findChild<QObject *>(name);
        QVERIFY2(control, qPrintable(name));
        if (auto *item = qobject_cast<QAction *>(control))
            item->setEnabled(off.contains(name));
        else
            qobject_cast<QWidget *>(control)->setEnabled(off.contains(name));
    }
    window.EnableGroup(group, enabled);
    for (const QString &name : on)
        QVERIFY2(isEnabled(window, name), qPrintable(name));
    for (const QString &name : off)
        QVERIFY2(!isEnabled(window, name), qPrintable(name));
}

void TestMainWindow::pauseItems()
{
    AppFixture app;
    TMain &window = app.start();

    // The item that already has the mark writes nothing and keeps its mark.
    window.ChangeSometimes->trigger();
    QVERIFY(window.ChangeSometimes->isChecked());
    QVERIFY(!app.settings.stored(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk")).isValid());

    window.ChangeNever->trigger();
    QVERIFY(window.ChangeNever->isChecked());
    QVERIFY(!window.ChangeSometimes->isChecked() && !window.ChangeAlways->isChecked());
    QCOMPARE(window.PauseMode, 2);
    QCOMPARE(app.settings.stored(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk")).toInt(), 2);

    window.ChangeAlways->trigger();
    QCOMPARE(window.PauseMode, 0);
    QCOMPARE(app.settings.stored(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk")).toInt(), 0);
}

void TestMainWindow::removeItemsToggle()
{
    AppFixture app;
    TMain &window = app.start();
    window.RemoveBig->trigger();
    QVERIFY(window.RemoveBigFile && window.RemoveBig->isChecked());
    QCOMPARE(app.settings.stored(QStringLiteral("DelFile"), QStringLiteral("RemoveBigFile")).toInt(), 1);
    window.RemoveBig->trigger();
    QVERIFY(!window.RemoveBigFile && !window.RemoveBig->isChecked());
    QCOMPARE(app.settings.stored(QStringLiteral("DelFile"), QStringLiteral("RemoveBigFile")).toInt(), 0);

    window.RemoveSmall->trigger();
    QVERIFY(window.RemoveSmallFiles && window.RemoveSmall->isChecked());
    QVERIFY(!window.RemoveBigFile);
    QCOMPARE(app.settings.stored(QStringLiteral("DelFile"), QStringLiteral("RemoveSmallFiles")).toInt(), 1);
}

// control, caption (message number, or -1 for none), caption prefix, caption
// suffix, hint (message number, -1 for none), whether a tooltip shows.
struct TextRow
{
    const char *control;
    int caption;
    const char *prefix;
    const char *suffix;
    int hint;
    bool tooltip;
};

static const TextRow TextRows[] = {
    {"File1", 0, "", "", -1, false},
    {"ChooseSplitAFile", 1, "", "", 17, false},
    {"FindPlaceToSmallFiles", 60, "", "", 61, false},
    {"DoSplit", 2, "", "", 18, false},
    {"CreateUnsnabberFile", 253, "&", "", -1, false},
    {"JoinFiles", 3, "", "", 19, false},
    {"FindPlaceToBigFile", 62, "", "", 63, false},
    {"DoJoin", 4, "", "", 20, false},
    {"ClearRegistry", 101, "", "", 113, false},
    {"Exit", 5, "", "", 21, false},
    {"ChangeOfDisk", 146, "", "", -1, false},
    {"ChangeAlways", 147, "", "", 13, false},
    {"ChangeSometimes", 148, "", "", 13, false},
    {"ChangeNever", 149, "", "", 13, false},
    {"Memory1", 9, "", "", -1, false},
    {"MemoryUsage", 10, "", "...", 12, false},
    {"Filetype", 212, "", "", -1, false},
    {"ChooseFiletype", 213, "", "...", 238, false},
    {"Language1", 6, "", "", -1, false},
    {"LanguageEnglish", 7, "", "", 239, false},
    {"LanguageSwedish", 8, "", "", 239, false},
    {"LanguageGerman", 252, "", "", -1, false},
    {"Remove1", 269, "", "", -1, false},
    {"RemoveBig", 271, "", "", 272, false},
    {"RemoveSmall", 270, "", "", 272, false},
    {"Help1", 14, "", "", -1, false},
    {"Hint", 118, "", "...", 139, false},
    {"SplitAFileBtn", -1, "", "", 17, true},
    {"FindPlaceToSmallFilesBtn", -1, "", "", 61, true},
    {"DoSplitBtn", -1, "", "", 18, true},
    {"SelfUnitBtn", -1, "", "", 256, true},
    {"JoinFilesBtn", -1, "", "", 19, true},
    {"FindPlaceToBigFileBtn", -1, "", "", 63, true},
    {"DoJoinBtn", -1, "", "", 20, true},
    {"ExitBtn", -1, "", "", 21, true},
    {"BigFileGB", 22, "", "", 114, false},
    {"lblBigFileName", 23, "", "", -1, false},
    {"lblBigFileSize", 24, "", "", -1, false},
    {"ActualSizeGB", 25, "", "", -1, false},
    {"lblSmallFileNames", 26, "", "", -1, false},
    {"BaseSizeHeadline", 27, "", "", -1, false},
    {"CBBaseSize", -1, "", "", 52, true},
    {"rbSizeFree", 227, "", "", -1, false},
    {"rbSizeBase", 228, "", "", -1, false},
    {"ApplyBaseSize", 28, "", "", 41, true},
    {"SmallerSize", 29, "", "", -1, false},
    {"SmallerSizesLB", -1, "", "", 66, true},
    {"lblNewSize", 58, "", "", -1, false},
    {"txtNewSize", -1, "", "", 67, true},
    {"ChangeItem", 57, "", "", -1, false},
    {"ApplyNewSize", 59, "", "", 39, true},
    {"PBar", -1, "", "", 53, false},
};

static QString captionOf(QObject *control)
{
    if (auto *item = qobject_cast<QAction *>(control))
        return item->text();
    if (auto *menu = qobject_cast<QMenu *>(control))
        return menu->title();
    if (auto *box = qobject_cast<QGroupBox *>(control))
        return box->title();
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    return QString();
}

void TestMainWindow::languageSwitchRetextsEveryControl_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("row");
    const char *names[] = {"English", "Swedish", "German"};
    for (int language = 0; language < 3; ++language) {
        for (int row = 0; row < int(std::size(TextRows)); ++row) {
            QTest::addRow("%s %s", names[language], TextRows[row].control) << language << row;
        }
    }
}

void TestMainWindow::languageSwitchRetextsEveryControl()
{
    QFETCH(int, language);
    QFETCH(int, row);
    const TextRow &expected = TextRows[row];

    AppFixture app;
    TMain &window = app.start();
    // Switch away and back, so that every language's texts replace another's.
    QAction *items[] = {window.LanguageEnglish, window.LanguageSwedish, window.LanguageGerman};
    items[(language + 1) % 3]->trigger();
    items[language]->trigger();
    QCOMPARE(LanguageIndex, language);

    QObject *control = window.findChild<QObject *>(QLatin1String(expected.control));
    QVERIFY(control);
    if (expected.caption >= 0) {
        QCOMPARE(captionOf(control), QLatin1String(expected.prefix) + Msg(expected.caption)
                                         + QLatin1String(expected.suffix));
    }
    const QString hint = expected.hint >= 0 ? Msg(expected.hint) : QString();
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    const QString longPart = bar < 0 ? hint : hint.mid(bar + 1);
    const QString shortPart = bar < 0 ? hint : hint.left(bar);
    QString statusTip;
    QString toolTip;
    if (auto *item = qobject_cast<QAction *>(control)) {
        statusTip = item->statusTip();
    } else if (auto *widget = qobject_cast<QWidget *>(control)) {
        statusTip = widget->statusTip();
        toolTip = widget->toolTip();
    }
    if (QLatin1String(expected.control) != QLatin1String("ActualSizeGB"))
        QCOMPARE(statusTip, longPart);
    if (!qobject_cast<QAction *>(control))
        QCOMPARE(toolTip, expected.tooltip ? shortPart : QString());
}

void TestMainWindow::languageSwitchRecomputesCounts()
{
    AppFixture app;
    TMain &window = app.start();
    window.StatusPanel1->setText(QStringLiteral("busy"));
    window.ChangeItem->setText(QStringLiteral("File Number 3"));

    window.LanguageGerman->trigger();
    QCOMPARE(window.HintBtn->text(), Help::StripFirstAmpersand(Msg(118)));
    QCOMPARE(window.HintBtn->toolTip(), Msg(138));
    QCOMPARE(window.HintBtn->statusTip(), Msg(139));
    QCOMPARE(window.lblNrFiles->text(), Msg(68) + QStringLiteral("0"));
    QCOMPARE(window.ActualSizeGB->statusTip(), Msg(115) + QStringLiteral("0"));
    QCOMPARE(window.ChangeItem->text(), Msg(57));
    QCOMPARE(window.windowTitle(), Msg(72));
    QVERIFY(window.StatusPanel0->text().isEmpty());
    QVERIFY(window.StatusPanel1->text().isEmpty());
    QCOMPARE(app.settings.stored(QStringLiteral("Language"), QStringLiteral("Language")).toInt(), 2);

    // In free-space mode the count is decided during the split.
    window.rbSizeFree->click();
    window.LanguageSwedish->trigger();
    QVERIFY(window.lblNrFiles->text().isEmpty());
    QCOMPARE(window.ActualSizeGB->statusTip(), Msg(115) + QStringLiteral("?"));
    QCOMPARE(window.SelfUnitBtn->toolTip(), window.SelfUnitBtn->statusTip());
}

void TestMainWindow::currentLanguageItemChangesNothing()
{
    AppFixture app;
    TMain &window = app.start();
    const QString welcome = window.StatusPanel0->text();
    window.StatusPanel1->setText(QStringLiteral("kept"));
    window.LanguageEnglish->trigger();
    QVERIFY(window.LanguageEnglish->isChecked());
    QCOMPARE(window.StatusPanel0->text(), welcome);
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("kept"));
    QVERIFY(!app.settings.stored(QStringLiteral("Language"), QStringLiteral("Language")).isValid());
}

void TestMainWindow::languageSwitchKeepsTheWidth_data()
{
    QTest::addColumn<QList<int>>("languages");
    QTest::newRow("to German") << QList<int>{2};
    QTest::newRow("to Swedish") << QList<int>{1};
    QTest::newRow("German and back") << QList<int>{2, 0};
    QTest::newRow("every language twice") << QList<int>{1, 2, 0, 2, 1, 0};
}

void TestMainWindow::languageSwitchKeepsTheWidth()
{
    // A language whose texts need more room widens the window while it is in
    // force, never cutting a text; a switch to one that needs less gives the
    // width back, and the width stored at the end is the window's own.
    QFETCH(QList<int>, languages);
    AppFixture app;
    TMain &window = app.start();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    const QSize before = window.size();
    QAction *items[] = {window.LanguageEnglish, window.LanguageSwedish, window.LanguageGerman};
    for (int language : languages) {
        items[language]->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(window.height(), before.height());
        QCOMPARE(window.width(), qMax(before.width(), window.minimumSizeHint().width()));
    }
    if (languages.last() == 0)
        QCOMPARE(window.size(), before);
    window.Exit->trigger();
    QVERIFY(window.endRequested());
    QCOMPARE(app.settings.stored(QStringLiteral("Position"), QStringLiteral("mainWidth")).toInt(), before.width());
    QCOMPARE(app.settings.stored(QStringLiteral("Position"), QStringLiteral("mainHeight")).toInt(), before.height());
}

// In the language of the moment, with the website as a link and the
// settings file's path escaped for the box's rich text.
void TestMainWindow::aboutBoxNamesCopyrightAndWebsite()
{
    AppFixture app;
    TMain &window = app.start();
    window.LanguageSwedish->trigger();
    window.About->trigger();
    QCOMPARE(app.dialogs.requests.size(), 1);
    const ScriptedDialogs::Request &box = app.dialogs.last();
    QCOMPARE(box.kind, ScriptedDialogs::Kind::About);
    QCOMPARE(box.caption, QStringLiteral("Om Filsnabbaren"));
    QCOMPARE(box.extraButton, QStringLiteral("Om Qt"));
    QVERIFY(box.text.contains(QStringLiteral("Upphovsrätt © 2026 Tovrik Data HB")));
    QVERIFY(box.text.contains(QStringLiteral("Webbplats: <a href=\"https://www.tovrik.se/the-file-snabber/\">")));
    QVERIFY(box.text.contains(QStringLiteral("Qt-version: ") + QString::fromLatin1(qVersion())));
    QVERIFY(box.text.contains(UpdReg::FileName().toHtmlEscaped()));
}

void TestMainWindow::menuHintsReachStatusPanel()
{
    AppFixture app;
    TMain &window = app.start();
    window.LanguageEnglish->showStatusText(&window);
    QCOMPARE(window.StatusPanel0->text(), Msg(239));
    window.LanguageGerman->showStatusText(&window);
    QCOMPARE(window.StatusPanel0->text(), QString());
    window.Exit->showStatusText(&window);
    QCOMPARE(window.StatusPanel0->text(), QStringLiteral("Exit from the program"));
}

void TestMainWindow::enclosingControlGivesHint()
{
    AppFixture app;
    TMain &window = app.start();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The size label has no hint of its own: its group box's shows.
    QTest::mouseMove(window.BigFileSize);
    QStatusTipEvent leave{QString()};
    QCoreApplication::sendEvent(&window, &leave);
    QCOMPARE(window.StatusPanel0->text(), Msg(114));

    // A unit radio button says what its unit means.
    QTest::mouseMove(window.BigFileRB2);
    QStatusTipEvent unit{QString()};
    QCoreApplication::sendEvent(&window, &unit);
    QCOMPARE(window.StatusPanel0->text(), Msg(805));
    QCOMPARE(window.BigFileRB2->toolTip(), Msg(805));

    QTest::mouseMove(window.PBar);
    QStatusTipEvent empty{QString()};
    QCoreApplication::sendEvent(&window, &empty);
    QCOMPARE(window.StatusPanel0->text(), QStringLiteral("Shows how much of the work that is done"));
    QVERIFY(window.PBar->toolTip().isEmpty());
}

void TestMainWindow::errorInCommandReachesErrorDisplay()
{
    AppFixture app;
    TMain &window = app.start();
    app.settings.breakWrites();
    window.RemoveBig->trigger();

    QCOMPARE(app.dialogs.messages().size(), 1);
    const ScriptedDialogs::Request box = app.dialogs.messages().first();
    QCOMPARE(box.caption, QStringLiteral("The File Snabber"));
    QVERIFY2(box.text.startsWith(QStringLiteral("This setting could not be saved: Delete the big file after splitting\n")), qPrintable(box.text));
    QCOMPARE(box.icon, DialogServices::Icon::Error);
    // The field and the mark had changed before the write failed.
    QVERIFY(window.RemoveBigFile && window.RemoveBig->isChecked());

    // The program goes on.
    app.settings.repairWrites();
    window.ChangeNever->trigger();
    QCOMPARE(app.settings.stored(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk")).toInt(), 2);
    QCOMPARE(app.dialogs.messages().size(), 1);
}

void TestMainWindow::busyPhasesLeaveNoHourGlass()
{
    AppFixture app;
    TMain &window = app.start();
    window.StatusPanel0->setText(QStringLiteral("hint"));
    const Qt::CursorShape outer = window.BeginBusy(QStringLiteral("outer"));
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("outer"));
    const Qt::CursorShape inner = window.BeginBusy(QStringLiteral("inner"));
    QCOMPARE(inner, Qt::ArrowCursor);
    window.EndBusy(QStringLiteral("done"), inner);
    QVERIFY(!QApplication::overrideCursor());
    window.EndBusy(QStringLiteral("done"), outer);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(window.StatusPanel0->text().isEmpty());
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("done"));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
