// What a screen reader hears of the main window and the base-size editor,
// through Qt's accessibility interface: the values beside their captions,
// their changes, and the outcome of a command.

#include "AppFixture.h"

#include "dialogs/BaseSize.h"

#include <QAccessible>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QTest>

namespace {

struct Told
{
    QObject *object;
    QAccessible::Event type;
    QString value;
};

QAccessibleInterface *reader(QObject *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

// Records what the window's value labels hand to the screen reader's bridge.
// Offscreen no bridge listens, so Qt drops the events before any update
// handler; the labels say what they handed over.
void listen(TMain &window, QList<Told> &told)
{
    for (ValueLabel *label : window.findChildren<ValueLabel *>())
        QObject::connect(label, &ValueLabel::told, label, [label, &told](QAccessible::Event type, const QString &value) {
            told.append({label, type, value});
        });
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void valuesAreNamedByTheirCaptions_data();
    void valuesAreNamedByTheirCaptions();
    void changesOfAValueAreTold();
    void outcomeIsToldAsAnAlert();
    void baseSizeListIsNamedByItsCaption();
};

void TestAccessibility::valuesAreNamedByTheirCaptions_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("german");
    QTest::newRow("the file's name") << QStringLiteral("BigFileName") << QStringLiteral("Name") << QStringLiteral("Name");
    QTest::newRow("its size") << QStringLiteral("BigFileSize") << QStringLiteral("Size") << QStringLiteral("Größe");
    QTest::newRow("the pieces' names") << QStringLiteral("SmallFileNames") << QStringLiteral("Names")
                                       << QStringLiteral("Namen");
    QTest::newRow("the status panel") << QStringLiteral("StatusPanel1") << QStringLiteral("Status")
                                      << QStringLiteral("Status");
}

void TestAccessibility::valuesAreNamedByTheirCaptions()
{
    QFETCH(QString, widget);
    QFETCH(QString, english);
    QFETCH(QString, german);
    AppFixture app;
    TMain &window = app.start();
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Setup.exe"), AppFixture::pattern(3000)));
    window.ChooseSplitAFile->trigger();
    auto *label = window.findChild<QLabel *>(widget);
    QVERIFY(label);
    QVERIFY(!label->text().isEmpty());

    QAccessibleInterface *read = reader(label);
    QVERIFY(read);
    QCOMPARE(read->text(QAccessible::Name), english);
    QCOMPARE(read->text(QAccessible::Value), label->text());
    QVERIFY(read->state().readOnly);

    window.LanguageGerman->trigger();
    QCOMPARE(read->text(QAccessible::Name), german);
    QCOMPARE(read->text(QAccessible::Value), label->text());
}

void TestAccessibility::changesOfAValueAreTold()
{
    AppFixture app;
    TMain &window = app.start();
    const QString first = app.makeFile(QStringLiteral("Setup.exe"), AppFixture::pattern(3000));
    const QString second = app.makeFile(QStringLiteral("Other.bin"), AppFixture::pattern(40));
    QList<Told> told;
    listen(window, told);
    app.dialogs.answerFile(first);
    window.ChooseSplitAFile->trigger();
    app.dialogs.answerFile(second);
    window.ChooseSplitAFile->trigger();

    QStringList names, sizes;
    for (const Told &event : std::as_const(told)) {
        if (event.type != QAccessible::ValueChanged)
            continue;
        if (event.object == window.BigFileName)
            names << event.value;
        else if (event.object == window.BigFileSize)
            sizes << event.value;
    }
    QCOMPARE(names, QStringList({first, second}));
    QCOMPARE(sizes.size(), 2);
    QCOMPARE(sizes.last(), window.BigFileSize->text());
    QCOMPARE(reader(window.BigFileName)->text(QAccessible::Value), second);

    // The same text again is no change.
    told.clear();
    window.BigFileName->setText(second);
    QVERIFY(told.isEmpty());
}

void TestAccessibility::outcomeIsToldAsAnAlert()
{
    AppFixture app;
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    TMain &window = app.start();
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Setup.exe"), AppFixture::pattern(3000000)));
    window.ChooseSplitAFile->trigger();
    QList<Told> told;
    listen(window, told);
    window.DoSplitBtn->click();
    QVERIFY(waitForTransfer(window));

    QStringList alerts;
    for (const Told &event : std::as_const(told))
        if (event.type == QAccessible::Alert && event.object == window.StatusPanel1)
            alerts << event.value;
    QCOMPARE(alerts, QStringList({QStringLiteral("The file has been split!")}));
    QCOMPARE(reader(window.StatusPanel1)->text(QAccessible::Value), QStringLiteral("The file has been split!"));
    QCOMPARE(reader(window.StatusPanel1)->text(QAccessible::Name), QStringLiteral("Status"));
}

void TestAccessibility::baseSizeListIsNamedByItsCaption()
{
    TestSettings settings;
    ScriptedDialogs dialogs;
    LanguageIndex = 1;
    TFrmBaseSize dialog(dialogs);
    dialog.show();
    auto *list = dialog.findChild<QListWidget *>(QStringLiteral("ListBox1"));
    QVERIFY(list);
    QCOMPARE(reader(list)->text(QAccessible::Name), QStringLiteral("Lista över basstorlekar"));
    LanguageIndex = 0;
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
