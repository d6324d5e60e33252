#include "TerminalUi.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// The terminal screen of snabber-cli: percentage and questions, against files
// standing in for the terminal.
class TestTerminalUi : public QObject
{
    Q_OBJECT

private slots:
    void percentageIsWrittenOnlyWhenItChanges();
    void noPercentageWithoutATerminal();
    void answers_data();
    void answers();

private:
    std::FILE *open(const QString &name, const char *mode)
    {
        return std::fopen(QFile::encodeName(m_dir.filePath(name)).constData(), mode);
    }
    QByteArray contents(const QString &name)
    {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

void TestTerminalUi::percentageIsWrittenOnlyWhenItChanges()
{
    std::FILE *messages = open(QStringLiteral("progress"), "w");
    QVERIFY(messages);
    {
        TerminalUi ui(nullptr, messages, true, TerminalUi::Answers::AlwaysNo);
        
        for (int position : {0, 5, 9, 10, 10, 19, 500, 999, 1000, 1000})
            ui.progressed(position, 0, -1);
        ui.finish();
        ui.finish();
    }
    std::fclose(messages);
    QCOMPARE(contents(QStringLiteral("progress")),
             QByteArray("\r  0%\r  1%\r 50%\r 99%\r100%\r    \r"));
}

void TestTerminalUi::noPercentageWithoutATerminal()
{
    std::FILE *messages = open(QStringLiteral("quiet"), "w");
    QVERIFY(messages);
    {
        TerminalUi ui(nullptr, messages, false, TerminalUi::Answers::AlwaysNo);
        
        ui.progressed(400, 0, -1);
        ui.finish();
    }
    std::fclose(messages);
    QVERIFY(contents(QStringLiteral("quiet")).isEmpty());
}

void TestTerminalUi::answers_data()
{
    QTest::addColumn<int>("answers");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("questionsShown");
    const int always = int(TerminalUi::Answers::AlwaysYes);
    const int ask = int(TerminalUi::Answers::AskTerminal);
    const int never = int(TerminalUi::Answers::AlwaysNo);
    QTest::newRow("--yes") << always << QByteArray("n\n") << true << 1;
    QTest::newRow("no terminal") << never << QByteArray("y\n") << false << 1;
    QTest::newRow("y") << ask << QByteArray("y\n") << true << 1;
    QTest::newRow("Yes with blanks") << ask << QByteArray("  Yes \n") << true << 1;
    QTest::newRow("ja") << ask << QByteArray("ja\n") << true << 1;
    QTest::newRow("n") << ask << QByteArray("n\n") << false << 1;
    QTest::newRow("nein") << ask << QByteArray("nein\n") << false << 1;
    QTest::newRow("unclear, then y") << ask << QByteArray("maybe\n\ny\n") << true << 3;
    QTest::newRow("end of input") << ask << QByteArray() << false << 1;
    QTest::newRow("unclear, then end") << ask << QByteArray("x\n") << false << 2;
}

void TestTerminalUi::answers()
{
    QFETCH(int, answers);
    QFETCH(QByteArray, typed);
    QFETCH(bool, yes);
    QFETCH(int, questionsShown);

    {
        QFile input(m_dir.filePath(QStringLiteral("typed")));
        QVERIFY(input.open(QIODevice::WriteOnly | QIODevice::Truncate));
        input.write(typed);
    }
    std::FILE *input = open(QStringLiteral("typed"), "r");
    std::FILE *messages = open(QStringLiteral("asked"), "w");
    QVERIFY(input && messages);
    TransferUi::Answer answer;
    {
        TerminalUi ui(input, messages, true, TerminalUi::Answers(answers));
        ui.progressed(300, 0, -1);
        answer = ui.askYesNo(QStringLiteral("Ready for diskette/file number 2?"),
                             QStringLiteral("Change diskette"), TransferUi::Icon::Question);
    }
    std::fclose(input);
    std::fclose(messages);

    QCOMPARE(answer == TransferUi::Answer::Yes, yes);
    const QByteArray asked = contents(QStringLiteral("asked"));
    QCOMPARE(asked.count("Change diskette: Ready for diskette/file number 2?"), questionsShown);
    // The percentage is taken off the line before the question.
    QVERIFY2(asked.startsWith("\r 30%\r    \rChange diskette"), asked.constData());
}

QTEST_APPLESS_MAIN(TestTerminalUi)

#include "tst_terminalui.moc"
