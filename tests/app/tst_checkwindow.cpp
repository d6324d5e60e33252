// The check file in the main window: the File menu's switch, the file
// written with a split, and a restore that heeds it.

#include "AppFixture.h"

#include "split/Convert.h"
#include "transfer/Engine.h"
#include "i18n/MessageTexts.h"
#include "split/PieceNames.h"
#include "check/SeriesCheck.h"
#include "SeriesDamage.h"

#include <QAction>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

class TestCheckWindow : public QObject
{
    Q_OBJECT

private slots:
    void switchIsStoredAndStartsOn();
    void splitWritesTheCheckFile_data();
    void splitWritesTheCheckFile();
    void noRoomLeavesTheCheckFileOut();
    void bigFileKeptWithoutItsCheckFileIsSaid();
    void matchingRestoreSaysVerified();
    void damagedSeriesIsNamed_data();
    void damagedSeriesIsNamed();
    void countNeverGivenRestoresNothing_data();
    void countNeverGivenRestoresNothing();

private:
    // The five pieces of the damage table with their check file, made by
    // the engine as the window would; the big file is not left beside them.
    static QByteArray makeCheckedSeries(AppFixture &app);
    static void restore(AppFixture &app, TMain &window);
};

QByteArray TestCheckWindow::makeCheckedSeries(AppFixture &app)
{
    const QByteArray content = AppFixture::pattern(SeriesDamage::BigSize);
    Convert job;
    job.BigPath = app.makeFile(QStringLiteral("original.bin"), content);
    job.PieceBase = app.path(QStringLiteral("Setup.exe"));
    job.PieceCount = SeriesDamage::Pieces;
    job.ResizePieceSizes(job.PieceCount);
    for (int j = 1; j <= job.PieceCount; ++j)
        job.PieceSizes[j] = qMin(SeriesDamage::PieceSize, SeriesDamage::BigSize - (j - 1) * SeriesDamage::PieceSize);
    SplitCheck check(true, job, DefaultEnding);
    const int outcome = Engine::Split(job, {.bufferLimit = 100000, .deleteBig = true, .observer = check.observer()}).code;
    if (outcome != 0 || check.finish(job, outcome, false) != SplitCheck::Result::Written)
        return {};
    return content;
}

void TestCheckWindow::restore(AppFixture &app, TMain &window)
{
    app.dialogs.answerFile(app.path(QStringLiteral("Setup.exe.Snabbed_1")));
    window.JoinFiles->trigger();
    window.DoJoin->trigger();
    QVERIFY(waitForTransfer(window));
}

void TestCheckWindow::switchIsStoredAndStartsOn()
{
    AppFixture app;
    TMain &window = app.start();
    QVERIFY(window.WriteCheck->isCheckable() && window.WriteCheck->isChecked());
    QVERIFY(window.WriteCheckFile);
    QCOMPARE(window.WriteCheck->text(), QStringLiteral("&Write a check file"));
    QVERIFY(window.WriteCheck->statusTip().startsWith(QStringLiteral("Write a check file (SHA-256)")));
    QVERIFY(window.File1->actions().contains(window.WriteCheck));

    window.WriteCheck->trigger();
    QVERIFY(!window.WriteCheck->isChecked() && !window.WriteCheckFile);
    QCOMPARE(app.settings.stored(QStringLiteral("CheckFile"), QStringLiteral("WriteCheckFile")).toInt(), 0);
    TMain &again = app.start();
    QVERIFY(!again.WriteCheck->isChecked() && !again.WriteCheckFile);
    again.WriteCheck->trigger();
    QCOMPARE(app.settings.stored(QStringLiteral("CheckFile"), QStringLiteral("WriteCheckFile")).toInt(), 1);

    again.LanguageGerman->trigger();
    QCOMPARE(again.WriteCheck->text(), QStringLiteral("&Prüfdatei schreiben"));
}

void TestCheckWindow::splitWritesTheCheckFile_data()
{
    QTest::addColumn<bool>("wanted");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestCheckWindow::splitWritesTheCheckFile()
{
    QFETCH(bool, wanted);
    AppFixture app;
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), app.files.path());
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    app.settings.store(QStringLiteral("CheckFile"), QStringLiteral("WriteCheckFile"), int(wanted));
    TMain &window = app.start();
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Setup.exe"), AppFixture::pattern(3000000)));
    window.ChooseSplitAFile->trigger();
    window.DoSplitBtn->click();
    QVERIFY(waitForTransfer(window));

    QVERIFY(app.dialogs.messages().isEmpty());
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("The file has been split!"));
    const QString check = app.path(QStringLiteral("Setup.exe.Snabbed.sha256"));
    QCOMPARE(QFile::exists(check), wanted);
    if (!wanted)
        return;
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sha256sum"));
    if (tool.isEmpty())
        QSKIP("sha256sum is not installed");
    QProcess process;
    process.setWorkingDirectory(app.files.path());
    process.start(tool, {QStringLiteral("-c"), QStringLiteral("--strict"), check});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()),
             QStringLiteral("Setup.exe.Snabbed_1: OK\nSetup.exe.Snabbed_2: OK\n"
                            "Setup.exe.Snabbed_3: OK\nSetup.exe: OK\n"));
}

// Free-space sizing fills the disk to the byte: with no room left beside
// the last piece the split still succeeds and says the check file is missing.
void TestCheckWindow::noRoomLeavesTheCheckFileOut()
{
    AppFixture app;
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), app.files.path());
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    TMain &window = app.start();
    app.makeFile(QStringLiteral("Setup.exe.Snabbed.sha256"), "left from an earlier split\n");
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Setup.exe"), AppFixture::pattern(30000)));
    window.ChooseSplitAFile->trigger();
    window.rbSizeFree->click();
    // Room for the whole file until its one piece is written, then none.
    const QString piece = app.path(QStringLiteral("Setup.exe.Snabbed_1"));
    app.job().MeasureFreeSpace = [piece](const QString &) {
        return QFile::exists(piece) ? qint64(0) : qint64(30000);
    };
    window.DoSplit->trigger();
    QVERIFY(waitForTransfer(window));

    QVERIFY(app.dialogs.messages().isEmpty());
    QCOMPARE(window.StatusPanel1->text(),
             QStringLiteral("The file has been split! The check file was left out: there is no room for it."));
    QVERIFY(QFile::exists(app.path(QStringLiteral("Setup.exe.Snabbed_1"))));
    QVERIFY(!QFile::exists(app.path(QStringLiteral("Setup.exe.Snabbed.sha256"))));
}

// A split that deletes the big file writes its check file first; when that
// cannot be written (a name one too long for it), the big file stays, and
// the window says so beside the check file's own failure.
void TestCheckWindow::bigFileKeptWithoutItsCheckFileIsSaid()
{
    AppFixture app;
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), app.files.path());
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    app.settings.store(QStringLiteral("DelFile"), QStringLiteral("RemoveBigFile"), 1);
    TMain &window = app.start();
    const QByteArray data = AppFixture::pattern(3000000);
    const QString big = app.makeFile(QString(241, QLatin1Char('M')) + QStringLiteral(".bin"), data);
    app.dialogs.answerFile(big);
    window.ChooseSplitAFile->trigger();
    window.DoSplitBtn->click();
    QVERIFY(waitForTransfer(window));

    QVERIFY(window.StatusPanel1->text().startsWith(QStringLiteral("The file has been split!")));
    const auto boxes = app.dialogs.messages();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().text.contains(Msg(570) + big), qPrintable(boxes.first().text));
    QVERIFY(!QFile::exists(big + QStringLiteral(".Snabbed.sha256")));
    QCOMPARE(AppFixture::read(big), data);
}

void TestCheckWindow::matchingRestoreSaysVerified()
{
    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.files.path());
    app.settings.store(QStringLiteral("DelFile"), QStringLiteral("RemoveSmallFiles"), 1);
    TMain &window = app.start();
    const QByteArray content = makeCheckedSeries(app);
    QVERIFY(!content.isEmpty());
    restore(app, window);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(app.dialogs.messages().isEmpty());
    // The check file's line for the big file is not read in a restore: the
    // text claims the smaller files alone.
    QCOMPARE(window.StatusPanel1->text(),
             QStringLiteral("The file is restored! Every smaller file matched its sum in the check file."));
    QVERIFY(AppFixture::read(app.path(QStringLiteral("Setup.exe"))) == content);
    // The pieces are gone, and their check file with them.
    QCOMPARE(QDir(app.files.path()).entryList(QDir::Files),
             (QStringList{QStringLiteral("Setup.exe")}));
}

void TestCheckWindow::damagedSeriesIsNamed_data()
{
    SeriesDamage::addColumns();
    SeriesDamage::addRows();
}

void TestCheckWindow::damagedSeriesIsNamed()
{
    QFETCH(int, damage);
    QFETCH(int, named);
    QFETCH(bool, beforeWriting);
    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.files.path());
    TMain &window = app.start();
    QVERIFY(!makeCheckedSeries(app).isEmpty());
    const QString base = app.path(QStringLiteral("Setup.exe"));
    QVERIFY(SeriesDamage::apply(damage, base));
    const QList<QByteArray> before = SeriesDamage::pieceBytes(base);
    const QStringList filesBefore = QDir(app.files.path()).entryList(QDir::Files | QDir::Hidden);
    restore(app, window);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(app.dialogs.messages().size(), 1);
    const ScriptedDialogs::Request box = app.dialogs.messages().first();
    QCOMPARE(box.caption, QStringLiteral("Abnormal termination!"));
    QCOMPARE(box.icon, DialogServices::Icon::Error);
    QVERIFY2(box.text.contains(SeriesDamage::piecePath(base, named)), qPrintable(box.text));
    QCOMPARE(box.text.endsWith(QStringLiteral("Nothing has been restored.")), beforeWriting);
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("Abnormal termination!"));
    QVERIFY(!QApplication::overrideCursor());
    // The list shows the damaged piece, not the last one read.
    if (!beforeWriting)
        QCOMPARE(window.SmallerSizesLB->currentRow(), named - 1);

    QCOMPARE(SeriesDamage::pieceBytes(base), before);
    // The pieces before the damaged one are kept in the partly restored
    // file, for a restore that goes on from it.
    QStringList expected = filesBefore;
    if (!beforeWriting && named > 1) {
        expected << QStringLiteral("Setup.exe.partial");
        QVERIFY(AppFixture::read(base + QStringLiteral(".partial")) == before.mid(0, named - 1).join());
    }
    QStringList after = QDir(app.files.path()).entryList(QDir::Files | QDir::Hidden);
    after.sort();
    expected.sort();
    QCOMPARE(after, expected);
    QVERIFY(!QFile::exists(base));
}

void TestCheckWindow::countNeverGivenRestoresNothing_data()
{
    QTest::addColumn<bool>("checkFile");
    QTest::newRow("with the check file") << true;
    QTest::newRow("without a check file") << false;
}

// The diskettes' count closed with the close box before any was given: the
// restore says that not all diskettes were entered, and nothing else (no
// piece called missing, no file to replace).
void TestCheckWindow::countNeverGivenRestoresNothing()
{
    QFETCH(bool, checkFile);
    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 0);
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.files.path());
    TMain &window = app.start();
    QVERIFY(!makeCheckedSeries(app).isEmpty());
    if (!checkFile)
        QVERIFY(QFile::remove(app.path(QStringLiteral("Setup.exe.Snabbed.sha256"))));
    // Something at the big file's place, which a restore would offer to replace.
    app.makeFile(QStringLiteral("Setup.exe"), "in the way");
    const QStringList filesBefore = QDir(app.files.path()).entryList(QDir::Files | QDir::Hidden);
    onNextModal([](QWidget *modal) { modal->close(); });
    restore(app, window);
    if (QTest::currentTestFailed())
        return;
    // The file dialog, then the one box.
    QCOMPARE(app.dialogs.requests.size(), 2);
    QCOMPARE(int(app.dialogs.requests.first().kind), int(ScriptedDialogs::Kind::OpenFile));
    QCOMPARE(app.dialogs.messages().size(), 1);
    QVERIFY2(app.dialogs.messages().first().text.contains(QStringLiteral("Not all diskettes were entered.")),
             qPrintable(app.dialogs.messages().first().text));
    QCOMPARE(QDir(app.files.path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
}

QTEST_MAIN(TestCheckWindow)
#include "tst_checkwindow.moc"
