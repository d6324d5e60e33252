#include "AppFixture.h"

#include "dialogs/BaseSize.h"
#include "dialogs/MemoryFrm.h"
#include "settings/StoredValues.h"
#include "settings/UpdReg.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <climits>

// Starting on a store that holds damaged or unusable values, and working on
// one that cannot be written.
class TestDamagedSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startUpReplacesDamagedValues_data();
    void startUpReplacesDamagedValues();
    void longListLoadsWhole();
    void damagedEntryOfTheListGoesAlone_data();
    void damagedEntryOfTheListGoesAlone();
    void unwritableStoreIsReportedOnceAndSplitsStillWork();
    void closeBoxWithAFailedPositionWriteKeepsTheWindow();
    void dialogHandlersGoThroughTheErrorDisplay();
};

namespace {

struct Stored
{
    QString group;
    QString name;
    QVariant value;
};

// Writes many values with one opening of the store.
void storeAll(const QList<Stored> &values)
{
    QSettings store(QStringLiteral("Tovrik Data HB"), QStringLiteral("The File Snabber"));
    for (const Stored &value : values)
        store.setValue(QStringLiteral("v1.11/") + value.group + QLatin1Char('/') + value.name, value.value);
}

QList<Stored> goodList(int count)
{
    QList<Stored> values{{QStringLiteral("BaseSize"), QStringLiteral("BaseSizes"), count},
                         {QStringLiteral("BaseSize"), QStringLiteral("BaseSizeIndex"), 0}};
    for (int n = 0; n < count; ++n) {
        values.append({QStringLiteral("BaseSize"), QStringLiteral("BaseSizeValue_%1").arg(n), 1000 + n});
        values.append({QStringLiteral("BaseSize"), QStringLiteral("BaseSizeText_%1").arg(n),
                       QStringLiteral("Size %1").arg(n)});
    }
    return values;
}

const QString Welcome = QStringLiteral("Welcome to The File Snabber, version 1.11");

} // namespace

void TestDamagedSettings::initTestCase()
{
    Help().FillCatalogue(QStringLiteral(".Snabbed_"));
}

void TestDamagedSettings::startUpReplacesDamagedValues_data()
{
    QTest::addColumn<QVariantList>("damage");     // group, name, value, group, name, value, ...
    QTest::addColumn<QString>("named");           // the name the box gives, empty for no box
    QTest::addColumn<QString>("soundGroup");
    QTest::addColumn<QString>("soundName");
    QTest::addColumn<QVariant>("sound");          // what is stored after the next write

    const QString home = QDir::homePath();
    const auto row = [](const char *tag, const QVariantList &damage, const char *named,
                        const char *group, const char *name, const QVariant &sound) {
        QTest::newRow(tag) << damage << QString::fromLatin1(named) << QString::fromLatin1(group)
                           << QString::fromLatin1(name) << sound;
    };
    row("largest base-size count", {QStringLiteral("BaseSize"), QStringLiteral("BaseSizes"), INT_MAX}, "BaseSizes", "BaseSize", "BaseSizes", 6);
    row("a million base sizes, none stored", {QStringLiteral("BaseSize"), QStringLiteral("BaseSizes"), 1000000}, "BaseSizes", "BaseSize",
        "BaseSizes", 6);
    row("one above the longest list", {QStringLiteral("BaseSize"), QStringLiteral("BaseSizes"), MaxBaseSizeCount + 1}, "BaseSizes", "BaseSize",
        "BaseSizes", 6);
    row("count of six without entries", {QStringLiteral("BaseSize"), QStringLiteral("BaseSizes"), 6}, "BaseSizes", "BaseSize",
        "BaseSizeValue_1", 1457664);
    row("entry of size 0", {QStringLiteral("BaseSize"), QStringLiteral("BaseSizes"), 1, QStringLiteral("BaseSize"), QStringLiteral("BaseSizeValue_0"), 0, QStringLiteral("BaseSize"),
                            QStringLiteral("BaseSizeText_0"), QStringLiteral("nothing")},
        "BaseSizes", "BaseSize", "BaseSizeValue_0", 730112);
    row("base-size count not a number", {QStringLiteral("BaseSize"), QStringLiteral("BaseSizes"), QStringLiteral("six")}, "BaseSizes", "BaseSize", "BaseSizes", 6);
    row("base-size index not a number", {QStringLiteral("BaseSize"), QStringLiteral("BaseSizeIndex"), QStringLiteral("one")}, "BaseSizeIndex", "BaseSize",
        "BaseSizeIndex", 1);
    row("language not a number", {QStringLiteral("Language"), QStringLiteral("Language"), QStringLiteral("zz")}, "Language", "Language", "Language", 0);
    row("language without texts", {QStringLiteral("Language"), QStringLiteral("Language"), 3}, "Language", "Language", "Language", 0);
    row("memory beyond 32 bits", {QStringLiteral("Memory"), QStringLiteral("MaxRAM"), QStringLiteral("1000000000000")}, "MaxRAM", "Memory", "MaxRAM", 100000);
    row("memory negative", {QStringLiteral("Memory"), QStringLiteral("MaxRAM"), -1}, "MaxRAM", "Memory", "MaxRAM", 100000);
    row("ending leaving the folder", {QStringLiteral("AddedFileType"), QStringLiteral("AddedFileType"), QStringLiteral("/../../escaped_")}, "AddedFileType",
        "AddedFileType", "AddedFileType", QStringLiteral(".Snabbed_"));
    row("ending with a refused character", {QStringLiteral("AddedFileType"), QStringLiteral("AddedFileType"), QStringLiteral("a*b")}, "AddedFileType",
        "AddedFileType", "AddedFileType", QStringLiteral(".Snabbed_"));
    row("ending empty", {QStringLiteral("AddedFileType"), QStringLiteral("AddedFileType"), QStringLiteral("")}, "AddedFileType", "AddedFileType",
        "AddedFileType", QStringLiteral(".Snabbed_"));
    row("delete option not a number", {QStringLiteral("DelFile"), QStringLiteral("RemoveBigFile"), QStringLiteral("yes")}, "RemoveBigFile", "DelFile",
        "RemoveBigFile", 0);
    row("sizing mode not a number", {QStringLiteral("BaseSize"), QStringLiteral("UseFreeSpace"), QStringLiteral("yes")}, "UseFreeSpace", "BaseSize",
        "UseFreeSpace", 0);
    row("unit not a number", {QStringLiteral("BigUnit"), QStringLiteral("BigUnit"), QStringLiteral("MB")}, "BigUnit", "BigUnit", "BigUnit", 3);
    row("pause mode not a number", {QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), QStringLiteral("often")}, "ChangeDisk", "ChangeDisk",
        "ChangeDisk", 1);
    row("folder a list", {QStringLiteral("Path"), QStringLiteral("SplitPath"), QStringList{QStringLiteral("a"), QStringLiteral("b")}}, "SplitPath", "Path", "SplitPath", home);
    row("top not a number", {QStringLiteral("Position"), QStringLiteral("mainTop"), QStringLiteral("high")}, "mainTop", "Position", "mainTop", QVariant());
    // Sizes and places beyond the screen are no damage: they are kept within it.
    row("huge window", {QStringLiteral("Position"), QStringLiteral("mainHeight"), 99999999, QStringLiteral("Position"), QStringLiteral("mainWidth"), 99999999}, "", "Position",
        "mainHeight", QVariant());
    row("place off the screen", {QStringLiteral("Position"), QStringLiteral("mainTop"), 2000, QStringLiteral("Position"), QStringLiteral("mainLeft"), 3000}, "", "Position",
        "mainTop", QVariant());
    row("place far before the screen", {QStringLiteral("Position"), QStringLiteral("mainTop"), INT_MIN, QStringLiteral("Position"), QStringLiteral("mainLeft"), INT_MIN}, "",
        "Position", "mainLeft", QVariant());
}

void TestDamagedSettings::startUpReplacesDamagedValues()
{
    QFETCH(QVariantList, damage);
    QFETCH(QString, named);
    QFETCH(QString, soundGroup);
    QFETCH(QString, soundName);
    QFETCH(QVariant, sound);

    AppFixture app;
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), app.files.path());
    for (qsizetype n = 0; n + 2 < damage.size(); n += 3)
        app.settings.store(damage.at(n).toString(), damage.at(n + 1).toString(), damage.at(n + 2));

    // Starting takes a moment (some of these values once made it take
    // minutes, or crash); the bound is loose, for a busy machine.
    QElapsedTimer started;
    started.start();
    TMain &window = app.start();
    QVERIFY2(started.elapsed() < 10000, qPrintable(QString::number(started.elapsed())));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The window has its texts, its menus and a usable base-size list.
    QCOMPARE(window.windowTitle(), QStringLiteral("The File Snabber"));
    QCOMPARE(window.File1->title(), QStringLiteral("&File"));
    QCOMPARE(window.StatusPanel0->text(), Welcome);
    QCOMPARE(LanguageIndex, window.LanguageSwedish->isChecked() ? 1 : window.LanguageGerman->isChecked() ? 2 : 0);
    QVERIFY(window.CBBaseSize->count() >= 1);
    QVERIFY(window.BaseSizeIndex >= 0 && window.BaseSizeIndex < window.BaseSizeCount);
    for (int n = 0; n < window.BaseSizeCount; ++n)
        QVERIFY(window.BaseSizeValues.at(n) > 1);
    QVERIFY(window.MaxRAM >= 0);
    QVERIFY(!window.Ending.isEmpty() && !window.Ending.contains(QLatin1Char('/')));

    // At most one box, naming the value replaced.
    const QList<ScriptedDialogs::Request> boxes = app.dialogs.messages();
    if (named.isEmpty()) {
        QVERIFY(boxes.isEmpty());
    } else {
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().caption, Msg(340));
        QVERIFY2(boxes.first().text.startsWith(Msg(341)), qPrintable(boxes.first().text));
        // Named by what the setting means, as the window names it.
        const QString meaning = SettingMeaning(soundGroup, named);
        QVERIFY(!meaning.isEmpty());
        QVERIFY2(boxes.first().text.split(QLatin1Char('\n')).last().split(QStringLiteral(", ")).contains(meaning),
                 qPrintable(boxes.first().text));
        QCOMPARE(boxes.first().icon, DialogServices::Icon::Warning);
    }

    // Within the screen, never smaller than built.
    const QRect area = window.screen()->availableGeometry();
    QVERIFY2(area.contains(window.pos()), qPrintable(QStringLiteral("%1,%2").arg(window.x()).arg(window.y())));
    QVERIFY(window.width() <= qMax(area.width(), 529) && window.height() <= qMax(area.height(), 369));
    QVERIFY(window.width() >= 529 && window.height() >= 369);

    // The next write leaves a sound value in the store.
    window.ExitClick();
    QVERIFY(window.endRequested());
    const QVariant stored = app.settings.stored(soundGroup, soundName);
    if (sound.isValid()) {
        QCOMPARE(stored.toString(), sound.toString());
    } else {
        bool number = false;
        stored.toString().toInt(&number);
        QVERIFY2(number, qPrintable(stored.toString()));
    }
    // A second start finds nothing to replace.
    app.dialogs.clear();
    app.start();
    QVERIFY(app.dialogs.messages().isEmpty());
}

void TestDamagedSettings::damagedEntryOfTheListGoesAlone_data()
{
    QTest::addColumn<QString>("name");        // the value of entry 7 changed
    QTest::addColumn<QVariant>("value");      // invalid: removed
    QTest::addColumn<QList<qint64>>("sizes");    // the list the window shows
    QTest::addColumn<QString>("named");       // the setting the box names; empty: no box
    QList<qint64> all;
    for (int n = 0; n < 8; ++n)
        all.append(1000 + n);
    QList<qint64> withOne = all;
    withOne[7] = 1;
    QTest::newRow("value missing") << QStringLiteral("BaseSizeValue_7") << QVariant() << withOne << QString();
    QTest::newRow("text missing") << QStringLiteral("BaseSizeText_7") << QVariant() << all << QString();
    QTest::newRow("value not a number") << QStringLiteral("BaseSizeValue_7") << QVariant(QStringLiteral("big"))
                                        << all.mid(0, 7)
                                        << SettingMeaning(QStringLiteral("BaseSize"), QStringLiteral("BaseSizeValue_7"));
    QTest::newRow("value 0") << QStringLiteral("BaseSizeValue_3") << QVariant(0)
                             << all.mid(0, 3) + all.mid(4)
                             << SettingMeaning(QStringLiteral("BaseSize"), QStringLiteral("BaseSizeValue_3"));
}

// One bad entry of a long list of the user's sizes never costs the others.
void TestDamagedSettings::damagedEntryOfTheListGoesAlone()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(QList<qint64>, sizes);
    QFETCH(QString, named);
    AppFixture app;
    storeAll(goodList(8));
    storeAll({{QStringLiteral("BaseSize"), QStringLiteral("BaseSizeIndex"), 5}});
    {
        QSettings store(QStringLiteral("Tovrik Data HB"), QStringLiteral("The File Snabber"));
        const QString key = QStringLiteral("v1.11/BaseSize/") + name;
        if (value.isValid())
            store.setValue(key, value);
        else
            store.remove(key);
    }
    TMain &window = app.start();
    QCOMPARE(window.BaseSizeCount, int(sizes.size()));
    QCOMPARE(window.BaseSizeValues.mid(0, window.BaseSizeCount), sizes);
    // The chosen entry stays chosen, wherever it moved.
    QCOMPARE(window.BaseSizeValues.at(window.BaseSizeIndex), qint64(1005));
    const QList<ScriptedDialogs::Request> boxes = app.dialogs.messages();
    QCOMPARE(boxes.size(), named.isEmpty() ? 0 : 1);
    if (!named.isEmpty())
        QVERIFY2(boxes.first().text.contains(named), qPrintable(boxes.first().text));
    // The store holds the list as shown; a second start finds nothing to say.
    app.dialogs.clear();
    TMain &again = app.start();
    QCOMPARE(again.BaseSizeValues.mid(0, again.BaseSizeCount), sizes);
    QVERIFY(app.dialogs.messages().isEmpty());
}

void TestDamagedSettings::longListLoadsWhole()
{
    AppFixture app;
    storeAll(goodList(MaxBaseSizeCount));
    TMain &window = app.start();
    QCOMPARE(window.BaseSizeCount, MaxBaseSizeCount);
    QCOMPARE(window.CBBaseSize->count(), MaxBaseSizeCount);
    QCOMPARE(window.CBBaseSize->itemText(MaxBaseSizeCount - 1),
             QStringLiteral("Size %1").arg(MaxBaseSizeCount - 1));
    QCOMPARE(window.BaseSizeValues.at(MaxBaseSizeCount - 1), 1000 + MaxBaseSizeCount - 1);
    QVERIFY(app.dialogs.messages().isEmpty());
}

// Once the store cannot be written, its error is shown once, and choosing a
// file and splitting it work as before (a failed write once left the job
// half prepared, so that the split reported a full disk).
void TestDamagedSettings::unwritableStoreIsReportedOnceAndSplitsStillWork()
{
    AppFixture app;
    app.settings.breakWrites();
    TMain &window = app.start();
    QCOMPARE(app.dialogs.messages().size(), 1);
    const ScriptedDialogs::Request box = app.dialogs.messages().first();
    QCOMPARE(box.caption, QStringLiteral("The File Snabber"));
    QCOMPARE(box.icon, DialogServices::Icon::Error);
    QVERIFY2(box.text.startsWith(QStringLiteral("This setting could not be saved: ")), qPrintable(box.text));
    QVERIFY(box.text.contains(Msg(343)));
    // The start-up went to its end.
    QCOMPARE(window.CBBaseSize->count(), 6);
    QVERIFY(!window.DoSplit->isEnabled());
    QCOMPARE(window.StatusPanel0->text(), Welcome);

    const QByteArray content = AppFixture::pattern(3000000);
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Setup.exe"), content));
    window.ChooseSplitAFile->trigger();
    app.dialogs.answerFile(app.path(QStringLiteral("Setup.exe")));
    window.FindPlaceToSmallFiles->trigger();
    window.RemoveSmall->trigger();
    window.ChangeNever->trigger();
    QVERIFY(window.DoSplit->isEnabled());
    window.DoSplit->trigger();
    QVERIFY(waitForTransfer(window));

    QCOMPARE(app.dialogs.messages().size(), 1);
    QCOMPARE(window.StatusPanel1->text(), Msg(37));
    QByteArray joined;
    for (int j = 1; j <= 3; ++j)
        joined += AppFixture::read(app.path(QStringLiteral("Setup.exe.Snabbed_%1").arg(j)));
    QVERIFY(joined == content);

    // With the cause reported, the exit ends the program.
    window.ExitClick();
    QVERIFY(window.endRequested());
    QCOMPARE(app.dialogs.messages().size(), 1);
}

void TestDamagedSettings::closeBoxWithAFailedPositionWriteKeepsTheWindow()
{
    AppFixture app;
    TMain &window = app.start();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    app.settings.breakWrites();

    // Like the exit command: the error is shown and the window stays.
    window.close();
    QVERIFY(window.isVisible());
    QVERIFY(!window.endRequested());
    QCOMPARE(app.dialogs.messages().size(), 1);
    QVERIFY(app.dialogs.messages().first().text.startsWith(QStringLiteral("This setting could not be saved: Window position and size\n")));

    // The cause is known now; closing again ends the program.
    window.close();
    QVERIFY(window.endRequested());
    QVERIFY(!window.isVisible());
    QCOMPARE(app.dialogs.messages().size(), 1);
}

void TestDamagedSettings::dialogHandlersGoThroughTheErrorDisplay()
{
    AppFixture app;
    TMain &window = app.start();
    app.settings.breakWrites();

    onNextModal([](QWidget *modal) {
        auto *memory = qobject_cast<TMemory *>(modal);
        QVERIFY(memory);
        memory->txtMaxAllowedRAM->setText(QStringLiteral("4096"));
        memory->OkButton->click();
    });
    window.MemoryUsage->trigger();
    QCOMPARE(window.MaxRAM, 4096);
    QCOMPARE(app.dialogs.messages().size(), 1);
    QCOMPARE(app.dialogs.messages().first().caption, QStringLiteral("The File Snabber"));
    QVERIFY(app.dialogs.messages().first().text.startsWith(QStringLiteral("This setting could not be saved: Memory Usage\n")));
    // In force for this run, though not stored.
    QVERIFY(!app.settings.stored(QStringLiteral("Memory"), QStringLiteral("MaxRAM")).isValid());
}

QTEST_MAIN(TestDamagedSettings)

#include "tst_damagedsettings.moc"
