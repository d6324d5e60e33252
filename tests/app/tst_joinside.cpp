// The join side of the main window: locating a series from any of its pieces,
// asking for the number of diskettes, the place of the big file and the
// restore command.

#include "AppFixture.h"

#include "dialogs/Diskette.h"
#include "base/Drives.h"
#include "split/PieceNames.h"
#include "ReadOnlyFolder.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

// Drives the main window through scripted dialogs and checks the join side: piece files go to
// disk, a dialog answer is queued, a button or action is fired, then the job, the labels, the
// stored settings and the files are compared. Settings are stored before the window is started,
// and answers are queued before the command that asks for them. makeSeries writes the pieces and
// returns the bytes a full restore must give, so later checks compare with that array or a slice
// of it. The diskette probe is the one piece of state set outside a test's own fixture, and
// cleanup resets it. Restores are waited for with waitForTransfer before results are read.
class TestJoinSide : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row,
    // so the two names must change together. The QFETCH names must also match the column names and
    // types.
    void anyPieceLocatesTheSeries_data();
    void anyPieceLocatesTheSeries();
    void seriesShapes_data();
    void seriesShapes();
    void missingFirstPiece();
    void askedOrCounted_data();
    void askedOrCounted();
    void bigFileFollowsSplitPath_data();
    void bigFileFollowsSplitPath();
    void placeForBigFile();
    void restoreFromTheWindow();
    void otherToolsSeriesRestore_data();
    void otherToolsSeriesRestore();
    void failedRestoreLeavesTheOldFile_data();
    void failedRestoreLeavesTheOldFile();
    void failedRestoreShowsThePartialSize_data();
    void failedRestoreShowsThePartialSize();
    void restoreOntoItsOwnPieceIsRefused();
    void failureSaysWhy_data();
    void failureSaysWhy();
    void gapWithPiecesBeyond_data();
    void gapWithPiecesBeyond();
    void existingBigFile_data();
    void existingBigFile();

private:
    // Pieces name.Snabbed_1.. with the given sizes; a size of -1 leaves a gap.
    static QByteArray makeSeries(AppFixture &app, const QString &name, const QList<int> &sizes);
    static QStringList rows(const TMain &window);
};

// Qt Test calls this slot by its name after each test function and each data row, also when a
// check has failed. Without it the probe set by askedOrCounted would still answer in the tests
// that follow.
void TestJoinSide::cleanup()
{
    SetDisketteProbe({});
}

QByteArray TestJoinSide::makeSeries(AppFixture &app, const QString &name, const QList<int> &sizes)
{
    QByteArray whole;
    qint64 total = 0;
    // A gap is stored as -1 and must not shorten the pattern, so negative sizes count as 0. For
    // {300, 100, -1, 400} the total is 800.
    for (int size : sizes)
        total += qMax(size, 0);
    const QByteArray content = AppFixture::pattern(total);
    qint64 at = 0;
    // The loop counts from 1 because j is the number in the piece's name, while the list is
    // indexed from 0.
    for (int j = 1; j <= sizes.size(); ++j) {
        const int size = sizes[j - 1];
        // A gap uses up its number but no content: with {100, 200, -1, 400, 500}, piece 4 starts
        // at byte 300, directly after piece 2. A size of 0 is not a gap and still creates an empty
        // file.
        if (size < 0)
            continue;
        const QByteArray piece = content.mid(at, size);
        app.makeFile(name + QStringLiteral(".Snabbed_") + QString::number(j), piece);
        whole += piece;
        at += size;
    }
    return whole;
}

// Copies the texts of the size list from top to bottom, so that a test can compare the whole list,
// its length included, in one step.
QStringList TestJoinSide::rows(const TMain &window)
{
    QStringList texts;
    for (int i = 0; i < window.SmallerSizesLB->count(); ++i)
        texts << window.SmallerSizesLB->item(i)->text();
    return texts;
}

// First, middle and last piece of a series of twelve. Numbers 10 to 12 have two digits, so a
// suffix read as one digit would fail the last row.
void TestJoinSide::anyPieceLocatesTheSeries_data()
{
    QTest::addColumn<int>("chosen");
    QTest::newRow("piece 1") << 1;
    QTest::newRow("piece 7") << 7;
    QTest::newRow("piece 12") << 12;
}

void TestJoinSide::anyPieceLocatesTheSeries()
{
    QFETCH(int, chosen);
    AppFixture app;
    // Mode 2 means never ask for the number of diskettes, as the rows of askedOrCounted show. The
    // pieces are then counted on disk, and no unexpected dialog holds up the test.
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    TMain &window = app.start();
    QList<int> sizes;
    // Each piece has its own size, so the first and last rows of the list also prove the numeric
    // order. Sorted by name, piece 10 would come before piece 2.
    for (int j = 1; j <= 12; ++j)
        sizes << 100 * j;
    makeSeries(app, QStringLiteral("Setup.exe"), sizes);

    app.dialogs.answerFile(app.path(QStringLiteral("Setup.exe.Snabbed_%1").arg(chosen)));
    window.JoinFilesBtn->click();

    const ScriptedDialogs::Request open = app.dialogs.requests.first();
    QCOMPARE(open.caption, QStringLiteral("Select the first smaller file in a series"));
    QCOMPARE(open.filter, QStringLiteral("Split Files (*.Snabbed_1)|*.Snabbed_1|All Files (*.*)|*.*"));
    QCOMPARE(open.folder, QDir::homePath());

    QCOMPARE(app.job().PieceBase, app.path(QStringLiteral("Setup.exe")));
    QCOMPARE(app.job().PieceCount, 12);
    // The sizes 100 to 1200 add up to 100 * 78 = 7800.
    QCOMPARE(app.job().BigSize, qint64(7800));
    // No SplitPath is stored in this test, so the big file is placed in the home folder and not
    // beside its pieces.
    QCOMPARE(app.job().BigPath, JoinFolder(QDir::homePath(), QStringLiteral("Setup.exe")));
    // After counting, the job's piece path stands at the first number that does not exist, one
    // past the last piece.
    QCOMPARE(app.job().PiecePath, app.path(QStringLiteral("Setup.exe.Snabbed_13")));
    QCOMPARE(rows(window).first(), QStringLiteral("100"));
    QCOMPARE(rows(window).last(), QStringLiteral("1200"));
    QCOMPARE(window.lblNrFiles->text(), QStringLiteral("Nr. of files: 12"));
    QCOMPARE(window.BigFileName->text(), app.job().BigPath);
    QCOMPARE(window.ActualSizeGB->statusTip(), QStringLiteral("The * in the names is an integer from 1 to 12"));
    QCOMPARE(window.SmallFileNames->text(), app.path(QStringLiteral("Setup.exe.Snabbed_*")));
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("Ready to restore the file!"));
    QCOMPARE(window.JoinPath, app.files.path());
    QCOMPARE(app.settings.stored(QStringLiteral("Path"), QStringLiteral("JoinPath")).toString(), app.files.path());

    // Locating a series switches the window to joining: the join commands and the choice of the
    // big file's place are on, the split controls are off.
    QVERIFY(window.DoJoin->isEnabled() && window.DoJoinBtn->isEnabled());
    QVERIFY(window.FindPlaceToBigFile->isEnabled());
    QVERIFY(!window.DoSplit->isEnabled() && !window.FindPlaceToSmallFiles->isEnabled());
    QVERIFY(!window.CBBaseSize->isEnabled() && !window.rbSizeBase->isEnabled());
    QVERIFY(!window.ApplyBaseSize->isEnabled());
    QVERIFY(!window.CreateUnsnabberFile->isEnabled());
    // The override cursor must be gone again once the series is located. missingFirstPiece checks
    // the same on the failing path.
    QVERIFY(!QApplication::overrideCursor());
}

void TestJoinSide::seriesShapes_data()
{
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("total");
    // An empty piece still counts as a piece and adds nothing to the total: 300 + 0 + 200 = 500 in
    // three pieces.
    QTest::newRow("empty piece 2") << QList<int>{300, 0, 200} << 3 << qint64(500);
    // Counting stops at the first missing number, so piece 4 is left out: two pieces and 300 + 100
    // = 400 bytes.
    QTest::newRow("gap after piece 2") << QList<int>{300, 100, -1, 400} << 2 << qint64(400);
}

void TestJoinSide::seriesShapes()
{
    QFETCH(QList<int>, sizes);
    QFETCH(int, count);
    QFETCH(qint64, total);
    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    TMain &window = app.start();
    makeSeries(app, QStringLiteral("data.bin"), sizes);
    app.dialogs.answerFile(app.path(QStringLiteral("data.bin.Snabbed_1")));
    window.JoinFiles->trigger();
    QCOMPARE(app.job().PieceCount, count);
    QCOMPARE(app.job().BigSize, total);
    QCOMPARE(window.SmallerSizesLB->count(), count);
    // For the empty piece the row must read "0", so an empty file is told apart from the "?" of an
    // unknown size.
    QCOMPARE(window.SmallerSizesLB->item(1)->text(), QString::number(sizes[1]));
}

// A series without piece 1 is refused even when the chosen piece exists. The message names piece
// 1, the one missing, and not piece 2, the one picked, and joining stays disabled.
void TestJoinSide::missingFirstPiece()
{
    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    TMain &window = app.start();
    makeSeries(app, QStringLiteral("x"), {-1, 10, 10});
    app.dialogs.answerFile(app.path(QStringLiteral("x.Snabbed_2")));
    window.JoinFiles->trigger();
    QCOMPARE(app.dialogs.messages().size(), 1);
    QCOMPARE(app.dialogs.messages().first().text,
             QStringLiteral("File is missing: ") + app.path(QStringLiteral("x.Snabbed_1")));
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("Abnormal termination!"));
    QVERIFY(!window.DoJoin->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

// The modes are 0 for always asking, 1 for asking only when the probe reports a removable drive,
// and 2 for never asking. In the rows for modes 0 and 2 the probe says the opposite of the
// expected result, to show that it has no influence there.
void TestJoinSide::askedOrCounted_data()
{
    QTest::addColumn<int>("pauseMode");
    QTest::addColumn<bool>("removable");
    QTest::addColumn<bool>("asked");
    QTest::newRow("only diskettes, removable") << 1 << true << true;
    QTest::newRow("only diskettes, fixed") << 1 << false << false;
    QTest::newRow("always, fixed") << 0 << false << true;
    QTest::newRow("never, removable") << 2 << true << false;
}

void TestJoinSide::askedOrCounted()
{
    QFETCH(int, pauseMode);
    QFETCH(bool, removable);
    QFETCH(bool, asked);
    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), pauseMode);
    TMain &window = app.start();
    // The probe replaces the real check of the drive, so a plain test folder can pass for a
    // diskette. It ignores the path and returns the row's value.
    SetDisketteProbe([removable](const QString &) { return removable; });
    makeSeries(app, QStringLiteral("f"), {10, 20});

    bool dialogShown = false;
    if (asked) {
        // The handler must be in place before the trigger, because the modal dialog holds up the
        // call that opens it until OK is clicked. A failed check inside the lambda leaves only the
        // lambda, so dialogShown is compared again outside.
        onNextModal([&dialogShown](QWidget *modal) {
            auto *disk = qobject_cast<TfrmDisk *>(modal);
            QVERIFY(disk);
            dialogShown = true;
            QCOMPARE(disk->ChooseDiskNr->text(), QStringLiteral("Enter number of diskettes/files"));
            // Four is entered while only two pieces exist, so a count of 4 can only have come from
            // the dialog.
            disk->UpDown1->setValue(4);
            disk->OKBtn->click();
        });
    }
    app.dialogs.answerFile(app.path(QStringLiteral("f.Snabbed_1")));
    window.JoinFiles->trigger();

    QCOMPARE(dialogShown, asked);
    if (asked) {
        QCOMPARE(app.job().PieceCount, 4);
        // With an entered number the pieces are not looked up, as they may lie on other diskettes.
        // Each row shows "?", the total stays 0 and the size label holds a single space.
        QCOMPARE(rows(window), (QStringList{QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")}));
        QCOMPARE(app.job().BigSize, qint64(0));
        QCOMPARE(window.BigFileSize->text(), QStringLiteral(" "));
    } else {
        QCOMPARE(app.job().PieceCount, 2);
        QCOMPARE(rows(window), (QStringList{QStringLiteral("10"), QStringLiteral("20")}));
    }
    QVERIFY(window.DoJoin->isEnabled());
}

// The root row guards the joining of folder and name: "/" already ends in a separator, and the
// result must be "/Setup.exe" with one slash. The test only locates the series, so /srv/OUT does
// not have to exist.
void TestJoinSide::bigFileFollowsSplitPath_data()
{
    QTest::addColumn<QString>("splitPath");
    QTest::addColumn<QString>("bigPath");
    QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/Setup.exe");
    QTest::newRow("folder") << QStringLiteral("/srv/OUT") << QStringLiteral("/srv/OUT/Setup.exe");
}

void TestJoinSide::bigFileFollowsSplitPath()
{
    QFETCH(QString, splitPath);
    QFETCH(QString, bigPath);
    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), splitPath);
    TMain &window = app.start();
    makeSeries(app, QStringLiteral("Setup.exe"), {5});
    app.dialogs.answerFile(app.path(QStringLiteral("Setup.exe.Snabbed_1")));
    window.JoinFiles->trigger();
    QCOMPARE(app.job().BigPath, bigPath);
}

// Takes the choice of the big file's place through three answers in a row: cancelled, a new path,
// and the same path again. Each step relies on the state left by the one before.
void TestJoinSide::placeForBigFile()
{
    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    TMain &window = app.start();
    makeSeries(app, QStringLiteral("Setup.exe"), {5, 5});
    app.dialogs.answerFile(app.path(QStringLiteral("Setup.exe.Snabbed_1")));
    window.JoinFiles->trigger();
    // Kept to prove that cancelling changes neither the job nor the label.
    const QString first = app.job().BigPath;

    // Cancelled: the big file is rebuilt where the window says.
    app.dialogs.cancelFile();
    window.FindPlaceToBigFile->trigger();
    const ScriptedDialogs::Request save = app.dialogs.last();
    QCOMPARE(save.caption, QStringLiteral("Choose where you want to restore the big file"));
    QCOMPARE(save.proposedName, QStringLiteral("Setup.exe"));
    QVERIFY(save.filter.isEmpty());
    QCOMPARE(app.job().BigPath, first);
    QCOMPARE(window.BigFileName->text(), first);

    const QString chosen = app.path(QStringLiteral("rebuilt/New.exe"));
    app.dialogs.answerFile(chosen);
    window.FindPlaceToBigFileBtn->click();
    QCOMPARE(app.job().BigPath, chosen);
    QCOMPARE(window.BigFileName->text(), chosen);
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("New place selected!"));
    // The folder of the chosen path is stored as SplitPath, the same setting that gives the big
    // file its default folder in bigFileFollowsSplitPath.
    QCOMPARE(app.settings.stored(QStringLiteral("Path"), QStringLiteral("SplitPath")).toString(),
             app.path(QStringLiteral("rebuilt")));

    // The same path again: no news, but the label and the folder are refreshed.
    window.StatusPanel1->clear();
    window.BigFileName->clear();
    // The labels are emptied and the setting is overwritten with another folder, so the checks
    // below show what choosing the same path writes again: the name and the folder, but not the
    // status text.
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), QStringLiteral("/elsewhere"));
    app.dialogs.answerFile(chosen);
    window.FindPlaceToBigFile->trigger();
    QVERIFY(window.StatusPanel1->text().isEmpty());
    QCOMPARE(window.BigFileName->text(), chosen);
    QCOMPARE(app.settings.stored(QStringLiteral("Path"), QStringLiteral("SplitPath")).toString(),
             app.path(QStringLiteral("rebuilt")));
}

// A complete restore with deletion of the pieces switched on, started from piece 2. The bytes must
// match, the three pieces must be gone, and the window must go back from joining to splitting.
void TestJoinSide::restoreFromTheWindow()
{
    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    app.settings.store(QStringLiteral("DelFile"), QStringLiteral("RemoveSmallFiles"), 1);
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.path(QStringLiteral("out")));
    QDir().mkpath(app.path(QStringLiteral("out")));
    TMain &window = app.start();
    QVERIFY(window.RemoveSmall->isChecked());
    // 2 * 1457664 + 84672 gives exactly 3,000,000 bytes, with a last piece shorter than the
    // others.
    const QByteArray whole = makeSeries(app, QStringLiteral("Setup.exe"), {1457664, 1457664, 84672});
    app.dialogs.answerFile(app.path(QStringLiteral("Setup.exe.Snabbed_2")));
    window.JoinFiles->trigger();
    window.DoJoinBtn->click();
    QVERIFY(waitForTransfer(window));

    QVERIFY(app.dialogs.messages().isEmpty());
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("The file is restored!"));
    const QString big = app.path(QStringLiteral("out/Setup.exe"));
    QVERIFY(AppFixture::read(big) == whole);
    for (int j = 1; j <= 3; ++j)
        QVERIFY(!QFile::exists(app.path(QStringLiteral("Setup.exe.Snabbed_%1").arg(j))));
    QCOMPARE(app.job().BigSize, qint64(3000000));
    // 3,000,000 / 1,048,576 is 2.86102, shown as 2.861. The expected text goes through QLocale so
    // that the decimal sign matches the locale the test runs under.
    QCOMPARE(window.BigFileSize->text(), QLocale().toString(2.861, 'g', 15));
    QVERIFY(!window.DoJoin->isEnabled() && !window.FindPlaceToBigFile->isEnabled());
    QVERIFY(window.CBBaseSize->isEnabled() && window.rbSizeBase->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

// Series that GNU split made are restored from any of their pieces; under
// split's own prefix "x" the window asks for the big file's name first.
void TestJoinSide::otherToolsSeriesRestore_data()
{
    QTest::addColumn<QString>("splitOptions");
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("asked");
    // The options give three-digit suffixes from 001 on and the prefix "big.bin.", so the big
    // file's name can be read from the piece. The second row gives no prefix, and "xaa" says
    // nothing about the original name.
    QTest::newRow("BASE.001") << "-b 1000000 -d -a 3 --numeric-suffixes=1 big.bin big.bin." << "big.bin" << false;
    QTest::newRow("xaa") << "-b 1000000 big.bin" << "x" << true;
}

void TestJoinSide::otherToolsSeriesRestore()
{
    QFETCH(QString, splitOptions);
    QFETCH(QString, base);
    QFETCH(bool, asked);
    // Checked first, so that a machine without the tool skips the row and does not fail it.
    if (QStandardPaths::findExecutable(QStringLiteral("split")).isEmpty())
        QSKIP("split is not installed");
    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.path(QStringLiteral("out")));
    QDir().mkpath(app.path(QStringLiteral("out")));
    const QByteArray whole = AppFixture::pattern(3500000);
    app.makeFile(QStringLiteral("big.bin"), whole);
    QProcess split;
    split.setWorkingDirectory(app.files.path());
    // The shell splits the option string into words and runs rm only if split succeeded, so exit
    // code 0 covers both. big.bin has to go, or it would be listed among the pieces below.
    split.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("split ") + splitOptions
                                                                      + QStringLiteral(" && rm big.bin")});
    QVERIFY(split.waitForFinished(30000));
    QCOMPARE(split.exitCode(), 0);
    const QStringList pieces = QDir(app.files.path()).entryList(QDir::Files, QDir::Name);
    // 3,500,000 bytes in pieces of 1,000,000 make three full ones and a last one of 500,000. The
    // folder "out" is not counted, because only files are listed.
    QCOMPARE(pieces.size(), 4);
    TMain &window = app.start();

    const QString big = app.path(asked ? QStringLiteral("out/named.bin") : QStringLiteral("out/big.bin"));
    // Every piece is tried as the starting point in the same window, so a restore must also leave
    // the window ready for the next series.
    for (const QString &piece : pieces) {
        app.dialogs.answerFile(app.path(piece));
        // The answers are used in the order they are queued: first the piece to open, then the
        // name under which to save.
        if (asked)
            app.dialogs.answerFile(big);
        // The message list keeps growing over the rounds, so only the difference shows what this
        // round added.
        const qsizetype before = app.dialogs.messages().size();
        window.JoinFiles->trigger();
        QCOMPARE(app.job().PieceBase, app.path(base));
        QCOMPARE(app.job().PieceCount, 4);
        QCOMPARE(app.job().BigSize, qint64(3500000));
        QCOMPARE(app.dialogs.messages().size() - before, asked ? 1 : 0);
        if (asked) {
            QCOMPARE(app.dialogs.messages().last().text, Msg(802));
            QCOMPARE(app.dialogs.last().kind, ScriptedDialogs::Kind::SaveFile);
            // The save dialog must open with no proposed name, since the base "x" is only the
            // prefix of split and not a file name.
            QCOMPARE(app.dialogs.last().proposedName, QString());
        }
        QCOMPARE(app.job().BigPath, big);
        QVERIFY(window.DoJoin->isEnabled());
        window.DoJoinBtn->click();
        QVERIFY(waitForTransfer(window));
        QCOMPARE(window.StatusPanel1->text(), QStringLiteral("The file is restored!"));
        QVERIFY2(AppFixture::read(big) == whole, qPrintable(piece));
        // Removed so that the next round starts without a big file. One left in place would let a
        // restore that wrote nothing pass, and would bring up the question about replacing it.
        QVERIFY(QFile::remove(big));
    }

    // Without a name, nothing can be restored.
    if (asked) {
        app.dialogs.answerFile(app.path(pieces.first()));
        // The piece is chosen but the name is refused. Joining stays disabled while the place can
        // still be chosen, and giving a name there enables it.
        app.dialogs.cancelFile();
        window.JoinFiles->trigger();
        QVERIFY(!window.DoJoin->isEnabled());
        QVERIFY(window.FindPlaceToBigFile->isEnabled());
        QCOMPARE(window.StatusPanel1->text(), Msg(803));
        app.dialogs.answerFile(big);
        window.FindPlaceToBigFile->trigger();
        QVERIFY(window.DoJoin->isEnabled());
    }
}

void TestJoinSide::failedRestoreLeavesTheOldFile_data()
{
    QTest::addColumn<bool>("deletePieces");
    QTest::newRow("pieces kept") << false;
    QTest::newRow("pieces deleted") << true;
}

// A restore that breaks off at piece 3 must not touch the earlier file at the target. The restored
// bytes are collected in a file of their own, with ".partial" added to the name, and the message
// tells how to go on.
void TestJoinSide::failedRestoreLeavesTheOldFile()
{
    QFETCH(bool, deletePieces);

    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.files.path());
    app.settings.store(QStringLiteral("BigUnit"), QStringLiteral("BigUnit"), 1);
    app.settings.store(QStringLiteral("DelFile"), QStringLiteral("RemoveSmallFiles"), deletePieces ? 1 : 0);
    TMain &window = app.start();
    // An older file where the big file is rebuilt, as after an earlier restore.
    const QByteArray old = AppFixture::pattern(5000);
    const QString big = app.makeFile(QStringLiteral("part.bin"), old);
    const QByteArray whole = makeSeries(app, QStringLiteral("part.bin"), {1000, 2000, 3000, 4000});
    app.dialogs.answerFile(app.path(QStringLiteral("part.bin.Snabbed_1")));
    window.JoinFiles->trigger();
    // The piece is removed after the series was located. The job still counts four pieces, so the
    // failure comes during the transfer; removed earlier, the series would simply have ended at
    // piece 2.
    QVERIFY(QFile::remove(app.path(QStringLiteral("part.bin.Snabbed_3"))));
    window.DoJoin->trigger();
    QVERIFY(waitForTransfer(window));

    QCOMPARE(app.dialogs.messages().size(), 1);
    QCOMPARE(app.dialogs.messages().first().caption, QStringLiteral("Abnormal termination!"));
    // The first two pieces are in the kept file, gone or not, with how to go on.
    QString text = QStringLiteral("Could not read smaller file number: 3\nFile: ")
                   + app.path(QStringLiteral("part.bin.Snabbed_3"))
                   + QStringLiteral("\nReason: ") + QString::fromLocal8Bit(std::strerror(ENOENT));
    const QString partial = big + QStringLiteral(".partial");
    // Pieces 1 and 2 hold 1000 + 2000 bytes, so the partial file is the first 3000 bytes of the
    // whole.
    QVERIFY(AppFixture::read(partial) == whole.left(3000));
    text += QStringLiteral("\n\nThe partly restored file is kept: ") + partial
            + QStringLiteral("\nIt holds the smaller files from number 1 to 2."
                             "\nThe smaller files from number 3 on are still there."
                             "\nRestore again to go on from smaller file number 3.");
    QCOMPARE(app.dialogs.messages().first().text, text);
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("Abnormal termination!"));
    QVERIFY(AppFixture::read(big) == old);
    // The label gives the size of the old file, 5000 bytes, and not the 3000 of the partial one,
    // because the old file is still what lies at the big file's path.
    QCOMPARE(window.BigFileSize->text(), QStringLiteral("5000"));
    QVERIFY(!window.DoJoin->isEnabled());
}

void TestJoinSide::failedRestoreShowsThePartialSize_data()
{
    QTest::addColumn<bool>("deletePieces");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("shown");
    QTest::newRow("pieces kept, bytes") << false << 1 << QStringLiteral("3000");
    QTest::newRow("pieces deleted, bytes") << true << 1 << QStringLiteral("3000");
    // 3000 / 1024 is 2.9297, shown as 2.93. Unit 1 is bytes and unit 2 is kilobytes.
    QTest::newRow("pieces kept, kilobytes") << false << 2 << QStringLiteral("2.93");
}

void TestJoinSide::failedRestoreShowsThePartialSize()
{
    // No earlier file where the big file goes: what the restore left is the
    // partly restored file, and the size is its size, not nothing.
    QFETCH(bool, deletePieces);
    QFETCH(int, unit);
    QFETCH(QString, shown);

    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.files.path());
    app.settings.store(QStringLiteral("BigUnit"), QStringLiteral("BigUnit"), unit);
    app.settings.store(QStringLiteral("DelFile"), QStringLiteral("RemoveSmallFiles"), deletePieces ? 1 : 0);
    TMain &window = app.start();
    const QByteArray whole = makeSeries(app, QStringLiteral("part.bin"), {1000, 2000, 3000, 4000});
    app.dialogs.answerFile(app.path(QStringLiteral("part.bin.Snabbed_1")));
    window.JoinFiles->trigger();
    QVERIFY(QFile::remove(app.path(QStringLiteral("part.bin.Snabbed_3"))));
    window.DoJoin->trigger();
    QVERIFY(waitForTransfer(window));

    QCOMPARE(app.dialogs.messages().size(), 1);
    QCOMPARE(app.dialogs.messages().first().caption, QStringLiteral("Abnormal termination!"));
    const QString big = app.path(QStringLiteral("part.bin"));
    // Nothing may appear under the final name, because a file there would look like a finished
    // restore.
    QVERIFY(!QFile::exists(big));
    QVERIFY(AppFixture::read(big + QStringLiteral(".partial")) == whole.left(3000));
    QCOMPARE(window.BigFileSize->text(), shown);
}

// Choosing one of the series' own pieces as the target must end in a refusal that leaves that
// piece as it was.
void TestJoinSide::restoreOntoItsOwnPieceIsRefused()
{
    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    TMain &window = app.start();
    const QByteArray whole = makeSeries(app, QStringLiteral("own"), {400, 500});
    app.dialogs.answerFile(app.path(QStringLiteral("own.Snabbed_1")));
    window.JoinFiles->trigger();
    // The "./" makes the text of the path differ from the piece's path though both name the same
    // file, so comparing the strings as they stand would not notice the clash.
    app.dialogs.answerFile(app.path(QStringLiteral("./own.Snabbed_2")));
    window.FindPlaceToBigFile->trigger();
    window.DoJoin->trigger();
    QVERIFY(waitForTransfer(window));

    QCOMPARE(app.dialogs.messages().size(), 1);
    QCOMPARE(app.dialogs.messages().first().text,
             QStringLiteral("Possible invalid path! Could not restore the big file.\nFile: ")
                 + app.path(QStringLiteral("./own.Snabbed_2"))
                 + QStringLiteral("\nReason: It would overwrite one of the smaller files"));
    // The bytes from offset 400 on are piece 2, which must still be complete.
    QCOMPARE(AppFixture::read(app.path(QStringLiteral("own.Snabbed_2"))), whole.mid(400));
}

// Message 94 belongs to the rows where writing fails after the file was opened, message 90 to
// those where the file cannot be created at all. The name of 256 letters is one more than the 255
// bytes that common Linux file systems allow.
void TestJoinSide::failureSaysWhy_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("message");     // the designed text the box begins with
    QTest::addColumn<QString>("file");    // the file it names, in the test's folder
    QTest::addColumn<int>("osError");     // -1: the read-only folder's

    QTest::newRow("full volume") << QStringLiteral("full volume") << 94 << QStringLiteral("tiny/big") << ENOSPC;
    QTest::newRow("file-size limit") << QStringLiteral("file-size limit") << 94 << QStringLiteral("big") << EFBIG;
    QTest::newRow("read-only folder") << QStringLiteral("read-only folder") << 90 << QStringLiteral("ro/big") << -1;
    QTest::newRow("name too long") << QStringLiteral("name too long") << 90 << QString(256, QLatin1Char('N'))
                                   << ENAMETOOLONG;
}

void TestJoinSide::failureSaysWhy()
{
    QFETCH(QString, situation);
    QFETCH(int, message);
    QFETCH(QString, file);
    QFETCH(int, osError);

    // A restore of 3,000,000 bytes that fails: the box gives the designed
    // text, then the file and the system's reason; the pieces stay.
    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    // Only one row needs this folder. As it is declared after the fixture, it is destroyed before
    // it, while the test's folder still exists.
    std::optional<ReadOnlyFolder> readOnly;
    if (situation == QLatin1String("full volume")) {
        if (::geteuid() != 0)
            QSKIP("a small volume of its own needs root (tmpfs)");
        QDir().mkpath(app.path(QStringLiteral("tiny")));
        // The volume holds 1 MiB, or 1,048,576 bytes, so the first piece of 1,457,664 bytes
        // already fills it.
        QCOMPARE(::mount("tmpfs", QFile::encodeName(app.path(QStringLiteral("tiny"))).constData(), "tmpfs",
                         0, "size=1m"), 0);
    }
    // Runs on every return from here on, also after a failed check, and before the fixture is
    // destroyed, so the mount does not stand in the way of removing the test's folder. MNT_DETACH
    // detaches the volume even if a file on it is still open.
    const auto unmount = qScopeGuard([&] {
        if (situation == QLatin1String("full volume"))
            ::umount2(QFile::encodeName(app.path(QStringLiteral("tiny"))).constData(), MNT_DETACH);
    });
    if (situation == QLatin1String("read-only folder")) {
        readOnly.emplace(app.path(QStringLiteral("ro")));
        if (readOnly->error() == 0)
            QSKIP("no read-only folder can be made here");
        // The reason differs with the way the folder was made read-only, so the expected code is
        // taken from the folder itself and replaces the -1 of the row.
        osError = readOnly->error();
    }
    TMain &window = app.start();
    // The pieces are written before the file-size limit is lowered, since two of them are larger
    // than that limit.
    const QByteArray whole = makeSeries(app, QStringLiteral("Setup.exe"), {1457664, 1457664, 84672});
    app.dialogs.answerFile(app.path(QStringLiteral("Setup.exe.Snabbed_1")));
    window.JoinFiles->trigger();
    app.dialogs.answerFile(app.path(file));
    window.FindPlaceToBigFile->trigger();
    rlimit unlimited{};
    ::getrlimit(RLIMIT_FSIZE, &unlimited);
    if (situation == QLatin1String("file-size limit")) {
        // Only the soft limit drops, to 1,048,576 bytes; keeping the hard limit lets the process
        // raise it again. Linux also sends SIGXFSZ when the limit is passed, which ends a process
        // by default, so EFBIG is seen only where that signal is ignored or handled.
        const rlimit limit{1 << 20, unlimited.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    window.DoJoin->trigger();
    // The result is kept and checked after the limit is put back. A failing QVERIFY returns at
    // once and would leave the low limit in force for the rest of the run.
    const bool ended = waitForTransfer(window);
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    QVERIFY(ended);

    QCOMPARE(app.dialogs.messages().size(), 1);
    const ScriptedDialogs::Request box = app.dialogs.messages().first();
    QCOMPARE(box.caption, QStringLiteral("Abnormal termination!"));
    // The text ends with the reason. Not even piece 1 fits in these rows, so there is no paragraph
    // about a kept partial file as in failedRestoreLeavesTheOldFile.
    QCOMPARE(box.text, Msg(message) + QStringLiteral("\nFile: ") + app.path(file)
                           + QStringLiteral("\nReason: ") + QString::fromLocal8Bit(std::strerror(osError)));
    QVERIFY(!QFileInfo::exists(app.path(file)));
    QByteArray pieces;
    for (int j = 1; j <= 3; ++j)
        pieces += AppFixture::read(app.path(QStringLiteral("Setup.exe.Snabbed_%1").arg(j)));
    // Joined again in order, the three pieces must equal the original bytes, which shows that none
    // was changed, shortened or deleted.
    QVERIFY(pieces == whole);
}

void TestJoinSide::gapWithPiecesBeyond_data()
{
    QTest::addColumn<bool>("agree");
    QTest::newRow("No: nothing written") << false;
    QTest::newRow("Yes: the pieces before the gap") << true;
}

// Locating the series takes the two pieces before the gap without a word; the question about the
// pieces beyond it comes only with the restore command. No must leave the disk as it was, Yes
// restores and deletes only what lies before the gap.
void TestJoinSide::gapWithPiecesBeyond()
{
    // Piece 3 missing, pieces 4 and 5 there, deleting after restoring on.
    QFETCH(bool, agree);
    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    app.settings.store(QStringLiteral("DelFile"), QStringLiteral("RemoveSmallFiles"), 1);
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.path(QStringLiteral("out")));
    QDir().mkpath(app.path(QStringLiteral("out")));
    TMain &window = app.start();
    const QByteArray whole = makeSeries(app, QStringLiteral("gap.bin"), {100, 200, -1, 400, 500});
    app.dialogs.answerFile(app.path(QStringLiteral("gap.bin.Snabbed_1")));
    window.JoinFiles->trigger();
    QCOMPARE(app.job().PieceCount, 2);

    // Drops the record of the file dialog, so that the count of one request below stands for the
    // question alone.
    app.dialogs.clear();
    agree ? app.dialogs.answerYes() : app.dialogs.answerNo();
    window.DoJoin->trigger();
    QVERIFY(waitForTransfer(window));

    QCOMPARE(app.dialogs.requests.size(), 1);
    const ScriptedDialogs::Request question = app.dialogs.requests.first();
    QCOMPARE(question.kind, ScriptedDialogs::Kind::YesNo);
    QCOMPARE(question.caption, QStringLiteral("Gap in the series!"));
    // Deletion is on, and a restore that stops at the gap gives an incomplete file, so the answer
    // preselected must be the one that writes nothing.
    QVERIFY(question.noIsDefault);
    QCOMPARE(question.icon, DialogServices::Icon::Warning);
    QCOMPARE(question.text,
             QStringLiteral("A smaller file is missing: ") + app.path(QStringLiteral("gap.bin.Snabbed_3"))
                 + QStringLiteral("\nThe series goes on up to: ") + app.path(QStringLiteral("gap.bin.Snabbed_5"))
                 + QStringLiteral("\n\nRestore the big file from the smaller files before the gap only?"));

    const QString big = app.path(QStringLiteral("out/gap.bin"));
    const QStringList beyond{QStringLiteral("gap.bin.Snabbed_4"), QStringLiteral("gap.bin.Snabbed_5")};
    // Pieces 4 and 5 must survive both answers: they are not in the restored file, so deleting
    // them would lose their 900 bytes.
    for (const QString &name : beyond)
        QVERIFY(QFile::exists(app.path(name)));
    if (!agree) {
        QVERIFY(!QFile::exists(big));
        for (int j = 1; j <= 2; ++j)
            QVERIFY(QFile::exists(app.path(QStringLiteral("gap.bin.Snabbed_%1").arg(j))));
        QCOMPARE(window.StatusPanel1->text(), QStringLiteral("Nothing was written."));
        // After No the job is still valid, and the restore can be started again without locating
        // the series anew.
        QVERIFY(window.DoJoin->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        return;
    }
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("The file is restored!"));
    // The pieces before the gap hold 100 + 200 bytes, so the restored file is the first 300 bytes
    // of the whole.
    QVERIFY(AppFixture::read(big) == whole.left(300));
    QVERIFY(!QFile::exists(app.path(QStringLiteral("gap.bin.Snabbed_1"))));
    QVERIFY(!window.DoJoin->isEnabled());
}

void TestJoinSide::existingBigFile_data()
{
    QTest::addColumn<bool>("agree");
    QTest::newRow("No: left untouched") << false;
    QTest::newRow("Yes: replaced") << true;
}

// Here the target exists before the restore, which must ask first. No keeps the unrelated file and
// leaves joining enabled for another try; Yes replaces it and ends the job.
void TestJoinSide::existingBigFile()
{
    // Pieces of other/notes.txt restored into the folder of the last split,
    // where an unrelated notes.txt lies.
    QFETCH(bool, agree);
    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.files.path());
    QDir().mkpath(app.path(QStringLiteral("other")));
    TMain &window = app.start();
    const QByteArray unrelated("my own notes, not a piece of anything");
    const QString notes = app.makeFile(QStringLiteral("notes.txt"), unrelated);
    // 1000 + 24 bytes make 1024, large enough for the question to show the thousands separator in
    // "1,024 B". The unrelated text has 37 bytes, so the two sizes cannot be mixed up.
    const QByteArray whole = makeSeries(app, QStringLiteral("other/notes.txt"), {1000, 24});
    app.dialogs.answerFile(app.path(QStringLiteral("other/notes.txt.Snabbed_1")));
    window.JoinFiles->trigger();
    QCOMPARE(app.job().BigPath, notes);

    app.dialogs.clear();
    agree ? app.dialogs.answerYes() : app.dialogs.answerNo();
    window.DoJoin->trigger();
    QVERIFY(waitForTransfer(window));

    QCOMPARE(app.dialogs.requests.size(), 1);
    const ScriptedDialogs::Request question = app.dialogs.requests.first();
    QCOMPARE(question.kind, ScriptedDialogs::Kind::YesNo);
    QCOMPARE(question.caption, QStringLiteral("Replace existing files?"));
    QVERIFY(question.noIsDefault);
    // The arg call binds to the last literal only, not to the joined text, so a percent sign in
    // the path is not taken for a placeholder.
    QCOMPARE(question.text, QStringLiteral("Replace the big file that already exists?\n") + notes
                                + QStringLiteral("\n\nThe file there now: %1 B. The restored file: 1,024 B.")
                                      .arg(unrelated.size()));
    QCOMPARE(AppFixture::read(notes), agree ? whole : unrelated);
    QCOMPARE(window.StatusPanel1->text(),
             agree ? QStringLiteral("The file is restored!") : QStringLiteral("Nothing was written."));
    QCOMPARE(window.DoJoin->isEnabled(), !agree);
    // Deletion of the pieces is not switched on in this test, so they must be there after either
    // answer.
    for (int j = 1; j <= 2; ++j)
        QVERIFY(QFile::exists(app.path(QStringLiteral("other/notes.txt.Snabbed_%1").arg(j))));
}

// The class with Q_OBJECT is defined in a source file and not in a header, so the moc output has
// to be included after it; without that the test's meta-object would be missing at link time.
QTEST_MAIN(TestJoinSide)
#include "tst_joinside.moc"
