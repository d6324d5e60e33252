// A restore that stopped, run again from the window: the box asks whether to
// go on from the partly restored file (Enter answers No, which leaves it
// where it is), and a series cut short never replaces the file it came from.
// Over diskettes it goes on from the next piece's diskette, and asks before
// it puts pieces in place that no check file could check.

#include "AppFixture.h"

#include "FakeMedium.h"
#include "dialogs/Diskette.h"

#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolButton>
#include <QLabel>
#include <QTest>

class TestResumeWindow : public QObject
{
    Q_OBJECT

private slots:
    void stoppedRestoreGoesOn_data();
    void stoppedRestoreGoesOn();
    void unfinishedSplitIsNotReplaced();
    void restoreOfMediaRunAgainGoesOn_data();
    void restoreOfMediaRunAgainGoesOn();

private:
    static void restore(AppFixture &app, TMain &window, const QString &piece);
    static void restoreFromMedia(AppFixture &app, TMain &window, const FakeMedium &medium, int count);
};

namespace {
constexpr int PieceSize = 2000;
}

void TestResumeWindow::restore(AppFixture &app, TMain &window, const QString &piece)
{
    app.dialogs.answerFile(app.path(piece));
    window.JoinFiles->trigger();
    app.dialogs.clear();
    window.DoJoin->trigger();
    QVERIFY(waitForTransfer(window));
}

void TestResumeWindow::stoppedRestoreGoesOn_data()
{
    // The pieces the partly restored file holds, of five; whether they are
    // deleted; the answer; what the box asks.
    QTest::addColumn<int>("held");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("asked");
    QTest::newRow("all pieces there, Yes goes on") << 2 << false << true
                                                   << "Go on restoring from it, from smaller file number 3?";
    QTest::newRow("all pieces there, No starts again beside it")
        << 2 << false << false << "No starts again and leaves it in place under its name.";
    // Without a check file the pieces it holds cannot be checked once gone.
    QTest::newRow("pieces 1 to 3 gone, Yes goes on unchecked") << 3 << true << true
                                                               << "Go on from it unchecked?";
    QTest::newRow("pieces 1 to 3 gone, No restores nothing") << 3 << true << false << "No restores nothing.";
}

void TestResumeWindow::stoppedRestoreGoesOn()
{
    QFETCH(int, held);
    QFETCH(bool, deleted);
    QFETCH(bool, yes);
    QFETCH(QString, asked);
    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.files.path());
    TMain &window = app.start();
    const QByteArray content = AppFixture::pattern(5 * PieceSize);
    for (int j = 1; j <= 5; ++j)
        app.makeFile(QStringLiteral("r.bin.Snabbed_%1").arg(j), content.mid((j - 1) * PieceSize, PieceSize));
    // As a restore killed in the piece after them leaves it.
    const QString partial = app.makeFile(QStringLiteral("r.bin.partial"), content.left(held * PieceSize + 123));
    if (deleted) {
        for (int j = 1; j <= held; ++j)
            QVERIFY(QFile::remove(app.path(QStringLiteral("r.bin.Snabbed_%1").arg(j))));
    }
    yes ? app.dialogs.answerYes() : app.dialogs.answerNo();
    restore(app, window, QStringLiteral("r.bin.Snabbed_%1").arg(deleted ? held + 1 : 1));

    QCOMPARE(app.dialogs.requests.size(), 1);
    const ScriptedDialogs::Request &question = app.dialogs.requests.first();
    QCOMPARE(question.caption, QStringLiteral("Partly restored file"));
    QVERIFY(question.noIsDefault);
    QVERIFY2(question.text.contains(QStringLiteral("A partly restored file of this series was found: ") + partial),
             qPrintable(question.text));
    QVERIFY2(question.text.contains(asked), qPrintable(question.text));
    const QString big = app.path(QStringLiteral("r.bin"));
    if (!yes && deleted) {
        // Nothing can start again without the pieces it holds: it stays.
        QVERIFY(!QFile::exists(big));
        QVERIFY(AppFixture::read(partial) == content.left(held * PieceSize + 123));
        return;
    }
    QVERIFY(AppFixture::read(big) == content);
    QCOMPARE(window.StatusPanel1->text(),
             QStringLiteral("The file is restored!"));
    // Going on uses the file up; starting again leaves it as it was.
    QCOMPARE(QFile::exists(partial), !yes);
    if (!yes)
        QVERIFY(AppFixture::read(partial) == content.left(held * PieceSize + 123));
}

// Pause "Always", Yes for piece 1 and No for piece 2: piece 1 of a split
// stays. Restored over the file it came from, the box says why and offers
// nothing that replaces it.
void TestResumeWindow::unfinishedSplitIsNotReplaced()
{
    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.files.path());
    TMain &window = app.start();
    const QByteArray original = AppFixture::pattern(5 * PieceSize);
    app.makeFile(QStringLiteral("small.bin"), original);
    app.makeFile(QStringLiteral("small.bin.Snabbed_1"), original.left(PieceSize));
    app.dialogs.answerFile(app.path(QStringLiteral("small.bin.Snabbed_1")));
    window.JoinFiles->trigger();
    app.dialogs.clear();
    window.DoJoin->trigger();

    QCOMPARE(app.dialogs.requests.size(), 1);
    const ScriptedDialogs::Request &box = app.dialogs.requests.first();
    QCOMPARE(box.kind, ScriptedDialogs::Kind::Message);
    QCOMPARE(box.caption, QStringLiteral("Unfinished split!"));
    QVERIFY2(box.text.contains(QStringLiteral("The smaller files are an unfinished split of the file")),
             qPrintable(box.text));
    QVERIFY(AppFixture::read(app.path(QStringLiteral("small.bin"))) == original);
    QVERIFY(!window.DoJoin->isEnabled());
}

// Restores the series whose first piece is on the medium: the diskette
// count dialog is answered with count.
void TestResumeWindow::restoreFromMedia(AppFixture &app, TMain &window, const FakeMedium &medium, int count)
{
    onNextModal([count](QWidget *modal) {
        auto *disk = qobject_cast<TfrmDisk *>(modal);
        QVERIFY(disk);
        disk->UpDown1->setValue(count);
        disk->OKBtn->click();
    });
    app.dialogs.answerFile(QDir(medium.path()).filePath(QStringLiteral("Setup.exe.Snabbed_1")));
    window.JoinFiles->trigger();
    app.dialogs.clear();
    QVERIFY(window.DoJoin->isEnabled());
    window.DoJoin->trigger();
    QVERIFY(waitForTransfer(window));
}

void TestResumeWindow::restoreOfMediaRunAgainGoesOn_data()
{
    QTest::addColumn<bool>("checkFile");   // the check file on the last diskette
    QTest::addColumn<bool>("uncheckedYes");   // the answer when none came
    QTest::newRow("check file on the last diskette") << true << false;
    QTest::newRow("no check file, Yes puts the file in place unchecked") << false << true;
    QTest::newRow("no check file, No keeps the partly restored file") << false << false;
}

// A restore of four diskettes stopped at the question for diskette 3, run
// again with diskette 1 in: it goes on in its partly restored file and asks
// only for diskettes 3 and 4. The two pieces it took from the file are
// compared with the check file once it turns up; without one the window
// asks, Enter answering No, and No restores nothing and keeps what the file
// held, in words that name nothing of the command line.
void TestResumeWindow::restoreOfMediaRunAgainGoesOn()
{
    QFETCH(bool, checkFile);
    QFETCH(bool, uncheckedYes);
    constexpr int Count = 4;
    constexpr qint64 BaseSize = 1457664;
    AppFixture app;
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), app.files.path());
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.files.path());
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 0);
    TMain &window = app.start();
    const QByteArray content = AppFixture::pattern(5000000);
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Setup.exe"), content));
    window.ChooseSplitAFile->trigger();
    window.DoSplitBtn->click();   // every question unscripted: Yes
    QVERIFY(waitForTransfer(window));
    QVERIFY(QFile::remove(app.path(QStringLiteral("Setup.exe"))));

    FakeMedium medium(app.path(QStringLiteral("medium")), app.path(QStringLiteral("shelf")));
    const QString checkName = QStringLiteral("Setup.exe.Snabbed.sha256");
    QDir folder(app.files.path());
    const QStringList series = folder.entryList({QStringLiteral("Setup.exe.Snabbed*")}, QDir::Files);
    QCOMPARE(series.size(), Count + 1);
    for (const QString &name : series)
        QVERIFY(QFile::rename(folder.filePath(name), QDir(medium.shelf()).filePath(name)));
    if (!checkFile)
        QVERIFY(QFile::remove(QDir(medium.shelf()).filePath(checkName)));
    // At every question for a diskette the one in goes out and the one asked
    // for comes in, but diskette 3 is not there the first time.
    bool stopAtThird = true;
    app.dialogs.whileOpen = [&](const ScriptedDialogs::Request &box) {
        if (box.kind != ScriptedDialogs::Kind::YesNo || !box.text.startsWith(QLatin1String("Ready for diskette")))
            return;
        medium.change();
        const int piece = box.text.section(QLatin1Char(' '), -1).chopped(1).toInt();
        if (piece == 3 && stopAtThird)
            return;
        medium.insert(QStringLiteral("Setup.exe.Snabbed_%1").arg(piece));
        if (piece == Count)
            medium.insert(checkName);
    };

    // Yes for diskettes 1 and 2, No for 3.
    QVERIFY(medium.insert(QStringLiteral("Setup.exe.Snabbed_1")));
    app.dialogs.answerYes(2);
    app.dialogs.answerNo();
    restoreFromMedia(app, window, medium, Count);
    const QString partial = app.path(QStringLiteral("Setup.exe.partial"));
    const QString big = app.path(QStringLiteral("Setup.exe"));
    QVERIFY(!QFile::exists(big));
    QVERIFY(AppFixture::read(partial) == content.left(2 * BaseSize));
    QVERIFY(app.dialogs.yesNoAnswers.isEmpty());

    // Run again: Yes to go on from the partly restored file, Yes for
    // diskettes 3 and 4, and the answer to the question about the pieces
    // no check file checked.
    stopAtThird = false;
    medium.change();
    QVERIFY(medium.insert(QStringLiteral("Setup.exe.Snabbed_1")));
    app.dialogs.answerYes(3);
    if (!checkFile)
        uncheckedYes ? app.dialogs.answerYes() : app.dialogs.answerNo();
    restoreFromMedia(app, window, medium, Count);

    QStringList asked;
    for (const ScriptedDialogs::Request &request : app.dialogs.requests) {
        if (request.kind == ScriptedDialogs::Kind::YesNo)
            asked << request.text;
    }
    const QString all = asked.join(QStringLiteral("\n----\n"));
    QVERIFY2(app.dialogs.yesNoAnswers.isEmpty(), qPrintable(all));
    QVERIFY2(!asked.contains(QStringLiteral("Ready for diskette/file number 1?"))
                 && !asked.contains(QStringLiteral("Ready for diskette/file number 2?")),
             qPrintable(all));
    QVERIFY2(asked.contains(QStringLiteral("Ready for diskette/file number 3?"))
                 && asked.contains(QStringLiteral("Ready for diskette/file number 4?")),
             qPrintable(all));
    const ScriptedDialogs::Request &last = [&]() -> const ScriptedDialogs::Request & {
        for (qsizetype j = app.dialogs.requests.size() - 1; j > 0; --j) {
            if (app.dialogs.requests[j].kind == ScriptedDialogs::Kind::YesNo)
                return app.dialogs.requests[j];
        }
        return app.dialogs.requests.first();
    }();
    const QString unchecked = QStringLiteral("No check file was on the diskettes");
    if (checkFile) {
        QVERIFY2(!all.contains(unchecked), qPrintable(all));
    } else {
        QVERIFY2(last.text.startsWith(unchecked), qPrintable(last.text));
        QVERIFY(last.noIsDefault);
    }
    QStringList shown;
    for (const ScriptedDialogs::Request &box : app.dialogs.messages())
        shown << box.text;
    shown << window.StatusPanel1->text();
    if (!checkFile && !uncheckedYes) {
        QVERIFY(!QFile::exists(big));
        QVERIFY(AppFixture::read(partial) == content.left((Count - 1) * BaseSize));
        QVERIFY2(app.dialogs.messages().size() == 1, qPrintable(shown.join(QLatin1Char('\n'))));
        const QString failure = app.dialogs.messages().first().text;
        QVERIFY2(failure.contains(QStringLiteral("The partly restored file is kept")), qPrintable(failure));
        // No option of the command line is named.
        QVERIFY2(!shown.join(QLatin1Char('\n')).contains(QRegularExpression(QStringLiteral("(^|\\s)--\\w"))),
                 qPrintable(failure));
        return;
    }
    QVERIFY2(AppFixture::read(big) == content, qPrintable(shown.join(QLatin1Char('\n'))));
    QVERIFY(!QFile::exists(partial));
    QVERIFY2(window.StatusPanel1->text().startsWith(QStringLiteral("The file is restored!")),
             qPrintable(window.StatusPanel1->text()));
    if (checkFile)
        QVERIFY2(window.StatusPanel1->text().contains(QStringLiteral("Every smaller file matched")),
                 qPrintable(window.StatusPanel1->text()));
}

QTEST_MAIN(TestResumeWindow)
#include "tst_resumewindow.moc"
