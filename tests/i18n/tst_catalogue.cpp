#include "i18n/CatalogueRows.h"
#include "i18n/Help.h"
#include "i18n/MessageTexts.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <array>

// The catalogue as the user meets it: the exact English texts, the Swedish and
// German texts that other parts of the program join with numbers and names,
// the entries built from other entries and from the piece-name ending, and the
// properties every translation must keep (access keys, blanks, separators).
class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void englishTexts_data();
    void englishTexts();
    void tellingTexts_data();
    void tellingTexts();
    void composedEntriesFollowTheirParts_data();
    void composedEntriesFollowTheirParts();
    void emptyEnding();
    void changedEndingReachesOnlyTheFilterEntries();
    void unusedEntriesStayEmpty();
    void lookupOutsideTheTable();
    void stripFirstAmpersand_data();
    void stripFirstAmpersand();
    void welcomeText_data();
    void welcomeText();
    void accessKeysDistinctPerMenu_data();
    void accessKeysDistinctPerMenu();
    void translationsDoNotRepeatEnglish();
    void translationsKeepBlanksAndSeparators();
    void guideRowsAreSingleLinesOfModestWidth();
    void germanPlaceIsNeverRoom();
    void textsSurviveTheWindowsCodePage();
    void batchFileLinesHoldNoCommandCharacters();
    void switchingLanguageLeavesEntriesUnchanged();
    void numbersKeepTheirUnitsInSwedishAndGerman();
    void eachRowGivesANumberOnce_data();
    void eachRowGivesANumberOnce();
    void languageItemsNameEachLanguageInItself();

private:
    Help m_help;
};

namespace {

const QString DefaultEnding = QStringLiteral(".Snabbed_");

enum Language { English = 0, Swedish = 1, German = 2 };

// Every number the catalogue assigns; all others stay empty in every language.
const QList<int> AssignedNumbers = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
    27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49,
    50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72,
    74, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 101, 110, 111, 112, 113, 114, 115,
    117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134,
    135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152,
    153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170,
    171, 172, 173, 174, 175, 176, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190,
    191, 192, 193, 194, 196, 197, 198, 199, 200, 209, 210, 211, 212, 213, 214, 215, 216, 217,
    218, 219, 220, 221, 227, 228, 230, 231, 238, 239, 252, 253, 254, 255, 256, 257, 258, 259,
    260, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270, 271, 272, 273, 274, 275, 276, 277,
    278, 279, 280, 281, 282, 283, 284, 285, 286, 287, 288, 289, 290, 291, 292, 293, 294, 295,
    303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313, 314, 315, 316, 317, 318, 319,
};

// The lines of the How It Works guide, block by block.
const QList<int> GuideRows = {
    119, 120, 121, 285, 286,
    122, 123, 124, 125, 126, 127, 257, 258,
    131, 260, 261, 262, 263, 264, 287,
    265, 132, 133, 134, 135, 136,
    288, 289,
    128, 129, 130, 170, 171, 172, 187, 173, 174, 175, 176,
    290, 291, 292, 293,
    140, 141, 142, 143, 144,
    167, 168, 169,
    150, 151, 152, 153, 154, 155, 294, 295,
    157, 158, 159, 160, 161, 162, 163, 164, 191, 192, 193,
    194,
    165, 166, 196,
    215, 216, 217, 218, 219, 220, 221,
    188, 189, 190,
    273, 274, 275, 276, 277, 278, 279, 280, 281, 282,
    179, 180, 181, 182, 183, 184, 185, 186, 303, 304, 305,
    197, 198, 199, 200, 231, 306, 307, 308, 309,
    310, 311, 312, 313, 314, 315, 316, 317, 318, 319,
};

// Guide rows the viewer indents by five blanks.
const QSet<int> IndentedGuideRows = {261, 262, 263, 264, 287};

// The messages that go into the lines of the self-uniting batch file.
const QList<int> BatchFileMessages = {38, 71, 72, 85, 95, 254, 259, 261, 262, 263, 264, 266, 267, 268,
                                      354, 355, 356};

int leadingBlanks(const QString &text)
{
    int count = 0;
    while (count < text.size() && text.at(count) == QLatin1Char(' '))
        ++count;
    return count;
}

int trailingBlanks(const QString &text)
{
    int count = 0;
    while (count < text.size() && text.at(text.size() - 1 - count) == QLatin1Char(' '))
        ++count;
    return count;
}

// The access keys of a caption as Qt reads them: the character after each
// single "&" ("&&" is a literal ampersand).
QString accessKeys(const QString &caption)
{
    QString keys;
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        keys += caption.at(i + 1).toCaseFolded();
    }
    return keys;
}

QString withoutAmpersands(QString text)
{
    return text.remove(QLatin1Char('&'));
}

using Snapshot = std::array<QStringList, CatalogueLanguages>;

Snapshot snapshot()
{
    Snapshot copy;
    for (int language = 0; language < CatalogueLanguages; ++language) {
        for (int n = 0; n < CatalogueColumns; ++n)
            copy[language].append(MessageTexts[language][n]);
    }
    return copy;
}

} // namespace

void TestCatalogue::init()
{
    LanguageIndex = English;
    m_help.FillCatalogue(DefaultEnding);
}

void TestCatalogue::englishTexts_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");

    QTest::newRow("message 0") << 0 << QStringLiteral("&File");
    QTest::newRow("message 1") << 1 << QStringLiteral("Se&lect a file to be split");
    QTest::newRow("message 2") << 2 << QStringLiteral("&Split the file");
    QTest::newRow("message 3") << 3 << QStringLiteral("Select a &file to be restored");
    QTest::newRow("message 4") << 4 << QStringLiteral("&Restore the file");
    QTest::newRow("message 5") << 5 << QStringLiteral("E&xit");
    QTest::newRow("message 6") << 6 << QStringLiteral("&Language");
    QTest::newRow("message 7") << 7 << QStringLiteral("&English");
    QTest::newRow("message 8") << 8 << QStringLiteral("&Swedish");
    QTest::newRow("message 9") << 9 << QStringLiteral("&Memory");
    QTest::newRow("message 10") << 10 << QStringLiteral("&Memory Usage");
    QTest::newRow("message 11") << 11 << QStringLiteral("Max Allowed Memory Usage (B)");
    QTest::newRow("message 12") << 12 << QStringLiteral("Decide how much memory that may be used");
    QTest::newRow("message 13") << 13 << QStringLiteral("Choose ''pause'' if you will need to change disks");
    QTest::newRow("message 14") << 14 << QStringLiteral("&Help");
    QTest::newRow("message 21") << 21 << QStringLiteral("Exit|Exit from the program");
    QTest::newRow("message 22") << 22 << QStringLiteral("The Big File");
    QTest::newRow("message 23") << 23 << QStringLiteral("Name");
    QTest::newRow("message 24") << 24 << QStringLiteral("Size");
    QTest::newRow("message 25") << 25 << QStringLiteral("The Smaller Files");
    QTest::newRow("message 26") << 26 << QStringLiteral("Names");
    QTest::newRow("message 27") << 27 << QStringLiteral("Base Size");
    QTest::newRow("message 28") << 28 << QStringLiteral("Modify Base Sizes");
    QTest::newRow("message 29") << 29 << QStringLiteral("Individual Sizes (B)");
    QTest::newRow("message 31") << 31 << QStringLiteral("All Files (*.*)|*.*");
    QTest::newRow("message 32") << 32 << QStringLiteral("Select the first smaller file in a series");
    QTest::newRow("message 34") << 34 << QStringLiteral("Ready to restore the file!");
    QTest::newRow("message 35") << 35 << QStringLiteral("Ready to split the file!");
    QTest::newRow("message 36") << 36 << QStringLiteral("Splits the file...");
    QTest::newRow("message 37") << 37 << QStringLiteral("The file has been split!");
    QTest::newRow("message 38") << 38 << QStringLiteral("Restores the file...");
    QTest::newRow("message 39") << 39 << QStringLiteral("Change size|Change size and recalculate sizes of the files following");
    QTest::newRow("message 40") << 40 << QStringLiteral("Choose Base Size");
    QTest::newRow("message 41") << 41 << QStringLiteral("Change Base Sizes|Add, delete or modify the list of Base Sizes");
    QTest::newRow("message 42") << 42 << QStringLiteral("List of Base Sizes");
    QTest::newRow("message 43") << 43 << QStringLiteral("Description");
    QTest::newRow("message 44") << 44 << QStringLiteral("Base Size (B)");
    QTest::newRow("message 45") << 45 << QStringLiteral("Modify");
    QTest::newRow("message 46") << 46 << QStringLiteral("Delete");
    QTest::newRow("message 47") << 47 << QStringLiteral("New");
    QTest::newRow("message 48") << 48 << QStringLiteral("Too many files!");
    QTest::newRow("message 49") << 49 << QStringLiteral("Choose where you want to put the smaller files");
    QTest::newRow("message 50") << 50 << QStringLiteral("Choose where you want to restore the big file");
    QTest::newRow("message 52") << 52 << QStringLiteral("Select Base Size|Select one alternative, or use the button below");
    QTest::newRow("message 53") << 53 << QStringLiteral("|Shows how much of the work that is done");
    QTest::newRow("message 55") << 55 << QStringLiteral("Ready for diskette/file number ");
    QTest::newRow("message 56") << 56 << QStringLiteral("Change diskette");
    QTest::newRow("message 57") << 57 << QStringLiteral("File Number ");
    QTest::newRow("message 58") << 58 << QStringLiteral("New Size (B)");
    QTest::newRow("message 59") << 59 << QStringLiteral("Apply New Size");
    QTest::newRow("message 60") << 60 << QStringLiteral("Find a &place for the smaller files");
    QTest::newRow("message 62") << 62 << QStringLiteral("Find a place for the &big file");
    QTest::newRow("message 64") << 64 << QStringLiteral("Working...");
    QTest::newRow("message 65") << 65 << QStringLiteral("Counting files...");
    QTest::newRow("message 66") << 66 << QStringLiteral("Click to change size|Click the (file)size you want to change");
    QTest::newRow("message 67") << 67 << QStringLiteral("Enter new size|Enter new size and then hit the button below");
    QTest::newRow("message 68") << 68 << QStringLiteral("Nr. of files: ");
    QTest::newRow("message 69") << 69 << QStringLiteral("No file selected!");
    QTest::newRow("message 70") << 70 << QStringLiteral("New place selected!");
    QTest::newRow("message 71") << 71 << QStringLiteral("The file is restored!");
    QTest::newRow("message 72") << 72 << QStringLiteral("The File Snabber");
    QTest::newRow("message 74") << 74 << QStringLiteral("Version");
    QTest::newRow("message 83") << 83 << QStringLiteral("Abnormal termination!");
    QTest::newRow("message 84") << 84 << QStringLiteral("Could not create all smaller files!");
    QTest::newRow("message 85") << 85 << QStringLiteral("Could not restore the big file!");
    QTest::newRow("message 86") << 86 << QStringLiteral("Too Big New Size!");
    QTest::newRow("message 87") << 87 << QStringLiteral("The program chose to apply the base size instead");
    QTest::newRow("message 88") << 88 << QStringLiteral("Enter number of diskettes/files");
    QTest::newRow("message 89") << 89 << QStringLiteral("Could not read the big file.");
    QTest::newRow("message 90") << 90 << QStringLiteral("Possible invalid path! Could not restore the big file.");
    QTest::newRow("message 91") << 91 << QStringLiteral("Not all diskettes were entered.");
    QTest::newRow("message 92") << 92 << QStringLiteral("Possible invalid path! Could not create smaller file number ");
    QTest::newRow("message 93") << 93 << QStringLiteral("Could not read smaller file number: ");
    QTest::newRow("message 94") << 94 << QStringLiteral("The sizes of the files differ. The disk may be full.");
    QTest::newRow("message 95") << 95 << QStringLiteral("File is missing: ");
    QTest::newRow("message 101") << 101 << QStringLiteral("Exit and reset &default settings");
    QTest::newRow("message 110") << 110 << QStringLiteral("The new size can not be used!");
    QTest::newRow("message 111") << 111 << QStringLiteral("The program ignored the new size");
    QTest::newRow("message 112") << 112 << QStringLiteral("Choose a bigger Base Size, otherwise too many files have to be created");
    QTest::newRow("message 113") << 113 << QStringLiteral("Forgets entered paths, base sizes, positions and so on...");
    QTest::newRow("message 114") << 114 << QStringLiteral("Click on a circular button to change unit of size");
    QTest::newRow("message 115") << 115 << QStringLiteral("The * in the names is an integer from 1 to ");
    QTest::newRow("message 117") << 117 << QStringLiteral("Welcome to");
    QTest::newRow("message 118") << 118 << QStringLiteral("&How It Works");
    QTest::newRow("message 119") << 119 << QStringLiteral("THE PROGRAM DOES THE FOLLOWING TWO THINGS");
    QTest::newRow("message 120") << 120 << QStringLiteral("o   Splits a big file into smaller files of desired sizes. These ");
    QTest::newRow("message 121") << 121 << QStringLiteral("      sizes may be choosen either from a fully editable list of");
    QTest::newRow("message 122") << 122 << QStringLiteral("TO SPLIT A FILE");
    QTest::newRow("message 123") << 123 << QStringLiteral("o   Select the file by using the first button.");
    QTest::newRow("message 124") << 124 << QStringLiteral("o   Accept the place shown for the smaller files, or,");
    QTest::newRow("message 125") << 125 << QStringLiteral("     select another place by using the second button");
    QTest::newRow("message 126") << 126 << QStringLiteral("     (accepting the place doesn't need any action).");
    QTest::newRow("message 127") << 127 << QStringLiteral("o   Split the file by using the third button.");
    QTest::newRow("message 128") << 128 << QStringLiteral("TO CHOOSE SIZES OF THE SMALLER FILES");
    QTest::newRow("message 129") << 129 << QStringLiteral("Before splitting a file, you can choose the sizes of the smaller");
    QTest::newRow("message 130") << 130 << QStringLiteral("files. Default, each file fills up the available space on the");
    QTest::newRow("message 131") << 131 << QStringLiteral("TO RESTORE A FILE");
    QTest::newRow("message 132") << 132 << QStringLiteral("o   Locate the first smaller file in a series by using");
    QTest::newRow("message 133") << 133 << QStringLiteral("     the fifth button.");
    QTest::newRow("message 134") << 134 << QStringLiteral("o   Accept the place shown for the big file, or,");
    QTest::newRow("message 135") << 135 << QStringLiteral("     select another place by using the sixth button.");
    QTest::newRow("message 136") << 136 << QStringLiteral("o   Restore the file by using the seventh button.");
    QTest::newRow("message 138") << 138 << QStringLiteral("Explains the program");
    QTest::newRow("message 139") << 139 << QStringLiteral("Explains how the program works and is used");
    QTest::newRow("message 140") << 140 << QStringLiteral("USING THE HARD DISK VS DISKETTES");
    QTest::newRow("message 141") << 141 << QStringLiteral("You can either put the smaller files temporarily on the");
    QTest::newRow("message 142") << 142 << QStringLiteral("hard disk and then move them to/from the diskettes");
    QTest::newRow("message 143") << 143 << QStringLiteral("using the Explorer, or, you can access the diskettes");
    QTest::newRow("message 144") << 144 << QStringLiteral("directly. Use the second or fifth button to change places.");
    QTest::newRow("message 145") << 145 << QStringLiteral("Base Size deleted!");
    QTest::newRow("message 146") << 146 << QStringLiteral("&Pause");
    QTest::newRow("message 147") << 147 << QStringLiteral("&Always before each smaller file");
    QTest::newRow("message 148") << 148 << QStringLiteral("&Only before smaller files to/from A: and B:");
    QTest::newRow("message 149") << 149 << QStringLiteral("&Never");
    QTest::newRow("message 150") << 150 << QStringLiteral("THE PAUSE MENU");
    QTest::newRow("message 151") << 151 << QStringLiteral("Use the alternatives under this menu item to decide");
    QTest::newRow("message 152") << 152 << QStringLiteral("whether or not the program shall halt before each smaller");
    QTest::newRow("message 153") << 153 << QStringLiteral("file and prompt for a new diskette. By this method you");
    QTest::newRow("message 154") << 154 << QStringLiteral("can choose between having all smaller files on one disk");
    QTest::newRow("message 155") << 155 << QStringLiteral("(maybe C:), or spreading them out on several (maybe A:).");
    QTest::newRow("message 156") << 156 << QStringLiteral("Information On File");
    QTest::newRow("message 157") << 157 << QStringLiteral("THE MEMORY MENU");
    QTest::newRow("message 158") << 158 << QStringLiteral("The program stores temporarily parts of the file in memory.");
    QTest::newRow("message 159") << 159 << QStringLiteral("The more accessible memory the better, up to a point.");
    QTest::newRow("message 160") << 160 << QStringLiteral("This point depends on your computer, but 1MB is typical.");
    QTest::newRow("message 161") << 161 << QStringLiteral("If you are running low on available memory, choose a");
    QTest::newRow("message 162") << 162 << QStringLiteral("smaller value (0 byte being the ultimate lower limit). The");
    QTest::newRow("message 163") << 163 << QStringLiteral("program will never demand more memory than the sizes");
    QTest::newRow("message 164") << 164 << QStringLiteral("of the smaller files, although Windows may very well");
    QTest::newRow("message 165") << 165 << QStringLiteral("The progress bar updates only when memory has been");
    QTest::newRow("message 166") << 166 << QStringLiteral("filled or when a smaller file has been read to the end,");
    QTest::newRow("message 167") << 167 << QStringLiteral("If you don't have to store them on diskettes (you may want");
    QTest::newRow("message 168") << 168 << QStringLiteral("to send them by e-mail) then the hard disk is the better");
    QTest::newRow("message 169") << 169 << QStringLiteral("and much faster alternative (see also the Pause Menu).");
    QTest::newRow("message 170") << 170 << QStringLiteral("disk(ette)s but using the base sizes they will get the base size");
    QTest::newRow("message 171") << 171 << QStringLiteral("as their sizes (except the last one). You can either choose");
    QTest::newRow("message 172") << 172 << QStringLiteral("between predefined base sizes or enter own ones. Base");
    QTest::newRow("message 173") << 173 << QStringLiteral("Thereafter, you may change the size of any of the files");
    QTest::newRow("message 174") << 174 << QStringLiteral("by clicking on its size and then modify the value. The file");
    QTest::newRow("message 175") << 175 << QStringLiteral("sizes below this file will be recalculated. The number of");
    QTest::newRow("message 176") << 176 << QStringLiteral("files is always determined from the size information.");
    QTest::newRow("message 179") << 179 << QStringLiteral("OLD SETTINGS");
    QTest::newRow("message 180") << 180 << QStringLiteral("The program remembers all old settings and uses them as");
    QTest::newRow("message 181") << 181 << QStringLiteral("default values next time you use the program. Among these");
    QTest::newRow("message 182") << 182 << QStringLiteral("are: The paths to the files, the position and size of the");
    QTest::newRow("message 183") << 183 << QStringLiteral("program's window, the chosen base size, and all changes");
    QTest::newRow("message 184") << 184 << QStringLiteral("of the base sizes. All these settings have default values");
    QTest::newRow("message 185") << 185 << QStringLiteral("that can be reset by exiting the program with the last but one");
    QTest::newRow("message 187") << 187 << QStringLiteral("sizes may be modified, added, and deleted as you wish.");
    QTest::newRow("message 188") << 188 << QStringLiteral("THE LANGUAGE MENU");
    QTest::newRow("message 189") << 189 << QStringLiteral("Here you may choose which language the program will use.");
    QTest::newRow("message 190") << 190 << QStringLiteral("All texts, even the help, will comply with this choice.");
    QTest::newRow("message 191") << 191 << QStringLiteral("choose to use more. Diskettes are normally so slow");
    QTest::newRow("message 192") << 192 << QStringLiteral("that memory usage in these cases could be set to very");
    QTest::newRow("message 193") << 193 << QStringLiteral("low without any speed degradation.");
    QTest::newRow("message 194") << 194 << QStringLiteral("Besides this, the program needs about 2.5 MB to run.");
    QTest::newRow("message 196") << 196 << QStringLiteral("that is, the less memory usage the more updates.");
    QTest::newRow("message 197") << 197 << QStringLiteral("THE CONTENTS OF THE SMALLER FILES");
    QTest::newRow("message 198") << 198 << QStringLiteral("Nothing else but the contents of the big file are stored in");
    QTest::newRow("message 199") << 199 << QStringLiteral("the smaller files. This means that other programs that can");
    QTest::newRow("message 200") << 200 << QStringLiteral("merge files together may be used to restore the big file.");
    QTest::newRow("message 209") << 209 << QStringLiteral("Choose Base Size to modify or delete");
    QTest::newRow("message 210") << 210 << QStringLiteral("Enter new description of the Base Size");
    QTest::newRow("message 211") << 211 << QStringLiteral("Enter new value of the Base Size");
    QTest::newRow("message 212") << 212 << QStringLiteral("&Ending");
    QTest::newRow("message 213") << 213 << QStringLiteral("&Change ending to the names of the smaller files");
    QTest::newRow("message 214") << 214 << QStringLiteral("Choose a new ending (before the compulsory running index)");
    QTest::newRow("message 215") << 215 << QStringLiteral("THE ENDING MENU");
    QTest::newRow("message 216") << 216 << QStringLiteral("If, for example, the big file's name is Setup.exe, normally");
    QTest::newRow("message 217") << 217 << QStringLiteral("the smaller files get the names Setup.exe.Snabbed_1,");
    QTest::newRow("message 218") << 218 << QStringLiteral("Setup.exe.Snabbed_2 and so on. This \".Snabbed_\"");
    QTest::newRow("message 219") << 219 << QStringLiteral("between the big file's name and the running index may be");
    QTest::newRow("message 220") << 220 << QStringLiteral("changed to whatever is desired. By the way, when using");
    QTest::newRow("message 221") << 221 << QStringLiteral("button 2 or button 5, the filename may also be changed.");
    QTest::newRow("message 227") << 227 << QStringLiteral("Use free disk space");
    QTest::newRow("message 228") << 228 << QStringLiteral("Use the base size");
    QTest::newRow("message 230") << 230 << QStringLiteral("No available space on this diskette! ");
    QTest::newRow("message 231") << 231 << QStringLiteral("");
    QTest::newRow("message 238") << 238 << QStringLiteral("Choose style of the file type");
    QTest::newRow("message 239") << 239 << QStringLiteral("Choose preferable language");
    QTest::newRow("message 252") << 252 << QStringLiteral("&German");
    QTest::newRow("message 253") << 253 << QStringLiteral("Create a self-uniting file (optional)");
    QTest::newRow("message 254") << 254 << QStringLiteral("Created by ");
    QTest::newRow("message 255") << 255 << QStringLiteral("Self-uniting file created");
    QTest::newRow("message 257") << 257 << QStringLiteral("o   Optionally, a self-uniting batch file may be created");
    QTest::newRow("message 258") << 258 << QStringLiteral("     by using the fourth button.");
    QTest::newRow("message 259") << 259 << QStringLiteral("above! It should be ");
    QTest::newRow("message 260") << 260 << QStringLiteral("If you choose to use the self-uniting file:");
    QTest::newRow("message 261") << 261 << QStringLiteral("Before running this batch file, it has to be placed");
    QTest::newRow("message 262") << 262 << QStringLiteral("together with all smaller files at the same directory");
    QTest::newRow("message 263") << 263 << QStringLiteral("(for example C:\\TEMP). Then run it and the restored");
    QTest::newRow("message 264") << 264 << QStringLiteral("file will also be placed at this directory.");
    QTest::newRow("message 266") << 266 << QStringLiteral("Self-uniting file for");
    QTest::newRow("message 267") << 267 << QStringLiteral("Check the size of ");
    QTest::newRow("message 268") << 268 << QStringLiteral("");
    QTest::newRow("message 269") << 269 << QStringLiteral("&Delete");
    QTest::newRow("message 270") << 270 << QStringLiteral("Delete the &smaller files after restoring");
    QTest::newRow("message 271") << 271 << QStringLiteral("Delete the &big file after splitting");
    QTest::newRow("message 272") << 272 << QStringLiteral("Remove files when they are no longer needed");
    QTest::newRow("message 273") << 273 << QStringLiteral("THE REMOVE FILE MENU");
    QTest::newRow("message 274") << 274 << QStringLiteral("Here you may choose to have the big file removed from the disk");
    QTest::newRow("message 275") << 275 << QStringLiteral("after it has been split, and/or having the smaller files removed");
    QTest::newRow("message 276") << 276 << QStringLiteral("one by one after they have been used for the restoring of the");
    QTest::newRow("message 277") << 277 << QStringLiteral("big file (if they are not write protected). The latter case can");
    QTest::newRow("message 278") << 278 << QStringLiteral("be used to restore the file although the available space on the");
    QTest::newRow("message 279") << 279 << QStringLiteral("disk prevents having both this file and the smaller ones stored");
    QTest::newRow("message 280") << 280 << QStringLiteral("at the same time. Note that if either or both of these options are");
    QTest::newRow("message 281") << 281 << QStringLiteral("used (default they are not activated) no questions will be asked");
    QTest::newRow("message 282") << 282 << QStringLiteral("before the removing.");
    QTest::newRow("message 283") << 283 << QStringLiteral("The text contains at least one invalid character!");
    QTest::newRow("message 284") << 284 << QStringLiteral("Do not use any of the following characters:");
    QTest::newRow("message 285") << 285 << QStringLiteral("      Base Sizes, or calculated from within the program.");
    QTest::newRow("message 286") << 286 << QStringLiteral("o   Restores the big file from the smaller ones.");
    QTest::newRow("message 288") << 288 << QStringLiteral("The big file may also be restored using the DOS-command COPY,");
    QTest::newRow("message 289") << 289 << QStringLiteral("see both below and the self-uniting batch file.");
    QTest::newRow("message 290") << 290 << QStringLiteral("MODIFY BASE SIZES");
    QTest::newRow("message 291") << 291 << QStringLiteral("You may choose between predefined and new base sizes.");
    QTest::newRow("message 292") << 292 << QStringLiteral("The list is fully editable; you may add, modify, and delete any entry,");
    QTest::newRow("message 293") << 293 << QStringLiteral("and put your own description of each size.");
    QTest::newRow("message 294") << 294 << QStringLiteral("Default, the program chooses to halt before each smaller file");
    QTest::newRow("message 295") << 295 << QStringLiteral("only if you are writing to floppies (i.e. to A: or B:).");
    QTest::newRow("message 303") << 303 << QStringLiteral("Note that resetting the values will also clear all changings of");
    QTest::newRow("message 304") << 304 << QStringLiteral("and addings to the Base Sizes.");
    QTest::newRow("message 305") << 305 << QStringLiteral("");
    QTest::newRow("message 306") << 306 << QStringLiteral("Example:");
    QTest::newRow("message 307") << 307 << QStringLiteral("C:\\>copy/b Picture.bmp.Snabbed_1 + Picture.bmp.Snabbed_2 Picture.bmp");
    QTest::newRow("message 308") << 308 << QStringLiteral("The two smaller files will here be merged together into the new");
    QTest::newRow("message 309") << 309 << QStringLiteral("file Picture.bmp.");
    QTest::newRow("message 310") << 310 << QStringLiteral("SHORT CUT COMBINATIONS");
    QTest::newRow("message 311") << 311 << QStringLiteral("The most used commands also can be started by the following short cuts:");

    // Entries built from other entries and from the ending
    QTest::newRow("composed 17") << 17 << QStringLiteral("Select a file to be split|Select a file that will be split into smaller files");
    QTest::newRow("composed 18") << 18 << QStringLiteral("Split the file|Split the selected file into smaller files");
    QTest::newRow("composed 19") << 19 << QStringLiteral("Select a file to be restored|Select a previously split file to be restored");
    QTest::newRow("composed 20") << 20 << QStringLiteral("Restore the file|Restore the big file from the smaller ones");
    QTest::newRow("composed 30") << 30 << QStringLiteral("Select a file to be split");
    QTest::newRow("composed 33") << 33 << QStringLiteral("Split Files (*.Snabbed_1)|*.Snabbed_1");
    QTest::newRow("composed 51") << 51 << QStringLiteral("Will be added at the end: .Snabbed_*|*.*");
    QTest::newRow("composed 54") << 54 << QStringLiteral("When ready, hit the 'Modify Base Sizes'");
    QTest::newRow("composed 61") << 61 << QStringLiteral("Find a place for the smaller files|Find another name/place for the smaller files");
    QTest::newRow("composed 63") << 63 << QStringLiteral("Find a place for the big file|Find another name/place for the big file");
    QTest::newRow("composed 137") << 137 << QStringLiteral("How It Works");
    QTest::newRow("composed 186") << 186 << QStringLiteral("alternative under the File menu.");
    QTest::newRow("composed 256") << 256 << QStringLiteral("Create a self-uniting file (optional)|Create a self-uniting file (optional)");
    QTest::newRow("composed 265") << 265 << QStringLiteral("If you choose to use The File Snabber for restoring:");
    QTest::newRow("composed 287") << 287 << QStringLiteral("The Program The File Snabber is not necessary for this part.");
    QTest::newRow("composed 312") << 312 << QStringLiteral(" [Ctrl]+[A]  Select a file to be split");
    QTest::newRow("composed 313") << 313 << QStringLiteral(" [Ctrl]+[B]  Find a place for the smaller files");
    QTest::newRow("composed 314") << 314 << QStringLiteral(" [Ctrl]+[S]  Split the file");
    QTest::newRow("composed 315") << 315 << QStringLiteral(" [Ctrl]+[D]  Select a file to be restored");
    QTest::newRow("composed 316") << 316 << QStringLiteral(" [Ctrl]+[E]  Find a place for the big file");
    QTest::newRow("composed 317") << 317 << QStringLiteral(" [Ctrl]+[J]  Restore the file");
    QTest::newRow("composed 318") << 318 << QStringLiteral(" [Ctrl]+[R]  Create a self-uniting file (optional)");
    QTest::newRow("composed 319") << 319 << QStringLiteral(" [Ctrl]+[Q]  Exit The File Snabber");
}

void TestCatalogue::englishTexts()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    QCOMPARE(MsgIn(English, number), text);
    QCOMPARE(Msg(number), text);
}

void TestCatalogue::tellingTexts_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");

    const auto row = [](const char *name, Language language, int number, const QString &text) {
        QTest::newRow(name) << int(language) << number << text;
    };
    row("sv 33", Swedish, 33, QStringLiteral("Uppdelade filer (*.Snabbed_1)|*.Snabbed_1"));
    row("de 33", German, 33, QStringLiteral("Aufgeteilte Dateien (*.Snabbed_1)|*.Snabbed_1"));
    row("sv 51", Swedish, 51, QStringLiteral("Kommer att läggas till på slutet: .Snabbed_*|*.*"));
    row("de 51", German, 51, QStringLiteral("Wird am Ende zugefügt: .Snabbed_*|*.*"));
    row("sv 54", Swedish, 54, QStringLiteral("När du är klar, tryck på 'Ändra basstorlekar'"));
    row("de 54", German, 54, QStringLiteral("Wenn Sie fertig sind, drück 'Grundgrößen ändern'"));
    row("sv 55", Swedish, 55, QStringLiteral("Redo för diskett/fil nummer "));
    row("de 55", German, 55, QStringLiteral("Bereit für die Diskette/Datei nummer "));
    row("sv 57", Swedish, 57, QStringLiteral("Filnummer "));
    row("de 57", German, 57, QStringLiteral("Dateienummer "));
    row("sv 68", Swedish, 68, QStringLiteral("Antal filer: "));
    row("de 68", German, 68, QStringLiteral("Dateien: "));
    row("sv 72", Swedish, 72, QStringLiteral("Filsnabbaren"));
    row("de 72", German, 72, QStringLiteral("Dateisnabber"));
    row("sv 74", Swedish, 74, QStringLiteral("Version"));
    row("de 74", German, 74, QStringLiteral("Version"));
    row("sv 92", Swedish, 92, QStringLiteral("Eventuell ogiltig sökväg! Kunde inte skapa den mindre filen nummer: "));
    row("de 92", German, 92, QStringLiteral("Eventuell ungültiger Suchweg! Konnte die kleinere Datei nicht wiederherstellen nummer: "));
    row("sv 93", Swedish, 93, QStringLiteral("Kunde inte läsa den mindre filen nummer "));
    row("de 93", German, 93, QStringLiteral("Konnte die kleinere Datei nicht lesen nummer "));
    row("sv 95", Swedish, 95, QStringLiteral("Fil saknas: "));
    row("de 95", German, 95, QStringLiteral("Datei fehlt: "));
    row("sv 115", Swedish, 115, QStringLiteral("* i filnamnen är ett heltal från 1 till "));
    row("de 115", German, 115, QStringLiteral("Das * in den Namen ist eine ganze Zahl von 1 zu "));
    row("sv 117", Swedish, 117, QStringLiteral("Välkommen till"));
    row("de 117", German, 117, QStringLiteral("Willkommen in"));
    row("de 160", German, 160, QStringLiteral("Dateisnabber und andere Programme auch Arbeitsspeicher. 1MB ist als"));
    row("sv 186", Swedish, 186, QStringLiteral("med det näst understa alternativet under Arkivmenyn."));
    row("de 186", German, 186, QStringLiteral("Standardwerte, die wiederhergestellt werden können, indem man das"));
    row("sv 231", Swedish, 231, QString());
    row("de 231", German, 231, QStringLiteral("Wiederherstellen der großen Datei verwendet werden."));
    row("sv 254", Swedish, 254, QStringLiteral("Skapad av "));
    row("de 254", German, 254, QStringLiteral("Hergestellt von "));
    row("sv 255", Swedish, 255, QStringLiteral("Självåterskapande fil skapad"));
    row("de 255", German, 255, QStringLiteral("Selbstherst. Datei entwickelt"));
    row("sv 259", Swedish, 259, QStringLiteral("ovan! Den ska vara på "));
    row("de 259", German, 259, QStringLiteral("oberhalb! Den sollte "));
    row("sv 265", Swedish, 265, QStringLiteral("Om du väljer att använda Filsnabbaren för återskapning:"));
    row("de 265", German, 265, QStringLiteral("Falls Sie Dateisnabber zur Wiederherstellung benutzen:"));
    row("sv 266", Swedish, 266, QStringLiteral("Självåterskapande fil för"));
    row("de 266", German, 266, QStringLiteral("Selbstherstellende Datei für"));
    row("sv 267", Swedish, 267, QStringLiteral("Kolla storleken på "));
    row("de 267", German, 267, QStringLiteral("Untersuche die größe der Datei "));
    row("sv 268", Swedish, 268, QString());
    row("de 268", German, 268, QStringLiteral(" sein"));
    row("sv 287", Swedish, 287, QStringLiteral("Programmet Filsnabbaren behövs inte för detta."));
    row("de 287", German, 287, QStringLiteral("Das Programm Dateisnabber wird hierfür nicht benötigt."));
    row("sv 305", Swedish, 305, QStringLiteral("Basstorlekarna att försvinna."));
    row("de 305", German, 305, QStringLiteral("Grundgrößen gelöscht werden."));
    row("sv 307", Swedish, 307, QStringLiteral("C:\\>copy/b Picture.bmp.Snabbed_1 + Picture.bmp.Snabbed_2 Picture.bmp"));
    row("de 307", German, 307, QStringLiteral("C:\\>copy/b Picture.bmp.Snabbed_1 + Picture.bmp.Snabbed_2 Picture.bmp"));
    row("sv 319", Swedish, 319, QStringLiteral(" [Ctrl]+[Q]  Avsluta Filsnabbaren"));
    row("de 319", German, 319, QStringLiteral(" [Ctrl]+[Q]  Beende Dateisnabber"));
}

void TestCatalogue::tellingTexts()
{
    QFETCH(int, language);
    QFETCH(int, number);
    QFETCH(QString, text);
    QCOMPARE(MsgIn(language, number), text);
    LanguageIndex = language;
    QCOMPARE(Msg(number), text);
}

void TestCatalogue::composedEntriesFollowTheirParts_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << int(English);
    QTest::newRow("Swedish") << int(Swedish);
    QTest::newRow("German") << int(German);
}

// In every language the hints of the menu commands open with the command's
// caption, and the short-cut lines of the guide name the same commands.
void TestCatalogue::composedEntriesFollowTheirParts()
{
    QFETCH(int, language);
    const auto msg = [language](int n) { return MsgIn(language, n); };
    const auto strip = [](const QString &text) { return Help::StripFirstAmpersand(text); };

    const QList<std::pair<int, int>> hintOfCaption = {
        {17, 1}, {18, 2}, {19, 3}, {20, 4}, {61, 60}, {63, 62}};
    for (const auto &[hint, caption] : hintOfCaption) {
        const QStringList parts = msg(hint).split(QLatin1Char('|'));
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0), strip(msg(caption)));
        QVERIFY(!parts.at(0).contains(QLatin1Char('&')));
        QVERIFY(!parts.at(1).isEmpty());
    }
    QCOMPARE(msg(30), strip(msg(1)));
    QCOMPARE(msg(137), strip(msg(118)));
    QCOMPARE(msg(256), msg(253) + QLatin1Char('|') + msg(253));
    QVERIFY(msg(54).contains(QLatin1Char('\'') + msg(28) + QLatin1Char('\'')));
    QVERIFY(msg(265).contains(msg(72)));
    QVERIFY(msg(287).contains(msg(72)));
    QVERIFY(msg(319).endsWith(QLatin1Char(' ') + msg(72)));

    const QList<std::pair<QString, int>> shortCuts = {
        {QStringLiteral(" [Ctrl]+[A]  "), 1}, {QStringLiteral(" [Ctrl]+[B]  "), 60},
        {QStringLiteral(" [Ctrl]+[S]  "), 2}, {QStringLiteral(" [Ctrl]+[D]  "), 3},
        {QStringLiteral(" [Ctrl]+[E]  "), 62}, {QStringLiteral(" [Ctrl]+[J]  "), 4},
        {QStringLiteral(" [Ctrl]+[R]  "), 253}};
    for (int i = 0; i < shortCuts.size(); ++i)
        QCOMPARE(msg(312 + i), shortCuts.at(i).first + strip(msg(shortCuts.at(i).second)));
}

void TestCatalogue::emptyEnding()
{
    m_help.FillCatalogue(QString());
    QCOMPARE(MsgIn(English, 33), QStringLiteral("Split Files (*1)|*1"));
    QCOMPARE(MsgIn(English, 51), QStringLiteral("Will be added at the end: *|*.*"));
    QCOMPARE(MsgIn(Swedish, 33), QStringLiteral("Uppdelade filer (*1)|*1"));
    QCOMPARE(MsgIn(Swedish, 51), QStringLiteral("Kommer att läggas till på slutet: *|*.*"));
    QCOMPARE(MsgIn(German, 33), QStringLiteral("Aufgeteilte Dateien (*1)|*1"));
    QCOMPARE(MsgIn(German, 51), QStringLiteral("Wird am Ende zugefügt: *|*.*"));
}

void TestCatalogue::changedEndingReachesOnlyTheFilterEntries()
{
    const Snapshot before = snapshot();
    const QString ending = QStringLiteral(".part");
    m_help.FillCatalogue(ending);

    const QString filterPattern = QStringLiteral("|*.part1");
    const QString addedPattern = QStringLiteral(": .part*|*.*");
    for (int language = 0; language < CatalogueLanguages; ++language) {
        const QString filter = MsgIn(language, 33);
        QVERIFY2(filter.endsWith(filterPattern), qPrintable(filter));
        QVERIFY2(filter.contains(QStringLiteral("(*.part1)")), qPrintable(filter));
        QVERIFY2(MsgIn(language, 51).endsWith(addedPattern), qPrintable(MsgIn(language, 51)));
        QVERIFY(MsgIn(language, 307).contains(QStringLiteral("Picture.bmp.Snabbed_1")));
        QVERIFY(MsgIn(language, 218).contains(QStringLiteral("\".Snabbed_\"")));
        for (int n = 0; n < CatalogueColumns; ++n) {
            if (n == 33 || n == 51)
                continue;
            QCOMPARE(MessageTexts[language][n], before[language].at(n));
        }
    }

    m_help.FillCatalogue(DefaultEnding);
    QCOMPARE(snapshot(), before);
}

void TestCatalogue::unusedEntriesStayEmpty()
{
    // A fill replaces whatever an earlier fill or anybody else left behind.
    for (int language = 0; language < CatalogueLanguages; ++language) {
        MessageTexts[language][15] = QStringLiteral("stale");
        MessageTexts[language][300] = QStringLiteral("stale");
    }
    m_help.FillCatalogue(DefaultEnding);

    const QSet<int> assigned(AssignedNumbers.cbegin(), AssignedNumbers.cend());
    for (int language = 0; language < CatalogueLanguages; ++language) {
        for (int n = 0; n < AssignedMessages; ++n) {
            if (assigned.contains(n))
                continue;
            QVERIFY2(MsgIn(language, n).isEmpty(),
                     qPrintable(QStringLiteral("language %1, message %2").arg(language).arg(n)));
        }
    }
    // An added entry has a text in every language, or in none.
    for (int n = AssignedMessages; n < CatalogueColumns; ++n) {
        const bool english = !MsgIn(0, n).isEmpty();
        for (int language = 1; language < CatalogueLanguages; ++language)
            QVERIFY2(MsgIn(language, n).isEmpty() != english,
                     qPrintable(QStringLiteral("language %1, message %2").arg(language).arg(n)));
    }
}

void TestCatalogue::lookupOutsideTheTable()
{
    QVERIFY(Msg(-1).isEmpty());
    QVERIFY(Msg(CatalogueColumns).isEmpty());
    // A column of the table that no entry fills.
    int unfilled = CatalogueColumns - 1;
    while (unfilled > 0 && !MsgIn(English, unfilled).isEmpty())
        --unfilled;
    QVERIFY(unfilled >= 320);
    QVERIFY(MsgIn(German, unfilled).isEmpty());

    for (int index : {-1, 3, 7}) {
        LanguageIndex = index;
        QCOMPARE(Msg(0), QStringLiteral("&File"));
        QCOMPARE(MsgIn(index, 72), QStringLiteral("The File Snabber"));
    }
}

void TestCatalogue::stripFirstAmpersand_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stripped");
    QTest::newRow("double") << QStringLiteral("&&") << QStringLiteral("&");
    QTest::newRow("inside") << QStringLiteral("E&xit") << QStringLiteral("Exit");
    QTest::newRow("first") << QStringLiteral("&How It Works") << QStringLiteral("How It Works");
    QTest::newRow("within words") << QStringLiteral("Select a &file to be restored")
                                  << QStringLiteral("Select a file to be restored");
    QTest::newRow("only the first") << QStringLiteral("a&b&c") << QStringLiteral("ab&c");
    QTest::newRow("last") << QStringLiteral("end&") << QStringLiteral("end");
    QTest::newRow("alone") << QStringLiteral("&") << QString();
    QTest::newRow("none") << QStringLiteral("Exit") << QStringLiteral("Exit");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("non-ASCII") << QStringLiteral("Åte&rskapa") << QStringLiteral("Återskapa");
}

void TestCatalogue::stripFirstAmpersand()
{
    QFETCH(QString, text);
    QFETCH(QString, stripped);
    QCOMPARE(Help::StripFirstAmpersand(text), stripped);
}

void TestCatalogue::welcomeText_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("welcome");
    QTest::newRow("English") << int(English) << QStringLiteral("Welcome to The File Snabber, version 1.11");
    QTest::newRow("Swedish") << int(Swedish) << QStringLiteral("Välkommen till Filsnabbaren, version 1.11");
    QTest::newRow("German") << int(German) << QStringLiteral("Willkommen in Dateisnabber, version 1.11");
}

// The start-up joins these parts into the first text of the status bar.
void TestCatalogue::welcomeText()
{
    QFETCH(int, language);
    QFETCH(QString, welcome);
    LanguageIndex = language;
    QCOMPARE(ProgramVersion, QStringLiteral("1.11"));
    QCOMPARE(Msg(117) + QLatin1Char(' ') + Msg(72) + QStringLiteral(", ") + Msg(74).toLower()
                 + QLatin1Char(' ') + ProgramVersion,
             welcome);
}

void TestCatalogue::accessKeysDistinctPerMenu_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QList<int>>("items");
    QTest::addColumn<QString>("sharedKeys");

    // 253 is the one caption that gets its key by a leading "&" (-253 below).
    const QList<int> fileMenu = {1, 60, 2, -253, 400, 3, 62, 4, 101, 5};
    const QList<std::pair<const char *, QList<int>>> menus = {
        {"menu bar", {0, 146, 9, 212, 6, 269, 14}},
        {"File", fileMenu},
        {"Pause", {147, 148, 149}},
        {"Memory", {10}},
        {"Ending", {213}},
        {"Language", {7, 8, 252}},
        {"Delete", {270, 271}},
        {"Help", {118, 680}},
    };
    const QList<std::pair<const char *, Language>> languages = {
        {"en", English}, {"sv", Swedish}, {"de", German}};
    for (const auto &[languageName, language] : languages) {
        for (const auto &[menuName, items] : menus) {
            QTest::addRow("%s %s", languageName, menuName) << int(language) << items << QString();
        }
    }
}

void TestCatalogue::accessKeysDistinctPerMenu()
{
    QFETCH(int, language);
    QFETCH(QList<int>, items);
    QFETCH(QString, sharedKeys);

    QString seen;
    QString shared;
    for (int item : items) {
        const QString caption = item < 0 ? QLatin1Char('&') + MsgIn(language, -item)
                                         : MsgIn(language, item);
        if (item < 0)
            QVERIFY2(!MsgIn(language, -item).contains(QLatin1Char('&')), qPrintable(caption));
        const QString keys = accessKeys(caption);
        QVERIFY2(keys.size() == 1, qPrintable(caption));
        QVERIFY2(keys.at(0).isLetterOrNumber(), qPrintable(caption));
        if (seen.contains(keys))
            shared += keys;
        seen += keys;
    }
    QCOMPARE(shared, sharedKeys);
}

void TestCatalogue::translationsDoNotRepeatEnglish()
{
    // Words that are the same in the other language, the copy/b example, and
    // the English language item, which names English in English everywhere.
    const QSet<int> sameInSwedish = {7, 74, 307};
    const QSet<int> sameInGerman = {7, 23, 74, 146, 307};

    for (int n : AssignedNumbers) {
        const QString english = withoutAmpersands(MsgIn(English, n));
        if (english.isEmpty())
            continue;
        for (Language language : {Swedish, German}) {
            const QString text = withoutAmpersands(MsgIn(language, n));
            QVERIFY2(!text.isEmpty(), qPrintable(QStringLiteral("message %1 has no text").arg(n)));
            const bool allowed = (language == Swedish ? sameInSwedish : sameInGerman).contains(n);
            if (!allowed)
                QVERIFY2(text.compare(english, Qt::CaseInsensitive) != 0,
                         qPrintable(QStringLiteral("message %1 repeats \"%2\"").arg(n).arg(english)));
        }
    }
}

// Blanks at the ends of texts matter: numbers, names and sizes are joined to
// them, and the guide's indentation is part of its lines. Hints and filters
// keep their one bar, captions their one access key.
void TestCatalogue::translationsKeepBlanksAndSeparators()
{
    for (int n : AssignedNumbers) {
        const QString english = MsgIn(English, n);
        if (english.isEmpty())
            continue;
        for (Language language : {Swedish, German}) {
            const QString text = MsgIn(language, n);
            const QByteArray where = QStringLiteral("language %1, message %2: \"%3\"")
                                         .arg(language).arg(n).arg(text).toUtf8();
            QVERIFY2(leadingBlanks(text) == leadingBlanks(english), where.constData());
            QVERIFY2(trailingBlanks(text) == trailingBlanks(english), where.constData());
            QVERIFY2(text.startsWith(QStringLiteral("o   ")) == english.startsWith(QStringLiteral("o   ")),
                     where.constData());
            QVERIFY2(text.count(QLatin1Char('|')) == english.count(QLatin1Char('|')), where.constData());
            QVERIFY2(text.count(QLatin1Char('&')) == english.count(QLatin1Char('&')), where.constData());
        }
    }

    // The texts that are joined with a number, a name or a size.
    for (int language = 0; language < CatalogueLanguages; ++language) {
        for (int n : {55, 57, 68, 92, 93, 95, 115, 230, 254, 259, 267})
            QVERIFY2(MsgIn(language, n).endsWith(QLatin1Char(' ')),
                     qPrintable(QStringLiteral("language %1, message %2").arg(language).arg(n)));
    }
}

void TestCatalogue::guideRowsAreSingleLinesOfModestWidth()
{
    for (int language = 0; language < CatalogueLanguages; ++language) {
        for (int n : GuideRows) {
            const QString row = (IndentedGuideRows.contains(n) ? QStringLiteral("     ") : QString())
                + MsgIn(language, n);
            const QByteArray where = QStringLiteral("language %1, message %2: \"%3\"")
                                         .arg(language).arg(n).arg(row).toUtf8();
            QVERIFY2(!row.contains(QLatin1Char('\n')) && !row.contains(QLatin1Char('\r')),
                     where.constData());
            QVERIFY2(row.size() <= 80, where.constData());
        }
    }
}

// German "Platz" is room on a disk ("freier Platz"); the place where files go
// is a "Speicherort", in the commands and in every text built from them.
void TestCatalogue::germanPlaceIsNeverRoom()
{
    for (int n = 0; n < CatalogueColumns; ++n) {
        const QString text = MsgIn(German, n);
        if (text.contains(QStringLiteral("Platz")))
            QVERIFY2(text.contains(QStringLiteral("frei")),
                     qPrintable(QStringLiteral("message %1: %2").arg(n).arg(text)));
    }
    for (int n : {60, 61, 62, 63, 70, 313, 316})
        QVERIFY2(Help::StripFirstAmpersand(MsgIn(German, n)).contains(QStringLiteral("Speicherort")),
                 qPrintable(MsgIn(German, n)));
}

// The guide file and the batch file are written in the Windows code page:
// every character must have a place in it, and only the blocks of
// snabber-cli's help, which no file holds, break their lines.
void TestCatalogue::textsSurviveTheWindowsCodePage()
{
    for (int language = 0; language < CatalogueLanguages; ++language) {
        for (int n = 0; n < CatalogueColumns; ++n) {
            const bool help = (n >= 620 && n <= 634) || n == 580 || n == 557;
            for (QChar c : MsgIn(language, n)) {
                const bool printable = (c.unicode() >= 0x20 && c.unicode() < 0x7f)
                    || (c.unicode() >= 0xa0 && c.unicode() <= 0xff)
                    // the quotation marks of Swedish and German
                    || c == QChar(0x201E) || c == QChar(0x201C) || c == QChar(0x201D)
                    || (help && c == QLatin1Char('\n'));
                QVERIFY2(printable, qPrintable(QStringLiteral("language %1, message %2")
                                                   .arg(language).arg(n)));
            }
        }
    }
}

// The batch file echoes these texts; the command interpreter would act on any
// of these characters instead of printing it.
void TestCatalogue::batchFileLinesHoldNoCommandCharacters()
{
    const QString commandCharacters = QStringLiteral("&|<>^%");
    for (int language = 0; language < CatalogueLanguages; ++language) {
        for (int n : BatchFileMessages) {
            for (QChar c : commandCharacters)
                QVERIFY2(!MsgIn(language, n).contains(c),
                         qPrintable(QStringLiteral("language %1, message %2").arg(language).arg(n)));
        }
    }
}

namespace {

class NullSurface : public LanguageSurface
{
public:
    void setCaption(const QString &, const QString &) override {}
    void setHint(const QString &, const QString &) override {}
};

} // namespace

void TestCatalogue::switchingLanguageLeavesEntriesUnchanged()
{
    const Snapshot before = snapshot();
    NullSurface window;

    LanguageIndex = German;
    m_help.ApplyLanguage(window);
    QCOMPARE(Msg(72), QStringLiteral("Dateisnabber"));
    LanguageIndex = English;
    m_help.ApplyLanguage(window);
    QCOMPARE(Msg(72), QStringLiteral("The File Snabber"));

    QCOMPARE(snapshot(), before);
}

void TestCatalogue::eachRowGivesANumberOnce_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << int(English);
    QTest::newRow("Swedish") << int(Swedish);
    QTest::newRow("German") << int(German);
}

// "3 000 000 B" must not break before its "B": a no-break space joins a
// number and its unit, except in the batch file's lines, whose code page for
// the console has no such space.
void TestCatalogue::numbersKeepTheirUnitsInSwedishAndGerman()
{
    static const QRegularExpression loose(QStringLiteral("%\\d+ (B|byte|Bytes|%)\\b"));
    for (Language language : {Swedish, German}) {
        for (int n = 0; n < CatalogueColumns; ++n) {
            if (BatchFileMessages.contains(n))
                continue;
            QVERIFY2(!loose.match(MsgIn(language, n)).hasMatch(),
                     qPrintable(QStringLiteral("language %1, message %2: %3").arg(language).arg(n).arg(MsgIn(language, n))));
        }
        QVERIFY(MsgIn(language, 988).contains(QStringLiteral("%1\u00a0B")));
    }
}

// A number given twice in one row keeps only its last text, so the first
// one, however carefully worded, is never shown.
void TestCatalogue::eachRowGivesANumberOnce()
{
    QFETCH(int, language);
    const std::span<const CatalogueLiteral> literals = language == English ? CatalogueRows::englishLiterals()
        : language == Swedish ? CatalogueRows::swedishLiterals()
                              : CatalogueRows::germanLiterals();
    QSet<int> seen;
    for (const CatalogueLiteral &literal : literals) {
        QVERIFY2(!seen.contains(literal.number), qPrintable(QStringLiteral("message %1 twice: \"%2\"")
                                                                 .arg(literal.number)
                                                                 .arg(QString::fromUtf8(literal.text))));
        seen.insert(literal.number);
    }
}

// Whoever switched to a language he cannot read finds his own by its name.
void TestCatalogue::languageItemsNameEachLanguageInItself()
{
    for (Language language : {Swedish, German}) {
        QCOMPARE(MsgIn(language, 7), QStringLiteral("&English"));
        QCOMPARE(MsgIn(language, 8), QStringLiteral("&Svenska"));
        QCOMPARE(MsgIn(language, 252), QStringLiteral("&Deutsch"));
    }
}

QTEST_APPLESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
