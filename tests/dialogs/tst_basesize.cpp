#include "dialogs/BaseSize.h"
#include "settings/BaseSizeList.h"
#include "i18n/Help.h"
#include "i18n/MessageTexts.h"
#include "ScriptedDialogs.h"
#include "TestSettings.h"
#include "settings/UpdReg.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <memory>

namespace {

const QString Group = QStringLiteral("BaseSize");

struct Entry
{
    QString text;
    qint64 size;
};

}

class TestBaseSize : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void activationShowsTheStoredList();
    void buttonStates_data();
    void buttonStates();
    void pickingAloneChangesNothing();
    void deleteNeedsAFreshPick();
    void updateRewritesThePickedEntryOnly();
    void newAppendsAndReadsTheSize_data();
    void newAppendsAndReadsTheSize();
    void deleteMovesTheLaterEntriesUp_data();
    void deleteMovesTheLaterEntriesUp();
    void closingDropsWhatWasNotApplied();
    void unusableSizeIsRefusedAndKeepsTheOldOne_data();
    void unusableSizeIsRefusedAndKeepsTheOldOne();
    void fullListRefusesANewEntry();
    void unreadableListIsReplacedByTheFactoryList_data();
    void unreadableListIsReplacedByTheFactoryList();
    void handlersGoThroughTheCommandRunner();

private:
    void seed(const QList<Entry> &entries, int index) const;
    QList<Entry> storedEntries() const;
    int storedInt(const QString &name) const;
    void pick(int row);
    void click(QPushButton *button);
    // Enabled state of Modify, Delete and New, as "UDN" with '-' for off.
    QString buttons() const;

    std::unique_ptr<TestSettings> settings;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TFrmBaseSize> dialog;
};

void TestBaseSize::initTestCase()
{
    Help().FillCatalogue(QStringLiteral(".Snabbed_"));
}

void TestBaseSize::init()
{
    settings = std::make_unique<TestSettings>();
    dialogs = std::make_unique<ScriptedDialogs>();
    dialog = std::make_unique<TFrmBaseSize>(*dialogs);
}

void TestBaseSize::cleanup()
{
    LanguageIndex = 0;
    dialog.reset();
    dialogs.reset();
    settings.reset();
}

void TestBaseSize::seed(const QList<Entry> &entries, int index) const
{
    // All at once: a long list stored value by value would take long.
    QSettings store(QStringLiteral("Tovrik Data HB"), QStringLiteral("The File Snabber"));
    store.beginGroup(QStringLiteral("v1.11/") + Group);
    store.setValue(QStringLiteral("BaseSizes"), int(entries.size()));
    store.setValue(QStringLiteral("BaseSizeIndex"), index);
    for (int i = 0; i < entries.size(); ++i) {
        store.setValue(QStringLiteral("BaseSizeValue_%1").arg(i), entries.at(i).size);
        store.setValue(QStringLiteral("BaseSizeText_%1").arg(i), entries.at(i).text);
    }
}

QList<Entry> TestBaseSize::storedEntries() const
{
    QList<Entry> entries;
    const int count = storedInt(QStringLiteral("BaseSizes"));
    for (int i = 0; i < count; ++i) {
        entries.append({settings->stored(Group, QStringLiteral("BaseSizeText_%1").arg(i)).toString(),
                        settings->stored(Group, QStringLiteral("BaseSizeValue_%1").arg(i)).toString().toLongLong()});
    }
    return entries;
}

int TestBaseSize::storedInt(const QString &name) const
{
    const QVariant value = settings->stored(Group, name);
    bool ok = false;
    const int number = value.toString().toInt(&ok);
    return ok ? number : -12345;
}

void TestBaseSize::pick(int row)
{
    QListWidget *list = dialog->ListBox1;
    const QRect place = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
}

void TestBaseSize::click(QPushButton *button)
{
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

QString TestBaseSize::buttons() const
{
    QString state;
    state += dialog->UpdateBtn->isEnabled() ? QLatin1Char('U') : QLatin1Char('-');
    state += dialog->DeleteBtn->isEnabled() ? QLatin1Char('D') : QLatin1Char('-');
    state += dialog->NewBtn->isEnabled() ? QLatin1Char('N') : QLatin1Char('-');
    return state;
}

const QList<Entry> FourEntries = {
    {QStringLiteral("E0"), 100}, {QStringLiteral("E1"), 101},
    {QStringLiteral("E2"), 102}, {QStringLiteral("E3"), 103}};

void TestBaseSize::activationShowsTheStoredList()
{
    seed(FourEntries, 1);
    dialog->show();

    QCOMPARE(dialog->windowTitle(), Msg(28));
    QCOMPARE(dialog->lblList->text(), Msg(42));
    QCOMPARE(dialog->lblDescription->text(), Msg(43));
    QCOMPARE(dialog->lblSize->text(), Msg(44));
    QCOMPARE(dialog->UpdateBtn->text(), Msg(45));
    QCOMPARE(dialog->DeleteBtn->text(), Msg(46));
    QCOMPARE(dialog->NewBtn->text(), Msg(47));
    QCOMPARE(dialog->ListBox1->toolTip(), Msg(209));
    QCOMPARE(dialog->txtDescription->toolTip(), Msg(210));
    QCOMPARE(dialog->txtSize->statusTip(), Msg(211));

    QCOMPARE(dialog->ListBox1->count(), 4);
    QCOMPARE(dialog->ListBox1->item(3)->text(), QStringLiteral("E3"));
    QVERIFY(dialog->ListBox1->selectedItems().isEmpty());
    QCOMPARE(dialog->EntryCount, 4);
    QCOMPARE(dialog->SelectedEntry, -1);
    QVERIFY(dialog->txtDescription->text().isEmpty());
    QVERIFY(dialog->txtSize->text().isEmpty());
    QCOMPARE(buttons(), QStringLiteral("---"));
}

void TestBaseSize::buttonStates_data()
{
    QTest::addColumn<int>("picked");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("expected");

    QTest::newRow("picked, both edits filled") << 2 << QStringLiteral("Zip") << QStringLiteral("5")
                                               << QStringLiteral("U-N");
    QTest::newRow("picked, description emptied") << 2 << QString() << QStringLiteral("5")
                                                 << QStringLiteral("---");
    QTest::newRow("picked, size emptied") << 2 << QStringLiteral("Zip") << QString()
                                          << QStringLiteral("---");
    QTest::newRow("nothing picked, both typed") << -1 << QStringLiteral("Zip")
                                                << QStringLiteral("5") << QStringLiteral("--N");
    QTest::newRow("nothing picked, size only") << -1 << QString() << QStringLiteral("5")
                                               << QStringLiteral("---");
}

void TestBaseSize::buttonStates()
{
    QFETCH(int, picked);
    QFETCH(QString, description);
    QFETCH(QString, size);
    QFETCH(QString, expected);

    seed(FourEntries, 0);
    dialog->show();
    if (picked >= 0)
        pick(picked);
    dialog->txtDescription->setText(description);
    dialog->txtSize->setText(size);
    QCOMPARE(buttons(), expected);
}

void TestBaseSize::pickingAloneChangesNothing()
{
    seed(FourEntries, 0);
    dialog->show();
    const QStringList keysBefore = settings->keys();

    pick(2);
    QCOMPARE(dialog->SelectedEntry, 2);
    QCOMPARE(dialog->txtDescription->text(), QStringLiteral("E2"));
    QCOMPARE(dialog->txtSize->text(), QStringLiteral("102"));
    QCOMPARE(buttons(), QStringLiteral("-D-"));

    // Keyboard picks count as well.
    QTest::keyClick(dialog->ListBox1, Qt::Key_Down);
    QCOMPARE(dialog->SelectedEntry, 3);
    QCOMPARE(dialog->txtDescription->text(), QStringLiteral("E3"));
    QCOMPARE(buttons(), QStringLiteral("-D-"));

    dialog->close();
    QCOMPARE(settings->keys(), keysBefore);
    QCOMPARE(storedInt(QStringLiteral("BaseSizeIndex")), 0);
    QCOMPARE(storedEntries().size(), 4);
}

void TestBaseSize::deleteNeedsAFreshPick()
{
    seed(FourEntries, 0);
    dialog->show();
    pick(1);
    QTest::keyClicks(dialog->txtDescription, QStringLiteral("x"));
    QCOMPARE(dialog->txtDescription->text(), QStringLiteral("E1x"));
    QCOMPARE(buttons(), QStringLiteral("U-N"));

    // Picking the same line again brings Delete back and the stored texts.
    pick(1);
    QCOMPARE(buttons(), QStringLiteral("-D-"));
    QCOMPARE(dialog->txtDescription->text(), QStringLiteral("E1"));
}

void TestBaseSize::updateRewritesThePickedEntryOnly()
{
    seed(FourEntries, 0);
    dialog->show();
    pick(1);
    dialog->txtDescription->setText(QStringLiteral("Zip 100"));
    click(dialog->UpdateBtn);

    const QList<Entry> entries = storedEntries();
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries.at(0).text, QStringLiteral("E0"));
    QCOMPARE(entries.at(1).text, QStringLiteral("Zip 100"));
    QCOMPARE(entries.at(1).size, 101);
    QCOMPARE(entries.at(2).text, QStringLiteral("E2"));
    QCOMPARE(entries.at(3).size, 103);
    QCOMPARE(storedInt(QStringLiteral("BaseSizeIndex")), 1);

    QCOMPARE(dialog->ListBox1->item(1)->text(), QStringLiteral("Zip 100"));
    QVERIFY(dialog->ListBox1->selectedItems().isEmpty());
    QCOMPARE(dialog->SelectedEntry, -1);
    QVERIFY(dialog->txtDescription->text().isEmpty());
    QCOMPARE(buttons(), QStringLiteral("---"));

    // After the reload, typing alone offers New, not Modify.
    dialog->txtDescription->setText(QStringLiteral("A"));
    dialog->txtSize->setText(QStringLiteral("1"));
    QCOMPARE(buttons(), QStringLiteral("--N"));
}

void TestBaseSize::newAppendsAndReadsTheSize_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<int>("language");

    QTest::newRow("plain") << QStringLiteral("250000") << qint64(250000) << 0;
    QTest::newRow("decimal point") << QStringLiteral("1.44") << qint64(1) << 0;
    QTest::newRow("blanks and plus") << QStringLiteral("  +42 MB") << qint64(42) << 0;
    QTest::newRow("unit") << QStringLiteral("1.44MB") << qint64(1440000) << 0;
    QTest::newRow("sv decimal comma") << QStringLiteral("1,44 MB") << qint64(1440000) << 1;
    QTest::newRow("de decimal comma") << QStringLiteral("4,7GB") << qint64(4700000000) << 2;
    QTest::newRow("en comma reads up to it") << QStringLiteral("1,44 MB") << qint64(1) << 0;
    QTest::newRow("32-bit largest") << QStringLiteral("2147483647") << qint64(2147483647) << 0;
    QTest::newRow("32-bit one above") << QStringLiteral("2147483648") << qint64(2147483648) << 0;
    QTest::newRow("FAT32 stick") << QStringLiteral("4294967295") << qint64(4294967295) << 0;
    QTest::newRow("largest") << QStringLiteral("9223372036854775806") << qint64(9223372036854775806) << 0;
}

void TestBaseSize::newAppendsAndReadsTheSize()
{
    QFETCH(QString, size);
    QFETCH(qint64, stored);
    QFETCH(int, language);

    seed(FourEntries, 1);
    LanguageIndex = language;
    dialog->show();
    QTest::keyClicks(dialog->txtDescription, QStringLiteral("Stick"));
    QTest::keyClicks(dialog->txtSize, size);
    QCOMPARE(buttons(), QStringLiteral("--N"));
    click(dialog->NewBtn);

    const QList<Entry> entries = storedEntries();
    QCOMPARE(entries.size(), 5);
    QCOMPARE(entries.at(3).text, QStringLiteral("E3"));
    QCOMPARE(entries.at(4).text, QStringLiteral("Stick"));
    QCOMPARE(entries.at(4).size, stored);
    QCOMPARE(storedInt(QStringLiteral("BaseSizeIndex")), 4);
    QCOMPARE(dialog->EntryCount, 5);
    QCOMPARE(dialog->ListBox1->count(), 5);
    QCOMPARE(buttons(), QStringLiteral("---"));

    // The main window reads it back as it was typed, and so does the editor.
    UpdReg store;
    const StoredBaseSizes list = ReadBaseSizes(store, 1);
    QCOMPARE(list.state, StoredBaseSizes::State::Stored);
    QCOMPARE(list.entries.at(4).value, stored);
    pick(4);
    QCOMPARE(dialog->txtSize->text(), QString::number(stored));
}

void TestBaseSize::deleteMovesTheLaterEntriesUp_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("newIndex");

    const auto texts = [](const char *names) {
        return QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    // An earlier entry's deletion leaves the index alone, so that it then
    // names the entry after the one it named.
    QTest::newRow("index 2, delete E0") << 4 << 2 << 0 << texts("E1 E2 E3") << 2;
    QTest::newRow("index 1, delete E3") << 4 << 1 << 3 << texts("E0 E1 E2") << 1;
    QTest::newRow("index 3, delete E0") << 4 << 3 << 0 << texts("E1 E2 E3") << 2;
    QTest::newRow("index 3, delete E2") << 4 << 3 << 2 << texts("E0 E1 E3") << 2;
    QTest::newRow("index 3, delete E3") << 4 << 3 << 3 << texts("E0 E1 E2") << 2;
    QTest::newRow("last remaining entry") << 1 << 0 << 0 << QStringList() << -1;
}

void TestBaseSize::deleteMovesTheLaterEntriesUp()
{
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(int, deleted);
    QFETCH(QStringList, left);
    QFETCH(int, newIndex);

    seed(FourEntries.mid(0, count), index);
    dialog->show();
    pick(deleted);
    click(dialog->DeleteBtn);

    const QList<Entry> entries = storedEntries();
    QCOMPARE(storedInt(QStringLiteral("BaseSizes")), left.size());
    QCOMPARE(storedInt(QStringLiteral("BaseSizeIndex")), newIndex);
    QStringList storedTexts;
    for (const Entry &entry : entries) {
        storedTexts.append(entry.text);
        // Each size moved with its description.
        QCOMPARE(entry.size, 100 + entry.text.mid(1).toInt());
    }
    QCOMPARE(storedTexts, left);
    // The old last entry is gone from the store.
    const QString last = QString::number(count - 1);
    QVERIFY(!settings->stored(Group, QStringLiteral("BaseSizeValue_") + last).isValid());
    QVERIFY(!settings->stored(Group, QStringLiteral("BaseSizeText_") + last).isValid());

    QCOMPARE(dialog->ListBox1->count(), left.size());
    QCOMPARE(dialog->EntryCount, left.size());
    QCOMPARE(buttons(), QStringLiteral("---"));
}

void TestBaseSize::closingDropsWhatWasNotApplied()
{
    seed(FourEntries, 0);
    dialog->show();
    pick(0);
    dialog->txtDescription->setText(QStringLiteral("typed"));
    dialog->close();

    dialog->show();
    QCOMPARE(dialog->ListBox1->item(0)->text(), QStringLiteral("E0"));
    QVERIFY(dialog->txtDescription->text().isEmpty());
    QCOMPARE(dialog->SelectedEntry, -1);
    QCOMPARE(buttons(), QStringLiteral("---"));
    QCOMPARE(storedEntries().at(0).text, QStringLiteral("E0"));
}

void TestBaseSize::unusableSizeIsRefusedAndKeepsTheOldOne_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("modify");
    for (const bool modify : {false, true}) {
        const QString how = modify ? QStringLiteral("modify, ") : QStringLiteral("new, ");
        QTest::newRow(qPrintable(how + QStringLiteral("zero"))) << QStringLiteral("0") << modify;
        QTest::newRow(qPrintable(how + QStringLiteral("letters"))) << QStringLiteral("abc") << modify;
        QTest::newRow(qPrintable(how + QStringLiteral("negative"))) << QStringLiteral("-5") << modify;
        QTest::newRow(qPrintable(how + QStringLiteral("one above 64 bits"))) << QStringLiteral("9223372036854775808") << modify;
        QTest::newRow(qPrintable(how + QStringLiteral("far above"))) << QStringLiteral("99999999999999999999999") << modify;
    }
}

void TestBaseSize::unusableSizeIsRefusedAndKeepsTheOldOne()
{
    QFETCH(QString, size);
    QFETCH(bool, modify);
    seed(FourEntries, 1);
    const QStringList before = settings->keys();
    dialog->show();
    if (modify)
        pick(2);
    dialog->txtDescription->setText(QStringLiteral("Stick"));
    dialog->txtSize->setText(size);
    click(modify ? dialog->UpdateBtn : dialog->NewBtn);

    QCOMPARE(dialogs->messages().size(), 1);
    const ScriptedDialogs::Request box = dialogs->messages().first();
    QCOMPARE(box.caption, Msg(110));
    QCOMPARE(box.text, Msg(111) + QStringLiteral("\n\n") + Msg(760));
    QCOMPARE(box.icon, DialogServices::Icon::Warning);
    // Nothing stored; what was typed stays to be put right.
    QCOMPARE(settings->keys(), before);
    QCOMPARE(storedEntries().at(2).size, 102);
    QCOMPARE(storedInt(QStringLiteral("BaseSizeIndex")), 1);
    QCOMPARE(dialog->ListBox1->count(), 4);
    QCOMPARE(dialog->txtSize->text(), size);
}

void TestBaseSize::fullListRefusesANewEntry()
{
    QList<Entry> full;
    for (int i = 0; i < MaxBaseSizeCount; ++i)
        full.append({QStringLiteral("E%1").arg(i), 100 + i});
    seed(full, 0);
    dialog->show();
    QCOMPARE(dialog->ListBox1->count(), MaxBaseSizeCount);
    dialog->txtDescription->setText(QStringLiteral("One more"));
    dialog->txtSize->setText(QStringLiteral("5"));
    click(dialog->NewBtn);

    QCOMPARE(dialogs->messages().size(), 1);
    QCOMPARE(dialogs->messages().first().caption, Msg(344));
    QCOMPARE(dialogs->messages().first().text, Msg(345) + QString::number(MaxBaseSizeCount));
    QCOMPARE(storedInt(QStringLiteral("BaseSizes")), MaxBaseSizeCount);
    QVERIFY(!settings->stored(Group, QStringLiteral("BaseSizeText_%1").arg(MaxBaseSizeCount)).isValid());

    // Room again after a deletion.
    pick(0);
    click(dialog->DeleteBtn);
    dialog->txtDescription->setText(QStringLiteral("One more"));
    dialog->txtSize->setText(QStringLiteral("5"));
    click(dialog->NewBtn);
    QCOMPARE(storedInt(QStringLiteral("BaseSizes")), MaxBaseSizeCount);
    QCOMPARE(dialog->ListBox1->item(MaxBaseSizeCount - 1)->text(), QStringLiteral("One more"));
    QCOMPARE(dialog->ListBox1->item(0)->text(), QStringLiteral("E1"));
}

void TestBaseSize::unreadableListIsReplacedByTheFactoryList_data()
{
    QTest::addColumn<QVariant>("count");
    QTest::addColumn<bool>("entries");
    QTest::newRow("largest count, no entries") << QVariant(2147483647) << false;
    QTest::newRow("one above the maximum") << QVariant(MaxBaseSizeCount + 1) << true;
    QTest::newRow("count without entries") << QVariant(6) << false;
    QTest::newRow("count not a number") << QVariant(QStringLiteral("six")) << true;
}

void TestBaseSize::unreadableListIsReplacedByTheFactoryList()
{
    QFETCH(QVariant, count);
    QFETCH(bool, entries);
    if (entries)
        seed(FourEntries, 1);
    settings->store(Group, QStringLiteral("BaseSizes"), count);
    dialog->show();

    QCOMPARE(dialog->ListBox1->count(), 6);
    QCOMPARE(dialog->ListBox1->item(1)->text(), QStringLiteral("1.44 MB 3.5'' double"));
    QCOMPARE(storedInt(QStringLiteral("BaseSizes")), 6);
    QCOMPARE(storedInt(QStringLiteral("BaseSizeValue_1")), 1457664);
    // No entry of the old list is left behind.
    QVERIFY(!settings->stored(Group, QStringLiteral("BaseSizeValue_6")).isValid());
}

void TestBaseSize::handlersGoThroughTheCommandRunner()
{
    QStringList ran;
    dialog->setCommandRunner([&ran](const std::function<void()> &handler) {
        ran.append(QStringLiteral("handler"));
        handler();
    });
    seed(FourEntries, 1);
    dialog->show();
    const qsizetype shown = ran.size();
    QVERIFY(shown >= 1);
    pick(1);
    QVERIFY(ran.size() > shown);
    const qsizetype picked = ran.size();
    click(dialog->DeleteBtn);
    QVERIFY(ran.size() > picked);
    QCOMPARE(storedInt(QStringLiteral("BaseSizes")), 3);
}

QTEST_MAIN(TestBaseSize)
#include "tst_basesize.moc"
