/*
 * Checks how CliArguments turns a command line into a CliRequest, or refuses it with a text that
 * says why. A test cuts a written line into an argument list with line(), hands it to parse(), and
 * then reads request() after success or errorText() after a refusal. Many cases are table rows,
 * which Qt Test feeds to the test function one at a time. The global LanguageIndex picks the
 * language of the messages and decides whether a size may have a decimal comma, so it is shared
 * state that has to be back at 0 before the next row runs.
 */
#include "cli/CliArguments.h"

#include "i18n/Help.h"
#include "i18n/MessageTexts.h"

#include <QTest>

#include <climits>
#include <limits>

// Reading snabber-cli's command line into a request.
class TestCliArguments : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test knows initTestCase() and cleanup() by these exact names. Under other names they
    // would run as tests of their own, and the set-up and reset would be lost.
    void initTestCase();
    void cleanup();
    void splitRequest();
    void joinRequest();
    void batchRequest();
    // A slot ending in _data fills the table for the slot of the same name without that ending.
    // The two have to be renamed together, or QFETCH finds no columns.
    void otherCommands_data();
    void otherCommands();
    void pauseModes_data();
    void pauseModes();
    void sizesWithUnits_data();
    void sizesWithUnits();
    void decimalCommaInSwedishAndGerman_data();
    void decimalCommaInSwedishAndGerman();
    void quietAndVerbose_data();
    void quietAndVerbose();
    void refused_data();
    void refused();
    void refusedInEveryLanguage_data();
    void refusedInEveryLanguage();
    void helpInEveryLanguage_data();
    void helpInEveryLanguage();

private:
    // Makes the argument list as a program would receive it, its own name first. The text is cut
    // at blanks and empty parts are dropped, so "" gives the program name alone, and no argument
    // can hold a blank or be empty; an empty value is written as --name= instead. No shell takes
    // part, so a * reaches the parser as typed.
    static QStringList line(const QString &text)
    {
        return QStringList{QStringLiteral("snabber-cli")}
               + text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
};

// One CliArguments object parses several lines in turn here, so the checks also show that a new
// parse keeps nothing from the one before.
void TestCliArguments::splitRequest()
{
    CliArguments arguments;
    QVERIFY2(arguments.parse(line(QStringLiteral(
                 "split big.bin --size 1457664 --dir out --name n --ending .part "
                 "--buffer 0 --delete-big --pause never --yes --digits 3"))),
             qPrintable(arguments.errorText()));
    // Used for the first line's values only; after each later parse the request is fetched anew.
    const CliRequest &request = arguments.request();
    QCOMPARE(request.command, CliRequest::Command::Split);
    QCOMPARE(request.file, QStringLiteral("big.bin"));
    QCOMPARE(request.size, std::optional<qint64>(1457664));
    QCOMPARE(request.freeSpace, false);
    QCOMPARE(request.folder, QStringLiteral("out"));
    QCOMPARE(request.name, QStringLiteral("n"));
    QCOMPARE(request.ending, std::optional<QString>(QStringLiteral(".part")));
    // Zero is a given value and not a missing one: the optional holds 0, while a line without
    // --buffer leaves it empty, as checked further down.
    QCOMPARE(request.bufferLimit, std::optional<int>(0));
    // The word never is carried as the number 2; pauseModes() goes through the other words.
    QCOMPARE(request.pauseMode, std::optional<int>(2));
    QVERIFY(request.deleteBig);
    QVERIFY(request.yes);
    QCOMPARE(request.digits, std::optional<int>(3));
    QVERIFY(arguments.parse(line(QStringLiteral("split big.bin --size 5 --digits 0"))));
    // Digits 0 must stay apart from digits left out, or a stored setting could take the place of
    // what the user asked for.
    QCOMPARE(arguments.request().digits, std::optional<int>(0));
    // The command is kept as given, for the shell to read.
    QVERIFY(arguments.parse(QStringList{QStringLiteral("snabber-cli"), QStringLiteral("split"), QStringLiteral("big"),
                                        QStringLiteral("-n"), QStringLiteral("32760"),
                                        QStringLiteral("--filter=gzip > \"$FILE.gz\"; true")}));
    // 32760 is the highest number taken; refused_data() has 32761 turned away.
    QCOMPARE(arguments.request().number, std::optional<int>(32760));
    // --number is given in place of --size, so the size has to stay empty.
    QVERIFY(!arguments.request().size);
    QCOMPARE(arguments.request().filter, QStringLiteral("gzip > \"$FILE.gz\"; true"));
    QVERIFY(arguments.parse(line(QStringLiteral("split big.bin --size 5 --recovery 2"))));
    QCOMPARE(arguments.request().recovery, std::optional<int>(2));
    // Recovery files go with standard input when the pause mode is never; the same options with
    // --pause always are refused.
    QVERIFY(arguments.parse(line(QStringLiteral("split - --name n --size 5 --pause never --recovery 1"))));

    // What is left out stays open, to be taken from the stored settings.
    QVERIFY(arguments.parse(line(QStringLiteral("split big.bin --free-space"))));
    // The line parsed just before set a size, a pause mode and a recovery number on this same
    // object. The empty optionals below hold only if parse() starts from a fresh request.
    QVERIFY(arguments.request().freeSpace);
    QVERIFY(!arguments.request().size);
    QVERIFY(!arguments.request().ending);
    QVERIFY(!arguments.request().bufferLimit);
    QVERIFY(!arguments.request().pauseMode);
    QVERIFY(!arguments.request().yes);
    QVERIFY(!arguments.request().digits);
    QVERIFY(!arguments.request().recovery);
}

void TestCliArguments::joinRequest()
{
    CliArguments arguments;
    QVERIFY(arguments.parse(line(QStringLiteral(
        "join a.Snabbed_2 --output b --delete-pieces --buffer 2147483647"))));
    const CliRequest &request = arguments.request();
    QCOMPARE(request.command, CliRequest::Command::Join);
    QCOMPARE(request.file, QStringLiteral("a.Snabbed_2"));
    QCOMPARE(request.output, QStringLiteral("b"));
    QVERIFY(request.deletePieces);
    // The largest 32-bit int still fits. One more, written 2G, is refused for --buffer.
    QCOMPARE(request.bufferLimit, std::optional<int>(2147483647));

    // A piece whose name begins with a dash, after the end of the options.
    QVERIFY(arguments.parse(line(QStringLiteral("join -- -x.Snabbed_1"))));
    // Without the -- before it, such a name would be read as bundled short options, as split
    // -dash.bin is in refused_data().
    QCOMPARE(arguments.request().file, QStringLiteral("-x.Snabbed_1"));
}

void TestCliArguments::batchRequest()
{
    CliArguments arguments;
    QVERIFY(arguments.parse(line(QStringLiteral("batch a.part2 --output x.sh --delete-pieces --shell --ending .part"))));
    const CliRequest &request = arguments.request();
    QCOMPARE(request.command, CliRequest::Command::Batch);
    QCOMPARE(request.file, QStringLiteral("a.part2"));
    QCOMPARE(request.output, QStringLiteral("x.sh"));
    QVERIFY(request.deletePieces);
    QVERIFY(request.shell);
    QCOMPARE(request.ending, std::optional<QString>(QStringLiteral(".part")));

    // A file is all that batch needs. The two switches and the output set by the line before must
    // be gone again.
    QVERIFY(arguments.parse(line(QStringLiteral("batch a.Snabbed_1"))));
    QVERIFY(!arguments.request().shell && !arguments.request().deletePieces);
    QVERIFY(arguments.request().output.isEmpty());
}

void TestCliArguments::otherCommands_data()
{
    QTest::addColumn<QString>("text");
    // The command travels as an int, a type Qt Test can store and print without further
    // declarations; the test casts the parsed command in the same way.
    QTest::addColumn<int>("command");
    QTest::newRow("catalogue") << "catalogue" << int(CliRequest::Command::Catalogue);
    QTest::newRow("repair") << "repair p.Snabbed_1" << int(CliRequest::Command::Repair);
    QTest::newRow("help") << "--help" << int(CliRequest::Command::Help);
    QTest::newRow("short help") << "-h" << int(CliRequest::Command::Help);
    // Split without a file or a sizing is refused by itself, so help has to be answered before
    // those checks.
    QTest::newRow("help of a command") << "split --help" << int(CliRequest::Command::Help);
    QTest::newRow("version") << "--version" << int(CliRequest::Command::Version);
    QTest::newRow("help before version") << "--version --help" << int(CliRequest::Command::Help);
    // Help wins over an unknown command too, but not over an unknown option, as a row in
    // refused_data() shows.
    QTest::newRow("help of an unknown command") << "cut --help" << int(CliRequest::Command::Help);
}

void TestCliArguments::otherCommands()
{
    QFETCH(QString, text);
    QFETCH(int, command);
    CliArguments arguments;
    QVERIFY2(arguments.parse(line(text)), qPrintable(arguments.errorText()));
    QCOMPARE(int(arguments.request().command), command);
}

void TestCliArguments::pauseModes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("pauseMode");
    // The numbers are what the request carries as its pause mode, so a change of their order
    // changes the meaning of the value for its readers.
    QTest::newRow("always") << "always" << 0;
    QTest::newRow("removable") << "removable" << 1;
    QTest::newRow("never") << "never" << 2;
}

void TestCliArguments::pauseModes()
{
    QFETCH(QString, mode);
    QFETCH(int, pauseMode);
    CliArguments arguments;
    // The value is joined with = here, while splitRequest() gives it as an argument of its own;
    // both forms have to work.
    QVERIFY(arguments.parse(line(QStringLiteral("join p.Snabbed_1 --pause=") + mode)));
    QCOMPARE(arguments.request().pauseMode, std::optional<int>(pauseMode));
}

void TestCliArguments::sizesWithUnits_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<qint64>("bytes");
    QTest::newRow("plain") << "1457664" << qint64(1457664);
    QTest::newRow("bytes") << "512B" << qint64(512);
    // 10 blocks of 512 bytes make 10 * 512 = 5120. A small b is a block and a capital B a byte, so
    // case counts here, unlike in 5K and 5k.
    QTest::newRow("blocks of 512 bytes, as GNU split's b") << "10b" << qint64(5120);
    QTest::newRow("a fraction of a block") << "1.5b" << qint64(768);
    // As GNU split reads them: a letter alone or with iB is a power of
    // 1024, with B a power of 1000.
    QTest::newRow("K") << "5K" << qint64(5120);
    QTest::newRow("k") << "5k" << qint64(5120);
    QTest::newRow("kB") << "5kB" << qint64(5000);
    QTest::newRow("KB") << "5KB" << qint64(5000);
    QTest::newRow("KiB") << "5KiB" << qint64(5120);
    QTest::newRow("M") << "700M" << qint64(734003200);
    QTest::newRow("MB fraction") << "1.44MB" << qint64(1440000);
    QTest::newRow("MiB") << "650MiB" << qint64(681574400);
    QTest::newRow("KiB fraction") << "1.5KiB" << qint64(1536);
    // 1.0005 * 1000 = 1000.5, and the half byte is dropped.
    QTest::newRow("fraction of a byte dropped") << "1.0005kB" << qint64(1000);
    // 2 * 1024 * 1024 * 1024 = 2147483648, one more than INT_MAX, so the same text is refused as a
    // buffer.
    QTest::newRow("G") << "2G" << qint64(2147483648);
    QTest::newRow("GB") << "2GB" << qint64(2000000000);
    // 1.99 * 1073741824 = 2136746229.76. Rounding would give 2136746230, so this row tells cutting
    // off from rounding.
    QTest::newRow("GiB fraction") << "1.99GiB" << qint64(2136746229);
    QTest::newRow("lower case") << "3mib" << qint64(3145728);
    QTest::newRow("32-bit largest") << "2147483647" << qint64(2147483647);
    QTest::newRow("FAT32 piece") << "4294967295" << qint64(4294967295);
    QTest::newRow("DVD") << "4.7GB" << qint64(4700000000);
    QTest::newRow("T") << "1T" << qint64(1099511627776);
    QTest::newRow("TB fraction") << "1.5TB" << qint64(1500000000000);
    // 7 * 2^60 still fits. 8E would be 2^63, one past the largest qint64, and is among the refused
    // rows.
    QTest::newRow("E") << "7E" << qint64(8070450532247928832);
    QTest::newRow("EB fraction") << "9.2EB" << qint64(9200000000000000000);
    // A double cannot hold this number exactly and would round it up to 9223372036854775808, so
    // reading the size by way of a double would show here.
    QTest::newRow("largest") << "9223372036854775807" << std::numeric_limits<qint64>::max();
}

void TestCliArguments::sizesWithUnits()
{
    QFETCH(QString, size);
    QFETCH(qint64, bytes);
    CliArguments arguments;
    QVERIFY2(arguments.parse(line(QStringLiteral("split big --size ") + size)),
             qPrintable(arguments.errorText()));
    QCOMPARE(arguments.request().size, std::optional<qint64>(bytes));
    // The buffer takes the same units, up to 32 bits.
    QCOMPARE(arguments.parse(line(QStringLiteral("join p --buffer ") + size)), bytes <= INT_MAX);
    // The request is read only after an accepted line, and under this condition the cast to int
    // loses nothing.
    if (bytes <= INT_MAX)
        QCOMPARE(arguments.request().bufferLimit, std::optional<int>(int(bytes)));
}

void TestCliArguments::decimalCommaInSwedishAndGerman_data()
{
    // 0 is English, 1 Swedish and 2 German, the numbers that LanguageIndex takes.
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("size");
    // Zero can mark a refusal because a size of zero is itself refused.
    QTest::addColumn<qint64>("bytes");   // 0: refused
    QTest::newRow("en comma refused") << 0 << "1,44MB" << qint64(0);
    QTest::newRow("en point") << 0 << "1.44MB" << qint64(1440000);
    QTest::newRow("sv comma") << 1 << "1,44MB" << qint64(1440000);
    // The point stays valid in Swedish: the comma is taken as well, not instead.
    QTest::newRow("sv point") << 1 << "1.44MB" << qint64(1440000);
    QTest::newRow("sv DVD") << 1 << "4,7GB" << qint64(4700000000);
    QTest::newRow("de comma") << 2 << "1,44MB" << qint64(1440000);
    QTest::newRow("de binary") << 2 << "1,5KiB" << qint64(1536);
    // A separator needs a digit after it, just as 5.k is refused with a point.
    QTest::newRow("de comma without fraction") << 2 << "1,MB" << qint64(0);
    QTest::newRow("de two separators") << 2 << "1,4,4MB" << qint64(0);
}

// A Swedish or German user writes 1,44MB; the refusal says what is taken.
void TestCliArguments::decimalCommaInSwedishAndGerman()
{
    QFETCH(int, language);
    QFETCH(QString, size);
    QFETCH(qint64, bytes);
    // Set before parse(), since the language decides whether 1,44MB is a size at all.
    LanguageIndex = language;
    CliArguments arguments;
    const bool parsed = arguments.parse(line(QStringLiteral("split big --size ") + size));
    // Fetched while the row's language is still set, so the test does not depend on whether the
    // text is composed during parse() or in this call.
    const QString error = arguments.errorText();
    // Put back before the checks, because a failing check leaves the function at once.
    LanguageIndex = 0;
    QCOMPARE(parsed, bytes > 0);
    // A refusal has to show a size in the reader's own notation. The row with 1,MB in German, for
    // example, expects 1,44MB in the message, while 1,44MB in English expects 1.44MB.
    if (parsed)
        QCOMPARE(arguments.request().size, std::optional<qint64>(bytes));
    else
        QVERIFY2(error.contains(language == 0 ? QStringLiteral("1.44MB") : QStringLiteral("1,44MB")),
                 qPrintable(error));
}

void TestCliArguments::quietAndVerbose_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<bool>("verbose");
    QTest::newRow("neither") << "split big --size 5" << false << false;
    QTest::newRow("-q") << "split big --size 5 -q" << true << false;
    QTest::newRow("--quiet") << "join p --quiet" << true << false;
    QTest::newRow("-v") << "join p -v" << false << true;
    QTest::newRow("--verbose") << "split big --free-space --verbose" << false << true;
    // verify takes --quiet but not --verbose; the refusal of the latter is a row in
    // refused_data().
    QTest::newRow("quiet verify") << "verify p -q" << true << false;
    QTest::newRow("quiet batch") << "batch p --quiet" << true << false;
}

void TestCliArguments::quietAndVerbose()
{
    QFETCH(QString, arguments);
    QFETCH(bool, quiet);
    QFETCH(bool, verbose);
    // Named parsed because QFETCH has already declared a variable called arguments.
    CliArguments parsed;
    QVERIFY2(parsed.parse(line(arguments)), qPrintable(parsed.errorText()));
    QCOMPARE(parsed.request().quiet, quiet);
    QCOMPARE(parsed.request().verbose, verbose);
}

void TestCliArguments::refused_data()
{
    QTest::addColumn<QString>("text");
    // Holds a part of the English message, enough to tell which check refused the line. The
    // wording around it may change without breaking the row.
    QTest::addColumn<QString>("error");
    QTest::newRow("nothing") << "" << "No command given";
    QTest::newRow("quiet and verbose") << "split big --size 5 -q -v" << "--quiet and --verbose exclude";
    // Short options bundle; an unknown option is named as it was typed.
    QTest::newRow("quiet and verbose bundled") << "split big --size 5 -qv" << "--quiet and --verbose exclude";
    // A file name with a leading dash counts as bundled short options unless -- comes before it.
    // The message repeats the whole word and not just the unknown letter.
    QTest::newRow("a bundle with an unknown letter") << "split -dash.bin" << "Unknown option: -dash.bin";
    QTest::newRow("a known letter before an unknown one") << "split big --size 5 -qx" << "Unknown option: -qx";
    QTest::newRow("an unknown long option with a value") << "split big --sise=5" << "Unknown option: --sise";
    QTest::newRow("number zero") << "split big --number 0" << "--number needs a whole number";
    QTest::newRow("number past the most pieces") << "split big -n 32761" << "from 1 to 32760";
    // GNU split also takes forms such as l/3 after -n; here only a plain whole number counts.
    QTest::newRow("number of GNU's other forms") << "split big -n l/3" << "--number needs a whole number";
    QTest::newRow("number with size") << "split big --number 3 --size 5" << "exactly one of --size BYTES, --number N";
    QTest::newRow("number of a pipe") << "split - --number 3 --name n" << "cannot go with standard input";
    QTest::newRow("number on join") << "join p --number 3" << "--number does not belong";
    QTest::newRow("empty filter") << "split big --size 5 --filter=" << "--filter needs a command";
    QTest::newRow("filter with free space") << "split big --free-space --filter=cat" << "--filter cannot go with";
    QTest::newRow("filter deleting the big file") << "split big --size 5 --delete-big --filter=cat"
                                                  << "--filter cannot go with";
    QTest::newRow("filter with recovery files") << "split big --size 5 --recovery 2 --filter=cat"
                                                << "--filter cannot go with";
    QTest::newRow("verbose verify") << "verify p -v" << "The option --verbose does not belong to 'verify'";
    QTest::newRow("quiet catalogue") << "catalogue --quiet" << "The option --quiet does not belong";
    QTest::newRow("unknown command") << "cut big" << "Unknown command 'cut'";
    QTest::newRow("unknown option") << "split big --size 5 --frobnicate" << "frobnicate";
    QTest::newRow("split without sizing") << "split big" << "exactly one of --size";
    QTest::newRow("split with both sizings") << "split big --size 5 --free-space"
                                             << "exactly one of --size";
    QTest::newRow("size zero") << "split big --size 0" << "--size needs";
    // -5 is taken as the value of --size and not as an option, so the complaint is about the size.
    // The negative buffer, digits and recovery rows work the same way.
    QTest::newRow("size negative") << "split big --size -5" << "--size needs";
    QTest::newRow("size with unknown unit") << "split big --size 5kg" << "--size needs";
    // The blank makes two arguments: --size gets a valid 5, and k becomes a second file beside
    // big, hence a complaint about files and not about the size.
    QTest::newRow("size with blank before unit") << "split big --size 5 k" << "one file";
    QTest::newRow("size point without digits") << "split big --size 5.k" << "--size needs";
    // Dropping the fraction of 0.5 leaves 0 bytes, below the smallest size of 1.
    QTest::newRow("size fraction of a byte") << "split big --size 0.5" << "--size needs";
    QTest::newRow("size zero with unit") << "split big --size 0M" << "--size needs";
    QTest::newRow("size above 64 bits with unit") << "split big --size 8E" << "--size needs";
    // 9223372036854775.808 * 1000 = 9223372036854775808, one above the largest qint64. The whole
    // part alone would still fit, so the limit has to be checked with the fraction added.
    QTest::newRow("size above 64 bits by a fraction") << "split big --size 9223372036854775.808KB" << "--size needs";
    QTest::newRow("size beyond 64 bits") << "split big --size 9223372036854775808" << "--size needs";
    // Well past the limit and not just one above it: a number that wrapped round while its digits
    // were added up could land on a valid size.
    QTest::newRow("size of many digits") << "split big --size 99999999999999999999" << "--size needs";
    QTest::newRow("size with unit after B") << "split big --size 5BK" << "--size needs";
    QTest::newRow("size with iB alone") << "split big --size 5iB" << "--size needs";
    QTest::newRow("buffer above with unit") << "join p --buffer 2G" << "--buffer needs";
    QTest::newRow("buffer negative") << "join p --buffer -1" << "--buffer needs";
    QTest::newRow("digits text") << "split big --size 5 --digits many" << "--digits needs";
    QTest::newRow("digits negative") << "split big --size 5 --digits -1" << "--digits needs";
    QTest::newRow("recovery text") << "split big --size 5 --recovery all" << "--recovery takes a number";
    QTest::newRow("recovery negative") << "split big --size 5 --recovery -1" << "--recovery takes a number";
    QTest::newRow("recovery above the pieces") << "split big --size 5 --recovery 32761" << "--recovery takes a number";
    QTest::newRow("recovery of a paused stream") << "split - --name n --size 5 --pause always --recovery 1"
                                                 << "--recovery cannot be given with standard input and --pause";
    QTest::newRow("recovery in a join") << "join p --recovery 1" << "The option --recovery does not belong to 'join'";
    QTest::newRow("repair without a piece") << "repair" << "'repair' needs a file";
    QTest::newRow("digits too many") << "split big --size 5 --digits 11" << "--digits needs";
    QTest::newRow("digits on join") << "join p --digits 2" << "--digits";
    QTest::newRow("size missing its value") << "split big --size" << "size";
    QTest::newRow("size twice") << "split big --size 5 --size 6" << "more than once";
    QTest::newRow("buffer negative") << "join p --buffer -1" << "--buffer needs";
    QTest::newRow("buffer text") << "join p --buffer lots" << "--buffer needs";
    QTest::newRow("pause unknown") << "join p --pause sometimes" << "--pause takes";
    QTest::newRow("output on split") << "split big --size 5 --output x" << "--output";
    QTest::newRow("delete-big on join") << "join p --delete-big" << "--delete-big";
    QTest::newRow("free-space on join") << "join p --free-space" << "--free-space";
    QTest::newRow("size on join") << "join p --size 5" << "--size";
    QTest::newRow("shell on join") << "join p --shell" << "--shell";
    QTest::newRow("buffer on batch") << "batch p --buffer 5" << "--buffer";
    QTest::newRow("yes on batch") << "batch p --yes" << "--yes";
    QTest::newRow("batch without file") << "batch --shell" << "needs a file";
    QTest::newRow("batch with an empty output") << "batch p --output=" << "--output needs";
    QTest::newRow("option on catalogue") << "catalogue --yes" << "--yes";
    QTest::newRow("file on catalogue") << "catalogue x" << "takes no file";
    QTest::newRow("split without file") << "split --size 5" << "needs a file";
    QTest::newRow("join with two files") << "join p q" << "one file";
    QTest::newRow("ending with slash") << "join p --ending a/b" << "--ending must not";
    QTest::newRow("ending with colon") << "join p --ending a:b" << "--ending must not";
    QTest::newRow("ending with star") << "join p --ending *" << "--ending must not";
    QTest::newRow("empty ending") << "join p --ending=" << "--ending needs at least one character";
    QTest::newRow("version with more") << "--version extra" << "--version takes nothing more, not 'extra'";
    QTest::newRow("name with folder") << "split big --size 5 --name a/b" << "--name";
    QTest::newRow("empty name") << "split big --size 5 --name=" << "--name needs";
    QTest::newRow("empty folder") << "split big --size 5 --dir=" << "--dir needs a folder";
    QTest::newRow("join with an empty output") << "join p --output=" << "--output needs";
    QTest::newRow("count zero") << "join p --count 0" << "--count needs";
    QTest::newRow("count text") << "join p --count many" << "--count needs";
    QTest::newRow("both check file switches") << "join p --check-file --no-check-file"
                                              << "--check-file and --no-check-file exclude";
    // A dash as the file means standard input, which has no file name to name the pieces after, so
    // --name is required.
    QTest::newRow("input without name") << "split - --size 5" << "needs --name";
    QTest::newRow("input deleting the big file") << "split - --size 5 --name n --delete-big"
                                                 << "cannot go with --delete-big";
    QTest::newRow("output stream deleting the pieces") << "join p --output - --delete-pieces"
                                                       << "cannot go with --delete-pieces";
    // Which fault is said when there are several: the parser's first, then
    // the command, its options, its file, and the values in a fixed order.
    QTest::newRow("unknown option before help") << "--help --frobnicate" << "Unknown option: --frobnicate";
    QTest::newRow("unknown option before command") << "cut --frobnicate" << "Unknown option: --frobnicate";
    // Two faults in one line: --size is repeated, and --output is not an option of split. The
    // foreign option is reported first.
    QTest::newRow("foreign option before repeated one") << "split big --size 5 --size 6 --output x"
                                                        << "--output does not belong";
    // --pause is repeated first on the line, yet --output is the one named: repeats are looked for
    // in the command's own order of options, not in the order typed.
    QTest::newRow("repeated options in the command's order")
        << "join p --pause never --pause always --output a --output b" << "--output is given";
    QTest::newRow("foreign option before file on catalogue") << "catalogue x --yes" << "--yes does not belong";
    QTest::newRow("missing file before values") << "split --size 0" << "needs a file";
    // A bad value is reported before the choice between the sizings. Together with the rows below
    // this fixes the order for split: size and digits, then the sizing choice, then the folder,
    // then the name.
    QTest::newRow("size before sizing choice") << "split big --size 0 --free-space" << "--size needs";
    QTest::newRow("digits before sizing choice") << "split big --digits 11" << "--digits needs";
    QTest::newRow("sizing choice before folder") << "split big --dir=" << "exactly one of --size";
    QTest::newRow("folder before name") << "split big --size 5 --dir= --name a/b" << "--dir needs";
    QTest::newRow("digits before folder") << "split big --size 5 --digits 11 --dir=" << "--digits needs";
    // The join rows below pair neighbouring checks: output, ending, buffer, pause, count, output
    // stream, check file, and last quiet with verbose. Moving one of these checks in the parser
    // changes which message a user sees and breaks a row here.
    QTest::newRow("output before ending") << "join p --output= --ending a/b" << "--output needs";
    QTest::newRow("ending before buffer") << "join p --ending a/b --buffer lots" << "--ending must not";
    // --pause x stands first on the line but the buffer is reported, so the order belongs to the
    // parser and not to the user.
    QTest::newRow("buffer before pause") << "join p --pause x --buffer lots" << "--buffer needs";
    QTest::newRow("pause before count") << "join p --count 0 --pause x" << "--pause takes";
    QTest::newRow("count before output stream") << "join p --output - --delete-pieces --count 0"
                                                << "--count needs";
    QTest::newRow("input name before deletion") << "split - --size 5 --delete-big" << "needs --name";
    QTest::newRow("output stream before check file")
        << "join p --output - --delete-pieces --check-file --no-check-file" << "cannot go with --delete-pieces";
    QTest::newRow("check file before quiet and verbose") << "join p --check-file --no-check-file -q -v"
                                                         << "--check-file and --no-check-file exclude";
}

void TestCliArguments::refused()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    CliArguments arguments;
    // The expected texts are English, so LanguageIndex has to be 0 here; cleanup() sees to that
    // after each row.
    QVERIFY(!arguments.parse(line(text)));
    QVERIFY2(arguments.errorText().contains(error), qPrintable(arguments.errorText()));
}

// Qt Test calls this once before the first test, so the catalogue is filled before an error or
// help text is asked for.
void TestCliArguments::initTestCase()
{
    Help().FillCatalogue(QStringLiteral(".Snabbed_"));
}

// Runs after each row, also when a check failed and left the test function early, so one row's
// language cannot reach the next.
void TestCliArguments::cleanup()
{
    LanguageIndex = 0;
}

// What is wrong is said in the stored language, the options' names as given.
void TestCliArguments::refusedInEveryLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("sv unknown option") << 1 << "split big --size 5 --frobnicate" << "Okänd flagga: --frobnicate";
    QTest::newRow("de unknown option") << 2 << "split big --size 5 --frobnicate" << "Unbekannte Option: --frobnicate";
    QTest::newRow("en value missing") << 0 << "split big --size" << "The option --size needs a value.";
    // --dir stands last on the line and so gets no value. The sentence is translated, but the
    // option keeps its name.
    QTest::newRow("sv value missing") << 1 << "split big --free-space --dir" << "Flaggan --dir kräver ett värde.";
    // --yes is a switch, so a value joined to it with = is an error, even a plausible one such as
    // 1.
    QTest::newRow("de switch with a value") << 2 << "join p --yes=1" << "Die Option --yes erwartet keinen Wert.";
    QTest::newRow("sv no command") << 1 << "" << "Inget kommando angavs";
    QTest::newRow("de pause") << 2 << "join p --pause oft" << "--pause erwartet always, removable oder never, nicht „oft“.";
    QTest::newRow("sv two sizings") << 1 << "split big --size 5 --free-space" << "”split” kräver precis en av";
    QTest::newRow("de size") << 2 << "split big --size 0" << "--size erwartet eine Größe von 1 bis 9223372036854775807\u00a0Bytes, auch mit Einheit";
}

void TestCliArguments::refusedInEveryLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, text);
    QFETCH(QString, error);
    // Not put back in this function: cleanup() does it, whichever check ends the row.
    LanguageIndex = language;
    CliArguments arguments;
    QVERIFY(!arguments.parse(line(text)));
    QVERIFY2(arguments.errorText().contains(error), qPrintable(arguments.errorText()));
    // tryHelpText() is static and is given no language, so it has to follow LanguageIndex. MsgIn()
    // is told the language outright, which makes it an independent measure.
    QCOMPARE(CliArguments::tryHelpText(), MsgIn(language, 657));
}

void TestCliArguments::helpInEveryLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("en") << 0 << QStringList{QStringLiteral("Usage:"), QStringLiteral("Exit status:")};
    QTest::newRow("sv") << 1 << QStringList{QStringLiteral("Användning:"), QStringLiteral("Slutstatus:")};
    QTest::newRow("de") << 2 << QStringList{QStringLiteral("Aufruf:"), QStringLiteral("Exit-Status:")};
}

// The help in the language, every option of the parser named in it, and
// lines no wider than a terminal's 80 columns.
void TestCliArguments::helpInEveryLanguage()
{
    QFETCH(int, language);
    QFETCH(QStringList, words);
    LanguageIndex = language;
    // Also static: the text depends on the LanguageIndex set just above and not on a parsed line.
    const QString help = CliArguments::helpText();
    for (const QString &word : words)
        QVERIFY2(help.contains(word), qPrintable(word));
    // Only the names written in this list are looked for, so a new option is covered once its name
    // is added here. --check-file is not a part of --no-check-file, which has a single dash before
    // check, so each of them needs its own mention in the help.
    for (const char *option : {"--size", "--free-space", "--dir", "--name", "--delete-big", "--force",
                               "--check-file", "--no-check-file", "--output", "--delete-pieces",
                               "--shell", "--ending", "--buffer", "--count", "--pause", "--yes", "--help",
                               "--version"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    // Three line ends in a row would show as two blank lines together; a single blank line between
    // parts is allowed.
    QVERIFY(!help.contains(QLatin1String("\n\n\n")));
    // The size is counted in UTF-16 units and not in UTF-8 bytes, so a letter such as ä or ö in
    // one code point counts as one column. A line of exactly 80 passes.
    for (const QString &helpLine : help.split(QLatin1Char('\n')))
        QVERIFY2(helpLine.size() <= 80, qPrintable(helpLine));
}

// The main() made here creates no application object, which is enough because the lines under test
// are handed to parse() as lists. The moc output is included after it because the class with
// Q_OBJECT is declared in a source file and not in a header.
QTEST_APPLESS_MAIN(TestCliArguments)

#include "tst_cliarguments.moc"
