// The two panels of the status bar: panel 0 keeps its designed width beside
// any notice, a hint that needs more widens it into panel 1's room, and only
// a hint wider than the whole bar is cut with "…" and readable whole in the
// tooltip. A notice that has no room is whole in panel 1's tooltip.

#include "AppFixture.h"

#include "app/StatusPanels.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>

class TestStatusBar : public QObject
{
    Q_OBJECT

private slots:
    void shortHintKeepsTheDesignedWidth();
    void longHintWidensPanel0ForAsLongAsItShows();
    void longNoticeLeavesPanel0ItsDesignedWidth();
    void hintComesBeforeTheNotice();
    void overlongHintIsCutAndWholeInTheTooltip();
    void hintStaysWhileThePointerRestsOnTheStatusBar();
};

namespace {

StatusPanel *panel0(TMain &window) { return static_cast<StatusPanel *>(window.StatusPanel0); }
StatusPanel *panel1(TMain &window) { return static_cast<StatusPanel *>(window.StatusPanel1); }

TMain &shownWindow(AppFixture &app)
{
    TMain &window = app.start();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("window not shown");
    return window;
}

// Lets the panels settle after a change of text or size.
void settle(TMain &window)
{
    QCoreApplication::sendPostedEvents();
    window.statusBar()->findChild<QWidget *>(QStringLiteral("StatusPanels"))->layout()->activate();
}

int designedWidth(TMain &window)
{
    return TMain::StatusPanelWidth(window.logicalDpiX());
}

bool shownWhole(StatusPanel *panel)
{
    return panel->shownText() == panel->text() && panel->toolTip().isEmpty()
        && panel->width() >= panel->neededWidth();
}

} // namespace

void TestStatusBar::shortHintKeepsTheDesignedWidth()
{
    AppFixture app;
    TMain &window = shownWindow(app);
    window.DisplayHint(QStringLiteral("Exit from the program"));
    settle(window);
    QCOMPARE(panel0(window)->width(), designedWidth(window));
    QVERIFY(shownWhole(panel0(window)));
}

void TestStatusBar::longHintWidensPanel0ForAsLongAsItShows()
{
    AppFixture app;
    TMain &window = shownWindow(app);
    const QString wide = QStringLiteral("Geben Sie die neue Größe ein und drücken Sie dann die Schaltfläche");
    window.DisplayHint(wide);
    settle(window);
    QVERIFY2(panel0(window)->neededWidth() > designedWidth(window), "the hint should need more than the designed width");
    QCOMPARE(panel0(window)->width(), panel0(window)->neededWidth());
    QVERIFY(shownWhole(panel0(window)));

    window.DisplayHint(QString());
    settle(window);
    QCOMPARE(panel0(window)->width(), designedWidth(window));
}

// A long outcome text once squeezed panel 0 to a sliver.
void TestStatusBar::longNoticeLeavesPanel0ItsDesignedWidth()
{
    AppFixture app;
    TMain &window = shownWindow(app);
    const QString notice = QStringLiteral("Die Datei wurde wiederhergestellt und stimmt mit der Prüfdatei überein!")
                               .repeated(2);
    window.StatusPanel1->setText(notice);
    for (const QString &hint : {QString(), QStringLiteral("Exit from the program")}) {
        window.DisplayHint(hint);
        settle(window);
        QCOMPARE(panel0(window)->width(), designedWidth(window));
        QVERIFY2(shownWhole(panel0(window)), qPrintable(hint));
        QVERIFY(panel1(window)->shownText().endsWith(QChar(0x2026)));
        QCOMPARE(panel1(window)->toolTip(), notice);
    }

    // A notice that fits beside the designed width stands whole.
    window.StatusPanel1->setText(QStringLiteral("Ready to restore the file!"));
    settle(window);
    QCOMPARE(panel0(window)->width(), designedWidth(window));
    QVERIFY(shownWhole(panel1(window)));
}

// The pointer rests on a control or a menu item to read its hint, where no
// tooltip can show it; the notice waits in its tooltip meanwhile.
void TestStatusBar::hintComesBeforeTheNotice()
{
    AppFixture app;
    TMain &window = shownWindow(app);
    const QString notice = QStringLiteral("Ready to restore the file!");
    window.StatusPanel1->setText(notice);
    const QString longHint(35, QLatin1Char('m'));
    window.DisplayHint(longHint);
    settle(window);
    QVERIFY2(panel0(window)->neededWidth() > designedWidth(window), "the hint should need more than the designed width");
    QVERIFY2(panel0(window)->neededWidth() + panel1(window)->neededWidth() > window.width(),
             "the hint and the notice should not fit side by side");
    QVERIFY(shownWhole(panel0(window)));
    QCOMPARE(panel1(window)->toolTip(), notice);

    window.DisplayHint(QString());
    settle(window);
    QCOMPARE(panel0(window)->width(), designedWidth(window));
    QVERIFY(shownWhole(panel1(window)));
}

void TestStatusBar::overlongHintIsCutAndWholeInTheTooltip()
{
    AppFixture app;
    TMain &window = shownWindow(app);
    window.StatusPanel1->setText(QStringLiteral("Ready"));
    const QString overlong = QStringLiteral("Das * in den Namen ist eine ganze Zahl von 1 zu 1234 ").repeated(4);
    window.DisplayHint(overlong);
    settle(window);
    QCOMPARE(window.StatusPanel0->text(), overlong);
    QVERIFY(panel0(window)->shownText().endsWith(QChar(0x2026)));
    QVERIFY(panel0(window)->shownText().size() < overlong.size());
    QCOMPARE(panel0(window)->toolTip(), overlong);
    QCOMPARE(panel1(window)->toolTip(), QStringLiteral("Ready"));

    // A hint that fits again takes the tooltip away.
    window.DisplayHint(QStringLiteral("Exit"));
    settle(window);
    QVERIFY(shownWhole(panel0(window)));
}

void TestStatusBar::hintStaysWhileThePointerRestsOnTheStatusBar()
{
    AppFixture app;
    TMain &window = shownWindow(app);
    QTest::mouseMove(window.PBar);
    QStatusTipEvent enter{window.PBar->statusTip()};
    QCoreApplication::sendEvent(&window, &enter);
    QCOMPARE(window.StatusPanel0->text(), QStringLiteral("Shows how much of the work that is done"));

    QTest::mouseMove(window.StatusPanel0);
    QStatusTipEvent leave{QString()};
    QCoreApplication::sendEvent(&window, &leave);
    QCOMPARE(window.StatusPanel0->text(), QStringLiteral("Shows how much of the work that is done"));
}

QTEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
