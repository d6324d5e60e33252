// The rows of the How It Works guide: their number, the block order, the
// indented rows and the rows left empty by messages that are empty in one
// language only.

#include "i18n/Guide.h"
#include "i18n/Help.h"
#include "i18n/MessageTexts.h"

#include <QTest>

class TestGuide : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void everyLanguageHas143RowsEndingEmpty_data();
    void everyLanguageHas143RowsEndingEmpty();
    void blocksInOrderAfterEmptyRows_data();
    void blocksInOrderAfterEmptyRows();
    void indentedRowsOfTheSelfUnitingBlock();
    void messagesEmptyInOneLanguageGiveEmptyRows_data();
    void messagesEmptyInOneLanguageGiveEmptyRows();
};

void TestGuide::initTestCase()
{
    Help().FillCatalogue(QStringLiteral(".Snabbed_"));
}

void TestGuide::cleanup()
{
    LanguageIndex = 0;
}

void TestGuide::everyLanguageHas143RowsEndingEmpty_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 0;
    QTest::newRow("Swedish") << 1;
    QTest::newRow("German") << 2;
}

void TestGuide::everyLanguageHas143RowsEndingEmpty()
{
    QFETCH(int, language);
    LanguageIndex = language;
    const QStringList rows = GuideRows();
    QCOMPARE(rows.size(), 143);
    QVERIFY(rows.last().isEmpty());
    // The rows follow the language in force at the call.
    QCOMPARE(rows.first(), MsgIn(language, 119));
    QCOMPARE(rows.at(141), MsgIn(language, 319));
}

void TestGuide::blocksInOrderAfterEmptyRows_data()
{
    QTest::addColumn<int>("row");       // counted from 1
    QTest::addColumn<int>("message");   // the block's first row

    const int starts[][2] = {
        {1, 119}, {7, 122}, {16, 131}, {24, 265}, {31, 288}, {34, 128}, {46, 290},
        {51, 140}, {57, 167}, {61, 150}, {70, 157}, {82, 194}, {84, 165}, {88, 215},
        {96, 188}, {100, 273}, {111, 179}, {123, 197}, {133, 310},
    };
    int block = 0;
    for (const auto &start : starts)
        QTest::addRow("block %d", ++block) << start[0] << start[1];
}

void TestGuide::blocksInOrderAfterEmptyRows()
{
    QFETCH(int, row);
    QFETCH(int, message);
    const QStringList rows = GuideRows();
    QCOMPARE(rows.at(row - 1), Msg(message));
    QVERIFY(!rows.at(row - 1).isEmpty());
    if (row > 1)
        QVERIFY(rows.at(row - 2).isEmpty());
}

void TestGuide::indentedRowsOfTheSelfUnitingBlock()
{
    const QStringList rows = GuideRows();
    const QString indent = QStringLiteral("     ");
    // Block 3: 131, 260, then 261 to 264 and 287 indented.
    QCOMPARE(rows.at(15), Msg(131));
    QCOMPARE(rows.at(16), Msg(260));
    const int indented[] = {261, 262, 263, 264, 287};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(rows.at(17 + i), indent + Msg(indented[i]));
    QCOMPARE(rows.at(21), QStringLiteral("     The Program The File Snabber is not necessary for this part."));
    // Rows that carry their own leading blanks keep them unchanged.
    QCOMPARE(rows.at(2), Msg(121));
    QVERIFY(rows.at(2).startsWith(QStringLiteral("      sizes")));
}

void TestGuide::messagesEmptyInOneLanguageGiveEmptyRows_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("row121Empty");   // from message 305
    QTest::addColumn<bool>("row127Empty");   // from message 231
    QTest::newRow("English") << 0 << true << true;
    QTest::newRow("Swedish") << 1 << false << true;
    QTest::newRow("German") << 2 << false << false;
}

void TestGuide::messagesEmptyInOneLanguageGiveEmptyRows()
{
    QFETCH(int, language);
    QFETCH(bool, row121Empty);
    QFETCH(bool, row127Empty);
    LanguageIndex = language;
    const QStringList rows = GuideRows();
    QCOMPARE(rows.at(120).isEmpty(), row121Empty);
    QCOMPARE(rows.at(126).isEmpty(), row127Empty);
    QCOMPARE(rows.at(120), MsgIn(language, 305));
    QCOMPARE(rows.at(126), MsgIn(language, 231));
    // Their neighbours are lines of text in every language.
    QVERIFY(!rows.at(119).isEmpty());
    QVERIFY(!rows.at(125).isEmpty());
    QVERIFY(!rows.at(127).isEmpty());
    if (language == 0)
        QCOMPARE(rows.count(QString()), 21);
}

QTEST_APPLESS_MAIN(TestGuide)
#include "tst_guide.moc"
