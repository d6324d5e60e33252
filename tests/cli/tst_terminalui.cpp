#include "cli/TerminalUi.h"

#include "i18n/Help.h"
#include "i18n/MessageTexts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

// The terminal screen of snabber-cli: the progress line, the pieces named with
// --verbose and the questions, against files standing in for the terminal and
// a clock the test moves by hand.
class TestTerminalUi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void progressLineShowsBytesSpeedAndTimeLeft();
    void progressLineInSwedishSetsThePerCentSignApart();
    void endOfTransferClearsTheLineWithoutZero();
    void lineIsRedrawnAtMostFiveTimesASecond();
    void lineNeverWiderThanTheTerminal();
    void shorterLineCoversTheLongerOne();
    void percentageAloneWithoutATotal();
    void streamShowsBytesAndSpeed();
    void noProgressWithoutATerminalOrWhenQuiet_data();
    void noProgressWithoutATerminalOrWhenQuiet();
    void verboseNamesEachPieceOnTheOutput();
    void timeOnQuestionsIsNotCountedInTheSpeed();
    void percentageFollowsTheBytesDone_data();
    void percentageFollowsTheBytesDone();
    void sizeTexts_data();
    void sizeTexts();
    void durationTexts_data();
    void durationTexts();
    void failedWritesAreKept();
    void answers_data();
    void answers();

private:
    std::FILE *open(const QString &name, const char *mode)
    {
        return std::fopen(QFile::encodeName(m_dir->filePath(name)).constData(), mode);
    }
    QByteArray contents(const QString &name)
    {
        QFile file(m_dir->filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A screen on the files "out" and "err", a terminal of the given width.
    std::unique_ptr<TerminalUi> screen(bool terminal = true, int width = 80,
                                       TerminalUi::Verbosity verbosity = TerminalUi::Verbosity::Normal,
                                       TerminalUi::Answers answers = TerminalUi::Answers::AlwaysNo,
                                       std::FILE *input = nullptr);
    // Closes the files; what the terminal received.
    QByteArray errText();
    QByteArray outText();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::FILE *m_outFile = nullptr;
    std::FILE *m_errFile = nullptr;
    std::unique_ptr<CliStream> m_out;
    std::unique_ptr<CliStream> m_err;
    qint64 m_now = 0;
};

void TestTerminalUi::initTestCase()
{
    Help().FillCatalogue(QStringLiteral(".Snabbed_"));
}

void TestTerminalUi::init()
{
    LanguageIndex = 0;
    m_now = 0;
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_outFile = open(QStringLiteral("out"), "w");
    m_errFile = open(QStringLiteral("err"), "w");
    QVERIFY(m_outFile && m_errFile);
    m_out = std::make_unique<CliStream>(m_outFile);
    m_err = std::make_unique<CliStream>(m_errFile);
}

void TestTerminalUi::cleanup()
{
    if (m_outFile)
        std::fclose(std::exchange(m_outFile, nullptr));
    if (m_errFile)
        std::fclose(std::exchange(m_errFile, nullptr));
    m_dir.reset();
    LanguageIndex = 0;
}

std::unique_ptr<TerminalUi> TestTerminalUi::screen(bool terminal, int width,
                                                   TerminalUi::Verbosity verbosity,
                                                   TerminalUi::Answers answers, std::FILE *input)
{
    TerminalUi::Screen screen;
    screen.input = input;
    screen.output = m_out.get();
    screen.messages = m_err.get();
    screen.showProgress = terminal;
    screen.width = width;
    auto ui = std::make_unique<TerminalUi>(screen, answers, verbosity);
    ui->setClock([this] { return m_now; });
    return ui;
}

QByteArray TestTerminalUi::errText()
{
    std::fclose(std::exchange(m_errFile, nullptr));
    return contents(QStringLiteral("err"));
}

QByteArray TestTerminalUi::outText()
{
    std::fclose(std::exchange(m_outFile, nullptr));
    return contents(QStringLiteral("out"));
}

void TestTerminalUi::percentageFollowsTheBytesDone_data()
{
    // A join of media moves its bar by an estimate (piece j of n at
    // j / (n - 0.5)); the bytes the engine reports are what is done.
    QTest::addColumn<int>("position");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("bar behind the bytes") << 340 << qint64(486) * 1024 * 1024 / 10
                                          << QByteArray("\r 48%  48.6 MiB of 100.0 MiB");
    QTest::newRow("bar ahead of the bytes") << 400 << qint64(100) * 1024 * 1024 / 3
                                            << QByteArray("\r 33%  33.3 MiB of 100.0 MiB");
}

void TestTerminalUi::percentageFollowsTheBytesDone()
{
    // The line drawn last before a question says where the transfer stands,
    // not where it stood at the last redraw a moment before.
    QFETCH(int, position);
    QFETCH(qint64, done);
    QFETCH(QByteArray, shown);
    auto ui = screen(true, 80, TerminalUi::Verbosity::Normal, TerminalUi::Answers::AlwaysYes);
    ui->setTotalBytes(100 << 20);
    ui->transferStarted();
    m_now = 100;
    ui->progressed(position / 2, done / 2, -1);
    m_now = 150;   // within the redraw interval
    ui->progressed(position, done, -1);
    ui->askYesNo(QStringLiteral("Ready for diskette/file number 2?"), QStringLiteral("Change diskette"),
                 TransferUi::Icon::Question);
    const QByteArray text = errText();
    const qsizetype question = text.indexOf("Change diskette");
    QVERIFY(question > 0);
    const QByteArray before = text.left(question);
    const qsizetype last = before.lastIndexOf(shown);
    QVERIFY2(last >= 0, before.constData());
    // Nothing but the line's erasure between it and the question.
    QVERIFY2(before.mid(last + shown.size()).trimmed().replace('\r', "").trimmed().isEmpty(), before.constData());
}

void TestTerminalUi::progressLineShowsBytesSpeedAndTimeLeft()
{
    auto ui = screen();
    ui->setTotalBytes(100 << 20);
    ui->transferStarted();
    ui->progressed(0, 0, -1);
    m_now = 500;
    ui->progressed(100, 0, -1);   // no speed yet: it has run less than a second
    m_now = 2000;
    ui->progressed(400, 0, -1);   // 40 MiB in 2 s: 20 MiB/s, 60 MiB to go
    m_now = 4000;
    ui->progressed(1000, 0, -1);
    QCOMPARE(errText(),
             QByteArray("\r  0%  0 B of 100.0 MiB"
                        "\r 10%  10.0 MiB of 100.0 MiB"
                        "\r 40%  40.0 MiB of 100.0 MiB  20.0 MiB/s  0:03 left"
                        "\r100%  100.0 MiB of 100.0 MiB  25.0 MiB/s          "));
}

void TestTerminalUi::progressLineInSwedishSetsThePerCentSignApart()
{
    LanguageIndex = 1;
    auto ui = screen();
    ui->setTotalBytes(100 << 20);
    ui->transferStarted();
    ui->progressed(140, 0, -1);
    QCOMPARE(QString::fromUtf8(errText()), QStringLiteral("\r 14\u00a0%  14,0\u00a0MiB av 100,0\u00a0MiB"));
}

// The engine sets its bar back to 0 at the end of a transfer: the line goes
// away instead of showing 0% after 100%.
void TestTerminalUi::endOfTransferClearsTheLineWithoutZero()
{
    auto ui = screen();
    ui->transferStarted();
    ui->progressed(0, 0, -1);
    m_now = 300;
    ui->progressed(1000, 0, -1);
    m_now = 600;
    ui->progressed(0, 0, -1);
    ui->finish();
    ui->finish();
    QCOMPARE(errText(), QByteArray("\r  0%\r100%\r    \r"));
}

void TestTerminalUi::lineIsRedrawnAtMostFiveTimesASecond()
{
    auto ui = screen();
    ui->transferStarted();
    for (int position = 0; position <= 1000; position += 10) {
        ui->progressed(position, 0, -1);
        m_now += 10;   // 100 steps in one second
    }
    ui->finish();
    const QByteArray err = errText();
    // 0%, then every 200 ms (at 200 to 800), the full bar, then the clearing.
    QCOMPARE(err.count('\r'), 1 + 4 + 1 + 2);
    QVERIFY2(err.contains("\r100%"), err.constData());
    QVERIFY2(err.endsWith("\r    \r"), err.constData());
}

void TestTerminalUi::lineNeverWiderThanTheTerminal()
{
    auto ui = screen(true, 30);
    ui->setTotalBytes(qint64(5) << 30);
    ui->transferStarted();
    m_now = 5000;
    ui->progressed(500, 0, -1);
    ui->finish();
    const QByteArray err = errText();
    // What does not fit is left out field by field, never cut in the middle.
    QCOMPARE(err, QByteArray("\r 50%  2.5 GiB of 5.0 GiB\r" + QByteArray(24, ' ') + '\r'));

    init();
    auto narrow = screen(true, 4);
    narrow->transferStarted();
    narrow->progressed(1000, 0, -1);
    QCOMPARE(errText(), QByteArray("\r100%"));
}

void TestTerminalUi::shorterLineCoversTheLongerOne()
{
    auto ui = screen();
    ui->setTotalBytes(10000);
    ui->transferStarted();
    m_now = 2000;
    ui->progressed(999, 0, -1);   // "9.8 KiB of 9.8 KiB  4.9 KiB/s  0:01 left"
    m_now = 3000;
    ui->progressed(1000, 0, -1);  // the same without the time left
    const QByteArray err = errText();
    const QList<QByteArray> lines = err.split('\r');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[1], QByteArray(" 99%  9.8 KiB of 9.8 KiB  4.9 KiB/s  0:01 left"));
    QCOMPARE(lines[2].size(), lines[1].size());
    QVERIFY(lines[2].startsWith("100%  9.8 KiB of 9.8 KiB  3.3 KiB/s   "));
}

void TestTerminalUi::percentageAloneWithoutATotal()
{
    auto ui = screen();
    ui->transferStarted();
    for (int position : {0, 5, 9, 10, 10, 19, 500, 999, 1000, 1000}) {
        ui->progressed(position, 0, -1);
        m_now += 1000;
    }
    QCOMPARE(errText(), QByteArray("\r  0%\r  0%\r  0%\r  1%\r  1%\r 50%\r 99%\r100%"));
}

// A split of a pipe knows no total: the line shows the bytes read so far and
// the speed, redrawn as they grow, and goes at the end.
void TestTerminalUi::streamShowsBytesAndSpeed()
{
    auto ui = screen();
    ui->transferStarted();
    ui->progressed(0, 0, -1);
    m_now = 300;
    ui->progressed(0, 1 << 20, -1);
    m_now = 350;
    ui->progressed(0, 2 << 20, -1);   // within 200 ms of the last line: not drawn
    m_now = 2000;
    ui->progressed(0, 30 << 20, -1);
    m_now = 4000;
    ui->progressed(0, 100 << 20, -1);
    ui->progressed(0, 100 << 20, -1); // the same again
    ui->finish();
    QCOMPARE(errText(), QByteArray("\r  0%"
                                   "\r1.0 MiB"
                                   "\r30.0 MiB  15.0 MiB/s"
                                   "\r100.0 MiB  25.0 MiB/s"
                                   "\r" + QByteArray(21, ' ') + "\r"));

    // Told that the length is unknown, it shows no percentage at the start.
    init();
    auto stream = screen();
    stream->setLengthUnknown(true);
    stream->transferStarted();
    stream->progressed(0, 0, -1);
    m_now += 300;
    stream->progressed(0, 2048, -1);
    QCOMPARE(errText(), QByteArray("\r0 B\r2.0 KiB"));
}

void TestTerminalUi::noProgressWithoutATerminalOrWhenQuiet_data()
{
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<int>("verbosity");
    QTest::newRow("no terminal") << false << int(TerminalUi::Verbosity::Normal);
    QTest::newRow("no terminal, verbose") << false << int(TerminalUi::Verbosity::Verbose);
    QTest::newRow("quiet on a terminal") << true << int(TerminalUi::Verbosity::Quiet);
}

void TestTerminalUi::noProgressWithoutATerminalOrWhenQuiet()
{
    QFETCH(bool, terminal);
    QFETCH(int, verbosity);
    auto ui = screen(terminal, 80, TerminalUi::Verbosity(verbosity));
    ui->setTotalBytes(1000000);
    ui->transferStarted();
    ui->progressed(0, 0, -1);
    m_now = 2000;
    ui->progressed(400, 0, -1);
    ui->progressed(0, 0, -1);
    ui->finish();
    QVERIFY(errText().isEmpty());
}

void TestTerminalUi::verboseNamesEachPieceOnTheOutput()
{
    auto ui = screen(true, 80, TerminalUi::Verbosity::Verbose);
    ui->setPieceText(Msg(701));
    ui->transferStarted();
    ui->pieceStarted(1, QStringLiteral("/tmp/a.Snabbed_1"), 0);   // before any line is drawn
    ui->progressed(0, 0, -1);
    m_now = 1000;
    ui->progressed(500, 0, -1);
    ui->pieceStarted(1, QStringLiteral("/tmp/a.Snabbed_2"), 0);
    m_now = 2000;
    ui->progressed(1000, 0, -1);
    ui->progressed(0, 0, -1);
    QCOMPARE(outText(), QByteArray("Writing: /tmp/a.Snabbed_1\nWriting: /tmp/a.Snabbed_2\n"));
    // The line is taken away before the piece is named and drawn again after.
    QCOMPARE(errText(), QByteArray("\r  0%\r 50%\r    \r\r 50%\r100%\r    \r"));

    // Without --verbose no piece is named.
    init();
    auto plain = screen();
    plain->setPieceText(Msg(702));
    plain->pieceStarted(1, QStringLiteral("/tmp/a.Snabbed_1"), 0);
    QVERIFY(outText().isEmpty());
}

void TestTerminalUi::timeOnQuestionsIsNotCountedInTheSpeed()
{
    auto ui = screen(true, 80, TerminalUi::Verbosity::Normal, TerminalUi::Answers::AlwaysYes);
    ui->setTotalBytes(1000 << 10);
    ui->transferStarted();
    // Each question waits 30 s for its answer (the clock moves on while it
    // is asked); the copy itself takes 2 s for half the bytes.
    ui->setClock([this, looks = 0]() mutable {
        if (++looks % 2 == 0)
            m_now += 30000;
        return m_now;
    });
    ui->askYesNo(QStringLiteral("Ready?"), QStringLiteral("Change diskette"), TransferUi::Icon::Question);
    ui->askYesNo(QStringLiteral("Ready for 2?"), QStringLiteral("Change diskette"), TransferUi::Icon::Question);
    QCOMPARE(m_now, qint64(60000));
    ui->setClock([this] { return m_now; });
    m_now += 2000;
    ui->progressed(500, 0, -1);
    const QByteArray err = errText();
    QVERIFY2(err.endsWith("\r 50%  500.0 KiB of 1000.0 KiB  250.0 KiB/s  0:02 left"), err.constData());
}

void TestTerminalUi::sizeTexts_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("bytes") << qint64(1023) << 0 << QStringLiteral("1023 B");
    QTest::newRow("KiB") << qint64(1024) << 0 << QStringLiteral("1.0 KiB");
    QTest::newRow("MiB") << qint64(1536) * 1024 << 0 << QStringLiteral("1.5 MiB");
    QTest::newRow("GiB") << (qint64(5) << 30) << 0 << QStringLiteral("5.0 GiB");
    QTest::newRow("TiB") << (qint64(3) << 40) << 0 << QStringLiteral("3.0 TiB");
    // Swedish and German keep a number and its unit together with a no-break space.
    QTest::newRow("Swedish comma") << qint64(1536) << 1 << QStringLiteral("1,5\u00a0KiB");
    QTest::newRow("German comma") << qint64(1536) << 2 << QStringLiteral("1,5\u00a0KiB");
    QTest::newRow("Swedish bytes") << qint64(1023) << 1 << QStringLiteral("1023\u00a0B");
}

void TestTerminalUi::sizeTexts()
{
    QFETCH(qint64, bytes);
    QFETCH(int, language);
    QFETCH(QString, text);
    LanguageIndex = language;
    QCOMPARE(TerminalUi::sizeText(bytes), text);
}

void TestTerminalUi::durationTexts_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << qint64(0) << QStringLiteral("0:00");
    QTest::newRow("seconds") << qint64(5) << QStringLiteral("0:05");
    QTest::newRow("minutes") << qint64(754) << QStringLiteral("12:34");
    QTest::newRow("hours") << qint64(3723) << QStringLiteral("1:02:03");
}

void TestTerminalUi::durationTexts()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(TerminalUi::durationText(seconds), text);
}

// A stream that cannot be written keeps its first failure; nothing more is
// tried on it.
void TestTerminalUi::failedWritesAreKept()
{
    std::FILE *full = std::fopen("/dev/full", "w");
    if (!full)
        QSKIP("no /dev/full");
    CliStream stream(full);
    QVERIFY(!stream.failed());
    QVERIFY(!stream.write(QStringLiteral("one\n")));
    QCOMPARE(stream.error(), ENOSPC);
    QVERIFY(!stream.write(QStringLiteral("two\n")));
    QCOMPARE(stream.error(), ENOSPC);
    std::fclose(full);

    // A stream closed when the program started fails at the first write.
    CliStream closed(m_outFile, true);
    QVERIFY(!closed.failed());
    QVERIFY(!closed.write(QStringLiteral("x")));
    QCOMPARE(closed.error(), EBADF);
    QVERIFY(outText().isEmpty());

    CliStream fine(m_errFile);
    QVERIFY(fine.write(QStringLiteral("x")));
    QVERIFY(!fine.failed());
}

void TestTerminalUi::answers_data()
{
    QTest::addColumn<int>("answers");
    QTest::addColumn<int>("verbosity");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("questionsShown");
    const int always = int(TerminalUi::Answers::AlwaysYes);
    const int ask = int(TerminalUi::Answers::AskTerminal);
    const int never = int(TerminalUi::Answers::AlwaysNo);
    const int normal = int(TerminalUi::Verbosity::Normal);
    const int quiet = int(TerminalUi::Verbosity::Quiet);
    QTest::newRow("--yes") << always << normal << QByteArray("n\n") << true << 1;
    QTest::newRow("--yes --quiet") << always << quiet << QByteArray("n\n") << true << 0;
    QTest::newRow("no terminal") << never << normal << QByteArray("y\n") << false << 1;
    QTest::newRow("no terminal, quiet") << never << quiet << QByteArray("y\n") << false << 1;
    QTest::newRow("y") << ask << normal << QByteArray("y\n") << true << 1;
    QTest::newRow("y, quiet") << ask << quiet << QByteArray("y\n") << true << 1;
    QTest::newRow("Yes with blanks") << ask << normal << QByteArray("  Yes \n") << true << 1;
    QTest::newRow("ja") << ask << normal << QByteArray("ja\n") << true << 1;
    QTest::newRow("n") << ask << normal << QByteArray("n\n") << false << 1;
    QTest::newRow("nein") << ask << normal << QByteArray("nein\n") << false << 1;
    QTest::newRow("unclear, then y") << ask << normal << QByteArray("maybe\n\ny\n") << true << 3;
    QTest::newRow("end of input") << ask << normal << QByteArray() << false << 1;
    QTest::newRow("unclear, then end") << ask << normal << QByteArray("x\n") << false << 2;
}

void TestTerminalUi::answers()
{
    QFETCH(int, answers);
    QFETCH(int, verbosity);
    QFETCH(QByteArray, typed);
    QFETCH(bool, yes);
    QFETCH(int, questionsShown);

    {
        QFile input(m_dir->filePath(QStringLiteral("typed")));
        QVERIFY(input.open(QIODevice::WriteOnly | QIODevice::Truncate));
        input.write(typed);
    }
    std::FILE *input = open(QStringLiteral("typed"), "r");
    QVERIFY(input);
    TransferUi::Answer answer;
    {
        auto ui = screen(true, 80, TerminalUi::Verbosity(verbosity), TerminalUi::Answers(answers), input);
        ui->transferStarted();
        ui->progressed(300, 0, -1);
        answer = ui->askYesNo(QStringLiteral("Ready for diskette/file number 2?"),
                              QStringLiteral("Change diskette"), TransferUi::Icon::Question);
    }
    std::fclose(input);

    QCOMPARE(answer == TransferUi::Answer::Yes, yes);
    const QByteArray asked = errText();
    QCOMPARE(asked.count("Change diskette: Ready for diskette/file number 2?"), questionsShown);
    // The line is taken off the terminal before the question.
    if (verbosity != int(TerminalUi::Verbosity::Quiet))
        QVERIFY2(asked.startsWith("\r 30%\r    \r"), asked.constData());
    else
        QVERIFY2(!asked.contains('%'), asked.constData());
}

QTEST_APPLESS_MAIN(TestTerminalUi)

#include "tst_terminalui.moc"
