#include "batch/BatchFile.h"
#include "i18n/Help.h"
#include "i18n/MessageTexts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QSet>
#include <QTimeZone>

Q_DECLARE_METATYPE(BatchFileInput)

namespace {

BatchFileInput setupExe(int count, bool deletePieces)
{
    BatchFileInput input;
    input.pieceCount = count;
    input.bigName = QStringLiteral("Setup.exe");
    input.pieceBaseName = QStringLiteral("Setup.exe");
    input.naming = QStringLiteral(".Snabbed_");
    input.bigSize = 2500000;
    input.deletePieces = deletePieces;
    input.createdAt = QStringLiteral("1998-12-21 10:35:00");
    return input;
}

// Lines before the first check of a piece, and after the last deletion.
constexpr qsizetype HeadLines = 18;
constexpr qsizetype TailLines = 14;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

// The self-uniting batch file: its text in every language and for every
// number of pieces, the names it may hold, and the bytes it leaves on disk.
class TestBatchFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void workedExample();
    void copyBlock_data();
    void copyBlock();
    void languages_data();
    void languages();
    void namesThatChangeTheCommands_data();
    void namesThatChangeTheCommands();
    void refusals_data();
    void refusals();

    void bytesOnDisk();
    void codePage850_data();
    void codePage850();
    void shellScriptOnDisk();
    void replacesAnExistingFile();
    void notWritten_data();
    void notWritten();
    void neverReplacesANeededFile_data();
    void neverReplacesANeededFile();

    void dateAndTime_data();
    void dateAndTime();
    void dateInTheFilesLanguage();
};

void TestBatchFile::initTestCase()
{
    Help().FillCatalogue(QStringLiteral(".Snabbed_"));
}

void TestBatchFile::cleanup()
{
    LanguageIndex = 0;
    QLocale::setDefault(QLocale::system());
}

void TestBatchFile::workedExample()
{
    const QStringList expected = {
        QStringLiteral("@echo off"),
        QStringLiteral("setlocal EnableExtensions DisableDelayedExpansion"),
        QStringLiteral("for /f \"tokens=2 delims=:.\" %%c in ('chcp') do set \"SnabberCodePage=%%c\""),
        QStringLiteral("chcp 850 >nul"),
        QStringLiteral("echo ==========================================================="),
        QStringLiteral("echo Self-uniting file for: Setup.exe (2500000 bytes)"),
        QStringLiteral("echo Created by The File Snabber; 1998-12-21 10:35:00"),
        QStringLiteral("echo ..."),
        QStringLiteral("echo Before running this batch file, it has to be placed"),
        QStringLiteral("echo together with all smaller files at the same directory"),
        QStringLiteral("echo (for example C:\\TEMP). Then run it and the restored"),
        QStringLiteral("echo file will also be placed at this directory."),
        QStringLiteral("echo ==========================================================="),
        QString(),
        QStringLiteral("pause"),
        QString(),
        QStringLiteral("echo Restores the file..."),
        QString(),
        QStringLiteral("if not exist \"Setup.exe.Snabbed_1\" echo File is missing: Setup.exe.Snabbed_1"),
        QStringLiteral("if not exist \"Setup.exe.Snabbed_2\" echo File is missing: Setup.exe.Snabbed_2"),
        QStringLiteral("if not exist \"Setup.exe.Snabbed_3\" echo File is missing: Setup.exe.Snabbed_3"),
        QStringLiteral("if not exist \"Setup.exe.Snabbed_1\" goto failed"),
        QStringLiteral("if not exist \"Setup.exe.Snabbed_2\" goto failed"),
        QStringLiteral("if not exist \"Setup.exe.Snabbed_3\" goto failed"),
        QString(),
        QStringLiteral("copy/b \"Setup.exe.Snabbed_1\" + \"Setup.exe.Snabbed_2\" \"Setup.exe\""),
        QStringLiteral("copy/b \"Setup.exe\" + \"Setup.exe.Snabbed_3\" \"Setup.exe\""),
        QString(),
        QStringLiteral("for %%F in (\"Setup.exe\") do if not \"%%~zF\"==\"2500000\" echo The restored file does not have the size of 2500000 bytes."),
        QStringLiteral("for %%F in (\"Setup.exe\") do if not \"%%~zF\"==\"2500000\" goto failed"),
        QStringLiteral("del \"Setup.exe.Snabbed_1\""),
        QStringLiteral("del \"Setup.exe.Snabbed_2\""),
        QStringLiteral("del \"Setup.exe.Snabbed_3\""),
        QString(),
        QStringLiteral("if exist \"Setup.exe\" echo The file is restored!"),
        QString(),
        QStringLiteral("if exist \"Setup.exe\" dir \"Setup.exe\""),
        QStringLiteral("if exist \"Setup.exe\" echo Check the size of Setup.exe"),
        QStringLiteral("if exist \"Setup.exe\" echo above! It should be 2500000 bytes."),
        QStringLiteral("chcp %SnabberCodePage% >nul 2>nul"),
        QStringLiteral("exit /b 0"),
        QString(),
        QStringLiteral(":failed"),
        QStringLiteral("echo Could not restore the big file!"),
        QStringLiteral("echo No smaller file has been deleted."),
        QStringLiteral("chcp %SnabberCodePage% >nul 2>nul"),
        QStringLiteral("exit /b 1"),
    };
    QCOMPARE(BatchFileLines(setupExe(3, true)), expected);
    QCOMPARE(QString(59, QLatin1Char('=')), expected.at(4).mid(5));
}

void TestBatchFile::copyBlock_data()
{
    QTest::addColumn<BatchFileInput>("input");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("one piece") << setupExe(1, false) << QStringList{
        QStringLiteral("copy/b \"Setup.exe.Snabbed_1\" \"Setup.exe\"")};
    QTest::newRow("no plan names piece 1") << setupExe(0, false) << QStringList{
        QStringLiteral("copy/b \"Setup.exe.Snabbed_1\" \"Setup.exe\"")};
    QTest::newRow("two pieces") << setupExe(2, false) << QStringList{
        QStringLiteral("copy/b \"Setup.exe.Snabbed_1\" + \"Setup.exe.Snabbed_2\" \"Setup.exe\"")};
    QTest::newRow("three pieces") << setupExe(3, true) << QStringList{
        QStringLiteral("copy/b \"Setup.exe.Snabbed_1\" + \"Setup.exe.Snabbed_2\" \"Setup.exe\""),
        QStringLiteral("copy/b \"Setup.exe\" + \"Setup.exe.Snabbed_3\" \"Setup.exe\"")};

    QStringList twelve = {QStringLiteral("copy/b \"Setup.exe.Snabbed_1\" + \"Setup.exe.Snabbed_2\" \"Setup.exe\"")};
    for (const char *n : {"3", "4", "5", "6", "7", "8", "9", "10", "11", "12"})
        twelve << QStringLiteral("copy/b \"Setup.exe\" + \"Setup.exe.Snabbed_%1\" \"Setup.exe\"").arg(QLatin1String(n));
    QTest::newRow("twelve pieces") << setupExe(12, false) << twelve;

    BatchFileInput ending = setupExe(2, true);
    ending.naming = QStringLiteral(".part");
    QTest::newRow("other ending") << ending << QStringList{
        QStringLiteral("copy/b \"Setup.exe.part1\" + \"Setup.exe.part2\" \"Setup.exe\"")};

    BatchFileInput base = setupExe(3, false);
    base.pieceBaseName = QStringLiteral("Disk copy");
    QTest::newRow("pieces under another name") << base << QStringList{
        QStringLiteral("copy/b \"Disk copy.Snabbed_1\" + \"Disk copy.Snabbed_2\" \"Setup.exe\""),
        QStringLiteral("copy/b \"Setup.exe\" + \"Disk copy.Snabbed_3\" \"Setup.exe\"")};
}

void TestBatchFile::copyBlock()
{
    QFETCH(BatchFileInput, input);
    QFETCH(QStringList, expected);
    const QStringList lines = BatchFileLines(input);
    const int pieces = qMax(1, input.pieceCount);
    // The lines before the checks, two for each piece, a blank, the copy
    // block, a blank, the size check and the deletions, then the tail.
    const qsizetype copies = HeadLines + 2 * pieces + 1;
    QCOMPARE(lines.mid(copies, expected.size()), expected);
    QCOMPARE(lines.at(copies - 1), QString());
    QCOMPARE(lines.at(copies + expected.size()), QString());
    const int deletions = input.deletePieces ? pieces : 0;
    QCOMPARE(lines.size(), copies + expected.size() + 1 + 2 + deletions + TailLines);
    QStringList dels;
    for (int i = 1; i <= deletions; ++i)
        dels << QStringLiteral("del \"") + input.pieceName(i) + QLatin1Char('"');
    QCOMPARE(lines.mid(lines.size() - TailLines - deletions, deletions), dels);
}

void TestBatchFile::languages_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("header");   // lines 6 and 7
    QTest::addColumn<QStringList>("tail");     // the last lines

    QTest::newRow("English") << 0
        << QStringList{QStringLiteral("echo Self-uniting file for: Setup.exe (2500000 bytes)"),
                       QStringLiteral("echo Created by The File Snabber; 1998-12-21 10:35:00")}
        << QStringList{QString(),
                       QStringLiteral("if exist \"Setup.exe\" echo The file is restored!"),
                       QString(),
                       QStringLiteral("if exist \"Setup.exe\" dir \"Setup.exe\""),
                       QStringLiteral("if exist \"Setup.exe\" echo Check the size of Setup.exe"),
                       QStringLiteral("if exist \"Setup.exe\" echo above! It should be 2500000 bytes."),
                       QStringLiteral("chcp %SnabberCodePage% >nul 2>nul"),
                       QStringLiteral("exit /b 0"),
                       QString(),
                       QStringLiteral(":failed"),
                       QStringLiteral("echo Could not restore the big file!"),
                       QStringLiteral("echo No smaller file has been deleted."),
                       QStringLiteral("chcp %SnabberCodePage% >nul 2>nul"),
                       QStringLiteral("exit /b 1")};
    QTest::newRow("Swedish") << 1
        << QStringList{QStringLiteral("echo Självåterskapande fil för: Setup.exe (2500000 byte)"),
                       QStringLiteral("echo Skapad av Filsnabbaren; 1998-12-21 10:35:00")}
        << QStringList{QString(),
                       QStringLiteral("if exist \"Setup.exe\" echo Filen är återskapad!"),
                       QString(),
                       QStringLiteral("if exist \"Setup.exe\" dir \"Setup.exe\""),
                       QStringLiteral("if exist \"Setup.exe\" echo Kolla storleken på Setup.exe"),
                       QStringLiteral("if exist \"Setup.exe\" echo ovan! Den ska vara på 2500000 byte."),
                       QStringLiteral("chcp %SnabberCodePage% >nul 2>nul"),
                       QStringLiteral("exit /b 0"),
                       QString(),
                       QStringLiteral(":failed"),
                       QStringLiteral("echo Kunde inte återskapa den stora filen!"),
                       QStringLiteral("echo Ingen av de mindre filerna har raderats."),
                       QStringLiteral("chcp %SnabberCodePage% >nul 2>nul"),
                       QStringLiteral("exit /b 1")};
    QTest::newRow("German") << 2
        << QStringList{QStringLiteral("echo Selbstherstellende Datei für: Setup.exe (2500000 Bytes)"),
                       QStringLiteral("echo Hergestellt von Dateisnabber; 1998-12-21 10:35:00")}
        << QStringList{QString(),
                       QStringLiteral("if exist \"Setup.exe\" echo Die Datei wurde wiederhergestellt!"),
                       QString(),
                       QStringLiteral("if exist \"Setup.exe\" dir \"Setup.exe\""),
                       QStringLiteral("if exist \"Setup.exe\" echo Untersuche die größe der Datei Setup.exe"),
                       QStringLiteral("if exist \"Setup.exe\" echo oberhalb! Den sollte 2500000 Bytes sein."),
                       QStringLiteral("chcp %SnabberCodePage% >nul 2>nul"),
                       QStringLiteral("exit /b 0"),
                       QString(),
                       QStringLiteral(":failed"),
                       QStringLiteral("echo Die große Datei konnte nicht wiederhergestellt werden!"),
                       QStringLiteral("echo Keine der kleineren Dateien wurde gelöscht."),
                       QStringLiteral("chcp %SnabberCodePage% >nul 2>nul"),
                       QStringLiteral("exit /b 1")};
}

void TestBatchFile::languages()
{
    QFETCH(int, language);
    QFETCH(QStringList, header);
    QFETCH(QStringList, tail);
    LanguageIndex = language;
    const QStringList lines = BatchFileLines(setupExe(3, false));

    // The same lines in every language; the German " sein" joins the last
    // line of the success.
    QCOMPARE(lines.size(), 44);
    QCOMPARE(lines.mid(5, 2), header);
    QCOMPARE(lines.mid(lines.size() - TailLines), tail);
    QCOMPARE(lines.at(7), QStringLiteral("echo ..."));
    QStringList guide;
    for (int n = 261; n <= 264; ++n)
        guide << QStringLiteral("echo ") + Msg(n);
    QCOMPARE(lines.mid(8, 4), guide);
    QCOMPARE(lines.at(16), QStringLiteral("echo ") + Msg(38));
    QCOMPARE(lines.at(HeadLines), QStringLiteral("if not exist \"Setup.exe.Snabbed_1\" echo ") + Msg(95)
                                      + QStringLiteral("Setup.exe.Snabbed_1"));
    QCOMPARE(lines.at(28), QStringLiteral("for %%F in (\"Setup.exe\") do if not \"%%~zF\"==\"2500000\" echo ")
                               + Msg(354) + QStringLiteral("2500000") + Msg(670) + QLatin1Char('.'));
}

void TestBatchFile::namesThatChangeTheCommands_data()
{
    QTest::addColumn<QString>("big");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QStringList>("expected");   // header, missing-piece check, copy, size check, size line

    QTest::newRow("percent") << QStringLiteral("100%done%.bin") << QStringLiteral(".Snabbed_")
        << QStringList{QStringLiteral("echo Self-uniting file for: 100%%done%%.bin (2500000 bytes)"),
                       QStringLiteral("if not exist \"100%%done%%.bin.Snabbed_1\" echo File is missing: 100%%done%%.bin.Snabbed_1"),
                       QStringLiteral("copy/b \"100%%done%%.bin.Snabbed_1\" \"100%%done%%.bin\""),
                       QStringLiteral("for %%F in (\"100%%done%%.bin\") do if not \"%%~zF\"==\"2500000\" goto failed"),
                       QStringLiteral("if exist \"100%%done%%.bin\" echo Check the size of 100%%done%%.bin")};
    QTest::newRow("command characters") << QStringLiteral("a&b^c;d,e=f!g!.bin") << QStringLiteral(".Snabbed_")
        << QStringList{QStringLiteral("echo Self-uniting file for: a^&b^^c;d,e=f!g!.bin (2500000 bytes)"),
                       QStringLiteral("if not exist \"a&b^c;d,e=f!g!.bin.Snabbed_1\" echo File is missing: a^&b^^c;d,e=f!g!.bin.Snabbed_1"),
                       QStringLiteral("copy/b \"a&b^c;d,e=f!g!.bin.Snabbed_1\" \"a&b^c;d,e=f!g!.bin\""),
                       QStringLiteral("for %%F in (\"a&b^c;d,e=f!g!.bin\") do if not \"%%~zF\"==\"2500000\" goto failed"),
                       QStringLiteral("if exist \"a&b^c;d,e=f!g!.bin\" echo Check the size of a^&b^^c;d,e=f!g!.bin")};
    QTest::newRow("brackets") << QStringLiteral("(mkdir injected) (1).bin") << QStringLiteral(".Snabbed_")
        << QStringList{QStringLiteral("echo Self-uniting file for: ^(mkdir injected^) ^(1^).bin (2500000 bytes)"),
                       QStringLiteral("if not exist \"(mkdir injected) (1).bin.Snabbed_1\" echo File is missing: ^(mkdir injected^) ^(1^).bin.Snabbed_1"),
                       QStringLiteral("copy/b \"(mkdir injected) (1).bin.Snabbed_1\" \"(mkdir injected) (1).bin\""),
                       QStringLiteral("for %%F in (\"(mkdir injected) (1).bin\") do if not \"%%~zF\"==\"2500000\" goto failed"),
                       QStringLiteral("if exist \"(mkdir injected) (1).bin\" echo Check the size of ^(mkdir injected^) ^(1^).bin")};
    QTest::newRow("percent in the ending") << QStringLiteral("Setup.exe") << QStringLiteral(".%TEMP%_")
        << QStringList{QStringLiteral("echo Self-uniting file for: Setup.exe (2500000 bytes)"),
                       QStringLiteral("if not exist \"Setup.exe.%%TEMP%%_1\" echo File is missing: Setup.exe.%%TEMP%%_1"),
                       QStringLiteral("copy/b \"Setup.exe.%%TEMP%%_1\" \"Setup.exe\""),
                       QStringLiteral("for %%F in (\"Setup.exe\") do if not \"%%~zF\"==\"2500000\" goto failed"),
                       QStringLiteral("if exist \"Setup.exe\" echo Check the size of Setup.exe")};
}

void TestBatchFile::namesThatChangeTheCommands()
{
    QFETCH(QString, big);
    QFETCH(QString, ending);
    QFETCH(QStringList, expected);
    BatchFileInput input = setupExe(1, true);
    input.bigName = big;
    input.pieceBaseName = big;
    input.naming = ending;
    const QStringList lines = BatchFileLines(input);
    QCOMPARE(lines.size(), 40);
    QCOMPARE((QStringList{lines.at(5), lines.at(18), lines.at(21), lines.at(24), lines.at(30)}), expected);
}

void TestBatchFile::refusals_data()
{
    QTest::addColumn<QString>("big");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("message");      // of the batch file's refusal; 0: none
    QTest::addColumn<QString>("named");    // the name the refusal shows
    QTest::addColumn<bool>("shellRefuses");
    const QString setup = QStringLiteral("Setup.exe");
    const QString snabbed = QStringLiteral(".Snabbed_");
    const QString piece1 = QStringLiteral("Setup.exe.Snabbed_1");

    QTest::newRow("plain") << setup << setup << snabbed << 0 << QString() << false;
    QTest::newRow("Swedish and German letters") << QStringLiteral("Größe_åäö.bin") << QStringLiteral("Größe_åäö.bin")
        << snabbed << 0 << QString() << false;
    QTest::newRow("Cyrillic") << QStringLiteral("файл.bin") << setup << snabbed << 350 << QStringLiteral("файл.bin") << false;
    QTest::newRow("Japanese pieces") << setup << QStringLiteral("日本.bin") << snabbed << 350
        << QStringLiteral("日本.bin.Snabbed_1") << false;
    QTest::newRow("euro sign") << QStringLiteral("5€.bin") << setup << snabbed << 350 << QStringLiteral("5€.bin") << false;
    QTest::newRow("en dash in the ending") << setup << setup << QStringLiteral("–") << 350
        << QStringLiteral("Setup.exe–1") << false;
    QTest::newRow("quote") << QStringLiteral("a\" & del *.* & \".bin") << setup << snabbed << 351
        << QStringLiteral("a\" & del *.* & \".bin") << false;
    QTest::newRow("greater than") << QStringLiteral("x>y.bin") << setup << snabbed << 351 << QStringLiteral("x>y.bin") << false;
    QTest::newRow("less than") << setup << QStringLiteral("x<y") << snabbed << 351 << QStringLiteral("x<y.Snabbed_1") << false;
    QTest::newRow("bar") << setup << setup << QStringLiteral("|") << 351 << QStringLiteral("Setup.exe|1") << false;
    QTest::newRow("backslash climbs out") << QStringLiteral("..\\..\\Windows\\notepad.exe") << setup << snabbed << 351
        << QStringLiteral("..\\..\\Windows\\notepad.exe") << false;
    QTest::newRow("colon") << QStringLiteral("C:evil.bin") << setup << snabbed << 351 << QStringLiteral("C:evil.bin") << false;
    QTest::newRow("wildcard star") << setup << QStringLiteral("Set*") << snabbed << 351 << QStringLiteral("Set*.Snabbed_1") << false;
    QTest::newRow("wildcard question mark") << QStringLiteral("Setup?.exe") << setup << snabbed << 351
        << QStringLiteral("Setup?.exe") << false;
    QTest::newRow("line feed") << QStringLiteral("Setup\ndel x.exe") << setup << snabbed << 351
        << QStringLiteral("Setup\ndel x.exe") << false;
    QTest::newRow("tab") << setup << QStringLiteral("Set\tup") << snabbed << 351 << QStringLiteral("Set\tup.Snabbed_1") << false;
    QTest::newRow("trailing dot") << QStringLiteral("Setup.") << setup << snabbed << 351 << QStringLiteral("Setup.") << false;
    QTest::newRow("trailing blank") << QStringLiteral("Setup ") << setup << snabbed << 351 << QStringLiteral("Setup ") << false;
    QTest::newRow("device") << QStringLiteral("CON") << setup << snabbed << 351 << QStringLiteral("CON") << false;
    QTest::newRow("device, small letters, extension") << QStringLiteral("nul.txt") << setup << snabbed << 351
        << QStringLiteral("nul.txt") << false;
    QTest::newRow("device before two extensions") << QStringLiteral("Aux.tar.gz") << setup << snabbed << 351
        << QStringLiteral("Aux.tar.gz") << false;
    QTest::newRow("device with a blank") << QStringLiteral("PRN .txt") << setup << snabbed << 351
        << QStringLiteral("PRN .txt") << false;
    QTest::newRow("serial port") << QStringLiteral("com1.bin") << setup << snabbed << 351 << QStringLiteral("com1.bin") << false;
    QTest::newRow("printer port") << QStringLiteral("LPT9") << setup << snabbed << 351 << QStringLiteral("LPT9") << false;
    QTest::newRow("pieces named as ports") << setup << QStringLiteral("COM") << QString() << 351 << QStringLiteral("COM1") << false;
    QTest::newRow("no device: COM10") << QStringLiteral("COM10") << setup << snabbed << 0 << QString() << false;
    QTest::newRow("no device: CONSOLE") << QStringLiteral("CONSOLE.txt") << setup << snabbed << 0 << QString() << false;
    QTest::newRow("no device: COM0") << QStringLiteral("COM0") << setup << snabbed << 0 << QString() << false;
    QTest::newRow("big file named as a piece") << piece1 << setup << snabbed << 352 << piece1 << true;
    QTest::newRow("big file named as a piece, other case") << QStringLiteral("SETUP.EXE.snabbed_3") << setup << snabbed
        << 352 << QStringLiteral("SETUP.EXE.snabbed_3") << false;
}

void TestBatchFile::refusals()
{
    QFETCH(QString, big);
    QFETCH(QString, base);
    QFETCH(QString, ending);
    QFETCH(int, message);
    QFETCH(QString, named);
    QFETCH(bool, shellRefuses);
    BatchFileInput input = setupExe(3, true);
    input.bigName = big;
    input.pieceBaseName = base;
    input.naming = ending;

    LanguageIndex = 2;
    const QString refusal = BatchFileRefusal(input);
    QCOMPARE(refusal, message == 0 ? QString() : Msg(message) + named);
    QCOMPARE(BatchFileLines(input).isEmpty(), message != 0);
    QCOMPARE(ShellScriptRefusal(input).isEmpty(), !shellRefuses);
    QCOMPARE(ShellScriptLines(input).isEmpty(), shellRefuses);
}

void TestBatchFile::bytesOnDisk()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SelfUnit.bat"));
    QVERIFY(WriteBatchFile(path, {QStringLiteral("echo åäö"), QString(), QStringLiteral("ÅÄÖüÜßé£ø")}));
    QCOMPARE(readAll(path), QByteArray("echo \x86\x84\x94\r\n\r\n\x8f\x8e\x99\x81\x9a\xe1\x82\x9c\x9b\r\n"));

    // A whole Swedish file: every line ends in CR LF, the last one too, and
    // nothing follows.
    LanguageIndex = 1;
    const QStringList lines = BatchFileLines(setupExe(3, false));
    QVERIFY(WriteBatchFile(path, lines));
    const QByteArray bytes = readAll(path);
    QVERIFY(bytes.endsWith("exit /b 1\r\n"));
    QCOMPARE(bytes.count("\r\n"), lines.size());
    QCOMPARE(bytes.count('\n'), lines.size());
    QCOMPARE(bytes.count('\r'), lines.size());
    QVERIFY(bytes.contains("\r\necho Sj\x84lv\x86terskapande fil f\x94r: Setup.exe (2500000 byte)\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("SelfUnit.bat")});
}

void TestBatchFile::codePage850_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");
    QTest::newRow("ASCII") << QStringLiteral("Setup (1).exe") << true;
    QTest::newRow("every Latin-1 letter") << QStringLiteral("ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõöøùúûüýþÿ") << true;
    QTest::newRow("signs") << QStringLiteral("¡¢£¤¥¦§¨©ª«¬®¯°±²³´µ¶·¸¹º»¼½¾¿×÷ƒı") << true;
    QTest::newRow("euro") << QStringLiteral("€") << false;
    QTest::newRow("curly quote") << QStringLiteral("It’s") << false;
    QTest::newRow("Polish") << QStringLiteral("Łódź") << false;
}

void TestBatchFile::codePage850()
{
    QFETCH(QString, text);
    QFETCH(bool, fits);
    QCOMPARE(FitsCodePage850(text), fits);
    if (fits) {
        // Every character has a byte of its own.
        const QByteArray bytes = ToCodePage850(text);
        QCOMPARE(bytes.size(), text.size());
        QCOMPARE(QSet<char>(bytes.cbegin(), bytes.cend()).size(), QSet<QChar>(text.cbegin(), text.cend()).size());
    }
}

void TestBatchFile::shellScriptOnDisk()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SelfUnit.sh"));
    LanguageIndex = 2;
    BatchFileInput input = setupExe(3, true);
    input.bigName = QStringLiteral("Größe 'x'.bin");
    input.pieceBaseName = input.bigName;
    const QStringList lines = ShellScriptLines(input);
    QVERIFY(WriteShellScript(path, lines));
    const QByteArray bytes = readAll(path);
    QVERIFY(bytes.startsWith("#!/bin/sh\n"));
    QVERIFY(!bytes.contains('\r'));
    QCOMPARE(bytes.count('\n'), lines.size());
    QVERIFY(bytes.contains("\nprintf '%s\\n' 'Selbstherstellende Datei f\xc3\xbcr: Gr\xc3\xb6\xc3\x9f" "e '\\''x'\\''.bin (2500000 Bytes)'\n"));
    QVERIFY(bytes.contains("\ncat -- 'Gr\xc3\xb6\xc3\x9f" "e '\\''x'\\''.bin.Snabbed_3' >> 'Gr\xc3\xb6\xc3\x9f" "e '\\''x'\\''.bin' || failed\n"));
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    QVERIFY(permissions & QFileDevice::ExeOwner);
    QCOMPARE(bool(permissions & QFileDevice::ExeOther), bool(permissions & QFileDevice::ReadOther));

    // A lone surrogate has no UTF-8 form.
    QVERIFY(!WriteShellScript(dir.filePath(QStringLiteral("other.sh")), {QString(QChar(0xd800))}));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("other.sh"))));
}

void TestBatchFile::replacesAnExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SelfUnit.bat"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(10000, 'x'));
    }
    QVERIFY(WriteBatchFile(path, {QStringLiteral("pause")}));
    QCOMPARE(readAll(path), QByteArray("pause\r\n"));

    // A link under the name is replaced itself, never written through, and
    // the script is made executable without following one.
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    const QString script = dir.filePath(QStringLiteral("SelfUnit.sh"));
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("precious\n");
    }
    QVERIFY(QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QFileDevice::Permissions victimPermissions = QFile::permissions(victim);
    QVERIFY(QFile::remove(path));
    for (const QString &name : {path, script})
        QVERIFY(QFile::link(victim, name));
    QVERIFY(WriteBatchFile(path, {QStringLiteral("pause")}));
    QVERIFY(WriteShellScript(script, {QStringLiteral("#!/bin/sh")}));
    QVERIFY(!QFileInfo(path).isSymLink());
    QVERIFY(!QFileInfo(script).isSymLink());
    QCOMPARE(readAll(path), QByteArray("pause\r\n"));
    QCOMPARE(readAll(script), QByteArray("#!/bin/sh\n"));
    QVERIFY(QFile::permissions(script) & QFileDevice::ExeOwner);
    QCOMPARE(readAll(victim), QByteArray("precious\n"));
    QCOMPARE(QFile::permissions(victim), victimPermissions);
}

void TestBatchFile::notWritten_data()
{
    QTest::addColumn<QString>("name");        // under the temporary folder
    QTest::addColumn<QStringList>("lines");
    const QStringList plain = {QStringLiteral("@echo off")};
    QTest::newRow("missing folder") << QStringLiteral("missing/SelfUnit.bat") << plain;
    QTest::newRow("a folder") << QStringLiteral("folder") << plain;
    QTest::newRow("under a file") << QStringLiteral("old.bat/SelfUnit.bat") << plain;
    // A name the code page cannot hold would name another file.
    QTest::newRow("outside the code page") << QStringLiteral("old.bat")
        << QStringList{QStringLiteral("@echo off"), QStringLiteral("del \"\u4e2d.bin.Snabbed_1\"")};
}

void TestBatchFile::notWritten()
{
    QFETCH(QString, name);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QByteArray old("old text\r\n");
    {
        QFile file(dir.filePath(QStringLiteral("old.bat")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QVERIFY(!WriteBatchFile(dir.filePath(name), lines));
    // Nothing new, nothing half-written, and an existing file untouched.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QCOMPARE(readAll(dir.filePath(QStringLiteral("old.bat"))), old);
    QVERIFY(QDir(dir.filePath(QStringLiteral("folder"))).isEmpty());
}

void TestBatchFile::neverReplacesANeededFile_data()
{
    QTest::addColumn<QString>("target");   // under the pieces' folder, or "big/" for the big file's folder
    QTest::newRow("a piece") << QStringLiteral("Setup.exe.Snabbed_2");
    QTest::newRow("the file to rebuild") << QStringLiteral("Setup.exe");
    QTest::newRow("the big file") << QStringLiteral("big/Setup.exe");
    QTest::newRow("a piece by another way") << QStringLiteral("link/Setup.exe.Snabbed_1");
    QTest::newRow("the last piece by another way") << QStringLiteral("link/Setup.exe.Snabbed_3");
}

void TestBatchFile::neverReplacesANeededFile()
{
    QFETCH(QString, target);
    QTemporaryDir dir;
    QDir folder(dir.path());
    QVERIFY(folder.mkdir(QStringLiteral("big")));
    QVERIFY(QFile::link(dir.path(), dir.filePath(QStringLiteral("link"))));
    BatchFileInput input = setupExe(3, true);
    const QString bigPath = dir.filePath(QStringLiteral("big/Setup.exe"));
    QStringList files = {bigPath};
    for (int i = 1; i <= 3; ++i)
        files << dir.filePath(input.pieceName(i));
    for (const QString &file : files) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("piece");
    }
    const QString path = dir.filePath(target);
    const SelfUnitingOutcome outcome = WriteSelfUnitingFile(path, SelfUnitingKind::Batch, input, dir.path(), bigPath);
    QVERIFY(!outcome.written);
    QCOMPARE(outcome.refusal, Msg(353) + QDir::toNativeSeparators(path));
    for (const QString &file : files)
        QCOMPARE(readAll(file), QByteArray("piece"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Setup.exe"))));
}

void TestBatchFile::dateAndTime_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("Swedish") << QStringLiteral("sv_SE") << QStringLiteral("1998-12-21 10:35:00");
    QTest::newRow("German") << QStringLiteral("de_DE") << QStringLiteral("21.12.1998 10:35:00");
    QTest::newRow("American") << QStringLiteral("en_US") << QStringLiteral("12/21/1998 10:35:00 AM");
    QTest::newRow("British") << QStringLiteral("en_GB") << QStringLiteral("21/12/1998 10:35:00");
    // Letters outside the code page: the digits alone.
    QTest::newRow("Japanese") << QStringLiteral("ja_JP") << QStringLiteral("1998-12-21 10:35:00");
    QTest::newRow("Arabic") << QStringLiteral("ar_EG") << QStringLiteral("1998-12-21 10:35:00");
}

void TestBatchFile::dateAndTime()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    const QDateTime moment(QDate(1998, 12, 21), QTime(10, 35, 0), QTimeZone::utc());
    QCOMPARE(BatchFileDateTime(moment, QLocale(locale)), text);
    // Whatever the machine's zone, none is named.
    QCOMPARE(BatchFileDateTime(moment.toLocalTime(), QLocale(locale)).contains(QLatin1String("UTC")), false);
}

// The file's date speaks the file's language, whatever the desktop's locale
// (unless that is of the same language, whose own form is kept).
void TestBatchFile::dateInTheFilesLanguage()
{
    const QDateTime moment(QDate(1998, 12, 21), QTime(10, 35, 0), QTimeZone::utc());
    const int before = LanguageIndex;
    for (int language : {0, 1, 2}) {
        LanguageIndex = language;
        const QLocale locale = LanguageLocale(language);
        QCOMPARE(locale.language(), language == 1 ? QLocale::Swedish
                                    : language == 2 ? QLocale::German
                                                    : QLocale::English);
        QCOMPARE(BatchFileDateTime(moment), BatchFileDateTime(moment, locale));
    }
    if (QLocale::system().language() != QLocale::Swedish) {
        LanguageIndex = 1;
        QCOMPARE(BatchFileDateTime(moment), QStringLiteral("1998-12-21 10:35:00"));
    }
    if (QLocale::system().language() != QLocale::German) {
        LanguageIndex = 2;
        QCOMPARE(BatchFileDateTime(moment), QStringLiteral("21.12.1998 10:35:00"));
    }
    LanguageIndex = before;
}

QTEST_APPLESS_MAIN(TestBatchFile)
#include "tst_batchfile.moc"
