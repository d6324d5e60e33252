// Qt's own texts follow the program's language: Qt's translation is installed
// with German and taken away with English, key names in the menus follow it,
// and the question boxes and file dialogs take their words from the
// catalogue, so that Swedish is whole too.

#include "AppFixture.h"

#include "dialogs/DialogServices.h"
#include "i18n/QtOwnTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

class TestQtTexts : public QObject
{
    Q_OBJECT

private slots:
    void languageSwitchInstallsAndRemovesQtsTranslation();
    void startInGermanShowsGermanKeyNames();
    void catalogueFillsWhatQtsTranslationLacks_data();
    void catalogueFillsWhatQtsTranslationLacks();
    void fileDialogSpeaksTheLanguage_data();
    void fileDialogSpeaksTheLanguage();
    void questionBoxSpeaksTheLanguage_data();
    void questionBoxSpeaksTheLanguage();
};

namespace {

bool haveGermanQt()
{
    return QFile::exists(QtOwnTexts::folder() + QStringLiteral("/qtbase_de.qm"));
}

QString keyName(QAction *item)
{
    return item->shortcut().toString(QKeySequence::NativeText);
}

QString qtWord(const char *context, const char *text)
{
    return QCoreApplication::translate(context, text);
}

QString withoutKey(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

void TestQtTexts::languageSwitchInstallsAndRemovesQtsTranslation()
{
    if (!haveGermanQt())
        QSKIP("Qt's German translation (qt6-translations-l10n) is not installed");
    AppFixture app;
    TMain &window = app.start();
    QCOMPARE(qtWord("QFileDialog", "Back"), QStringLiteral("Back"));
    QCOMPARE(keyName(window.ChooseSplitAFile), QStringLiteral("Ctrl+A"));

    window.LanguageGerman->trigger();
    QCOMPARE(qtWord("QFileDialog", "Back"), QStringLiteral("Zurück"));
    QCOMPARE(qtWord("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    QCOMPARE(keyName(window.ChooseSplitAFile), QStringLiteral("Strg+A"));
    QCOMPARE(keyName(window.Exit), QStringLiteral("Strg+Q"));

    // Swedish keyboards name the key Ctrl.
    window.LanguageSwedish->trigger();
    QCOMPARE(keyName(window.ChooseSplitAFile), QStringLiteral("Ctrl+A"));
    QVERIFY(qtWord("QFileDialog", "Back") != QStringLiteral("Zurück"));

    window.LanguageEnglish->trigger();
    QCOMPARE(qtWord("QFileDialog", "Back"), QStringLiteral("Back"));
    QCOMPARE(qtWord("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    QCOMPARE(keyName(window.ChooseSplitAFile), QStringLiteral("Ctrl+A"));
}

void TestQtTexts::startInGermanShowsGermanKeyNames()
{
    if (!haveGermanQt())
        QSKIP("Qt's German translation (qt6-translations-l10n) is not installed");
    AppFixture app;
    app.settings.store(QStringLiteral("Language"), QStringLiteral("Language"), 2);
    TMain &window = app.start();
    QCOMPARE(keyName(window.DoJoin), QStringLiteral("Strg+J"));
    app.program.reset();
    // The translation goes with the window.
    QCOMPARE(qtWord("QFileDialog", "Back"), QStringLiteral("Back"));
}

void TestQtTexts::catalogueFillsWhatQtsTranslationLacks_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("shown");

    const auto row = [](const char *name, int language, const char *context, const char *source,
                        const QString &shown) {
        QTest::newRow(name) << language << QString::fromLatin1(context) << QString::fromLatin1(source)
                            << shown;
    };
    row("en untouched", 0, "QFileSystemModel", "Computer", QStringLiteral("Computer"));
    row("sv computer", 1, "QFileSystemModel", "Computer", QStringLiteral("Dator"));
    row("sv yes", 1, "QPlatformTheme", "&Yes", QStringLiteral("&Ja"));
    row("sv cancel", 1, "QPlatformTheme", "Cancel", QStringLiteral("Avbryt"));
    row("sv new folder", 1, "QFileDialog", "&New Folder", QStringLiteral("&Ny mapp"));
    row("sv delete question", 1, "QFileDialog", "Are you sure you want to delete '%1'?",
        QStringLiteral("Vill du verkligen ta bort '%1'?"));
    row("sv remove place", 1, "QSidebar", "Remove", QStringLiteral("Ta bort"));
    row("sv copy a label's text", 1, "QWidgetTextControl", "&Copy", QStringLiteral("&Kopiera"));
    row("sv select a number", 1, "QAbstractSpinBox", "&Select All", QStringLiteral("&Markera allt"));
    // Qt's own German is asked first; the catalogue fills its gaps.
    row("de cancel", 2, "QPlatformTheme", "Cancel", QStringLiteral("Abbrechen"));
    row("de remove place", 2, "QSidebar", "Remove", QStringLiteral("Entfernen"));
    // The program's own word for a folder wins over Qt's "Verzeichnis".
    row("de new folder", 2, "QFileDialog", "&New Folder", QStringLiteral("&Neuer Ordner"));
    row("de new folder's name", 2, "QFileDialog", "New Folder", QStringLiteral("Neuer Ordner"));
    row("de folder type", 2, "QAbstractFileIconProvider", "Folder", QStringLiteral("Ordner"));
}

void TestQtTexts::catalogueFillsWhatQtsTranslationLacks()
{
    QFETCH(int, language);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, shown);
    if (language == 2 && !haveGermanQt())
        QSKIP("Qt's German translation (qt6-translations-l10n) is not installed");

    AppFixture app;
    app.settings.store(QStringLiteral("Language"), QStringLiteral("Language"), language);
    app.start();
    QCOMPARE(QCoreApplication::translate(context.toLatin1().constData(), source.toLatin1().constData()),
             shown);
}

void TestQtTexts::fileDialogSpeaksTheLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("save");
    for (const auto &[name, language] : {std::pair{"en", 0}, {"sv", 1}, {"de", 2}}) {
        QTest::addRow("%s open", name) << language << false;
        QTest::addRow("%s save", name) << language << true;
    }
}

void TestQtTexts::fileDialogSpeaksTheLanguage()
{
    QFETCH(int, language);
    QFETCH(bool, save);
    if (language == 2 && !haveGermanQt())
        QSKIP("Qt's German translation (qt6-translations-l10n) is not installed");

    AppFixture app;
    app.settings.store(QStringLiteral("Language"), QStringLiteral("Language"), language);
    TMain &window = app.start();
    QtDialogServices services(&window);

    QMap<QString, QString> labels;
    QStringList buttons;
    QStringList words;   // every text the dialog shows or pops up
    onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            labels.insert(label->objectName(), label->text());
            words << label->text();
        }
        for (QAbstractButton *button : dialog->findChild<QDialogButtonBox *>()->buttons())
            buttons << button->text();
        words << buttons;
        for (QToolButton *tool : dialog->findChildren<QToolButton *>())
            words << tool->toolTip();
        modal->close();
    });
    if (save)
        services.saveFile(Msg(253), Msg(31), app.files.path(), QStringLiteral("SelfUnit.bat"));
    else
        services.openFile(Msg(30), Msg(31), app.files.path());

    QCOMPARE(labels.value(QStringLiteral("lookInLabel")), Msg(382));
    QCOMPARE(withoutKey(labels.value(QStringLiteral("fileNameLabel"))), Msg(383));
    QCOMPARE(labels.value(QStringLiteral("fileTypeLabel")), Msg(384));
    QVERIFY2(buttons.contains(QLatin1Char('&') + Msg(save ? 386 : 385)), qPrintable(buttons.join(QLatin1Char(','))));
    QVERIFY2(buttons.contains(Msg(387)), qPrintable(buttons.join(QLatin1Char(','))));

    if (language == 0)
        return;
    // No English word of Qt's is left.
    const QStringList english = {
        QStringLiteral("Look in:"), QStringLiteral("File name:"), QStringLiteral("Files of type:"),
        QStringLiteral("Open"), QStringLiteral("Save"), QStringLiteral("Cancel"),
        QStringLiteral("Back"), QStringLiteral("Forward"), QStringLiteral("Parent Directory"),
        QStringLiteral("Create New Folder"), QStringLiteral("List View"), QStringLiteral("Detail View")};
    for (const QString &word : std::as_const(words))
        QVERIFY2(!english.contains(withoutKey(word)), qPrintable(word));
}

void TestQtTexts::questionBoxSpeaksTheLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("no");
    QTest::newRow("en") << 0 << QStringLiteral("&Yes") << QStringLiteral("&No");
    QTest::newRow("sv") << 1 << QStringLiteral("&Ja") << QStringLiteral("&Nej");
    QTest::newRow("de") << 2 << QStringLiteral("&Ja") << QStringLiteral("&Nein");
}

void TestQtTexts::questionBoxSpeaksTheLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, yes);
    QFETCH(QString, no);

    AppFixture app;
    app.settings.store(QStringLiteral("Language"), QStringLiteral("Language"), language);
    TMain &window = app.start();
    QtDialogServices services(&window);

    QStringList buttons;
    onNextModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        box->button(QMessageBox::No)->click();
    });
    QVERIFY(!services.askYesNo(Msg(56), Msg(55) + QStringLiteral("2"), DialogServices::Icon::Question));
    buttons.sort();
    QStringList expected{yes, no};
    expected.sort();
    QCOMPARE(buttons, expected);
}

QTEST_MAIN(TestQtTexts)
#include "tst_qttexts.moc"
