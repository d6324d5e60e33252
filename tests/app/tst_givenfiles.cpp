// Files from the desktop: a file dropped on "The Big File" is chosen for
// splitting and one dropped on "The Smaller Files" as a piece of a series,
// just as the open dialogs would choose them; a file given on the command
// line goes to the side its name says.

#include "AppFixture.h"
#include "TransferGate.h"

#include "split/PieceNames.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <QUrl>

class TestGivenFiles : public QObject
{
    Q_OBJECT

private slots:
    void dropOnTheBigFilePanel();
    void dropOnTheSmallerFilesPanel();
    void givenFileGetsItsPiecesBesideIt_data();
    void givenFileGetsItsPiecesBesideIt();
    void dropsThatAreRefused_data();
    void dropsThatAreRefused();
    void noDropDuringATransfer();
    void dropChoosesAsTheAcceptedDialog_data();
    void dropChoosesAsTheAcceptedDialog();
    void commandLineFile_data();
    void commandLineFile();
    void commandLineFileGoesToItsSide_data();
    void commandLineFileGoesToItsSide();

private:
    enum Side { SplitSide, RestoreSide };
    // What the window and the job show: paths, sizes, the plan, the labels,
    // the commands that are on, the stored folders and every box shown.
    static QStringList state(AppFixture &app);
    static TMain &startShown(AppFixture &app);
    // Drags urls onto panel; whether the panel takes them. A taken drag is dropped.
    static bool drop(QWidget *panel, const QList<QUrl> &urls);
    static void makeSeries(AppFixture &app, const QString &name);
};

TMain &TestGivenFiles::startShown(AppFixture &app)
{
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), app.files.path());
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.path(QStringLiteral("out")));
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    QDir().mkpath(app.path(QStringLiteral("out")));
    TMain &window = app.start();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("the window was not exposed");
    return window;
}

bool TestGivenFiles::drop(QWidget *panel, const QList<QUrl> &urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = panel->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &dropped);
    return dropped.isAccepted();
}

void TestGivenFiles::makeSeries(AppFixture &app, const QString &name)
{
    const QByteArray whole = AppFixture::pattern(5000);
    app.makeFile(name + QStringLiteral(".Snabbed_1"), whole.left(3000));
    app.makeFile(name + QStringLiteral(".Snabbed_2"), whole.mid(3000));
}

void TestGivenFiles::dropOnTheBigFilePanel()
{
    AppFixture app;
    TMain &window = startShown(app);
    const QString big = app.makeFile(QStringLiteral("Setup.exe"), AppFixture::pattern(3000000));

    QVERIFY(drop(window.BigFileGB, {QUrl::fromLocalFile(big)}));
    QTRY_COMPARE(app.job().BigPath, big);
    QCOMPARE(window.BigFileName->text(), big);
    QCOMPARE(window.SmallFileNames->text(), app.path(QStringLiteral("Setup.exe.Snabbed_*")));
    QCOMPARE(window.SmallerSizesLB->count(), 3);
    QVERIFY(window.DoSplit->isEnabled() && !window.DoJoin->isEnabled());
    QCOMPARE(app.settings.stored(QStringLiteral("Path"), QStringLiteral("SplitPath")).toString(), app.files.path());
    // No dialog was needed.
    QVERIFY(app.dialogs.requests.isEmpty());
}

void TestGivenFiles::givenFileGetsItsPiecesBesideIt_data()
{
    QTest::addColumn<bool>("dropped");
    QTest::newRow("dropped") << true;
    QTest::newRow("on the command line, or by Open With") << false;
}

// A place chosen for the pieces of another file is kept for files chosen by
// the dialog; a file the desktop hands over gets its pieces beside it until
// a place is chosen for it.
void TestGivenFiles::givenFileGetsItsPiecesBesideIt()
{
    QFETCH(bool, dropped);
    AppFixture app;
    QDir().mkpath(app.path(QStringLiteral("chosen")));
    QDir().mkpath(app.path(QStringLiteral("desk")));
    app.settings.store(QStringLiteral("Path"), QStringLiteral("PiecePlaceChosen"), 1);
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), app.path(QStringLiteral("chosen")));
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    TMain &window = app.start();
    const QString given = app.makeFile(QStringLiteral("desk/Given.iso"), AppFixture::pattern(3000000));
    const QString picked = app.makeFile(QStringLiteral("Picked.bin"), AppFixture::pattern(3000));
    const auto hand = [&] {
        if (dropped)
            QVERIFY(drop(window.BigFileGB, {QUrl::fromLocalFile(given)}));
        else
            window.openGivenFile(given);
        QTRY_COMPARE(app.job().BigPath, given);
    };

    hand();
    QCOMPARE(app.job().PieceBase, given);
    QCOMPARE(window.SmallFileNames->text(), given + QStringLiteral(".Snabbed_*"));

    // Chosen by the dialog: the place chosen before.
    app.dialogs.answerFile(picked);
    window.ChooseSplitAFile->trigger();
    QCOMPARE(app.job().PieceBase, app.path(QStringLiteral("chosen/Picked.bin")));

    // A place chosen for the given file is where its pieces go.
    hand();
    QCOMPARE(app.job().PieceBase, given);
    const QString elsewhere = app.path(QStringLiteral("chosen/Given.iso"));
    app.dialogs.answerFile(elsewhere);
    window.FindPlaceToSmallFiles->trigger();
    QCOMPARE(app.job().PieceBase, elsewhere);
    window.DoSplit->trigger();
    QVERIFY(waitForTransfer(window));
    QVERIFY(QFile::exists(elsewhere + QStringLiteral(".Snabbed_1")));
    QVERIFY(!QFile::exists(given + QStringLiteral(".Snabbed_1")));
    // The next file handed over again gets its pieces beside it (the same
    // file here, so only the place tells that the drop has been taken).
    hand();
    QTRY_COMPARE(app.job().PieceBase, given);
}

void TestGivenFiles::dropOnTheSmallerFilesPanel()
{
    AppFixture app;
    TMain &window = startShown(app);
    makeSeries(app, QStringLiteral("Setup.exe"));

    QVERIFY(drop(window.ActualSizeGB, {QUrl::fromLocalFile(app.path(QStringLiteral("Setup.exe.Snabbed_2")))}));
    QTRY_VERIFY(window.DoJoin->isEnabled());
    QCOMPARE(app.job().PieceBase, app.path(QStringLiteral("Setup.exe")));
    QCOMPARE(app.job().PieceCount, 2);
    QCOMPARE(window.BigFileName->text(), app.path(QStringLiteral("out/Setup.exe")));
    QVERIFY(!window.DoSplit->isEnabled());
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("Ready to restore the file!"));
    QVERIFY(app.dialogs.requests.isEmpty());

    // The drop also reaches the panel over its new-size edit.
    const QString big = app.makeFile(QStringLiteral("big"), AppFixture::pattern(100));
    QVERIFY(drop(window.BigFileGB, {QUrl::fromLocalFile(big)}));
    QTRY_COMPARE(app.job().BigPath, big);
    QVERIFY(!window.txtNewSize->acceptDrops());
}

void TestGivenFiles::dropsThatAreRefused_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("two files") << QStringLiteral("two");
    QTest::newRow("a folder") << QStringLiteral("folder");
    QTest::newRow("a web address") << QStringLiteral("web");
}

void TestGivenFiles::dropsThatAreRefused()
{
    QFETCH(QString, what);
    AppFixture app;
    TMain &window = startShown(app);
    const QString a = app.makeFile(QStringLiteral("a"), AppFixture::pattern(10));
    const QString b = app.makeFile(QStringLiteral("b"), AppFixture::pattern(10));
    QList<QUrl> urls;
    if (what == QStringLiteral("two"))
        urls = {QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)};
    else if (what == QStringLiteral("folder"))
        urls = {QUrl::fromLocalFile(app.path(QStringLiteral("out")))};
    else
        urls = {QUrl(QStringLiteral("https://example.org/big.iso"))};
    for (QWidget *panel : std::initializer_list<QWidget *>{window.BigFileGB, window.ActualSizeGB})
        QVERIFY(!drop(panel, urls));
    QCoreApplication::processEvents();
    QVERIFY(app.job().BigPath.isEmpty());
    QVERIFY(app.dialogs.requests.isEmpty());
}

void TestGivenFiles::noDropDuringATransfer()
{
    AppFixture app;
    TMain &window = startShown(app);
    const QString big = app.makeFile(QStringLiteral("Setup.exe"), AppFixture::pattern(3000000));
    QVERIFY(drop(window.BigFileGB, {QUrl::fromLocalFile(big)}));
    QTRY_VERIFY(window.DoSplit->isEnabled());
    const auto gate = TransferGate::install(app.job(), 2);
    OpenGateAtEnd openAtEnd{gate};
    window.DoSplit->trigger();
    QTRY_VERIFY(gate->reached());

    const QString other = app.makeFile(QStringLiteral("other"), AppFixture::pattern(10));
    QVERIFY(!drop(window.BigFileGB, {QUrl::fromLocalFile(other)}));
    gate->open();
    QVERIFY(waitForTransfer(window));
    QCOMPARE(app.job().BigPath, big);
}

QStringList TestGivenFiles::state(AppFixture &app)
{
    const TMain &window = app.main();
    const Convert &job = app.job();
    QStringList sizes;
    for (qint64 size : job.PieceSizes.mid(1, job.PieceCount))
        sizes << QString::number(size);
    QStringList rows;
    for (int row = 0; row < window.SmallerSizesLB->count(); ++row)
        rows << window.SmallerSizesLB->item(row)->text();
    QStringList on;
    for (const QAction *command : {window.DoSplit, window.FindPlaceToSmallFiles, window.DoJoin,
                                   window.FindPlaceToBigFile, window.CreateUnsnabberFile})
        if (command->isEnabled())
            on << command->objectName();
    if (window.CBBaseSize->isEnabled())
        on << window.CBBaseSize->objectName();
    QStringList shown{
        QStringLiteral("BigPath ") + job.BigPath,
        QStringLiteral("PieceBase ") + job.PieceBase,
        QStringLiteral("PiecePath ") + job.PiecePath,
        QStringLiteral("BigSize %1").arg(job.BigSize),
        QStringLiteral("pieces ") + sizes.join(QLatin1Char(' ')),
        QStringLiteral("rows ") + rows.join(QLatin1Char(' ')),
        QStringLiteral("BigFileName ") + window.BigFileName->text(),
        QStringLiteral("BigFileSize ") + window.BigFileSize->text(),
        QStringLiteral("SmallFileNames ") + window.SmallFileNames->text(),
        QStringLiteral("lblNrFiles ") + window.lblNrFiles->text(),
        QStringLiteral("group hint ") + window.ActualSizeGB->statusTip(),
        QStringLiteral("panel 1 ") + window.StatusPanel1->text(),
        QStringLiteral("on ") + on.join(QLatin1Char(' ')),
        QStringLiteral("SplitPath ") + window.SplitPath + QLatin1Char(' ')
            + app.settings.stored(QStringLiteral("Path"), QStringLiteral("SplitPath")).toString(),
        QStringLiteral("JoinPath ") + window.JoinPath + QLatin1Char(' ')
            + app.settings.stored(QStringLiteral("Path"), QStringLiteral("JoinPath")).toString(),
    };
    for (const ScriptedDialogs::Request &box : app.dialogs.messages())
        shown << QStringLiteral("box ") + box.caption + QStringLiteral(": ") + box.text;
    return shown;
}

void TestGivenFiles::dropChoosesAsTheAcceptedDialog_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("actions");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("taken");

    const int copyOrMove = Qt::CopyAction | Qt::MoveAction;
    for (const Side side : {SplitSide, RestoreSide}) {
        const QString panel = side == SplitSide ? QStringLiteral("big file: ") : QStringLiteral("smaller files: ");
        const auto row = [&panel](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(panel + QLatin1String(name)));
        };
        row("a plain file") << int(side) << QStringLiteral("Setup.exe") << copyOrMove << 0 << true;
        row("a piece name") << int(side) << QStringLiteral("Setup.exe.Snabbed_3") << copyOrMove << 0 << true;
        row("a missing file") << int(side) << QStringLiteral("Mistyped.exe") << copyOrMove << 0 << true;
        // A drag the user meant as a move (Shift) still leaves the file in its place.
        row("a move with Shift") << int(side) << QStringLiteral("Setup.exe") << copyOrMove << int(Qt::ShiftModifier) << true;
        row("a drag that only moves") << int(side) << QStringLiteral("Setup.exe") << int(Qt::MoveAction) << 0 << false;
        row("a drag that only links") << int(side) << QStringLiteral("Setup.exe") << int(Qt::LinkAction) << 0 << false;
    }
}

// A drop leaves the window just as choosing the same file in the side's open
// dialog does, and gives up what the other side had chosen the same way.
void TestGivenFiles::dropChoosesAsTheAcceptedDialog()
{
    QFETCH(int, side);
    QFETCH(QString, name);
    QFETCH(int, actions);
    QFETCH(int, modifiers);
    QFETCH(bool, taken);

    QTemporaryDir files;
    QVERIFY(files.isValid());
    const auto make = [&files](const QString &file, qint64 size) {
        QFile out(files.filePath(file));
        return out.open(QIODevice::WriteOnly) && out.write(AppFixture::pattern(size)) == size;
    };
    QVERIFY(make(QStringLiteral("Setup.exe"), 3000000));
    QVERIFY(make(QStringLiteral("Other.exe"), 5000));
    for (int j = 1; j <= 3; ++j)
        QVERIFY(make(QStringLiteral("Setup.exe.Snabbed_%1").arg(j), 1000 * j));
    const QString dropped = files.filePath(name);
    const auto startWithOtherSide = [&](AppFixture &app) -> TMain & {
        TMain &window = app.start();
        app.dialogs.answerFile(side == SplitSide ? files.filePath(QStringLiteral("Setup.exe.Snabbed_2"))
                                                 : files.filePath(QStringLiteral("Other.exe")));
        (side == SplitSide ? window.JoinFiles : window.ChooseSplitAFile)->trigger();
        app.dialogs.clear();
        return window;
    };

    QStringList byDialog;
    if (taken) {
        AppFixture app;
        TMain &window = startWithOtherSide(app);
        app.dialogs.answerFile(dropped);
        (side == SplitSide ? window.ChooseSplitAFile : window.JoinFiles)->trigger();
        byDialog = state(app);
    }

    AppFixture app;
    TMain &window = startWithOtherSide(app);
    const QStringList before = state(app);
    QWidget *panel = side == SplitSide ? static_cast<QWidget *>(window.BigFileGB) : window.ActualSizeGB;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped)});
    const QPoint at = panel->rect().center();
    const auto keys = Qt::KeyboardModifiers(modifiers);
    QDragEnterEvent enter(at, Qt::DropActions(actions), &data, Qt::LeftButton, keys);
    QApplication::sendEvent(panel, &enter);
    QCOMPARE(enter.isAccepted(), taken);
    QDropEvent drop(QPointF(at), Qt::DropActions(actions), &data, Qt::LeftButton, keys);
    QApplication::sendEvent(panel, &drop);
    QCOMPARE(drop.isAccepted(), taken);
    // Taken as a copy, so that the program the file came from keeps it.
    if (taken)
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QVERIFY(QFile::exists(files.filePath(QStringLiteral("Setup.exe"))));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(state(app), taken ? byDialog : before);
}

void TestGivenFiles::commandLineFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("given");
    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("a file") << QStringList{QStringLiteral("Setup.exe")} << QStringLiteral("Setup.exe");
    QTest::newRow("unknown options are passed over")
        << QStringList{QStringLiteral("--verbose"), QStringLiteral("-x"), QStringLiteral("/d/Setup.exe")}
        << QStringLiteral("/d/Setup.exe");
    QTest::newRow("only options") << QStringList{QStringLiteral("--help"), QStringLiteral("-")} << QString();
    QTest::newRow("further files are ignored")
        << QStringList{QStringLiteral("/d/a"), QStringLiteral("/d/b")} << QStringLiteral("/d/a");
    QTest::newRow("a name like an option, after --")
        << QStringList{QStringLiteral("--"), QStringLiteral("-odd.bin")} << QStringLiteral("-odd.bin");
    QTest::newRow("an empty argument") << QStringList{QString(), QStringLiteral("/d/a")} << QStringLiteral("/d/a");
}

void TestGivenFiles::commandLineFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, given);
    arguments.prepend(QStringLiteral("the-file-snabber"));
    QCOMPARE(CommandLineFile(arguments), given);
}

void TestGivenFiles::commandLineFileGoesToItsSide_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("restoreSide");
    const QString ending = DefaultEnding;
    QTest::newRow("a file") << QStringLiteral("Setup.exe") << ending << false;
    QTest::newRow("a piece") << QStringLiteral("Setup.exe.Snabbed_2") << ending << true;
    QTest::newRow("piece ten") << QStringLiteral("Setup.exe.Snabbed_10") << ending << true;
    QTest::newRow("ending without a number") << QStringLiteral("Setup.exe.Snabbed_") << ending << false;
    QTest::newRow("a letter after the number") << QStringLiteral("Setup.exe.Snabbed_1a") << ending << false;
    QTest::newRow("more after the number") << QStringLiteral("Setup.exe.Snabbed_2.bak") << ending << false;
    QTest::newRow("number without the ending") << QStringLiteral("Setup2") << ending << false;
    QTest::newRow("nothing before the ending") << QStringLiteral(".Snabbed_1") << ending << false;
    QTest::newRow("a custom ending") << QStringLiteral("Setup.exe.part1") << QStringLiteral(".part") << true;
    QTest::newRow("the default ending under a custom one")
        << QStringLiteral("Setup.exe.Snabbed_2") << QStringLiteral(".part") << false;
    QTest::newRow("another splitter's first piece") << QStringLiteral("Setup.exe.001") << ending << true;
    QTest::newRow("another splitter's second piece") << QStringLiteral("Setup.exe.002") << ending << false;
    QTest::newRow("nothing before .001") << QStringLiteral(".001") << ending << false;
}

void TestGivenFiles::commandLineFileGoesToItsSide()
{
    QFETCH(QString, name);
    QFETCH(QString, ending);
    QFETCH(bool, restoreSide);
    AppFixture app;
    app.settings.store(QStringLiteral("AddedFileType"), QStringLiteral("AddedFileType"), ending);
    TMain &window = startShown(app);
    makeSeries(app, QStringLiteral("Setup.exe"));
    app.makeFile(name, AppFixture::pattern(4000));

    // Given relative to the working folder, as a shell passes it.
    const QString before = QDir::currentPath();
    QDir::setCurrent(app.files.path());
    window.openGivenFile(name);
    QDir::setCurrent(before);

    QCOMPARE(window.DoJoin->isEnabled(), restoreSide);
    QCOMPARE(window.DoSplit->isEnabled(), !restoreSide);
    if (restoreSide)
        QCOMPARE(app.job().PieceBase, app.path(QStringLiteral("Setup.exe")));
    else
        QCOMPARE(app.job().BigPath, app.path(name));
    QVERIFY(app.dialogs.messages().isEmpty());
}

QTEST_MAIN(TestGivenFiles)
#include "tst_givenfiles.moc"
