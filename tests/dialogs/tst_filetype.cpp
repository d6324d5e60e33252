// The piece-name ending dialog: what it shows, the check of every change of
// the text against the characters a Windows file name cannot hold, and what
// OK and the close box store.

#include "dialogs/FileType.h"
#include "i18n/Help.h"
#include "i18n/MessageTexts.h"
#include "ScriptedDialogs.h"
#include "TestSettings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
const QString Group = QStringLiteral("AddedFileType");
const QString Name = QStringLiteral("AddedFileType");
}

class TestFileType : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsTheStoredEnding_data();
    void showsTheStoredEnding();
    void colonWarnsAtEachKeystrokeWhileItStays();
    void oneFixedWarningPerChange_data();
    void oneFixedWarningPerChange();
    void okStoresTheTextAsTyped_data();
    void okStoresTheTextAsTyped();
    void closeBoxStoresNothing();

private:
    QString warningText() const;

    std::unique_ptr<TestSettings> settings;
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<TFrmFileType> dialog;
};

void TestFileType::initTestCase()
{
    Help().FillCatalogue(QStringLiteral(".Snabbed_"));
}

void TestFileType::init()
{
    LanguageIndex = 0;
    settings = std::make_unique<TestSettings>();
    dialogs = std::make_unique<ScriptedDialogs>();
    dialog = std::make_unique<TFrmFileType>(*dialogs);
}

void TestFileType::cleanup()
{
    dialog.reset();
    dialogs.reset();
    settings.reset();
    LanguageIndex = 0;
}

QString TestFileType::warningText() const
{
    return QStringLiteral("Do not use any of the following characters: \\ / : * ? \" < > |");
}

void TestFileType::showsTheStoredEnding_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing stored") << QVariant() << QStringLiteral(".Snabbed_");
    QTest::newRow("own ending") << QVariant(QStringLiteral(" .part ")) << QStringLiteral(" .part ");
}

void TestFileType::showsTheStoredEnding()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    if (stored.isValid())
        settings->store(Group, Name, stored);

    dialog->show();
    // The title is the menu command's text, its ampersand shown as it is.
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Change ending to the names of the smaller files"));
    QCOMPARE(dialog->lblFtype->text(), Msg(214));
    QCOMPARE(dialog->txtFtype->text(), shown);
    QCOMPARE(dialog->EndingText, shown);
    QVERIFY(dialog->OkBtn->isEnabled());
    QVERIFY(dialogs->requests.isEmpty());
    dialog->close();

    // Each showing starts afresh from the store and in the language in force.
    settings->store(Group, Name, QStringLiteral(".again_"));
    LanguageIndex = 2;
    dialog->show();
    QCOMPARE(dialog->txtFtype->text(), QStringLiteral(".again_"));
    QCOMPARE(dialog->windowTitle(), Help::StripFirstAmpersand(MsgIn(2, 213)));
    QCOMPARE(dialog->lblFtype->text(), MsgIn(2, 214));
    dialog->close();
}

void TestFileType::colonWarnsAtEachKeystrokeWhileItStays()
{
    dialog->show();
    dialog->txtFtype->clear();
    dialog->txtFtype->setFocus();
    dialogs->clear();

    QTest::keyClick(dialog->txtFtype, Qt::Key_A);
    QCOMPARE(dialogs->messages().size(), 0);
    QTest::keyClicks(dialog->txtFtype, QStringLiteral(":"));
    QCOMPARE(dialogs->messages().size(), 1);
    QVERIFY(!dialog->OkBtn->isEnabled());
    // The character stays in the text: the check does not change it.
    QCOMPARE(dialog->txtFtype->text(), QStringLiteral("a:"));

    QTest::keyClick(dialog->txtFtype, Qt::Key_B);
    QTest::keyClick(dialog->txtFtype, Qt::Key_Backspace);
    QCOMPARE(dialogs->messages().size(), 3);
    QVERIFY(!dialog->OkBtn->isEnabled());

    // Enter cannot store such an ending either.
    QTest::keyClick(dialog->txtFtype, Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    QVERIFY(!settings->stored(Group, Name).isValid());

    QTest::keyClick(dialog->txtFtype, Qt::Key_Backspace);
    QCOMPARE(dialog->txtFtype->text(), QStringLiteral("a"));
    QCOMPARE(dialogs->messages().size(), 3);
    QVERIFY(dialog->OkBtn->isEnabled());

    for (const ScriptedDialogs::Request &box : dialogs->messages()) {
        QCOMPARE(box.caption, QStringLiteral("The text contains at least one invalid character!"));
        QCOMPARE(box.text, warningText());
        QCOMPARE(box.icon, DialogServices::Icon::Warning);
    }
    dialog->close();
}

void TestFileType::oneFixedWarningPerChange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    for (const QString &character : TFrmFileType::ForbiddenCharacters())
        QTest::addRow("%s", qPrintable(character)) << QStringLiteral(".a") + character + QStringLiteral("b")
                                                   << true;
    QTest::newRow("several") << QStringLiteral("|<*>?") << true;
    QTest::newRow("slash and backslash") << QStringLiteral("a/b\\c") << true;
    QTest::newRow("dots, blanks, digits, letters") << QStringLiteral(" .Part 2_. ") << false;
    QTest::newRow("other punctuation") << QStringLiteral(".-+=#%&'()[]{};,~") << false;
    QTest::newRow("letters of other languages") << QStringLiteral(".Stück_ä") << false;
}

void TestFileType::oneFixedWarningPerChange()
{
    QFETCH(QString, text);
    QFETCH(bool, refused);
    dialog->show();
    dialogs->clear();

    dialog->txtFtype->setText(text);
    QCOMPARE(dialogs->messages().size(), refused ? 1 : 0);
    QCOMPARE(dialog->OkBtn->isEnabled(), !refused);
    if (refused) {
        QCOMPARE(dialogs->last().caption, Msg(283));
        QCOMPARE(dialogs->last().text, warningText());
    }
    dialog->close();
}

void TestFileType::okStoresTheTextAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("cleared") << QString() << QStringLiteral(".Snabbed_");
    QTest::newRow("blanks kept") << QStringLiteral(" .part_ ") << QStringLiteral(" .part_ ");
    QTest::newRow("only a blank") << QStringLiteral(" ") << QStringLiteral(" ");
    QTest::newRow("long") << QString(300, QLatin1Char('x')) << QString(300, QLatin1Char('x'));
}

void TestFileType::okStoresTheTextAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    settings->store(Group, Name, QStringLiteral(".before_"));
    dialog->show();
    dialog->txtFtype->setText(typed);
    QTest::mouseClick(dialog->OkBtn, Qt::LeftButton);

    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialog->EndingText, stored);
    QCOMPARE(settings->stored(Group, Name).toString(), stored);
}

void TestFileType::closeBoxStoresNothing()
{
    dialog->show();
    dialog->txtFtype->setText(QStringLiteral(".typed_"));
    dialog->close();
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QVERIFY(!settings->stored(Group, Name).isValid());

    // The next showing forgets what was typed, even a refused text.
    dialog->show();
    dialog->txtFtype->setText(QStringLiteral("a:b"));
    dialog->close();
    dialogs->clear();
    dialog->show();
    QCOMPARE(dialog->txtFtype->text(), QStringLiteral(".Snabbed_"));
    QVERIFY(dialog->OkBtn->isEnabled());
    QVERIFY(dialogs->messages().isEmpty());
    dialog->close();
}

QTEST_MAIN(TestFileType)
#include "tst_filetype.moc"
