// The main window on a shared folder: what lies beside a series (a link,
// another user's file, a file with another name, the series' own check
// file) never steers a split or a restore's writes, and the box says what
// was left alone or replaced.

#include "AppFixture.h"

#include "transfer/SeriesLock.h"

#include <QDir>
#include <QLabel>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class TestSharedFoldersWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void restoreLeavesAForeignPartialAlone_data();
    void restoreLeavesAForeignPartialAlone();
    void splitReplacesALinkUnderAPieceName_data();
    void splitReplacesALinkUnderAPieceName();
    void restoreReplacesALinkAtTheBigFilesName();
    void restoreNeverOntoTheCheckFile();
    void restoreKeepsItsLockWithoutARuntimeFolder();

private:
    // The window, with the pieces and the big file in the fixture's folder
    // and no question before each piece.
    static TMain &start(AppFixture &app);
    // Splits Setup.exe of 3,000,000 bytes into its three pieces and check
    // file through the window, and removes it; its bytes.
    static QByteArray splitSeries(AppFixture &app, TMain &window);
    static void restore(AppFixture &app, TMain &window);

    mode_t m_umask = 022;
};

namespace {

constexpr uid_t OtherUser = 65534;   // nobody

bool lstatOf(const QString &path, struct stat &status)
{
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

QByteArray heldBytes(QFile &file)
{
    file.seek(0);
    return file.readAll();
}

} // namespace

void TestSharedFoldersWindow::init()
{
    m_umask = ::umask(022);
}

void TestSharedFoldersWindow::cleanup()
{
    ::umask(m_umask);
}

TMain &TestSharedFoldersWindow::start(AppFixture &app)
{
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), app.files.path());
    app.settings.store(QStringLiteral("Path"), QStringLiteral("SplitPath"), app.files.path());
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    return app.start();
}

QByteArray TestSharedFoldersWindow::splitSeries(AppFixture &app, TMain &window)
{
    const QByteArray content = AppFixture::pattern(3000000);
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Setup.exe"), content));
    window.ChooseSplitAFile->trigger();
    window.DoSplit->trigger();
    if (!waitForTransfer(window) || !QFile::remove(app.path(QStringLiteral("Setup.exe"))))
        return {};
    app.dialogs.clear();
    return content;
}

void TestSharedFoldersWindow::restore(AppFixture &app, TMain &window)
{
    app.dialogs.answerFile(app.path(QStringLiteral("Setup.exe.Snabbed_1")));
    window.JoinFiles->trigger();
    window.DoJoin->trigger();
    QVERIFY(waitForTransfer(window));
}

void TestSharedFoldersWindow::restoreLeavesAForeignPartialAlone_data()
{
    // What lies under Setup.exe.partial, holding piece 1 (or pointing to a
    // file that does), and the reason the box gives.
    QTest::addColumn<QString>("partial");
    QTest::addColumn<int>("reason");
    QTest::newRow("a link") << "link" << 930;
    QTest::newRow("another user's file in a folder anyone may write") << "other" << 931;
    QTest::newRow("a hard link") << "hard link" << 932;
}

void TestSharedFoldersWindow::restoreLeavesAForeignPartialAlone()
{
    QFETCH(QString, partial);
    QFETCH(int, reason);
    if (partial == QLatin1String("other") && ::geteuid() != 0)
        QSKIP("Making another user's file needs root.");
    AppFixture app;
    TMain &window = start(app);
    const QByteArray content = splitSeries(app, window);
    QVERIFY(!content.isEmpty());
    const QByteArray piece1 = AppFixture::read(app.path(QStringLiteral("Setup.exe.Snabbed_1")));
    const QString partialPath = app.path(QStringLiteral("Setup.exe.partial"));
    const QString victim = app.path(QStringLiteral("victim.bin"));
    if (partial == QLatin1String("other")) {
        QVERIFY(::chmod(QFile::encodeName(app.files.path()).constData(), 0777) == 0);
        app.makeFile(QStringLiteral("Setup.exe.partial"), piece1);
        QVERIFY(::chown(QFile::encodeName(partialPath).constData(), OtherUser, OtherUser) == 0);
        QVERIFY(::chmod(QFile::encodeName(partialPath).constData(), 0666) == 0);
    } else {
        app.makeFile(QStringLiteral("victim.bin"), piece1);
        if (partial == QLatin1String("link"))
            QVERIFY(QFile::link(victim, partialPath));
        else
            QCOMPARE(::link(QFile::encodeName(victim).constData(), QFile::encodeName(partialPath).constData()), 0);
    }
    QFile held(partial == QLatin1String("other") ? partialPath : victim);
    QVERIFY(held.open(QIODevice::ReadOnly));

    restore(app, window);

    // No question about it: the restore starts beside it, and its box says
    // what was left alone and why.
    QCOMPARE(window.StatusPanel1->text(), Msg(409));
    const QList<ScriptedDialogs::Request> boxes = app.dialogs.messages();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().icon, DialogServices::Icon::Warning);
    QVERIFY2(boxes.first().text.contains(Msg(934) + partialPath + QLatin1Char('\n') + Msg(905) + Msg(reason)),
             qPrintable(boxes.first().text));
    QVERIFY(heldBytes(held) == piece1);
    QVERIFY(AppFixture::read(app.path(QStringLiteral("Setup.exe"))) == content);
    struct stat restored;
    QVERIFY(lstatOf(app.path(QStringLiteral("Setup.exe")), restored));
    QCOMPARE(restored.st_uid, ::geteuid());
    QCOMPARE(restored.st_nlink, nlink_t(1));
    QCOMPARE(restored.st_mode & 0777, mode_t(0644));
    QVERIFY(QFileInfo::exists(partialPath) || QFileInfo(partialPath).isSymLink());
}

void TestSharedFoldersWindow::splitReplacesALinkUnderAPieceName_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes replaces the link") << true;
    QTest::newRow("No leaves it") << false;
}

void TestSharedFoldersWindow::splitReplacesALinkUnderAPieceName()
{
    QFETCH(bool, yes);
    AppFixture app;
    TMain &window = start(app);
    const QByteArray content = AppFixture::pattern(3000000);
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Setup.exe"), content));
    window.ChooseSplitAFile->trigger();
    const QString victim = app.makeFile(QStringLiteral("victim.txt"), "precious\n");
    const QString piece2 = app.path(QStringLiteral("Setup.exe.Snabbed_2"));
    QVERIFY(QFile::link(victim, piece2));

    app.dialogs.clear();
    yes ? app.dialogs.answerYes() : app.dialogs.answerNo();
    window.DoSplit->trigger();
    QVERIFY(waitForTransfer(window));

    QCOMPARE(app.dialogs.requests.size(), 1);
    const ScriptedDialogs::Request &question = app.dialogs.requests.first();
    QCOMPARE(question.kind, ScriptedDialogs::Kind::YesNo);
    QVERIFY2(question.text.contains(Msg(936) + QLatin1Char('\n') + piece2), qPrintable(question.text));
    QCOMPARE(AppFixture::read(victim), QByteArray("precious\n"));
    if (!yes) {
        QCOMPARE(QFile::symLinkTarget(piece2), victim);
        return;
    }
    QVERIFY(!QFileInfo(piece2).isSymLink());
    QVERIFY(AppFixture::read(app.path(QStringLiteral("Setup.exe.Snabbed_1"))) + AppFixture::read(piece2)
                + AppFixture::read(app.path(QStringLiteral("Setup.exe.Snabbed_3")))
            == content);
}

// Setup.exe -> victim.bin: the question says the link is replaced, and Yes
// puts the restored file in the link's place, the victim as it was.
void TestSharedFoldersWindow::restoreReplacesALinkAtTheBigFilesName()
{
    AppFixture app;
    TMain &window = start(app);
    const QByteArray content = splitSeries(app, window);
    QVERIFY(!content.isEmpty());
    const QString victim = app.makeFile(QStringLiteral("victim.bin"), "precious\n");
    const QString big = app.path(QStringLiteral("Setup.exe"));
    QVERIFY(QFile::link(victim, big));

    app.dialogs.answerYes();
    restore(app, window);

    // The piece's file dialog, then the question, and no box after it.
    QCOMPARE(app.dialogs.last().kind, ScriptedDialogs::Kind::YesNo);
    QVERIFY2(app.dialogs.last().text.contains(Msg(939)), qPrintable(app.dialogs.last().text));
    QCOMPARE(AppFixture::read(victim), QByteArray("precious\n"));
    QVERIFY(!QFileInfo(big).isSymLink());
    QVERIFY(AppFixture::read(big) == content);
}

// The place chosen for the big file is the series' own check file: the
// restore is refused with a box naming it, and the check file stays.
void TestSharedFoldersWindow::restoreNeverOntoTheCheckFile()
{
    AppFixture app;
    TMain &window = start(app);
    QVERIFY(!splitSeries(app, window).isEmpty());
    const QString check = app.path(QStringLiteral("Setup.exe.Snabbed.sha256"));
    const QByteArray sums = AppFixture::read(check);
    QVERIFY(!sums.isEmpty());

    app.dialogs.answerFile(app.path(QStringLiteral("Setup.exe.Snabbed_1")));
    window.JoinFiles->trigger();
    app.dialogs.answerFile(check);
    window.FindPlaceToBigFile->trigger();
    app.dialogs.clear();
    window.DoJoin->trigger();
    QVERIFY(waitForTransfer(window));

    const QList<ScriptedDialogs::Request> boxes = app.dialogs.messages();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first().icon, DialogServices::Icon::Error);
    QVERIFY2(boxes.first().text.contains(Msg(937) + check), qPrintable(boxes.first().text));
    QCOMPARE(AppFixture::read(check), sums);
    QCOMPARE(QDir(app.files.path()).entryList(QDir::Files).size(), 4);
}

// Without a runtime folder, a file made first under the fallback lock
// folder's name turns no lock off: a restore of a series that another
// transfer holds is refused.
void TestSharedFoldersWindow::restoreKeepsItsLockWithoutARuntimeFolder()
{
    AppFixture app;
    TMain &window = start(app);
    const QByteArray content = splitSeries(app, window);
    QVERIFY(!content.isEmpty());

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString madeFirst = temporary.filePath(QStringLiteral("the-file-snabber-") + QString::number(::geteuid()));
    QVERIFY(TestFiles::writeFile(madeFirst, "not a folder\n"));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray temporaryFolder = qgetenv("TMPDIR");
    const auto restoreEnvironment = qScopeGuard([&] {
        for (const auto &[name, value] : {std::pair{"XDG_RUNTIME_DIR", runtime}, std::pair{"TMPDIR", temporaryFolder}}) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    });
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));

    {
        SeriesLock::State state = SeriesLock::State::Unavailable;
        const SeriesLock other = SeriesLock::take(app.path(QStringLiteral("Setup.exe")), QStringLiteral(".Snabbed_"), state);
        QVERIFY(state == SeriesLock::State::Held);
        restore(app, window);
        const QList<ScriptedDialogs::Request> boxes = app.dialogs.messages();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().text.contains(Msg(320)), qPrintable(boxes.first().text));
        QVERIFY(!QFile::exists(app.path(QStringLiteral("Setup.exe"))));
    }
    app.dialogs.clear();
    restore(app, window);
    QVERIFY(app.dialogs.messages().isEmpty());
    QVERIFY(AppFixture::read(app.path(QStringLiteral("Setup.exe"))) == content);
    QCOMPARE(AppFixture::read(madeFirst), QByteArray("not a folder\n"));
}

QTEST_MAIN(TestSharedFoldersWindow)
#include "tst_sharedfolderswindow.moc"
