#include "i18n/Help.h"
#include "dialogs/MemoryFrm.h"
#include "i18n/MessageTexts.h"
#include "ModalHelper.h"
#include "TestSettings.h"
#include "settings/UpdReg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

class TestMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void noStoredValueOffersTheDefault();
    void showsTheStoredBoundEachTime();
    void editIsNormalisedAtOnce_data();
    void editIsNormalisedAtOnce();
    void keysAroundTheNumber_data();
    void keysAroundTheNumber();
    void closeBoxStoresNothing();
    void zeroIsSaidToBeVerySlow_data();
    void zeroIsSaidToBeVerySlow();
    void damagedStoredBoundOffersTheDefault();

private:
    std::unique_ptr<TestSettings> settings;
    std::unique_ptr<UpdReg> store;
    std::unique_ptr<TMemory> dialog;
};

void TestMemory::initTestCase()
{
    Help().FillCatalogue(QStringLiteral(".Snabbed_"));
}

void TestMemory::init()
{
    settings = std::make_unique<TestSettings>();
    store = std::make_unique<UpdReg>();
    dialog = std::make_unique<TMemory>(*store);
}

void TestMemory::cleanup()
{
    dialog.reset();
    store.reset();
    settings.reset();
}

void TestMemory::noStoredValueOffersTheDefault()
{
    answerNextModal([this](QWidget *) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Memory Usage"));
        QCOMPARE(dialog->lblMaxAllowedRAM->text(), Msg(11));
        QCOMPARE(dialog->txtMaxAllowedRAM->text(), QStringLiteral("100000"));
        QCOMPARE(dialog->EditedLimit, 100000);
        QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    });
    QCOMPARE(dialog->exec(), int(QDialog::Accepted));
    QCOMPARE(dialog->StoredLimit, 100000);
    QCOMPARE(settings->stored(QStringLiteral("Memory"), QStringLiteral("MaxRAM")).toInt(), 100000);
    QCOMPARE(visibleTopLevelWindows(), 0);
}

void TestMemory::showsTheStoredBoundEachTime()
{
    settings->store(QStringLiteral("Memory"), QStringLiteral("MaxRAM"), 4096);
    dialog->show();
    QCOMPARE(dialog->StoredLimit, 4096);
    QCOMPARE(dialog->txtMaxAllowedRAM->text(), QStringLiteral("4096"));
    dialog->close();

    // Stored meanwhile by someone else: the next showing reads it afresh.
    settings->store(QStringLiteral("Memory"), QStringLiteral("MaxRAM"), 0);
    dialog->show();
    QCOMPARE(dialog->txtMaxAllowedRAM->text(), QStringLiteral("0"));
    QCOMPARE(dialog->EditedLimit, 0);
    dialog->close();
}

void TestMemory::editIsNormalisedAtOnce_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("letter after") << QStringLiteral("200000x") << QStringLiteral("200000");
    QTest::newRow("letter before") << QStringLiteral("x200000") << QStringLiteral("0");
    QTest::newRow("negative") << QStringLiteral("-5") << QStringLiteral("0");
    QTest::newRow("leading zeros") << QStringLiteral("007") << QStringLiteral("7");
    QTest::newRow("plus sign") << QStringLiteral("+12") << QStringLiteral("12");
    QTest::newRow("leading blanks") << QStringLiteral("  64") << QStringLiteral("64");
    QTest::newRow("emptied") << QString() << QStringLiteral("0");
    QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("0");
    QTest::newRow("beyond 32 bits") << QStringLiteral("99999999999")
                                    << QStringLiteral("2147483647");
}

void TestMemory::editIsNormalisedAtOnce()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    dialog->show();
    dialog->txtMaxAllowedRAM->setText(typed);
    QCOMPARE(dialog->txtMaxAllowedRAM->text(), shown);
    QCOMPARE(dialog->EditedLimit, shown.toInt());
    QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialog->StoredLimit, shown.toInt());
    QCOMPARE(settings->stored(QStringLiteral("Memory"), QStringLiteral("MaxRAM")).toInt(),
             shown.toInt());
}

void TestMemory::keysAroundTheNumber_data()
{
    QTest::addColumn<int>("where");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");

    QTest::newRow("letter at the end") << int(Qt::Key_End) << QStringLiteral("k")
                                       << QStringLiteral("100000");
    QTest::newRow("letter in front") << int(Qt::Key_Home) << QStringLiteral("k")
                                     << QStringLiteral("0");
    QTest::newRow("minus in front") << int(Qt::Key_Home) << QStringLiteral("-")
                                    << QStringLiteral("0");
    QTest::newRow("digit at the end") << int(Qt::Key_End) << QStringLiteral("0")
                                      << QStringLiteral("1000000");
}

void TestMemory::keysAroundTheNumber()
{
    QFETCH(int, where);
    QFETCH(QString, keys);
    QFETCH(QString, shown);

    dialog->show();
    QTest::keyClick(dialog->txtMaxAllowedRAM, Qt::Key(where));
    QTest::keyClicks(dialog->txtMaxAllowedRAM, keys);
    QCOMPARE(dialog->txtMaxAllowedRAM->text(), shown);
    dialog->close();
}

void TestMemory::closeBoxStoresNothing()
{
    settings->store(QStringLiteral("Memory"), QStringLiteral("MaxRAM"), 300000);
    answerNextModal([this](QWidget *window) {
        dialog->txtMaxAllowedRAM->setText(QStringLiteral("200000"));
        QCOMPARE(dialog->EditedLimit, 200000);
        window->close();
    });
    QCOMPARE(dialog->exec(), int(QDialog::Rejected));
    QCOMPARE(dialog->StoredLimit, 300000);
    QCOMPARE(settings->stored(QStringLiteral("Memory"), QStringLiteral("MaxRAM")).toInt(), 300000);

    dialog->show();
    QCOMPARE(dialog->txtMaxAllowedRAM->text(), QStringLiteral("300000"));
    dialog->close();
}

void TestMemory::zeroIsSaidToBeVerySlow_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("said");
    QTest::newRow("stored 0") << 0 << QString() << true;
    QTest::newRow("stored, then 0 typed") << 5000 << QStringLiteral("0") << true;
    QTest::newRow("letters typed") << 5000 << QStringLiteral("abc") << true;
    QTest::newRow("other number typed") << 0 << QStringLiteral("4096") << false;
    QTest::newRow("stored other") << 5000 << QString() << false;
}

// 0 stays allowed, but the dialog says that it copies byte by byte.
void TestMemory::zeroIsSaidToBeVerySlow()
{
    QFETCH(int, stored);
    QFETCH(QString, typed);
    QFETCH(bool, said);
    settings->store(QStringLiteral("Memory"), QStringLiteral("MaxRAM"), stored);
    bool shown = false;
    answerNextModal([&](QWidget *) {
        if (!typed.isNull())
            dialog->txtMaxAllowedRAM->setText(typed);
        shown = dialog->lblSlowCopy->isVisible();
        QCOMPARE(dialog->lblSlowCopy->text(), Msg(346));
        QTest::mouseClick(dialog->OkButton, Qt::LeftButton);
    });
    dialog->exec();
    QCOMPARE(shown, said);
    QCOMPARE(dialog->StoredLimit == 0, said);
}

void TestMemory::damagedStoredBoundOffersTheDefault()
{
    settings->store(QStringLiteral("Memory"), QStringLiteral("MaxRAM"), QStringLiteral("1000000000000"));
    answerNextModal([this](QWidget *) {
        QCOMPARE(dialog->txtMaxAllowedRAM->text(), QStringLiteral("100000"));
        dialog->close();
    });
    dialog->exec();
    QCOMPARE(dialog->StoredLimit, 100000);
}

QTEST_MAIN(TestMemory)
#include "tst_memory.moc"
