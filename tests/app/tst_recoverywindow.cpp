// Recovery files in the main window: the File menu's stored choice with its
// dialog, the files written with a split, and a restore that rebuilds a
// lost or damaged piece from them or refuses when they hold too little.

#include "AppFixture.h"

#include "FakeMedium.h"
#include "dialogs/Diskette.h"
#include "dialogs/RecoveryFrm.h"

#include <QDir>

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
    void restoreOfMediaGoesPastALostOne();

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

// A restore of diskettes, the medium changed at every question and the
// second one lost: a medium without it given up, the restore goes on
// without it, asks for the recovery files after the last one and rebuilds
// the lost piece's bytes before the file is put in place.
void TestRecoveryWindow::restoreOfMediaGoesPastALostOne()
{
    AppFixture app;
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), app.files.path());
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.files.path());
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 0);
    app.settings.store(QStringLiteral("CheckFile"), QStringLiteral("RecoveryFiles"), 1);
    TMain &window = app.start();
    const QByteArray content = AppFixture::pattern(BigSize);
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Setup.exe"), content));
    window.ChooseSplitAFile->trigger();
    window.DoSplitBtn->click();   // every question unscripted: Yes
    QVERIFY(waitForTransfer(window));
    QVERIFY(QFile::remove(app.path(QStringLiteral("Setup.exe"))));

    FakeMedium medium(app.path(QStringLiteral("medium")), app.path(QStringLiteral("shelf")));
    QDir folder(app.files.path());
    for (const QString &name : folder.entryList({QStringLiteral("Setup.exe.Snabbed*")}, QDir::Files))
        QVERIFY(QFile::rename(folder.filePath(name), QDir(medium.shelf()).filePath(name)));
    QStringList recovery = QDir(medium.shelf()).entryList({QStringLiteral("*.par2")}, QDir::Files, QDir::Name);
    QVERIFY(recovery.size() >= 2);
    QVERIFY(medium.insert(QStringLiteral("Setup.exe.Snabbed_1")));
    app.dialogs.whileOpen = [&](const ScriptedDialogs::Request &box) {
        if (box.kind != ScriptedDialogs::Kind::YesNo)
            return;
        medium.change();
        if (box.text == QLatin1String("Ready for diskette/file number 1?")) {
            medium.insert(QStringLiteral("Setup.exe.Snabbed_1"));
        } else if (box.text == QLatin1String("Ready for diskette/file number 3?")) {
            medium.insert(QStringLiteral("Setup.exe.Snabbed_3"));
            medium.insert(QStringLiteral("Setup.exe.Snabbed.sha256"));
        } else if (box.text.startsWith(QLatin1String("Ready for the recovery files?")) && !recovery.isEmpty()) {
            medium.insert(recovery.takeFirst());
        }
    };
    // 1, 2 (an empty medium), No when asked again, Yes to go on without it,
    // 3, then the recovery files until they are enough.
    app.dialogs.answerYes(2);
    app.dialogs.answerNo();
    app.dialogs.answerYes(2 + int(recovery.size()));
    app.dialogs.answerNo();
    onNextModal([](QWidget *modal) {
        auto *disk = qobject_cast<TfrmDisk *>(modal);
        QVERIFY(disk);
        disk->UpDown1->setValue(3);
        disk->OKBtn->click();
    });
    app.dialogs.answerFile(QDir(medium.path()).filePath(QStringLiteral("Setup.exe.Snabbed_1")));
    window.JoinFiles->trigger();
    window.DoJoin->trigger();
    QVERIFY(waitForTransfer(window));
    QStringList asked;
    for (const ScriptedDialogs::Request &request : app.dialogs.requests) {
        if (request.kind == ScriptedDialogs::Kind::YesNo)
            asked << request.text;
    }
    QVERIFY2(asked.contains(QStringLiteral("Go on without diskette/file number 2? Its bytes are then rebuilt from the "
                                           "recovery files, which are asked for after the last one.")),
             qPrintable(asked.join(QLatin1Char('\n'))));
    QVERIFY2(app.dialogs.messages().isEmpty(), qPrintable(app.dialogs.messages().value(0).text));
    QVERIFY2(window.StatusPanel1->text().contains(QStringLiteral("Rebuilt from the recovery files: Setup.exe.Snabbed_2")),
             qPrintable(window.StatusPanel1->text()));
    QCOMPARE(AppFixture::read(app.path(QStringLiteral("Setup.exe"))), content);
}

QTEST_MAIN(TestRecoveryWindow)
#include "tst_recoverywindow.moc"
