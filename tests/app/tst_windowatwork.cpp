// The main window while a split or restore runs on its worker thread: it
// keeps painting and taking events, every command stays off, the engine's
// questions are asked in order on the window's thread, Cancel and Esc stop
// the transfer after the chunk in hand, and closing the window asks first.

#include "AppFixture.h"
#include "FakeMedium.h"
#include "TransferGate.h"

#include "dialogs/Diskette.h"
#include "transfer/Outcome.h"
#include "split/PieceNames.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QToolBar>

#include <dlfcn.h>

class TestWindowAtWork : public QObject
{
    Q_OBJECT

private slots:
    void windowLivesDuringASplit();
    void cancelKeepsTheBigFile_data();
    void cancelKeepsTheBigFile();
    void cancelledRestoreLeavesNoBigFile();
    void questionsAreAskedInOrderByTheWindow();
    void closingDuringATransferAsks_data();
    void closingDuringATransferAsks();
    void closingAsTheTransferEnds_data();
    void closingAsTheTransferEnds();
    void aQuestionOfTheTransferWaitsForTheCloseQuestion_data();
    void aQuestionOfTheTransferWaitsForTheCloseQuestion();
    void mediumChangedAtEveryQuestion_data();
    void mediumChangedAtEveryQuestion();
    void refusedThreadLeavesTheWindowUsable_data();
    void refusedThreadLeavesTheWindowUsable();

private:
    // Starts the program with its pieces' folder and the big file's folder
    // in the temporary folder and no pause for diskettes, shows the window,
    // and chooses a big file of 3000000 bytes (three pieces) to split.
    static TMain &startWithBigFile(AppFixture &app, const QByteArray &content, int pauseMode = 2);
    static QStringList rows(const TMain &window);
};

TMain &TestWindowAtWork::startWithBigFile(AppFixture &app, const QByteArray &content, int pauseMode)
{
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), app.files.path());
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.files.path());
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), pauseMode);
    TMain &window = app.start();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("the window was not exposed");
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Setup.exe"), content));
    window.ChooseSplitAFile->trigger();
    app.dialogs.clear();
    return window;
}

QStringList TestWindowAtWork::rows(const TMain &window)
{
    QStringList texts;
    for (int i = 0; i < window.SmallerSizesLB->count(); ++i)
        texts << window.SmallerSizesLB->item(i)->text();
    return texts;
}

void TestWindowAtWork::windowLivesDuringASplit()
{
    AppFixture app;
    const QByteArray content = AppFixture::pattern(3000000);
    TMain &window = startWithBigFile(app, content);
    const auto gate = TransferGate::install(app.job(), 2);
    OpenGateAtEnd openAtEnd{gate};
    QSignalSpy finished(&window, &TMain::transferFinished);

    window.DoSplit->trigger();
    QTRY_VERIFY(gate->reached());
    QVERIFY(gate->heldOffTheTestThread());
    QVERIFY(window.transferRunning());

    // The window's events run: a timer fires, the bar and the title follow
    // the copy, the piece in hand shows in panel 0.
    bool timerFired = false;
    QTimer::singleShot(1, &window, [&timerFired] { timerFired = true; });
    QTRY_VERIFY(timerFired);
    QTRY_COMPARE(window.PBar->value(), 485);   // 1457664 of 3000000 bytes
    QCOMPARE(window.windowTitle(), QStringLiteral("48% \u2013 The File Snabber"));
    QTRY_COMPARE(window.StatusPanel0->text(), app.path(QStringLiteral("Setup.exe.Snabbed_2")));
    QCOMPARE(rows(window), (QStringList{QStringLiteral("1457664"), QStringLiteral("1457664")}));
    QCOMPARE(window.SmallerSizesLB->currentRow(), 1);
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("Splits the file..."));

    // The busy state: every menu and speed button off, the planning
    // controls off, only Cancel on.
    for (QAction *menu : window.menuBar()->actions())
        QVERIFY2(!menu->isEnabled(), qPrintable(menu->text()));
    QVERIFY(!window.SpeedBar->isEnabled());
    for (QWidget *control : std::initializer_list<QWidget *>{
             window.CBBaseSize, window.rbSizeBase, window.rbSizeFree, window.ApplyBaseSize,
             window.BigFileRB1, window.BigFileRB3})
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    QVERIFY(window.CancelBtn->isVisible() && window.CancelBtn->isEnabled());
    QCOMPARE(window.CancelBtn->text(), QStringLiteral("Cancel"));
    // The hints work: the pointer entering a control that is off shows its hint.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(window.CBBaseSize, &enter);
    QCOMPARE(window.StatusPanel0->text(), window.CBBaseSize->statusTip());
    QVERIFY(!window.CBBaseSize->statusTip().isEmpty());
    // A command that reaches the window all the same is not run.
    window.ChooseSplitAFile->trigger();
    window.DoSplit->trigger();
    QVERIFY(app.dialogs.requests.isEmpty());

    gate->open();
    QVERIFY(waitForTransfer(window));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), 0);
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("The file has been split!"));
    QCOMPARE(window.windowTitle(), QStringLiteral("The File Snabber"));
    QCOMPARE(window.PBar->value(), 0);
    QVERIFY(!window.CancelBtn->isVisible());
    for (QAction *menu : window.menuBar()->actions())
        QVERIFY(menu->isEnabled());
    QVERIFY(window.SpeedBar->isEnabled());
    QVERIFY(window.CBBaseSize->isEnabled() && window.ApplyBaseSize->isEnabled());
    QVERIFY(!window.DoSplit->isEnabled() && window.CreateUnsnabberFile->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    QByteArray joined;
    for (int j = 1; j <= 3; ++j)
        joined += AppFixture::read(app.path(QStringLiteral("Setup.exe.Snabbed_%1").arg(j)));
    QVERIFY(joined == content);
}

void TestWindowAtWork::cancelKeepsTheBigFile_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<bool>("removePieces");
    QTest::newRow("Cancel button, the pieces kept") << false << false;
    QTest::newRow("Esc, the pieces removed") << true << true;
}

void TestWindowAtWork::cancelKeepsTheBigFile()
{
    QFETCH(bool, byKey);
    QFETCH(bool, removePieces);
    AppFixture app;
    app.settings.store(QStringLiteral("DelFile"), QStringLiteral("RemoveBigFile"), 1);
    const QByteArray content = AppFixture::pattern(3000000);
    TMain &window = startWithBigFile(app, content);
    const auto gate = TransferGate::install(app.job(), 2);
    OpenGateAtEnd openAtEnd{gate};
    QSignalSpy finished(&window, &TMain::transferFinished);

    window.DoSplit->trigger();
    QTRY_VERIFY(gate->reached());
    if (byKey) {
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_Escape);
    } else {
        window.CancelBtn->click();
    }
    QVERIFY(!window.CancelBtn->isEnabled());
    removePieces ? app.dialogs.answerYes() : app.dialogs.answerNo();
    gate->open();
    QVERIFY(waitForTransfer(window));

    QCOMPARE(finished.first().first().toInt(), CancelledOutcome);
    QVERIFY(AppFixture::read(app.path(QStringLiteral("Setup.exe"))) == content);
    // The box offers to remove the pieces of the unfinished series, Enter
    // keeping them.
    QCOMPARE(app.dialogs.requests.size(), 1);
    const ScriptedDialogs::Request box = app.dialogs.last();
    QCOMPARE(box.kind, ScriptedDialogs::Kind::YesNo);
    QVERIFY(box.noIsDefault);
    QCOMPARE(box.caption, QStringLiteral("The transfer was cancelled."));
    QVERIFY2(box.text.startsWith(QStringLiteral(
                 "The big file is unchanged. The smaller files written so far are incomplete.")),
             qPrintable(box.text));
    QVERIFY(box.text.endsWith(QStringLiteral("\n\nRemove the smaller files written so far?")));
    QCOMPARE(box.icon, DialogServices::Icon::Question);
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("The transfer was cancelled."));
    // Piece 2, stopped before its first byte, is gone either way.
    QCOMPARE(QFile::exists(app.path(QStringLiteral("Setup.exe.Snabbed_1"))), !removePieces);
    for (int j = 2; j <= 3; ++j)
        QVERIFY(!QFile::exists(app.path(QStringLiteral("Setup.exe.Snabbed_%1").arg(j))));
    QVERIFY(QFile::exists(app.path(QStringLiteral("Setup.exe"))));
    // As after any failed split: the split side off, and the batch command
    // too, since the pieces are incomplete.
    QVERIFY(!window.DoSplit->isEnabled() && !window.CreateUnsnabberFile->isEnabled());
    QCOMPARE(window.windowTitle(), QStringLiteral("The File Snabber"));
    QVERIFY(!QApplication::overrideCursor());
}

void TestWindowAtWork::cancelledRestoreLeavesNoBigFile()
{
    AppFixture app;
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.path(QStringLiteral("out")));
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    QDir().mkpath(app.path(QStringLiteral("out")));
    TMain &window = app.start();
    const QByteArray content = AppFixture::pattern(3000000);
    for (int j = 1; j <= 3; ++j)
        app.makeFile(QStringLiteral("Setup.exe.Snabbed_%1").arg(j), content.mid((j - 1) * 1000000, 1000000));
    app.dialogs.answerFile(app.path(QStringLiteral("Setup.exe.Snabbed_1")));
    window.JoinFiles->trigger();
    const auto gate = TransferGate::install(app.job(), 2);
    OpenGateAtEnd openAtEnd{gate};
    QSignalSpy finished(&window, &TMain::transferFinished);

    window.DoJoin->trigger();
    QTRY_VERIFY(gate->reached());
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("Restores the file..."));
    window.CancelBtn->click();
    gate->open();
    QVERIFY(waitForTransfer(window));

    QCOMPARE(finished.first().first().toInt(), CancelledOutcome);
    QVERIFY(!QFile::exists(app.path(QStringLiteral("out/Setup.exe"))));
    // The piece joined before the stop is kept for a restore that goes on.
    const QString partial = app.path(QStringLiteral("out/Setup.exe.partial"));
    QCOMPARE(QDir(app.path(QStringLiteral("out"))).entryList(QDir::Files),
             QStringList{QStringLiteral("Setup.exe.partial")});
    QVERIFY(AppFixture::read(partial) == content.left(1000000));
    for (int j = 1; j <= 3; ++j)
        QVERIFY(AppFixture::read(app.path(QStringLiteral("Setup.exe.Snabbed_%1").arg(j)))
                == content.mid((j - 1) * 1000000, 1000000));
    QCOMPARE(app.dialogs.messages().size(), 1);
    QCOMPARE(app.dialogs.messages().first().caption, QStringLiteral("The transfer was cancelled."));
    QCOMPARE(app.dialogs.messages().first().text,
             QStringLiteral("The partly restored file is kept: ") + partial
                 + QStringLiteral("\nIt holds smaller file number 1."
                                  "\nThe smaller files from number 2 on are still there."
                                  "\nRestore again to go on from smaller file number 2."));
    QVERIFY(!window.DoJoin->isEnabled());
}

void TestWindowAtWork::questionsAreAskedInOrderByTheWindow()
{
    AppFixture app;
    TMain &window = startWithBigFile(app, AppFixture::pattern(3000000), 0);
    // While each question is open, the list shows the pieces before it.
    QList<int> rowsShown;
    bool allOnTheWindowThread = true;
    app.dialogs.whileOpen = [&](const ScriptedDialogs::Request &box) {
        if (box.kind != ScriptedDialogs::Kind::YesNo)
            return;
        allOnTheWindowThread = allOnTheWindowThread && QThread::currentThread() == window.thread();
        rowsShown << window.SmallerSizesLB->count();
    };
    app.dialogs.answerYes(2);
    app.dialogs.answerNo();
    window.DoSplit->trigger();
    QVERIFY(waitForTransfer(window));

    QStringList asked;
    for (const ScriptedDialogs::Request &request : app.dialogs.requests) {
        if (request.kind == ScriptedDialogs::Kind::YesNo)
            asked << request.text;
    }
    QCOMPARE(asked, (QStringList{QStringLiteral("Ready for diskette/file number 1?"),
                                 QStringLiteral("Ready for diskette/file number 2?"),
                                 QStringLiteral("Ready for diskette/file number 3?")}));
    QVERIFY(allOnTheWindowThread);
    QCOMPARE(rowsShown, (QList<int>{0, 1, 2}));
    QCOMPARE(app.dialogs.messages().size(), 1);
    QVERIFY(app.dialogs.messages().first().text.startsWith(QStringLiteral("Not all diskettes were entered.")));
    QVERIFY(app.dialogs.requests.last().kind == ScriptedDialogs::Kind::Message);
}

void TestWindowAtWork::closingDuringATransferAsks_data()
{
    QTest::addColumn<bool>("byExitKey");   // Ctrl+Q, else the close box
    QTest::addColumn<bool>("stop");        // the answer to the question
    QTest::addColumn<bool>("splitting");
    QTest::addColumn<bool>("deleting");    // the big file after the split, the pieces after the restore
    for (const bool byExitKey : {false, true}) {
        for (const bool stop : {false, true}) {
            const QByteArray how = QByteArray(byExitKey ? "Ctrl+Q" : "close box") + (stop ? ", Yes" : ", No");
            QTest::newRow(how + ", split deleting the big file") << byExitKey << stop << true << true;
            QTest::newRow(how + ", restore") << byExitKey << stop << false << false;
            QTest::newRow(how + ", restore deleting the pieces") << byExitKey << stop << false << true;
        }
    }
}

void TestWindowAtWork::closingDuringATransferAsks()
{
    QFETCH(bool, byExitKey);
    QFETCH(bool, stop);
    QFETCH(bool, splitting);
    QFETCH(bool, deleting);

    // Three pieces; the transfer is held at the start of the second while
    // the window is closed.
    AppFixture app;
    const QByteArray content = AppFixture::pattern(3000000);
    const auto piece = [&app](int j) { return app.path(QStringLiteral("Setup.exe.Snabbed_%1").arg(j)); };
    const QString big = splitting ? app.path(QStringLiteral("Setup.exe")) : app.path(QStringLiteral("out/Setup.exe"));
    const qint64 pieceSize = splitting ? 1457664 : 1000000;
    TMain *started = nullptr;
    if (splitting) {
        app.settings.store(QStringLiteral("DelFile"), QStringLiteral("RemoveBigFile"), deleting ? 1 : 0);
        started = &startWithBigFile(app, content);
    } else {
        app.settings.store(QStringLiteral("DelFile"), QStringLiteral("RemoveSmallFiles"), deleting ? 1 : 0);
        app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.path(QStringLiteral("out")));
        app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
        QDir().mkpath(app.path(QStringLiteral("out")));
        started = &app.start();
        started->show();
        QVERIFY(QTest::qWaitForWindowExposed(started));
        for (int j = 1; j <= 3; ++j)
            app.makeFile(QStringLiteral("Setup.exe.Snabbed_%1").arg(j), content.mid((j - 1) * pieceSize, pieceSize));
        app.dialogs.answerFile(piece(1));
        started->JoinFiles->trigger();
        app.dialogs.clear();
    }
    TMain &window = *started;
    const auto gate = TransferGate::install(app.job(), 2);
    OpenGateAtEnd openAtEnd{gate};
    QSignalSpy finished(&window, &TMain::transferFinished);

    // While the question is open the window's events run, as under a real
    // box, and the transfer is free to go on: it must wait for the answer.
    bool heldWhileAsked = false;
    QList<bool> windowShownAtBox;
    app.dialogs.whileOpen = [&](const ScriptedDialogs::Request &box) {
        if (box.caption == QLatin1String("The transfer was cancelled.")) {
            windowShownAtBox << window.isVisible();
            return;
        }
        gate->open();
        const bool wentOn = QTest::qWaitFor(
            [&] {
                return !window.transferRunning() || QFile::exists(splitting ? piece(3) : big)
                    || !QFile::exists(splitting ? big : piece(2));
            },
            500);
        heldWhileAsked = !wentOn && QFileInfo(splitting ? piece(2) : big + QStringLiteral(".partial")).size()
                                        < (splitting ? pieceSize : 2 * pieceSize);
    };

    splitting ? window.DoSplit->trigger() : window.DoJoin->trigger();
    QTRY_VERIFY(gate->reached());
    stop ? app.dialogs.answerYes() : app.dialogs.answerNo();
    app.dialogs.answerNo();   // the pieces written so far are kept
    if (byExitKey) {
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    } else {
        window.close();
    }
    // Asked at once, in place of closing or ending the program.
    QVERIFY(window.isVisible());
    QCOMPARE(app.dialogs.requests.size(), 1);
    QVERIFY(waitForTransfer(window));

    QCOMPARE(app.dialogs.requests.value(0).kind, ScriptedDialogs::Kind::YesNo);
    QCOMPARE(app.dialogs.requests.value(0).caption, QStringLiteral("Close the window?"));
    QCOMPARE(app.dialogs.requests.value(0).text,
             QStringLiteral("A file is being split or restored. Do you want to stop the transfer and close "
                            "the window?\n\nThe transfer waits until you answer."));
    QVERIFY(heldWhileAsked);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), stop ? CancelledOutcome : 0);
    QCOMPARE(window.isVisible(), !stop);
    QCOMPARE(window.endRequested(), stop);
    // Closed as by the close box: the position is kept.
    QCOMPARE(app.settings.stored(QStringLiteral("Position"), QStringLiteral("mainTop")).isValid(), stop);

    if (!stop) {
        // The transfer went on to its end as if nothing had been asked.
        QVERIFY2(app.dialogs.messages().isEmpty(), qPrintable(app.dialogs.messages().value(0).text));
        QCOMPARE(window.StatusPanel1->text(), splitting ? QStringLiteral("The file has been split!")
                                                        : QStringLiteral("The file is restored!"));
        if (splitting) {
            QCOMPARE(QFile::exists(big), !deleting);
            QCOMPARE(AppFixture::read(piece(1)) + AppFixture::read(piece(2)) + AppFixture::read(piece(3)), content);
        } else {
            QVERIFY(AppFixture::read(big) == content);
            for (int j = 1; j <= 3; ++j)
                QCOMPARE(QFile::exists(piece(j)), !deleting);
        }
        // Afterwards the exit command's key ends the program at once.
        app.dialogs.clear();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(app.dialogs.requests.isEmpty());
        QVERIFY(window.endRequested());
        QVERIFY(!window.isVisible());
        return;
    }

    // Stopped exactly as Cancel stops it, and the same box says what is
    // left, while the window is still there (a split's asks whether the
    // pieces written go).
    QCOMPARE(app.dialogs.requests.size(), 2);
    QCOMPARE(windowShownAtBox, QList<bool>{true});
    const ScriptedDialogs::Request box = app.dialogs.last();
    QCOMPARE(box.caption, QStringLiteral("The transfer was cancelled."));
    QCOMPARE(box.kind, splitting ? ScriptedDialogs::Kind::YesNo : ScriptedDialogs::Kind::Message);
    QCOMPARE(box.icon, splitting ? DialogServices::Icon::Question : DialogServices::Icon::Information);
    if (splitting) {
        QVERIFY(AppFixture::read(big) == content);
        QVERIFY(QFile::exists(piece(1)));
        QVERIFY(!QFile::exists(piece(3)));
        QVERIFY2(box.text.startsWith(QStringLiteral(
                     "The big file is unchanged. The smaller files written so far are incomplete.")),
                 qPrintable(box.text));
    } else {
        // The first piece is in the partly restored file (and, deleting,
        // gone), which is kept, and the box says where and from which piece
        // to go on.
        const QString partial = big + QStringLiteral(".partial");
        QCOMPARE(QFile::exists(piece(1)), !deleting);
        QVERIFY(AppFixture::read(partial) == content.left(pieceSize));
        QVERIFY2(box.text.contains(QStringLiteral("Restore again to go on from smaller file number 2.")),
                 qPrintable(box.text));
        for (int j = 2; j <= 3; ++j)
            QVERIFY(AppFixture::read(piece(j)) == content.mid((j - 1) * pieceSize, pieceSize));
        QVERIFY2(box.text.contains(QStringLiteral("The partly restored file is kept: ") + partial),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains(QStringLiteral("2")), qPrintable(box.text));
    }
}

void TestWindowAtWork::closingAsTheTransferEnds_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("No") << false;
    QTest::newRow("Yes") << true;
}

void TestWindowAtWork::closingAsTheTransferEnds()
{
    QFETCH(bool, stop);
    // The split has deleted the big file, its last step, when the window is
    // closed: nothing is left to stop, and the end waits for the answer.
    AppFixture app;
    app.settings.store(QStringLiteral("DelFile"), QStringLiteral("RemoveBigFile"), 1);
    const QByteArray content = AppFixture::pattern(3000000);
    TMain &window = startWithBigFile(app, content);
    const QString big = app.path(QStringLiteral("Setup.exe"));
    QSignalSpy finished(&window, &TMain::transferFinished);
    QList<bool> windowShownAtBox;
    bool endedBehindQuestion = false;
    app.dialogs.whileOpen = [&](const ScriptedDialogs::Request &box) {
        if (box.kind == ScriptedDialogs::Kind::Message) {
            windowShownAtBox << window.isVisible();
            return;
        }
        // The worker's end arrives while the question is open.
        QTest::qWait(200);
        endedBehindQuestion = !finished.isEmpty();
    };

    window.DoSplit->trigger();
    // Without taking the window's events, so that the end is not taken yet.
    QElapsedTimer waited;
    waited.start();
    while (QFile::exists(big) && waited.elapsed() < 20000)
        QThread::msleep(2);
    QVERIFY(!QFile::exists(big));
    QThread::msleep(50);
    QVERIFY(window.transferRunning());
    stop ? app.dialogs.answerYes() : app.dialogs.answerNo();
    window.close();
    QVERIFY(waitForTransfer(window));

    QCOMPARE(app.dialogs.requests.value(0).caption, QStringLiteral("Close the window?"));
    QVERIFY(!endedBehindQuestion);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toInt(), 0);
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("The file has been split!"));
    QCOMPARE(window.isVisible(), !stop);
    QCOMPARE(window.endRequested(), stop);
    if (!stop) {
        QVERIFY2(app.dialogs.messages().isEmpty(), qPrintable(app.dialogs.messages().value(0).text));
        return;
    }
    // Before the window goes, a box says the split was done all the same.
    QCOMPARE(app.dialogs.messages().size(), 1);
    QCOMPARE(windowShownAtBox, QList<bool>{true});
    QCOMPARE(app.dialogs.messages().first().caption, QStringLiteral("The file has been split!"));
    QCOMPARE(app.dialogs.messages().first().text, QStringLiteral("The transfer had ended before it could be stopped."));
    QCOMPARE(app.dialogs.messages().first().icon, DialogServices::Icon::Information);
}

void TestWindowAtWork::aQuestionOfTheTransferWaitsForTheCloseQuestion_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("No") << false;
    QTest::newRow("Yes") << true;
}

void TestWindowAtWork::aQuestionOfTheTransferWaitsForTheCloseQuestion()
{
    QFETCH(bool, stop);
    // The split asks for the first diskette just as the window is closed:
    // that question is asked after the close question, never over it.
    AppFixture app;
    const QByteArray content = AppFixture::pattern(3000000);
    TMain &window = startWithBigFile(app, content, 0);
    QSignalSpy finished(&window, &TMain::transferFinished);
    bool askedOverTheCloseQuestion = false;
    app.dialogs.whileOpen = [&](const ScriptedDialogs::Request &box) {
        if (box.caption != QLatin1String("Close the window?"))
            return;
        QTest::qWait(100);
        askedOverTheCloseQuestion = app.dialogs.requests.size() > 1;
    };
    stop ? app.dialogs.answerYes() : app.dialogs.answerNo();
    app.dialogs.answerYes(3);

    window.DoSplit->trigger();
    // Without taking the window's events: the engine's question waits.
    QThread::msleep(100);
    window.close();
    QVERIFY(waitForTransfer(window));

    QVERIFY(!askedOverTheCloseQuestion);
    QStringList asked;
    for (const ScriptedDialogs::Request &request : app.dialogs.requests) {
        if (request.kind == ScriptedDialogs::Kind::YesNo)
            asked << request.caption;
    }
    // Asked after the answer, it is answered Yes; a stopped split ends
    // after the first block of the first piece.
    QStringList expected{QStringLiteral("Close the window?"), QStringLiteral("Change diskette")};
    if (!stop)
        expected << QStringLiteral("Change diskette") << QStringLiteral("Change diskette");
    QCOMPARE(asked, expected);
    QCOMPARE(finished.first().first().toInt(), stop ? CancelledOutcome : 0);
    QVERIFY(AppFixture::read(app.path(QStringLiteral("Setup.exe"))) == content);
    QCOMPARE(window.isVisible(), !stop);
    QCOMPARE(app.dialogs.messages().size(), stop ? 1 : 0);
    if (stop)
        QCOMPARE(app.dialogs.messages().first().caption, QStringLiteral("The transfer was cancelled."));
}

void TestWindowAtWork::refusedThreadLeavesTheWindowUsable_data()
{
    QTest::addColumn<bool>("splitting");
    QTest::newRow("split") << true;
    QTest::newRow("restore") << false;
}

// The system refuses the transfer's thread (a limit on processes): the
// window says so, is not left at work with its commands off, has written
// nothing, and the same transfer runs once a thread is there again. Run
// with the thread shim preloaded, which this test arranges by running
// itself again.
void TestWindowAtWork::refusedThreadLeavesTheWindowUsable()
{
    using Refuse = void (*)(int);
    const auto refuse = reinterpret_cast<Refuse>(::dlsym(RTLD_DEFAULT, "snabber_test_refuse_threads"));
    if (!refuse) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SNABBER_NOTHREADS_SHIM));
        environment.insert(QStringLiteral("SNABBER_TEST_THREADS"), QStringLiteral("switched"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           QStringLiteral("detect_leaks=0:verify_asan_link_order=0"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("refusedThreadLeavesTheWindowUsable:") + QString::fromUtf8(QTest::currentDataTag())});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray said = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, said.constData());
        QVERIFY2(said.contains("PASS   : TestWindowAtWork::refusedThreadLeavesTheWindowUsable"), said.constData());
        return;
    }
    QFETCH(bool, splitting);
    AppFixture app;
    const QByteArray content = AppFixture::pattern(3000000);
    TMain &window = startWithBigFile(app, content);
    const QStringList names{QStringLiteral("Setup.exe.Snabbed_1"), QStringLiteral("Setup.exe.Snabbed_2"),
                            QStringLiteral("Setup.exe.Snabbed_3")};
    QAction *start = window.DoSplit;
    if (!splitting) {
        for (int j = 0; j < 3; ++j)
            app.makeFile(names[j], content.mid(j * 1457664, 1457664));
        QVERIFY(QFile::rename(app.path(QStringLiteral("Setup.exe")), app.path(QStringLiteral("Setup.old"))));
        app.dialogs.answerFile(app.path(names[0]));
        window.JoinFiles->trigger();
        start = window.DoJoin;
    }
    QVERIFY(start->isEnabled());
    const QStringList before = QDir(app.files.path()).entryList(QDir::Files);
    app.dialogs.clear();

    refuse(1);
    start->trigger();
    refuse(0);
    QVERIFY(!window.transferRunning());
    QCOMPARE(app.dialogs.messages().size(), 1);
    QCOMPARE(app.dialogs.messages().first().text, Msg(586));
    QCOMPARE(app.dialogs.messages().first().icon, DialogServices::Icon::Error);
    QCOMPARE(window.StatusPanel1->text(), Msg(83));
    for (QAction *menu : window.menuBar()->actions())
        QVERIFY2(menu->isEnabled(), qPrintable(menu->text()));
    QVERIFY(window.SpeedBar->isEnabled());
    QVERIFY(!window.CancelBtn->isVisible());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(QDir(app.files.path()).entryList(QDir::Files), before);

    app.dialogs.clear();
    QVERIFY(start->isEnabled());
    start->trigger();
    QVERIFY(waitForTransfer(window));
    QVERIFY2(app.dialogs.messages().isEmpty(), qPrintable(app.dialogs.messages().value(0).text));
    if (splitting) {
        QByteArray joined;
        for (const QString &name : names)
            joined += AppFixture::read(app.path(name));
        QVERIFY(joined == content);
    } else {
        QVERIFY(AppFixture::read(app.path(QStringLiteral("Setup.exe"))) == content);
    }
}

QTEST_MAIN(TestWindowAtWork)
#include "tst_windowatwork.moc"

void TestWindowAtWork::mediumChangedAtEveryQuestion_data()
{
    QTest::addColumn<bool>("splitting");
    QTest::addColumn<bool>("freeSpace");
    QTest::addColumn<int>("pauseMode");
    QTest::addColumn<int>("questions");
    QTest::newRow("split by base size") << true << false << 0 << 3;
    QTest::newRow("split by free space, asked when the medium is full") << true << true << 2 << 2;
    QTest::newRow("restore of three pieces, one at a time") << false << false << 0 << 3;
}

void TestWindowAtWork::mediumChangedAtEveryQuestion()
{
    QFETCH(bool, splitting);
    QFETCH(bool, freeSpace);
    QFETCH(int, pauseMode);
    QFETCH(int, questions);

    // A medium of 1,457,664 bytes, taken out and replaced by the next (a
    // new folder at the same path) at every question of the transfer: the
    // program must hold nothing on it then, and the pieces must rebuild the
    // file of 3,000,000 bytes.
    AppFixture app;
    FakeMedium medium(app.path(QStringLiteral("medium")), app.path(QStringLiteral("shelf")), 1457664);
    QDir().mkpath(app.path(QStringLiteral("out")));
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), medium.path());
    app.settings.store(QStringLiteral("Path"), QStringLiteral("PiecePlaceChosen"), 1);
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.path(QStringLiteral("out")));
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), pauseMode);
    TMain &window = app.start();
    app.job().MeasureFreeSpace = [&medium](const QString &) { return medium.freeSpace(); };
    const QByteArray content = AppFixture::pattern(3000000);
    const QStringList names{QStringLiteral("Setup.exe.Snabbed_1"), QStringLiteral("Setup.exe.Snabbed_2"),
                            QStringLiteral("Setup.exe.Snabbed_3")};

    QStringList heldAtQuestions;
    int asked = 0;
    app.dialogs.whileOpen = [&](const ScriptedDialogs::Request &box) {
        if (box.caption != QLatin1String("Change diskette"))
            return;
        heldAtQuestions += medium.openBelow();
        medium.change();
        ++asked;
        if (!splitting)
            medium.insert(names.value(asked - 1));
    };

    if (splitting) {
        app.dialogs.answerFile(app.makeFile(QStringLiteral("out/Setup.exe"), content));
        window.ChooseSplitAFile->trigger();
        if (freeSpace)
            window.rbSizeFree->click();
        QVERIFY(window.DoSplit->isEnabled());
        window.DoSplit->trigger();
    } else {
        for (int j = 0; j < 3; ++j)
            app.makeFile(QStringLiteral("shelf/") + names[j], content.mid(j * 1457664, 1457664));
        QVERIFY(medium.insert(names[0]));
        onNextModal([](QWidget *modal) {
            auto *disk = qobject_cast<TfrmDisk *>(modal);
            QVERIFY(disk);
            disk->UpDown1->setValue(3);
            disk->OKBtn->click();
        });
        app.dialogs.answerFile(medium.path() + QLatin1Char('/') + names[0]);
        window.JoinFiles->trigger();
        QVERIFY(window.DoJoin->isEnabled());
        window.DoJoin->trigger();
    }
    QVERIFY(waitForTransfer(window));

    QCOMPARE(asked, questions);
    QVERIFY2(heldAtQuestions.isEmpty(), qPrintable(heldAtQuestions.join(QLatin1Char('\n'))));
    QVERIFY2(app.dialogs.messages().isEmpty(), qPrintable(app.dialogs.messages().value(0).text));
    if (splitting) {
        QCOMPARE(window.StatusPanel1->text(), QStringLiteral("The file has been split!"));
        medium.change();
        QVERIFY(medium.joined(names) == content);
    } else {
        QCOMPARE(window.StatusPanel1->text(), QStringLiteral("The file is restored!"));
        QVERIFY(AppFixture::read(app.path(QStringLiteral("out/Setup.exe"))) == content);
    }
}
