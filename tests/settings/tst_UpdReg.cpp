#include "settings/UpdReg.h"
#include "settings/StoredValues.h"

#include "i18n/Help.h"
#include "i18n/MessageTexts.h"

#include "TestSettings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <climits>
#include <memory>

// The settings store against a private, initially empty configuration folder.
class TestUpdReg : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_settings = std::make_unique<TestSettings>(); }
    void cleanup() { m_settings.reset(); }

    void readsOfAnEmptyStoreGiveTheDefaultsAndCreateNothing();
    void intRoundTrip_data();
    void intRoundTrip();
    void boolRoundTrip();
    void stringRoundTrip_data();
    void stringRoundTrip();
    void nonZeroBooleanReadsTrueAndIsRewrittenAsOne();
    void valueOfTheWrongTypeReadsAsTheDefault_data();
    void valueOfTheWrongTypeReadsAsTheDefault();
    void integerOutsideItsRangeReadsAsTheDefault_data();
    void integerOutsideItsRangeReadsAsTheDefault();
    void listWhereAStringIsExpectedReadsAsTheDefault();
    void refusedWriteIsReportedOncePerCause_data();
    void refusedWriteIsReportedOncePerCause();
    void valuesOfAGroupAtOnce();
    void changeByAnotherWriterIsSeenAtOnce();
    void unchangedValueIsNotWrittenAgain();
    void deletingWhatIsMissingDoesNothing();
    void deleteValueAndGroup();
    void resetRemovesExactlyItsGroups();
    void layoutOnDisk();

private:
    QSettings rawStore() const
    {
        return QSettings(QStringLiteral("Tovrik Data HB"), QStringLiteral("The File Snabber"));
    }

    std::unique_ptr<TestSettings> m_settings;
};

void TestUpdReg::readsOfAnEmptyStoreGiveTheDefaultsAndCreateNothing()
{
    UpdReg reg;
    int top = -7;
    reg.ReadInt(reg.PositionGroup, QStringLiteral("mainTop"), top, 50);
    QCOMPARE(top, 50);
    int ram = 0;
    reg.ReadInt(reg.MemoryGroup, QStringLiteral("MaxRAM"), ram, 100000);
    QCOMPARE(ram, 100000);
    bool useFreeSpace = true;
    reg.ReadBool(reg.BaseSizeGroup, QStringLiteral("UseFreeSpace"), useFreeSpace, false);
    QCOMPARE(useFreeSpace, false);
    QString ending;
    reg.ReadString(reg.AddedFileTypeGroup, QStringLiteral("AddedFileType"), ending,
                   QStringLiteral(".Snabbed_"));
    QCOMPARE(ending, QStringLiteral(".Snabbed_"));

    QVERIFY(m_settings->keys().isEmpty());
    QVERIFY(!QFileInfo::exists(m_settings->settingsFile()));
}

void TestUpdReg::intRoundTrip_data()
{
    QTest::addColumn<int>("value");
    QTest::newRow("zero") << 0;
    QTest::newRow("default memory") << 100000;
    QTest::newRow("negative") << -3;
    QTest::newRow("largest") << INT_MAX;
    QTest::newRow("smallest") << INT_MIN;
}

void TestUpdReg::intRoundTrip()
{
    QFETCH(int, value);
    UpdReg writer;
    writer.WriteInt(writer.BaseSizeGroup, QStringLiteral("BaseSizes"), value);

    UpdReg reader;
    int target = 12345;
    reader.ReadInt(reader.BaseSizeGroup, QStringLiteral("BaseSizes"), target, 0);
    QCOMPARE(target, value);
}

void TestUpdReg::boolRoundTrip()
{
    UpdReg reg;
    for (const bool value : {true, false}) {
        reg.WriteBool(reg.DelFileGroup, QStringLiteral("RemoveBigFile"), value);
        QCOMPARE(m_settings->stored(reg.DelFileGroup, QStringLiteral("RemoveBigFile")).toString(),
                 value ? QStringLiteral("1") : QStringLiteral("0"));
        bool target = !value;
        reg.ReadBool(reg.DelFileGroup, QStringLiteral("RemoveBigFile"), target, !value);
        QCOMPARE(target, value);
    }
}

void TestUpdReg::stringRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("ending") << QStringLiteral(".Snabbed_");
    QTest::newRow("two apostrophes") << QStringLiteral("720 kB 3.5'' single");
    QTest::newRow("empty") << QString();
    QTest::newRow("comma") << QStringLiteral("a, b");
    QTest::newRow("looks like a number") << QStringLiteral("42");
    QTest::newRow("separators") << QStringLiteral("C:\\TEMP/x y=z;[v]");
    QTest::newRow("non-Latin") << QStringLiteral("Gr\u00f6\u00dfe \u65e5\u672c");
    QTest::newRow("root folder") << QStringLiteral("/");
}

void TestUpdReg::stringRoundTrip()
{
    QFETCH(QString, value);
    UpdReg reg;
    reg.WriteString(reg.PathGroup, QStringLiteral("SplitPath"), value);
    QString target = QStringLiteral("previous");
    reg.ReadString(reg.PathGroup, QStringLiteral("SplitPath"), target, QStringLiteral("default"));
    QCOMPARE(target, value);
}

void TestUpdReg::nonZeroBooleanReadsTrueAndIsRewrittenAsOne()
{
    m_settings->store(QStringLiteral("DelFile"), QStringLiteral("RemoveSmallFiles"), 7);
    UpdReg reg;
    bool target = false;
    reg.ReadBool(reg.DelFileGroup, QStringLiteral("RemoveSmallFiles"), target, false);
    QCOMPARE(target, true);

    reg.WriteBool(reg.DelFileGroup, QStringLiteral("RemoveSmallFiles"), target);
    QCOMPARE(m_settings->stored(QStringLiteral("DelFile"), QStringLiteral("RemoveSmallFiles"))
                 .toString(),
             QStringLiteral("1"));

    m_settings->store(QStringLiteral("DelFile"), QStringLiteral("RemoveSmallFiles"), -1);
    target = false;
    reg.ReadBool(reg.DelFileGroup, QStringLiteral("RemoveSmallFiles"), target, false);
    QCOMPARE(target, true);
}

void TestUpdReg::valueOfTheWrongTypeReadsAsTheDefault_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("word") << QVariant(QStringLiteral("abc"));
    QTest::newRow("number and text") << QVariant(QStringLiteral("12abc"));
    QTest::newRow("empty") << QVariant(QString());
    QTest::newRow("fraction") << QVariant(QStringLiteral("1.5"));
    QTest::newRow("beyond 32 bits") << QVariant(QStringLiteral("4294967296"));
    QTest::newRow("list") << QVariant(QStringList{QStringLiteral("1"), QStringLiteral("2")});
}

void TestUpdReg::valueOfTheWrongTypeReadsAsTheDefault()
{
    QFETCH(QVariant, stored);
    m_settings->store(QStringLiteral("Position"), QStringLiteral("mainTop"), stored);
    UpdReg reg;

    int number = 77;
    reg.ReadInt(reg.PositionGroup, QStringLiteral("mainTop"), number, 50);
    QCOMPARE(number, 50);
    bool flag = false;
    reg.ReadBool(reg.PositionGroup, QStringLiteral("mainTop"), flag, true);
    QCOMPARE(flag, true);

    // Named once, with the value now in force; the store itself is not touched.
    const QList<UpdReg::Replaced> replaced = reg.TakeReplaced();
    QCOMPARE(replaced.size(), 1);
    QCOMPARE(replaced.first().group, QStringLiteral("Position"));
    QCOMPARE(replaced.first().name, QStringLiteral("mainTop"));
    QCOMPARE(replaced.first().value.toInt(), 50);
    QVERIFY(reg.TakeReplaced().isEmpty());
    QCOMPARE(m_settings->stored(QStringLiteral("Position"), QStringLiteral("mainTop")), stored);
}

void TestUpdReg::integerOutsideItsRangeReadsAsTheDefault_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("read");
    QTest::newRow("lowest") << 0 << 0;
    QTest::newRow("highest") << 2 << 2;
    QTest::newRow("above") << 3 << 1;
    QTest::newRow("below") << -1 << 1;
    QTest::newRow("far above") << INT_MAX << 1;
}

void TestUpdReg::integerOutsideItsRangeReadsAsTheDefault()
{
    QFETCH(int, stored);
    QFETCH(int, read);
    m_settings->store(QStringLiteral("Language"), QStringLiteral("Language"), stored);
    UpdReg reg;
    int target = -5;
    reg.ReadInt(reg.LanguageGroup, QStringLiteral("Language"), target, 1, 0, 2);
    QCOMPARE(target, read);
    QCOMPARE(reg.TakeReplaced().size(), stored == read ? 0 : 1);
}

void TestUpdReg::listWhereAStringIsExpectedReadsAsTheDefault()
{
    m_settings->store(QStringLiteral("Path"), QStringLiteral("JoinPath"),
                      QStringList{QStringLiteral("a"), QStringLiteral("b")});
    UpdReg reg;
    QString target = QStringLiteral("kept");
    reg.ReadString(reg.PathGroup, QStringLiteral("JoinPath"), target, QStringLiteral("/"));
    QCOMPARE(target, QStringLiteral("/"));
    QCOMPARE(reg.TakeReplaced().size(), 1);
}

void TestUpdReg::refusedWriteIsReportedOncePerCause_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("integer") << 0;
    QTest::newRow("boolean") << 1;
    QTest::newRow("string") << 2;
}

void TestUpdReg::refusedWriteIsReportedOncePerCause()
{
    QFETCH(int, kind);
    Help().FillCatalogue(QStringLiteral(".Snabbed_"));
    UpdReg::BeginRun();
    m_settings->breakWrites();
    UpdReg reg;
    const QString name = QStringLiteral("Value") + QString::number(kind);
    const auto write = [&] {
        if (kind == 0)
            reg.WriteInt(reg.MemoryGroup, name, 5);
        else if (kind == 1)
            reg.WriteBool(reg.MemoryGroup, name, true);
        else
            reg.WriteString(reg.MemoryGroup, name, QStringLiteral("x"));
    };
    write();
    QVERIFY(UpdReg::WriteFailurePending());
    const QStringList failures = UpdReg::TakeWriteFailures();
    QCOMPARE(failures.size(), 1);
    // The setting is named by what it means, and the file and the cause
    // each stand on lines of their own.
    QVERIFY2(failures.first().startsWith(Msg(600) + SettingMeaning(reg.MemoryGroup, name) + QLatin1Char('\n')),
             qPrintable(failures.first()));
    QVERIFY(!UpdReg::WriteFailurePending());

    // The same cause again, through another store object: not reported twice.
    write();
    UpdReg().WriteInt(reg.PositionGroup, QStringLiteral("mainTop"), 1);
    QVERIFY(UpdReg::TakeWriteFailures().isEmpty());

    // A new run reports it again.
    UpdReg::BeginRun();
    write();
    QCOMPARE(UpdReg::TakeWriteFailures().size(), 1);
}

void TestUpdReg::valuesOfAGroupAtOnce()
{
    UpdReg reg;
    reg.WriteValues(reg.BaseSizeGroup, {{QStringLiteral("A"), 1}, {QStringLiteral("B"), QStringLiteral("two")},
                                        {QStringLiteral("C"), 3}});
    QCOMPARE(reg.ValueNames(reg.BaseSizeGroup),
             (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    reg.WriteValues(reg.BaseSizeGroup, {{QStringLiteral("A"), 10}}, {QStringLiteral("C")});
    const QList<QVariant> values = reg.ReadValues(reg.BaseSizeGroup,
                                                  {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    int a = 0;
    QString b;
    QVERIFY(UpdReg::IntOf(values.at(0), a));
    QCOMPARE(a, 10);
    QVERIFY(UpdReg::StringOf(values.at(1), b));
    QCOMPARE(b, QStringLiteral("two"));
    QVERIFY(!values.at(2).isValid());
    QCOMPARE(reg.CurrentKey, reg.VersionKey + QStringLiteral("\\BaseSize"));
}

void TestUpdReg::changeByAnotherWriterIsSeenAtOnce()
{
    UpdReg reg;
    int value = 0;
    for (int round = 1; round <= 3; ++round) {
        m_settings->store(QStringLiteral("Memory"), QStringLiteral("MaxRAM"), 1000 * round);
        reg.ReadInt(reg.MemoryGroup, QStringLiteral("MaxRAM"), value, 0);
        QCOMPARE(value, 1000 * round);
    }
    QVERIFY(QFile::remove(m_settings->settingsFile()));
    reg.ReadInt(reg.MemoryGroup, QStringLiteral("MaxRAM"), value, 7);
    QCOMPARE(value, 7);
    reg.WriteInt(reg.MemoryGroup, QStringLiteral("MaxRAM"), 5);
    UpdReg().ReadInt(reg.MemoryGroup, QStringLiteral("MaxRAM"), value, 7);
    QCOMPARE(value, 5);
}

void TestUpdReg::unchangedValueIsNotWrittenAgain()
{
    UpdReg reg;
    reg.WriteInt(reg.BigUnitGroup, QStringLiteral("BigUnit"), 3);
    reg.WriteString(reg.PathGroup, QStringLiteral("JoinPath"), QStringLiteral("/a b"));
    const QFileInfo before(m_settings->settingsFile());
    const QDateTime written = before.fileTime(QFileDevice::FileModificationTime);
    QTest::qWait(20);
    reg.WriteInt(reg.BigUnitGroup, QStringLiteral("BigUnit"), 3);
    reg.WriteString(reg.PathGroup, QStringLiteral("JoinPath"), QStringLiteral("/a b"));
    reg.DeleteValue(reg.PathGroup, QStringLiteral("SplitPath"));
    QCOMPARE(QFileInfo(m_settings->settingsFile()).fileTime(QFileDevice::FileModificationTime), written);

    // A boolean stored as 7 is rewritten as 1.
    m_settings->store(QStringLiteral("DelFile"), QStringLiteral("RemoveBigFile"), 7);
    reg.WriteBool(reg.DelFileGroup, QStringLiteral("RemoveBigFile"), true);
    QCOMPARE(m_settings->stored(QStringLiteral("DelFile"), QStringLiteral("RemoveBigFile")).toInt(), 1);
}

void TestUpdReg::deletingWhatIsMissingDoesNothing()
{
    UpdReg reg;
    reg.DeleteValue(reg.PositionGroup, QStringLiteral("mainTop"));
    reg.DeleteGroup(reg.PositionGroup);
    reg.ResetAll();
    QVERIFY(!QFileInfo::exists(m_settings->settingsFile()));

    reg.WriteInt(reg.PositionGroup, QStringLiteral("mainLeft"), 100);
    reg.DeleteValue(reg.PositionGroup, QStringLiteral("mainTop"));
    reg.DeleteValue(reg.MemoryGroup, QStringLiteral("mainLeft"));
    reg.DeleteGroup(reg.MemoryGroup);
    QCOMPARE(m_settings->keys(), QStringList{QStringLiteral("v1.11/Position/mainLeft")});
}

void TestUpdReg::deleteValueAndGroup()
{
    UpdReg reg;
    reg.WriteInt(reg.BaseSizeGroup, QStringLiteral("BaseSizeValue_5"), 1070284800);
    reg.WriteString(reg.BaseSizeGroup, QStringLiteral("BaseSizeText_5"),
                    QStringLiteral("1 GB Jaz Drive"));
    reg.WriteInt(reg.BaseSizeGroup, QStringLiteral("BaseSizes"), 6);
    reg.WriteInt(reg.BigUnitGroup, QStringLiteral("BigUnit"), 3);

    reg.DeleteValue(reg.BaseSizeGroup, QStringLiteral("BaseSizeValue_5"));
    int value = 0;
    reg.ReadInt(reg.BaseSizeGroup, QStringLiteral("BaseSizeValue_5"), value, 1);
    QCOMPARE(value, 1);
    QVERIFY(m_settings->stored(QStringLiteral("BaseSize"), QStringLiteral("BaseSizes")).isValid());

    reg.DeleteGroup(reg.BaseSizeGroup);
    QCOMPARE(m_settings->keys(), QStringList{QStringLiteral("v1.11/BigUnit/BigUnit")});
}

void TestUpdReg::resetRemovesExactlyItsGroups()
{
    UpdReg reg;
    const QStringList groups = {reg.LanguageGroup,   reg.MemoryGroup,      reg.PositionGroup,
                                reg.PathGroup,       reg.BaseSizeGroup,    reg.BigUnitGroup,
                                reg.ChangeDiskGroup, reg.AddedFileTypeGroup, reg.DelFileGroup,
                                reg.CheckFileGroup};
    for (const QString &group : groups)
        reg.WriteInt(group, QStringLiteral("Some"), 1);
    {
        QSettings raw = rawStore();
        raw.setValue(QStringLiteral("v1.11/Other/Kept"), 1);
        raw.setValue(QStringLiteral("v1.10/Position/mainTop"), 20);
        raw.setValue(QStringLiteral("v1.11/PositionX/mainTop"), 30);
        raw.sync();
    }

    reg.ResetAll();

    QStringList left = m_settings->keys();
    left.sort();
    QCOMPARE(left, (QStringList{QStringLiteral("v1.10/Position/mainTop"),
                                QStringLiteral("v1.11/Other/Kept"),
                                QStringLiteral("v1.11/PositionX/mainTop")}));
    QCOMPARE(reg.CurrentKey,
             QStringLiteral("Software\\Tovrik Data HB\\The File Snabber\\v1.11\\DelFile"));
}

void TestUpdReg::layoutOnDisk()
{
    UpdReg reg;
    QCOMPARE(reg.RootKey, QStringLiteral("Software\\Tovrik Data HB\\The File Snabber"));
    QCOMPARE(reg.VersionKey, QStringLiteral("Software\\Tovrik Data HB\\The File Snabber\\v1.11"));

    reg.WriteInt(reg.PositionGroup, QStringLiteral("mainTop"), 50);
    QCOMPARE(reg.CurrentKey,
             QStringLiteral("Software\\Tovrik Data HB\\The File Snabber\\v1.11\\Position"));
    QCOMPARE(m_settings->keys(), QStringList{QStringLiteral("v1.11/Position/mainTop")});

    QFile file(m_settings->settingsFile());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray text = file.readAll();
    QVERIFY2(text.contains("[v1.11]"), text.constData());
    QVERIFY2(text.contains("Position\\mainTop=50"), text.constData());
}

QTEST_APPLESS_MAIN(TestUpdReg)

#include "tst_UpdReg.moc"
