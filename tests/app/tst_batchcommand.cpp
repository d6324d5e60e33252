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
    void refusalIsExplained_data();
    void refusalIsExplained();
    void writesAShellScript();

private:
    // Starts the program with its pieces' folder in the temporary folder and
    // splits a 3000000-byte Setup.exe into three pieces.
    static TMain &splitSetupExe(AppFixture &app, bool deletePieces);
    // The batch file's lines, cut at CR LF.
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
    waitForTransfer(window);
    app.dialogs.clear();
    return window;
}

QStringList TestBatchCommand::batchLines(const QString &path)
{
    const QByteArray bytes = AppFixture::read(path);
    if (!bytes.endsWith("\r\n"))
        return {};
    // Code page 850 holds the same letters as Latin-1 on other places; the
    // tests name files in ASCII.
    QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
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
    // The short date with its year in four digits.
    const QString today = QLocale().toString(QDate::currentDate(),
                                             QLocale().dateFormat(QLocale::ShortFormat).replace(QStringLiteral("yy"), QStringLiteral("yyyy")));
    window.CreateUnsnabberFile->trigger();

    QCOMPARE(app.dialogs.requests.size(), 1);
    const ScriptedDialogs::Request save = app.dialogs.last();
    QCOMPARE(save.kind, ScriptedDialogs::Kind::SaveFile);
    QCOMPARE(save.caption, QStringLiteral("Create a self-uniting file (optional)"));
    QCOMPARE(save.filter, QStringLiteral("Batch file for Windows (*.bat)|*.bat|Shell script (*.sh)|*.sh"));
    QCOMPARE(save.folder, app.files.path());
    QCOMPARE(save.proposedName, QStringLiteral("SelfUnit.bat"));

    const QStringList lines = batchLines(batch);
    QCOMPARE(lines.size(), 47);
    QCOMPARE(lines.at(5), QStringLiteral("echo Self-uniting file for: Setup.exe (3000000 bytes)"));
    QVERIFY2(lines.at(6).startsWith(QStringLiteral("echo Created by The File Snabber; ") + today + QLatin1Char(' ')),
             qPrintable(lines.at(6)));
    QCOMPARE(lines.mid(25, 2), (QStringList{
        QStringLiteral("copy/b \"Setup.exe.Snabbed_1\" + \"Setup.exe.Snabbed_2\" \"Setup.exe\""),
        QStringLiteral("copy/b \"Setup.exe\" + \"Setup.exe.Snabbed_3\" \"Setup.exe\"")}));
    QCOMPARE(lines.mid(30, 3), (QStringList{
        QStringLiteral("del \"Setup.exe.Snabbed_1\""),
        QStringLiteral("del \"Setup.exe.Snabbed_2\""),
        QStringLiteral("del \"Setup.exe.Snabbed_3\"")}));
    QCOMPARE(lines.at(38), QStringLiteral("if exist \"Setup.exe\" echo above! It should be 3000000 bytes."));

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
    QVERIFY(waitForTransfer(window));
    QVERIFY(QFile::exists(app.path(QStringLiteral("Disk copy.Snabbed_3"))));

    // What changed after the split is what the file names.
    window.Ending = QStringLiteral(".part");
    app.job().PieceCount = 2;
    window.RemoveSmallClick();
    const QString batch = app.path(QStringLiteral("Join me.bat"));
    app.dialogs.answerFile(batch);
    window.SelfUnitBtn->click();

    const QStringList lines = batchLines(batch);
    QCOMPARE(lines.size(), 43);
    QCOMPARE(lines.at(5), QStringLiteral("echo Self-uniting file for: Setup.exe (3000000 bytes)"));
    QCOMPARE(lines.mid(18, 5), (QStringList{
        QStringLiteral("if not exist \"Disk copy.part1\" echo File is missing: Disk copy.part1"),
        QStringLiteral("if not exist \"Disk copy.part2\" echo File is missing: Disk copy.part2"),
        QStringLiteral("if not exist \"Disk copy.part1\" goto failed"),
        QStringLiteral("if not exist \"Disk copy.part2\" goto failed"),
        QString()}));
    QCOMPARE(lines.at(23), QStringLiteral("copy/b \"Disk copy.part1\" + \"Disk copy.part2\" \"Setup.exe\""));
    QCOMPARE(lines.mid(27, 2), (QStringList{
        QStringLiteral("del \"Disk copy.part1\""), QStringLiteral("del \"Disk copy.part2\"")}));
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
    QTest::newRow("German, cancelled") << QString() << 2 << QString()
        << QStringLiteral("Selbstzusammenfügende Datei erstellen (optional)|Selbstzusammenfügende Datei erstellen (optional)");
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
    QCOMPARE(lines.size(), 44);
    QCOMPARE(lines.first(), QStringLiteral("@echo off"));
    QCOMPARE(lines.mid(25, 2), (QStringList{
        QStringLiteral("copy/b \"Setup.exe.Snabbed_1\" + \"Setup.exe.Snabbed_2\" \"Setup.exe\""),
        QStringLiteral("copy/b \"Setup.exe\" + \"Setup.exe.Snabbed_3\" \"Setup.exe\"")}));
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("Self-uniting file created"));
}

void TestBatchCommand::refusalIsExplained_data()
{
    QTest::addColumn<QString>("bigName");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("Cyrillic, English") << QStringLiteral("файл.bin") << 0
        << QStringLiteral("This name holds a character that a batch file for Windows cannot hold: файл.bin");
    QTest::newRow("Japanese, Swedish") << QStringLiteral("日本.bin") << 1
        << QStringLiteral("Namnet innehåller ett tecken som en batchfil för Windows inte kan innehålla: 日本.bin");
    QTest::newRow("climbs out, German") << QStringLiteral("..\\..\\Windows\\notepad.exe") << 2
        << QStringLiteral("Windows kann keine Datei mit diesem Namen speichern: ..\\..\\Windows\\notepad.exe");
    QTest::newRow("greater than") << QStringLiteral("x>y.bin") << 0
        << QStringLiteral("Windows cannot hold a file of this name: x>y.bin");
    QTest::newRow("device") << QStringLiteral("aux.c") << 0
        << QStringLiteral("Windows cannot hold a file of this name: aux.c");
}

// A name the batch file cannot hold is said in a box, in the program's
// language; nothing is written and the command stays.
void TestBatchCommand::refusalIsExplained()
{
    QFETCH(QString, bigName);
    QFETCH(int, language);
    QFETCH(QString, text);
    AppFixture app;
    TMain &window = splitSetupExe(app, true);
    app.job().BigPath = app.path(bigName);
    if (language == 1)
        window.LanguageSwedishClick();
    if (language == 2)
        window.LanguageGermanClick();
    const QStringList before = QDir(app.files.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    app.dialogs.answerFile(app.path(QStringLiteral("SelfUnit.bat")));
    window.CreateUnsnabberFile->trigger();

    QCOMPARE(app.dialogs.messages().size(), 1);
    const ScriptedDialogs::Request box = app.dialogs.messages().constFirst();
    QCOMPARE(box.caption, Msg(253));
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, DialogServices::Icon::Warning);
    QCOMPARE(window.StatusPanel1->text(), Msg(256));
    QVERIFY(window.CreateUnsnabberFile->isEnabled() && window.SelfUnitBtn->isEnabled());
    QCOMPARE(QDir(app.files.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);

    // The shell script has no such bounds.
    app.dialogs.answerFile(app.path(QStringLiteral("SelfUnit.sh")));
    window.CreateUnsnabberFile->trigger();
    QCOMPARE(app.dialogs.messages().size(), 1);
    QVERIFY(QFile::exists(app.path(QStringLiteral("SelfUnit.sh"))));
}

void TestBatchCommand::writesAShellScript()
{
    AppFixture app;
    TMain &window = splitSetupExe(app, true);
    const QString script = app.path(QStringLiteral("Join me.SH"));
    app.dialogs.answerFile(script);
    window.SelfUnitBtn->click();

    const QByteArray bytes = AppFixture::read(script);
    QVERIFY(bytes.startsWith("#!/bin/sh\n"));
    QVERIFY(!bytes.contains('\r'));
    QVERIFY(bytes.contains("\ncat -- 'Setup.exe.Snabbed_3' >> 'Setup.exe' || failed\n"));
    QVERIFY(bytes.contains("\n    rm -f -- 'Setup.exe.Snabbed_1'\n"));
    QVERIFY(QFile::permissions(script) & QFileDevice::ExeOwner);
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("Self-uniting file created"));
    QVERIFY(!window.CreateUnsnabberFile->isEnabled());
    QVERIFY(app.dialogs.messages().isEmpty());
}

QTEST_MAIN(TestBatchCommand)
#include "tst_batchcommand.moc"
