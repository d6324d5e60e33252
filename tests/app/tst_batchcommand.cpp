// The self-uniting batch file command of the main window: the save dialog it
// asks, the file it writes after a split, and what a cancel, a failure or an
// existing file does to the status bar and the command's availability.

#include "AppFixture.h"

#include <QAction>
#include <QLabel>
#include <QStringDecoder>
#include <QTest>
#include <QToolButton>

class TestBatchCommand : public QObject
{
    Q_OBJECT

private slots:
    void writesTheFileAfterASplit();
    void readsNamesAndOptionsWhenWriting();
    void cancelOrFailureKeepsTheCommand_data();
    void cancelOrFailureKeepsTheCommand();
    void replacesAnExistingFileWithoutAsking();

private:
    // Starts the program with its pieces' folder in the temporary folder and
    // splits a 3000000-byte Setup.exe into three pieces.
    static TMain &splitSetupExe(AppFixture &app, bool deletePieces);
    // The batch file's lines, decoded from Windows-1252 and cut at CR LF.
    static QStringList batchLines(const QString &path);
};

TMain &TestBatchCommand::splitSetupExe(AppFixture &app, bool deletePieces)
{
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), app.files.path());
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    app.settings.store(QStringLiteral("DelFile"), QStringLiteral("RemoveSmallFiles"), deletePieces ? 1 : 0);
    TMain &window = app.start();
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Setup.exe"), AppFixture::pattern(3000000)));
    window.ChooseSplitAFile->trigger();
    window.DoSplit->trigger();
    app.dialogs.clear();
    return window;
}

QStringList TestBatchCommand::batchLines(const QString &path)
{
    const QByteArray bytes = AppFixture::read(path);
    if (!bytes.endsWith("\r\n"))
        return {};
    QStringDecoder decoder("windows-1252");
    QStringList lines = QString(decoder(bytes)).split(QStringLiteral("\r\n"));
    lines.removeLast();   // after the last CR LF
    return lines;
}

void TestBatchCommand::writesTheFileAfterASplit()
{
    AppFixture app;
    TMain &window = splitSetupExe(app, true);
    QVERIFY(window.CreateUnsnabberFile->isEnabled() && window.SelfUnitBtn->isEnabled());

    const QString batch = app.path(QStringLiteral("SelfUnit.bat"));
    app.dialogs.answerFile(batch);
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    window.CreateUnsnabberFile->trigger();

    QCOMPARE(app.dialogs.requests.size(), 1);
    const ScriptedDialogs::Request save = app.dialogs.last();
    QCOMPARE(save.kind, ScriptedDialogs::Kind::SaveFile);
    QCOMPARE(save.caption, QStringLiteral("Create a self-uniting file (optional)"));
    QCOMPARE(save.filter, QStringLiteral("*.bat|*.bat"));
    QCOMPARE(save.folder, app.files.path());
    QCOMPARE(save.proposedName, QStringLiteral("SelfUnit.bat"));

    const QStringList lines = batchLines(batch);
    QCOMPARE(lines.size(), 27);
    QCOMPARE(lines.at(2), QStringLiteral("echo Self-uniting file for: Setup.exe (3000000 bytes)"));
    QVERIFY2(lines.at(3).startsWith(QStringLiteral("echo Created by The File Snabber; ") + today + QLatin1Char(' ')),
             qPrintable(lines.at(3)));
    QCOMPARE(lines.mid(15, 5), (QStringList{
        QStringLiteral("copy/b \"Setup.exe.Snabbed_1\" + \"Setup.exe.Snabbed_2\" \"Setup.exe\""),
        QStringLiteral("if not errorlevel 1 del \"Setup.exe.Snabbed_1\""),
        QStringLiteral("if not errorlevel 1 del \"Setup.exe.Snabbed_2\""),
        QStringLiteral("copy/b \"Setup.exe\" + \"Setup.exe.Snabbed_3\" \"Setup.exe\""),
        QStringLiteral("if not errorlevel 1 del \"Setup.exe.Snabbed_3\"")}));
    QCOMPARE(lines.last(), QStringLiteral("if exist \"Setup.exe\" echo above! It should be 3000000 bytes."));

    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("Self-uniting file created"));
    QVERIFY(!window.CreateUnsnabberFile->isEnabled() && !window.SelfUnitBtn->isEnabled());
    QVERIFY(app.dialogs.messages().isEmpty());
}

void TestBatchCommand::readsNamesAndOptionsWhenWriting()
{
    AppFixture app;
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), app.files.path());
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    TMain &window = app.start();
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Setup.exe"), AppFixture::pattern(3000000)));
    window.ChooseSplitAFile->trigger();
    // The pieces go under another name.
    app.dialogs.answerFile(app.path(QStringLiteral("Disk copy")));
    window.FindPlaceToSmallFiles->trigger();
    window.DoSplit->trigger();
    QVERIFY(QFile::exists(app.path(QStringLiteral("Disk copy.Snabbed_3"))));

    // What changed after the split is what the file names.
    window.Ending = QStringLiteral(".part");
    app.job().PieceCount = 2;
    window.RemoveSmallClick();
    const QString batch = app.path(QStringLiteral("Join me.bat"));
    app.dialogs.answerFile(batch);
    window.SelfUnitBtn->click();

    const QStringList lines = batchLines(batch);
    QCOMPARE(lines.size(), 25);
    QCOMPARE(lines.at(2), QStringLiteral("echo Self-uniting file for: Setup.exe (3000000 bytes)"));
    QCOMPARE(lines.mid(15, 3), (QStringList{
        QStringLiteral("copy/b \"Disk copy.part1\" + \"Disk copy.part2\" \"Setup.exe\""),
        QStringLiteral("if not errorlevel 1 del \"Disk copy.part1\""),
        QStringLiteral("if not errorlevel 1 del \"Disk copy.part2\"")}));
    QCOMPARE(lines.at(18), QString());
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("Self-uniting file created"));
}

void TestBatchCommand::cancelOrFailureKeepsTheCommand_data()
{
    QTest::addColumn<QString>("answer");   // empty: the dialog is cancelled
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("bigName");  // empty: Setup.exe as split
    QTest::addColumn<QString>("status");
    const QString english = QStringLiteral("Create a self-uniting file (optional)|Create a self-uniting file (optional)");
    const QString bat = QStringLiteral("SelfUnit.bat");
    QTest::newRow("cancelled") << QString() << 0 << QString() << english;
    QTest::newRow("missing folder") << QStringLiteral("missing/SelfUnit.bat") << 0 << QString() << english;
    QTest::newRow("a folder") << QStringLiteral("pieces") << 0 << QString() << english;
    // A quote would end the quoting of the name in the commands.
    QTest::newRow("quote in the name") << bat << 0 << QStringLiteral("Set\"up.exe") << english;
    QTest::newRow("German, cancelled") << QString() << 2 << QString()
        << QStringLiteral("Selbstherstellende Datei erstellen (optional)|Selbstherstellende Datei erstellen (optional)");
}

void TestBatchCommand::cancelOrFailureKeepsTheCommand()
{
    QFETCH(QString, answer);
    QFETCH(int, language);
    QFETCH(QString, bigName);
    QFETCH(QString, status);
    AppFixture app;
    TMain &window = splitSetupExe(app, false);
    const QString splitBig = app.job().BigPath;
    if (!bigName.isEmpty())
        app.job().BigPath = app.path(bigName);
    if (language == 2)
        window.LanguageGermanClick();
    QVERIFY(QDir(app.files.path()).mkdir(QStringLiteral("pieces")));
    const QStringList before = QDir(app.files.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    if (answer.isEmpty())
        app.dialogs.cancelFile();
    else
        app.dialogs.answerFile(app.path(answer));
    window.CreateUnsnabberFile->trigger();

    QCOMPARE(window.StatusPanel1->text(), status);
    QVERIFY(window.CreateUnsnabberFile->isEnabled() && window.SelfUnitBtn->isEnabled());
    QVERIFY(app.dialogs.messages().isEmpty());
    QCOMPARE(QDir(app.files.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QVERIFY(QDir(app.path(QStringLiteral("pieces"))).isEmpty());

    // The command is still there to be used.
    app.job().BigPath = splitBig;
    app.dialogs.answerFile(app.path(QStringLiteral("SelfUnit.bat")));
    window.CreateUnsnabberFile->trigger();
    QVERIFY(QFile::exists(app.path(QStringLiteral("SelfUnit.bat"))));
    QVERIFY(!window.CreateUnsnabberFile->isEnabled());
}

void TestBatchCommand::replacesAnExistingFileWithoutAsking()
{
    AppFixture app;
    TMain &window = splitSetupExe(app, false);
    const QString batch = app.makeFile(QStringLiteral("SelfUnit.bat"), QByteArray(100000, 'x'));
    app.dialogs.answerFile(batch);
    window.CreateUnsnabberFile->trigger();

    QCOMPARE(app.dialogs.requests.size(), 1);   // the save dialog, and no question
    const QStringList lines = batchLines(batch);
    QCOMPARE(lines.size(), 24);
    QCOMPARE(lines.first(), QStringLiteral("@echo off"));
    QCOMPARE(lines.mid(15, 2), (QStringList{
        QStringLiteral("copy/b \"Setup.exe.Snabbed_1\" + \"Setup.exe.Snabbed_2\" \"Setup.exe\""),
        QStringLiteral("copy/b \"Setup.exe\" + \"Setup.exe.Snabbed_3\" \"Setup.exe\"")}));
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("Self-uniting file created"));
}

QTEST_MAIN(TestBatchCommand)
#include "tst_batchcommand.moc"
