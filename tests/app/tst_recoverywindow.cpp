// Recovery files in the main window: the File menu's stored choice with its
// dialog, the files written with a split, and a restore that rebuilds a
// lost or damaged piece from them or refuses when they hold too little.

#include "AppFixture.h"

#include "dialogs/RecoveryFrm.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

class TestRecoveryWindow : public QObject
{
    Q_OBJECT

private slots:
    void choiceIsAskedAndStored();
    void restoreRebuildsFromTheSplitsRecoveryFiles_data();
    void restoreRebuildsFromTheSplitsRecoveryFiles();

private:
    static void answerRecovery(int lost, bool ok);
};

namespace {

// Three pieces of the standard base size (1.44 MB).
constexpr qint64 BigSize = 3000000;

} // namespace

void TestRecoveryWindow::answerRecovery(int lost, bool ok)
{
    onNextModal([lost, ok](QWidget *modal) {
        auto *dialog = qobject_cast<TRecovery *>(modal);
        QVERIFY(dialog);
        dialog->spnLost->setValue(lost);
        dialog->findChild<QPushButton *>(ok ? QStringLiteral("OkButton") : QStringLiteral("CancelButton"))->click();
    });
}

// The choice sits beside the check file's switch, is checked while it asks
// for recovery files, and only OK stores the number; a new window reads it.
void TestRecoveryWindow::choiceIsAskedAndStored()
{
    AppFixture app;
    TMain &window = app.start();
    QVERIFY(window.File1->actions().contains(window.WriteRecovery));
    QCOMPARE(window.File1->actions().indexOf(window.WriteRecovery),
             window.File1->actions().indexOf(window.WriteCheck) + 1);
    QVERIFY(!window.WriteRecovery->isChecked());
    QCOMPARE(window.WriteRecovery->text(), QStringLiteral("Write rec&overy files..."));

    answerRecovery(2, true);
    window.WriteRecovery->trigger();
    QVERIFY(window.WriteRecovery->isChecked());
    QCOMPARE(window.RecoveryFiles, 2);
    QCOMPARE(app.settings.stored(QStringLiteral("CheckFile"), QStringLiteral("RecoveryFiles")).toInt(), 2);

    answerRecovery(5, false);
    window.WriteRecovery->trigger();
    QVERIFY(window.WriteRecovery->isChecked());
    QCOMPARE(window.RecoveryFiles, 2);

    answerRecovery(0, true);
    window.WriteRecovery->trigger();
    QVERIFY(!window.WriteRecovery->isChecked());
    QCOMPARE(app.settings.stored(QStringLiteral("CheckFile"), QStringLiteral("RecoveryFiles")).toInt(), 0);
}

void TestRecoveryWindow::restoreRebuildsFromTheSplitsRecoveryFiles_data()
{
    QTest::addColumn<int>("lost");
    QTest::addColumn<QStringList>("gone");      // pieces removed
    QTest::addColumn<QStringList>("damaged");   // pieces with bytes changed
    QTest::addColumn<bool>("restored");
    QTest::newRow("the first piece lost") << 1 << QStringList{QStringLiteral("1")} << QStringList{} << true;
    QTest::newRow("a damaged piece") << 1 << QStringList{} << QStringList{QStringLiteral("2")} << true;
    QTest::newRow("two lost, files for one") << 1 << QStringList{QStringLiteral("2")}
                                             << QStringList{QStringLiteral("1")} << false;
}

// The split writes the recovery files the choice asks for; the restore
// rebuilds what they can rebuild and says so, and with too little it says
// how many more recovery pieces are needed and restores nothing.
void TestRecoveryWindow::restoreRebuildsFromTheSplitsRecoveryFiles()
{
    QFETCH(int, lost);
    QFETCH(QStringList, gone);
    QFETCH(QStringList, damaged);
    QFETCH(bool, restored);
    AppFixture app;
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), app.files.path());
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.files.path());
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    app.settings.store(QStringLiteral("CheckFile"), QStringLiteral("RecoveryFiles"), lost);
    TMain &window = app.start();
    const QByteArray content = AppFixture::pattern(BigSize);
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Setup.exe"), content));
    window.ChooseSplitAFile->trigger();
    window.DoSplitBtn->click();
    QVERIFY(waitForTransfer(window));
    QVERIFY2(window.StatusPanel1->text().startsWith(QStringLiteral("The file has been split!")),
             qPrintable(window.StatusPanel1->text()));
    QVERIFY(QFile::exists(app.path(QStringLiteral("Setup.exe.Snabbed.par2"))));
    QVERIFY(QFile::remove(app.path(QStringLiteral("Setup.exe"))));

    for (const QString &j : gone)
        QVERIFY(QFile::remove(app.path(QStringLiteral("Setup.exe.Snabbed_") + j)));
    for (const QString &j : damaged) {
        QFile piece(app.path(QStringLiteral("Setup.exe.Snabbed_") + j));
        QVERIFY(piece.open(QIODevice::ReadWrite));
        piece.seek(1000);
        piece.write("damaged");
    }
    const QString chosen = app.path(QStringLiteral("Setup.exe.Snabbed_") + (gone.contains(QStringLiteral("2")) ? QStringLiteral("3") : QStringLiteral("2")));
    app.dialogs.answerFile(chosen);
    window.JoinFiles->trigger();
    window.DoJoin->trigger();
    QVERIFY(waitForTransfer(window));
    if (!restored) {
        QCOMPARE(app.dialogs.messages().size(), 1);
        QVERIFY2(app.dialogs.messages().first().text.contains(QStringLiteral("more recovery pieces are needed")),
                 qPrintable(app.dialogs.messages().first().text));
        QVERIFY(!QFile::exists(app.path(QStringLiteral("Setup.exe"))));
        return;
    }
    QVERIFY(app.dialogs.messages().isEmpty());
    QVERIFY2(window.StatusPanel1->text().contains(QStringLiteral("Rebuilt from the recovery files: Setup.exe.Snabbed_")),
             qPrintable(window.StatusPanel1->text()));
    QCOMPARE(AppFixture::read(app.path(QStringLiteral("Setup.exe"))), content);
}

QTEST_MAIN(TestRecoveryWindow)
#include "tst_recoverywindow.moc"
