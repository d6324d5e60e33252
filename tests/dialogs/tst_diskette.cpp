#include "dialogs/Diskette.h"
#include "i18n/Help.h"
#include "i18n/MessageTexts.h"
#include "ModalHelper.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

class TestDiskette : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void closeBoxOnFirstShowingAcceptsNothing();
    void firstShowingOffersOne();
    void stepsStopAtTheEnds_data();
    void stepsStopAtTheEnds();
    void numberStaysForTheNextShowing();
    void typedTextThatIsNoValidNumber_data();
    void typedTextThatIsNoValidNumber();

private:
    void typeNumber(const QString &text);
    void pressOk();

    TfrmDisk *dialog = nullptr;
    QLineEdit *txtNr = nullptr;
};

void TestDiskette::initTestCase()
{
    Help().FillCatalogue(QStringLiteral(".Snabbed_"));
    // One dialog for the whole run, as in the program: it keeps its number.
    dialog = new TfrmDisk;
    txtNr = dialog->findChild<QLineEdit *>(QStringLiteral("txtNr"));
    QVERIFY(txtNr);
    QCOMPARE(dialog->UpDown1->objectName(), QStringLiteral("UpDown1"));
}

void TestDiskette::cleanupTestCase()
{
    delete dialog;
}

void TestDiskette::typeNumber(const QString &text)
{
    txtNr->selectAll();
    QTest::keyClick(txtNr, Qt::Key_Delete);
    QTest::keyClicks(txtNr, text);
}

void TestDiskette::pressOk()
{
    QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
}

void TestDiskette::closeBoxOnFirstShowingAcceptsNothing()
{
    answerNextModal([](QWidget *window) { window->close(); });
    QCOMPARE(dialog->exec(), int(QDialog::Rejected));
    QCOMPARE(DisketteCount, 0);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("#"));
    QCOMPARE(dialog->ChooseDiskNr->text(), Msg(88));
    QCOMPARE(visibleTopLevelWindows(), 0);
}

void TestDiskette::firstShowingOffersOne()
{
    answerNextModal([this](QWidget *) {
        QCOMPARE(txtNr->text(), QStringLiteral("1"));
        pressOk();
    });
    QCOMPARE(dialog->exec(), int(QDialog::Accepted));
    QCOMPARE(DisketteCount, 1);
}

void TestDiskette::stepsStopAtTheEnds_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");

    QTest::newRow("up from 32759") << QStringLiteral("32759") << int(Qt::Key_Up) << 32760;
    QTest::newRow("down from 1") << QStringLiteral("1") << int(Qt::Key_Down) << 1;
    QTest::newRow("down from 3") << QStringLiteral("3") << int(Qt::Key_Down) << 1;
}

void TestDiskette::stepsStopAtTheEnds()
{
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(int, expected);

    dialog->show();
    typeNumber(start);
    QTest::keyClick(dialog->UpDown1, Qt::Key(key));
    QTest::keyClick(dialog->UpDown1, Qt::Key(key));
    QCOMPARE(txtNr->text(), QString::number(expected));
    pressOk();
    QCOMPARE(DisketteCount, expected);
    QVERIFY(!dialog->isVisible());
}

void TestDiskette::numberStaysForTheNextShowing()
{
    dialog->show();
    typeNumber(QStringLiteral("5"));
    pressOk();
    QCOMPARE(DisketteCount, 5);

    // The close box leaves both the count and the number shown alone.
    DisketteCount = 0;
    dialog->show();
    QCOMPARE(txtNr->text(), QStringLiteral("5"));
    dialog->close();
    QCOMPARE(DisketteCount, 0);

    dialog->show();
    QCOMPARE(txtNr->text(), QStringLiteral("5"));
    pressOk();
    QCOMPARE(DisketteCount, 5);
}

void TestDiskette::typedTextThatIsNoValidNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byKeys");
    QTest::addColumn<int>("expected");

    // The number before the typing is 7.
    QTest::newRow("zero") << QStringLiteral("0") << true << 7;
    QTest::newRow("40000") << QStringLiteral("40000") << true << 7;
    QTest::newRow("32761") << QStringLiteral("32761") << true << 7;
    QTest::newRow("beyond 32 bits") << QStringLiteral("99999999999") << true << 7;
    QTest::newRow("emptied") << QString() << true << 7;
    QTest::newRow("letters") << QStringLiteral("abc") << true << 7;
    QTest::newRow("valid") << QStringLiteral("32760") << true << 32760;
    QTest::newRow("set zero") << QStringLiteral("0") << false << 7;
    QTest::newRow("set 40000") << QStringLiteral("40000") << false << 7;
    QTest::newRow("set minus") << QStringLiteral("-3") << false << 7;
    QTest::newRow("set 12") << QStringLiteral("12") << false << 12;
}

void TestDiskette::typedTextThatIsNoValidNumber()
{
    QFETCH(QString, typed);
    QFETCH(bool, byKeys);
    QFETCH(int, expected);

    dialog->show();
    typeNumber(QStringLiteral("7"));
    pressOk();
    QCOMPARE(DisketteCount, 7);

    dialog->show();
    if (byKeys)
        typeNumber(typed);
    else
        txtNr->setText(typed);
    pressOk();
    QCOMPARE(DisketteCount, expected);

    dialog->show();
    QCOMPARE(txtNr->text(), QString::number(expected));
    dialog->close();
}

QTEST_MAIN(TestDiskette)
#include "tst_diskette.moc"
