// A restore that stopped, run again from the window: the box asks whether to
// go on from the partly restored file (Enter answers No, which leaves it
// where it is), and a series cut short never replaces the file it came from.

#include "AppFixture.h"

#include <QDir>
#include <QLabel>
#include <QTest>

class TestResumeWindow : public QObject
{
    Q_OBJECT

private slots:
    void stoppedRestoreGoesOn_data();
    void stoppedRestoreGoesOn();
    void unfinishedSplitIsNotReplaced();

private:
    static void restore(AppFixture &app, TMain &window, const QString &piece);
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

QTEST_MAIN(TestResumeWindow)
#include "tst_resumewindow.moc"
