#include "check/CheckFile.h"
#include "check/Sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// The check file's name, its text in the format of sha256sum, and its reading.
class TestCheckFile : public QObject
{
    Q_OBJECT

private slots:
    void nameAfterTheSeries_data();
    void nameAfterTheSeries();
    void knownSums_data();
    void knownSums();
    void textIsWhatSha256sumWrites();
    void readsWhatItWrites();
    void readsOtherWritersForms();
    void refusesLinesOutOfFormat_data();
    void refusesLinesOutOfFormat();
    void piecesOfTheSeries_data();
    void piecesOfTheSeries();
    void writtenWholeOrNotAtAll();
    void neverWrittenThroughALink();
};

namespace {

QByteArray sumOf(const QByteArray &bytes)
{
    Sha256 sum;
    sum.add(bytes.constData(), bytes.size());
    return sum.result();
}

CheckEntry entry(const QByteArray &bytes, const QString &name)
{
    return {sumOf(bytes), name};
}

} // namespace

void TestCheckFile::nameAfterTheSeries_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("path");
    QTest::newRow("standard ending") << QStringLiteral(".Snabbed_")
                                     << QStringLiteral("/t/Setup.exe.Snabbed.sha256");
    QTest::newRow("no underscore") << QStringLiteral(".part")
                                   << QStringLiteral("/t/Setup.exe.part.sha256");
    QTest::newRow("several underscores") << QStringLiteral("-part__")
                                         << QStringLiteral("/t/Setup.exe-part.sha256");
    QTest::newRow("inner underscore kept") << QStringLiteral("_p_q")
                                           << QStringLiteral("/t/Setup.exe_p_q.sha256");
    QTest::newRow("only underscores") << QStringLiteral("__")
                                      << QStringLiteral("/t/Setup.exe__.sha256");
    QTest::newRow("a dot") << QStringLiteral(".") << QStringLiteral("/t/Setup.exe..sha256");
}

void TestCheckFile::nameAfterTheSeries()
{
    QFETCH(QString, ending);
    QFETCH(QString, path);
    QCOMPARE(CheckFilePath(QStringLiteral("/t/Setup.exe"), ending), path);
    // Never the name of a piece: those end in their number after the ending.
    QVERIFY(!CheckFilePath(QStringLiteral("/t/Setup.exe"), ending)
                 .startsWith(QStringLiteral("/t/Setup.exe") + ending + QLatin1Char('2')));
}

void TestCheckFile::knownSums_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("hex");
    QTest::newRow("empty") << QByteArray()
                           << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    QTest::newRow("abc") << QByteArray("abc")
                         << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    QTest::newRow("a million a") << QByteArray(1000000, 'a')
                                 << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

void TestCheckFile::knownSums()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, hex);
    QCOMPARE(HexOf(sumOf(bytes)), hex);
    // Added in parts, the sum is the same; a result starts the sum afresh.
    Sha256 sum;
    sum.add(bytes.constData(), bytes.size() / 3);
    sum.add(bytes.constData() + bytes.size() / 3, bytes.size() - bytes.size() / 3);
    QCOMPARE(HexOf(sum.result()), hex);
    sum.add(bytes.constData(), bytes.size());
    QCOMPARE(HexOf(sum.result()), hex);
}

// Written beside the files, the text is byte for byte what sha256sum prints
// for them, odd names included, and sha256sum -c accepts it.
void TestCheckFile::textIsWhatSha256sumWrites()
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sha256sum"));
    if (tool.isEmpty())
        QSKIP("sha256sum is not installed");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QStringList names = {QStringLiteral("plain.bin"), QStringLiteral("with blank"),
                               QStringLiteral("back\\slash"), QStringLiteral("line\nbreak"), QStringLiteral("carriage\rreturn"),
                               QStringLiteral("Größe_åäö.bin"), QStringLiteral("*star")};
    QList<CheckEntry> entries;
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray bytes(1000 * i + 7, char('a' + i));
        QFile file(folder.filePath(names[i]));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        entries.append(entry(bytes, names[i]));
        QCOMPARE(Sha256::ofFile(file.fileName()), entries.last().sum);
    }

    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.start(tool, names);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(FormatCheckFile(entries), process.readAllStandardOutput());

    QFile check(folder.filePath(QStringLiteral("all.sha256")));
    QVERIFY(WriteCheckFile(check.fileName(), FormatCheckFile(entries)));
    process.start(tool, {QStringLiteral("-c"), QStringLiteral("--strict"), check.fileName()});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
}

void TestCheckFile::readsWhatItWrites()
{
    const QList<CheckEntry> entries = {entry("1", QStringLiteral("a.Snabbed_1")),
                                       entry("", QStringLiteral("a\\b\nc\rd")),
                                       entry("x", QStringLiteral("Größe"))};
    const std::optional<QList<CheckEntry>> read = ParseCheckFile(FormatCheckFile(entries));
    QVERIFY(read);
    QCOMPARE(read->size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QCOMPARE(read->at(i).sum, entries[i].sum);
        QCOMPARE(read->at(i).name, entries[i].name);
    }
}

void TestCheckFile::readsOtherWritersForms()
{
    const QByteArray hex = HexOf(sumOf("abc")).toUpper();
    const std::optional<QList<CheckEntry>> read =
        ParseCheckFile(hex + " *binary.bin\r\n\r\n" + hex + "  text mode\n");
    QVERIFY(read);
    QCOMPARE(read->size(), 2);
    QCOMPARE(read->at(0).name, QStringLiteral("binary.bin"));
    QCOMPARE(read->at(1).name, QStringLiteral("text mode"));
    QCOMPARE(read->at(1).sum, sumOf("abc"));

    // A last line without its line end, as a hand-made file may have.
    const std::optional<QList<CheckEntry>> unended = ParseCheckFile(hex + "  first\n" + hex + "  last");
    QVERIFY(unended);
    QCOMPARE(unended->size(), 2);
    QCOMPARE(unended->at(1).name, QStringLiteral("last"));
    QCOMPARE(unended->at(1).sum, sumOf("abc"));
}

void TestCheckFile::refusesLinesOutOfFormat_data()
{
    const QByteArray hex = HexOf(sumOf("abc"));
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("one blank") << hex + " name\n";
    QTest::newRow("no name") << hex + "  \n";
    QTest::newRow("short sum") << hex.left(63) + "  name\n";
    QTest::newRow("long sum") << hex + "0  name\n";
    QTest::newRow("not hex") << QByteArray(64, 'g') + "  name\n";
    QTest::newRow("bad escape") << "\\" + hex + "  a\\tb\n";
    QTest::newRow("escape at the end") << "\\" + hex + "  ab\\\n";
    QTest::newRow("other format") << QByteArray("SHA256 (name) = ") + hex + "\n";
}

void TestCheckFile::refusesLinesOutOfFormat()
{
    QFETCH(QByteArray, text);
    QVERIFY(!ParseCheckFile(text));
}

void TestCheckFile::piecesOfTheSeries_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("count");   // -1: not a list of this series
    const QString base = QStringLiteral("Setup.exe.Snabbed_");
    QTest::newRow("pieces and the big file")
        << QStringList{base + QStringLiteral("1"), base + QStringLiteral("2"), base + QStringLiteral("3"), QStringLiteral("Setup.exe")} << 3;
    QTest::newRow("any order") << QStringList{base + QStringLiteral("2"), QStringLiteral("x"), base + QStringLiteral("1")} << 2;
    QTest::newRow("one piece") << QStringList{base + QStringLiteral("1")} << 1;
    QTest::newRow("a gap") << QStringList{base + QStringLiteral("1"), base + QStringLiteral("3")} << -1;
    QTest::newRow("a gap, with the big file's line")
        << QStringList{base + QStringLiteral("1"), base + QStringLiteral("3"), QStringLiteral("Setup.exe")} << -1;
    QTest::newRow("twice") << QStringList{base + QStringLiteral("1"), base + QStringLiteral("1")} << -1;
    QTest::newRow("no piece 1") << QStringList{base + QStringLiteral("2")} << -1;
    QTest::newRow("no piece at all") << QStringList{QStringLiteral("Setup.exe")} << -1;
    QTest::newRow("other series and leading zero ignored")
        << QStringList{base + QStringLiteral("1"), QStringLiteral("Other.exe.Snabbed_2"), base + QStringLiteral("02"),
                       base + QStringLiteral("2x"), QStringLiteral("setup.exe.Snabbed_2")}
        << 1;
}

void TestCheckFile::piecesOfTheSeries()
{
    QFETCH(QStringList, names);
    QFETCH(int, count);
    QList<CheckEntry> entries;
    for (const QString &name : names)
        entries.append(entry(name.toUtf8(), name));
    const std::optional<CheckList> list =
        PiecesOfSeries(entries, QStringLiteral("/t/Setup.exe"), QStringLiteral(".Snabbed_"));
    QCOMPARE(list ? list->count() : -1, count);
    if (list) {
        for (int j = 1; j <= count; ++j)
            QCOMPARE(list->sums[j], sumOf(QStringLiteral("Setup.exe.Snabbed_%1").arg(j).toUtf8()));
    }
}

void TestCheckFile::writtenWholeOrNotAtAll()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("a.Snabbed.sha256"));
    QVERIFY(WriteCheckFile(path, "first\n"));
    QVERIFY(WriteCheckFile(path, "second\n"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("second\n"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.Snabbed.sha256")});

    // A folder that cannot be written keeps the earlier file as it was.
    if (::geteuid() != 0) {
        QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QVERIFY(!WriteCheckFile(path, "third\n"));
        QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ExeOwner));
        file.seek(0);
        QCOMPARE(file.readAll(), QByteArray("second\n"));
    }
    QVERIFY(!WriteCheckFile(folder.filePath(QStringLiteral("no/such/folder.sha256")), "x\n"));
}

void TestCheckFile::neverWrittenThroughALink()
{
    // A link under the check file's name (made beside the pieces by anyone
    // who may write there) is replaced itself; the file it points to stays.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString victim = folder.filePath(QStringLiteral("victim.txt"));
    const QString path = folder.filePath(QStringLiteral("a.Snabbed.sha256"));
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("precious\n"), 9);
    file.close();
    QVERIFY(QFile::link(victim, path));
    QVERIFY(WriteCheckFile(path, "sums\n"));
    QVERIFY(!QFileInfo(path).isSymLink());
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("sums\n"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("precious\n"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

QTEST_GUILESS_MAIN(TestCheckFile)
#include "tst_checkfile.moc"
