#include "i18n/Help.h"
#include "i18n/MessageTexts.h"

#include <QMap>
#include <QTest>

// Re-texting the main window: every control of the window gets the caption
// and hint of the current language, and controls without a designed hint get
// none at all.
class TestApplyLanguage : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void everyControlReceivesItsTexts_data();
    void everyControlReceivesItsTexts();
    void textsPerLanguage_data();
    void textsPerLanguage();
    void languageEntriesMatchWhatIsApplied();

private:
    Help m_help;
};

namespace {

// Records what the re-texting writes, and how often.
class RecordingSurface : public LanguageSurface
{
public:
    QMap<QString, QString> captions;
    QMap<QString, QString> hints;
    QMap<QString, int> calls;

    void setCaption(const QString &control, const QString &caption) override
    {
        captions.insert(control, caption);
        ++calls[QStringLiteral("caption ") + control];
    }

    void setHint(const QString &control, const QString &hint) override
    {
        hints.insert(control, hint);
        ++calls[QStringLiteral("hint ") + control];
    }
};

// The main window's controls and menu items by name, and what each one gets.
enum Gets { Caption = 1, Hint = 2, Both = Caption | Hint };

const QList<std::pair<const char *, Gets>> Controls = {
    {"File1", Caption}, {"ChooseSplitAFile", Both}, {"FindPlaceToSmallFiles", Both},
    {"DoSplit", Both}, {"CreateUnsnabberFile", Caption}, {"WriteCheck", Both}, {"WriteRecovery", Both},
    {"JoinFiles", Both},
    {"FindPlaceToBigFile", Both}, {"DoJoin", Both}, {"ClearRegistry", Both}, {"Exit", Both},
    {"ChangeOfDisk", Caption}, {"ChangeAlways", Both}, {"ChangeSometimes", Both},
    {"ChangeNever", Both}, {"Memory1", Caption}, {"MemoryUsage", Both}, {"Filetype", Caption},
    {"ChooseFiletype", Both}, {"LeadingZeros", Both}, {"Language1", Caption}, {"LanguageEnglish", Both},
    {"LanguageSwedish", Both}, {"LanguageGerman", Caption}, {"Remove1", Caption},
    {"RemoveBig", Both}, {"RemoveSmall", Both}, {"Help1", Caption}, {"Hint", Both}, {"About", Both},
    {"SplitAFileBtn", Hint}, {"FindPlaceToSmallFilesBtn", Hint}, {"DoSplitBtn", Hint},
    {"SelfUnitBtn", Hint}, {"JoinFilesBtn", Hint}, {"FindPlaceToBigFileBtn", Hint},
    {"DoJoinBtn", Hint}, {"ExitBtn", Hint}, {"HintBtn", Both},
    {"BigFileGB", Both}, {"lblBigFileName", Caption}, {"lblBigFileSize", Caption},
    {"BigFileRB1", Hint}, {"BigFileRB2", Hint}, {"BigFileRB3", Hint}, {"BigFileRB4", Hint},
    {"ActualSizeGB", Caption}, {"lblSmallFileNames", Caption}, {"BaseSizeHeadline", Caption},
    {"CBBaseSize", Hint}, {"rbSizeFree", Caption}, {"rbSizeBase", Caption},
    {"ApplyBaseSize", Both}, {"SmallerSize", Caption}, {"SmallerSizesLB", Hint},
    {"lblNrFiles", Caption}, {"lblNewSize", Caption}, {"txtNewSize", Hint},
    {"ChangeItem", Caption}, {"ApplyNewSize", Both}, {"PBar", Hint},
};

} // namespace

void TestApplyLanguage::init()
{
    LanguageIndex = 0;
    m_help.FillCatalogue(QStringLiteral(".Snabbed_"));
}

void TestApplyLanguage::everyControlReceivesItsTexts_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 0;
    QTest::newRow("Swedish") << 1;
    QTest::newRow("German") << 2;
}

void TestApplyLanguage::everyControlReceivesItsTexts()
{
    QFETCH(int, language);
    LanguageIndex = language;
    RecordingSurface window;
    m_help.ApplyLanguage(window);

    QStringList expectedCaptions;
    QStringList expectedHints;
    for (const auto &[name, gets] : Controls) {
        const QString control = QLatin1String(name);
        if (gets & Caption)
            expectedCaptions.append(control);
        if (gets & Hint)
            expectedHints.append(control);
    }
    expectedCaptions.sort();
    expectedHints.sort();
    QCOMPARE(window.captions.keys(), expectedCaptions);
    QCOMPARE(window.hints.keys(), expectedHints);

    for (auto it = window.calls.cbegin(); it != window.calls.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key()));

    // Only the file-count label is emptied; every other text says something.
    for (auto it = window.captions.cbegin(); it != window.captions.cend(); ++it) {
        if (it.key() != QLatin1String("lblNrFiles"))
            QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
    }
    for (auto it = window.hints.cbegin(); it != window.hints.cend(); ++it)
        QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
    QVERIFY(window.captions.value(QStringLiteral("lblNrFiles")).isEmpty());
}

void TestApplyLanguage::textsPerLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("hasCaption");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("hasHint");
    QTest::addColumn<QString>("hint");

    const auto row = [](const char *name, int language, const char *control,
                        const std::optional<QString> &caption, const std::optional<QString> &hint) {
        QTest::newRow(name) << language << QString::fromLatin1(control) << caption.has_value()
                            << caption.value_or(QString()) << hint.has_value()
                            << hint.value_or(QString());
    };
    const std::optional<QString> none;

    row("en File1", 0, "File1", QStringLiteral("&File"), none);
    row("en ChooseSplitAFile", 0, "ChooseSplitAFile", QStringLiteral("Se&lect a file to be split"),
        QStringLiteral("Select a file to be split|Select a file that will be split into smaller files"));
    row("en CreateUnsnabberFile", 0, "CreateUnsnabberFile",
        QStringLiteral("&Create a self-uniting file (optional)"), none);
    row("en WriteCheck", 0, "WriteCheck", QStringLiteral("&Write a check file"),
        QStringLiteral("Write a check file (SHA-256) that finds damaged or missing files before restoring"));
    row("en ClearRegistry", 0, "ClearRegistry", QStringLiteral("Exit and reset &default settings"),
        QStringLiteral("Forgets entered paths, base sizes, positions and so on..."));
    row("en ChangeNever", 0, "ChangeNever", QStringLiteral("&Never"),
        QStringLiteral("Choose ''pause'' if you will need to change disks"));
    row("en MemoryUsage", 0, "MemoryUsage", QStringLiteral("&Memory Usage..."),
        QStringLiteral("Decide how much memory that may be used"));
    row("en ChooseFiletype", 0, "ChooseFiletype",
        QStringLiteral("&Change ending to the names of the smaller files..."),
        QStringLiteral("Choose style of the file type"));
    row("en LanguageSwedish", 0, "LanguageSwedish", QStringLiteral("&Swedish"),
        QStringLiteral("Choose preferable language"));
    row("en LanguageGerman", 0, "LanguageGerman", QStringLiteral("&German"), none);
    row("en RemoveBig", 0, "RemoveBig", QStringLiteral("Delete the &big file after splitting"),
        QStringLiteral("Remove files when they are no longer needed"));
    row("en Hint", 0, "Hint", QStringLiteral("&How It Works..."),
        QStringLiteral("Explains how the program works and is used"));
    row("en HintBtn", 0, "HintBtn", QStringLiteral("How It Works"),
        QStringLiteral("Explains the program|Explains how the program works and is used"));
    row("en SelfUnitBtn", 0, "SelfUnitBtn", none,
        QStringLiteral("Create a self-uniting file (optional)|Create a self-uniting file (optional)"));
    row("en FindPlaceToBigFileBtn", 0, "FindPlaceToBigFileBtn", none,
        QStringLiteral("Find a place for the big file|Find another name/place for the big file"));
    row("en BigFileGB", 0, "BigFileGB", QStringLiteral("The Big File"),
        QStringLiteral("Click on a circular button to change unit of size"));
    row("en ActualSizeGB", 0, "ActualSizeGB", QStringLiteral("The Smaller Files"), none);
    row("en CBBaseSize", 0, "CBBaseSize", none,
        QStringLiteral("Select Base Size|Select one alternative, or use the button below"));
    row("en ApplyBaseSize", 0, "ApplyBaseSize", QStringLiteral("Modify Base Sizes"),
        QStringLiteral("Change Base Sizes|Add, delete or modify the list of Base Sizes"));
    row("en rbSizeFree", 0, "rbSizeFree", QStringLiteral("Use free disk space"), none);
    row("en lblNrFiles", 0, "lblNrFiles", QString(), none);
    row("en ChangeItem", 0, "ChangeItem", QStringLiteral("File Number "), none);
    row("en ApplyNewSize", 0, "ApplyNewSize", QStringLiteral("Apply New Size"),
        QStringLiteral("Change size|Change size and recalculate sizes of the files following"));
    row("en PBar", 0, "PBar", none, QStringLiteral("|Shows how much of the work that is done"));
    row("index 7 reads English", 7, "Exit", QStringLiteral("E&xit"),
        QStringLiteral("Exit|Exit from the program"));

    row("sv File1", 1, "File1", QStringLiteral("&Arkiv"), none);
    row("sv ChooseSplitAFile", 1, "ChooseSplitAFile", QStringLiteral("&Välj en fil att dela upp"),
        QStringLiteral("Välj en fil att dela upp|Välj en fil som ska delas upp i mindre filer"));
    row("sv CreateUnsnabberFile", 1, "CreateUnsnabberFile",
        QStringLiteral("&Skapa en självåterskapande fil (valfritt)"), none);
    row("sv WriteCheck", 1, "WriteCheck", QStringLiteral("Skriv en &kontrollfil"),
        QStringLiteral("Skriv en kontrollfil (SHA-256) som avslöjar skadade eller saknade filer"));
    row("sv Hint", 1, "Hint", QStringLiteral("&Så fungerar det..."),
        QStringLiteral("Förklarar hur programmet fungerar och används"));
    row("sv HintBtn", 1, "HintBtn", QStringLiteral("Så fungerar det"),
        QStringLiteral("Förklarar programmet|Förklarar hur programmet fungerar och används"));
    row("sv SelfUnitBtn", 1, "SelfUnitBtn", none,
        QStringLiteral("Skapa en självåterskapande fil (valfritt)|Skapa en självåterskapande fil (valfritt)"));
    row("sv ChangeItem", 1, "ChangeItem", QStringLiteral("Filnummer "), none);
    row("sv lblNrFiles", 1, "lblNrFiles", QString(), none);

    row("de File1", 2, "File1", QStringLiteral("&Datei"), none);
    row("de DoJoin", 2, "DoJoin", QStringLiteral("Datei wieder&herstellen"),
        QStringLiteral("Datei wiederherstellen|Die große Datei aus den kleineren wiederherstellen"));
    row("de CreateUnsnabberFile", 2, "CreateUnsnabberFile",
        QStringLiteral("&Selbstzusammenfügende Datei erstellen (optional)"), none);
    row("de WriteCheck", 2, "WriteCheck", QStringLiteral("&Prüfdatei schreiben"),
        QStringLiteral("SHA-256-Prüfsummen speichern, um beschädigte oder fehlende Dateien zu erkennen"));
    row("de LanguageGerman", 2, "LanguageGerman", QStringLiteral("&Deutsch"), none);
    row("de HintBtn", 2, "HintBtn", QStringLiteral("So funktioniert es"),
        QStringLiteral("Erklärt das Programm|Erklärt Funktion und Bedienung des Programms"));
    row("de ExitBtn", 2, "ExitBtn", none, QStringLiteral("Beenden|Das Programm beenden"));
    row("de ChangeItem", 2, "ChangeItem", QStringLiteral("Dateienummer "), none);
}

void TestApplyLanguage::textsPerLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, control);
    QFETCH(bool, hasCaption);
    QFETCH(QString, caption);
    QFETCH(bool, hasHint);
    QFETCH(QString, hint);

    LanguageIndex = language;
    RecordingSurface window;
    m_help.ApplyLanguage(window);

    QCOMPARE(window.captions.contains(control), hasCaption);
    QCOMPARE(window.captions.value(control), caption);
    QCOMPARE(window.hints.contains(control), hasHint);
    QCOMPARE(window.hints.value(control), hint);
}

void TestApplyLanguage::languageEntriesMatchWhatIsApplied()
{
    LanguageIndex = 1;
    RecordingSurface window;
    m_help.ApplyLanguage(window);

    const QList<LanguageEntry> entries = Help::LanguageEntries();
    QCOMPARE(entries.size(), Controls.size());
    for (const LanguageEntry &entry : entries) {
        QCOMPARE(window.captions.contains(entry.control), entry.caption.has_value());
        QCOMPARE(window.hints.contains(entry.control), entry.hint.has_value());
        if (entry.caption)
            QCOMPARE(window.captions.value(entry.control), *entry.caption);
        if (entry.hint)
            QCOMPARE(window.hints.value(entry.control), *entry.hint);
    }
}

QTEST_APPLESS_MAIN(TestApplyLanguage)
#include "tst_applylanguage.moc"
