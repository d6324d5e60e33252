// The split side of the main window: choosing the big file and the place for
// its pieces, planning, the split command with its outcome reports, and the
// base-size and memory dialogs it opens.

#include "AppFixture.h"

#include "dialogs/BaseSize.h"
#include "dialogs/MemoryFrm.h"
#include "split/PieceNames.h"
#include "ReadOnlyFolder.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

class TestSplitSide : public QObject
{
    Q_OBJECT

private slots:
    void factoryListOnFirstRun();
    void chosenFileShowsNameSizeAndPlan();
    void sizeInEveryUnit_data();
    void sizeInEveryUnit();
    void cancelledOrMissingFile();
    void emptyFileGetsNoPlan();
    void piecesGoToJoinPath_data();
    void piecesGoToJoinPath();
    void placeForPieces();
    void changingOnePiece();
    void newSizeAsTheLanguageWritesIt_data();
    void newSizeAsTheLanguageWritesIt();
    void unusableNewSize_data();
    void unusableNewSize();
    void tooManyPieces();
    void baseSizeChoiceReplans();
    void freeSpaceMode();
    void splitFromTheWindow();
    void splitOutcomeTexts_data();
    void splitOutcomeTexts();
    void failureSaysWhy_data();
    void failureSaysWhy();
    void earlierSeriesInTheWay_data();
    void earlierSeriesInTheWay();
    void bigFileNamedLikeAStalePieceIsKept();
    void batchCommandFollowsSplit_data();
    void batchCommandFollowsSplit();
    void baseSizeEditorReplans_data();
    void baseSizeEditorReplans();
    void memoryDialogSetsLimit_data();
    void memoryDialogSetsLimit();

private:
    static QStringList rows(const TMain &window);
    static void chooseRow(TMain &window, int row);
};

// The user clicks row `row` of the piece-size list.
void TestSplitSide::chooseRow(TMain &window, int row)
{
    window.SmallerSizesLB->setCurrentRow(row);
    emit window.SmallerSizesLB->itemClicked(window.SmallerSizesLB->item(row));
}

QStringList TestSplitSide::rows(const TMain &window)
{
    QStringList texts;
    for (int i = 0; i < window.SmallerSizesLB->count(); ++i)
        texts << window.SmallerSizesLB->item(i)->text();
    return texts;
}

void TestSplitSide::factoryListOnFirstRun()
{
    AppFixture app;
    TMain &window = app.start();
    QCOMPARE(window.CBBaseSize->count(), 6);
    QCOMPARE(window.CBBaseSize->currentText(), QStringLiteral("1.44 MB 3.5'' double"));
    QCOMPARE(window.BaseSizeIndex, 1);
    QCOMPARE(window.BaseSizeValues.mid(0, 6),
             (QList<qint64>{730112, 1457664, 109850624, 125958144, 267612160, 1070284800}));
    QCOMPARE(app.settings.stored(QStringLiteral("BaseSize"), QStringLiteral("BaseSizes")).toInt(), 6);

    // A count of -3 is no list either.
    AppFixture again;
    again.settings.store(QStringLiteral("BaseSize"), QStringLiteral("BaseSizes"), -3);
    again.start();
    QCOMPARE(again.settings.stored(QStringLiteral("BaseSize"), QStringLiteral("BaseSizes")).toInt(), 6);
}

void TestSplitSide::chosenFileShowsNameSizeAndPlan()
{
    AppFixture app;
    TMain &window = app.start();
    const QString big = app.makeFile(QStringLiteral("Setup.exe"), AppFixture::pattern(3000000));
    app.dialogs.answerFile(big);
    window.ChooseSplitAFile->trigger();

    const ScriptedDialogs::Request open = app.dialogs.requests.first();
    QCOMPARE(open.kind, ScriptedDialogs::Kind::OpenFile);
    QCOMPARE(open.caption, QStringLiteral("Select a file to be split"));
    QCOMPARE(open.filter, QStringLiteral("All Files (*.*)|*.*"));
    QCOMPARE(open.folder, QDir::homePath());

    QCOMPARE(window.BigFileName->text(), big);
    QCOMPARE(window.BigFileSize->text(), QLocale().toString(2.861, 'g', 15));
    QCOMPARE(rows(window), (QStringList{QStringLiteral("1457664"), QStringLiteral("1457664"), QStringLiteral("84672")}));
    QCOMPARE(window.lblNrFiles->text(), QStringLiteral("Nr. of files: 3"));
    QCOMPARE(window.ActualSizeGB->statusTip(), QStringLiteral("The * in the names is an integer from 1 to 3"));
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("Ready to split the file!"));
    // No place for the pieces has been chosen yet: they go beside the big file.
    QCOMPARE(app.job().PieceBase, big);
    QCOMPARE(window.SmallFileNames->text(), app.job().PieceBase + QStringLiteral(".Snabbed_*"));
    QCOMPARE(window.SplitPath, app.files.path());
    QCOMPARE(app.settings.stored(QStringLiteral("Path"), QStringLiteral("SplitPath")).toString(), app.files.path());
    QVERIFY(window.DoSplit->isEnabled() && window.DoSplitBtn->isEnabled());
    QVERIFY(window.FindPlaceToSmallFiles->isEnabled());
    QVERIFY(!window.DoJoin->isEnabled() && !window.CreateUnsnabberFile->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void TestSplitSide::sizeInEveryUnit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("caption");
    const QString point = QLocale().decimalPoint();
    QTest::newRow("3000000 B") << qint64(3000000) << 1 << QStringLiteral("3000000");
    QTest::newRow("3000000 kB") << qint64(3000000) << 2 << QStringLiteral("2929") + point + QStringLiteral("688");
    QTest::newRow("3000000 MB") << qint64(3000000) << 3 << QStringLiteral("2") + point + QStringLiteral("861");
    QTest::newRow("3000000 GB") << qint64(3000000) << 4 << QStringLiteral("0") + point + QStringLiteral("003");
    QTest::newRow("100 GB") << qint64(100) << 4 << QStringLiteral("0") + point + QStringLiteral("000");
    QTest::newRow("1 MiB MB") << qint64(1048576) << 3 << QStringLiteral("1");
}

void TestSplitSide::sizeInEveryUnit()
{
    QFETCH(qint64, size);
    QFETCH(int, unit);
    QFETCH(QString, caption);
    AppFixture app;
    TMain &window = app.start();
    app.dialogs.answerFile(app.makeFile(QStringLiteral("big.bin"), QByteArray(size, 'x')));
    window.ChooseSplitAFile->trigger();

    QRadioButton *buttons[] = {window.BigFileRB1, window.BigFileRB2, window.BigFileRB3, window.BigFileRB4};
    buttons[unit - 1]->click();
    QCOMPARE(window.BigFileSize->text(), caption);
    QCOMPARE(app.settings.stored(QStringLiteral("BigUnit"), QStringLiteral("BigUnit")).toInt(), unit);
}

void TestSplitSide::cancelledOrMissingFile()
{
    AppFixture app;
    TMain &window = app.start();
    app.dialogs.cancelFile();
    window.ChooseSplitAFile->trigger();
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("No file selected!"));
    QVERIFY(app.job().BigPath.isEmpty());

    const QString missing = app.path(QStringLiteral("nothing.here"));
    app.dialogs.answerFile(missing);
    window.ChooseSplitAFile->trigger();
    QCOMPARE(app.dialogs.messages().size(), 1);
    const ScriptedDialogs::Request box = app.dialogs.messages().first();
    QCOMPARE(box.caption, QStringLiteral("Abnormal termination!"));
    QCOMPARE(box.text, QStringLiteral("File is missing: ") + missing);
    QCOMPARE(box.icon, DialogServices::Icon::Error);
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("Abnormal termination!"));
    // Refused: the job keeps what it had.
    QVERIFY(app.job().BigPath.isEmpty());
    QCOMPARE(app.job().BigSize, 0);
    QVERIFY(window.BigFileName->text().isEmpty());
    QVERIFY(!window.DoSplit->isEnabled());
}

void TestSplitSide::emptyFileGetsNoPlan()
{
    AppFixture app;
    TMain &window = app.start();
    app.dialogs.answerFile(app.makeFile(QStringLiteral("empty"), QByteArray()));
    window.ChooseSplitAFile->trigger();
    QCOMPARE(window.BigFileSize->text(), QStringLiteral(" "));
    QCOMPARE(window.SmallerSizesLB->count(), 0);
    QVERIFY(!window.DoSplit->isEnabled());
    QVERIFY(window.StatusPanel1->text().isEmpty());
}

void TestSplitSide::piecesGoToJoinPath_data()
{
    QTest::addColumn<QString>("joinPath");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("pieceBase");
    QTest::newRow("root") << QStringLiteral("/") << true << QStringLiteral("/Setup.exe");
    QTest::newRow("folder") << QStringLiteral("/tmp/TEMP") << true << QStringLiteral("/tmp/TEMP/Setup.exe");
    // A folder the pieces' place was never chosen in (that of a located
    // series) is not where the pieces of a split go.
    QTest::newRow("never chosen") << QStringLiteral("/tmp/TEMP") << false << QString();
}

void TestSplitSide::piecesGoToJoinPath()
{
    QFETCH(QString, joinPath);
    QFETCH(bool, chosen);
    QFETCH(QString, pieceBase);
    AppFixture app;
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), joinPath);
    if (chosen)
        app.settings.store(QStringLiteral("Path"), QStringLiteral("PiecePlaceChosen"), 1);
    TMain &window = app.start();
    const QString big = app.makeFile(QStringLiteral("Setup.exe"), QByteArray(10, 'x'));
    if (pieceBase.isEmpty())
        pieceBase = big;
    app.dialogs.answerFile(big);
    window.ChooseSplitAFile->trigger();
    QCOMPARE(app.job().PieceBase, pieceBase);
    QCOMPARE(PieceName(app.job().PieceBase, window.Ending, 1), pieceBase + QStringLiteral(".Snabbed_1"));
}

void TestSplitSide::placeForPieces()
{
    AppFixture app;
    TMain &window = app.start();
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Setup.exe"), QByteArray(5000, 'x')));
    window.ChooseSplitAFile->trigger();
    const QString base = app.job().PieceBase;
    const QString pattern = window.SmallFileNames->text();

    // Cancelling leaves the pieces where the window says they go.
    app.dialogs.cancelFile();
    window.FindPlaceToSmallFiles->trigger();
    const ScriptedDialogs::Request save = app.dialogs.last();
    QCOMPARE(save.kind, ScriptedDialogs::Kind::SaveFile);
    QCOMPARE(save.caption, QStringLiteral("Choose where you want to put the smaller files"));
    QCOMPARE(save.filter, QStringLiteral("Will be added at the end: .Snabbed_*|*.*"));
    QCOMPARE(save.proposedName, QStringLiteral("Setup.exe"));
    QCOMPARE(app.job().PieceBase, base);
    QCOMPARE(window.SmallFileNames->text(), pattern);

    QCOMPARE(save.folder, app.files.path());

    const QString chosen = app.path(QStringLiteral("out/Other.name"));
    app.dialogs.answerFile(chosen);
    window.FindPlaceToSmallFilesBtn->click();
    QCOMPARE(app.job().PieceBase, chosen);
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("New place selected!"));
    QCOMPARE(window.SmallFileNames->text(), chosen + QStringLiteral(".Snabbed_*"));
    QCOMPARE(window.JoinPath, app.path(QStringLiteral("out")));
    QCOMPARE(app.settings.stored(QStringLiteral("Path"), QStringLiteral("JoinPath")).toString(), app.path(QStringLiteral("out")));

    // The same place again is no news.
    window.StatusPanel1->clear();
    app.dialogs.answerFile(chosen);
    window.FindPlaceToSmallFiles->trigger();
    QVERIFY(window.StatusPanel1->text().isEmpty());

    // The place chosen is kept for the next file, also in a later run.
    QCOMPARE(app.settings.stored(QStringLiteral("Path"), QStringLiteral("PiecePlaceChosen")).toInt(), 1);
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Next.bin"), QByteArray(10, 'x')));
    window.ChooseSplitAFile->trigger();
    QCOMPARE(app.job().PieceBase, app.path(QStringLiteral("out/Next.bin")));
    app.dialogs.answerFile(chosen);
    window.FindPlaceToSmallFiles->trigger();
    QCOMPARE(app.dialogs.last().folder, app.path(QStringLiteral("out")));
}

void TestSplitSide::changingOnePiece()
{
    AppFixture app;
    TMain &window = app.start();
    app.dialogs.answerFile(app.makeFile(QStringLiteral("big"), AppFixture::pattern(3000000)));
    window.ChooseSplitAFile->trigger();

    chooseRow(window, 0);
    QCOMPARE(window.ChangeItem->text(), QStringLiteral("File Number 1"));
    QCOMPARE(window.txtNewSize->text(), QStringLiteral("1457664"));
    QVERIFY(window.ApplyNewSize->isEnabled() && window.txtNewSize->isEnabled());
    window.txtNewSize->setText(QStringLiteral("1000000"));
    window.ApplyNewSize->click();
    QCOMPARE(rows(window), (QStringList{QStringLiteral("1000000"), QStringLiteral("1457664"), QStringLiteral("542336")}));
    QCOMPARE(window.ChangeItem->text(), QStringLiteral("File Number "));
    QVERIFY(!window.ApplyNewSize->isEnabled());

    chooseRow(window, 1);
    window.txtNewSize->setText(QStringLiteral("2000000"));
    window.ApplyNewSize->click();
    QCOMPARE(rows(window), (QStringList{QStringLiteral("1000000"), QStringLiteral("2000000")}));
    QCOMPARE(window.lblNrFiles->text(), QStringLiteral("Nr. of files: 2"));

    // Too big: the base size is applied instead.
    chooseRow(window, 0);
    window.txtNewSize->setText(QStringLiteral("3500000"));
    window.ApplyNewSize->click();
    QCOMPARE(app.dialogs.messages().size(), 1);
    QCOMPARE(app.dialogs.messages().first().caption, QStringLiteral("Too Big New Size!"));
    QCOMPARE(app.dialogs.messages().first().text, QStringLiteral("The program chose to apply the base size instead"));
    QCOMPARE(app.dialogs.messages().first().icon, DialogServices::Icon::Warning);
    QCOMPARE(rows(window), (QStringList{QStringLiteral("1457664"), QStringLiteral("1457664"), QStringLiteral("84672")}));
}

void TestSplitSide::newSizeAsTheLanguageWritesIt_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("firstPiece");
    QTest::newRow("en unit") << 0 << QStringLiteral("1.44MB") << QStringLiteral("1440000");
    // English reads up to the comma, as it reads any number.
    QTest::newRow("en comma") << 0 << QStringLiteral("1,44MB") << QStringLiteral("1");
    QTest::newRow("sv comma") << 1 << QStringLiteral("1,44MB") << QStringLiteral("1440000");
    QTest::newRow("de comma") << 2 << QStringLiteral("1,44MB") << QStringLiteral("1440000");
    QTest::newRow("de binary unit") << 2 << QStringLiteral("700K") << QStringLiteral("716800");
    QTest::newRow("de plain bytes") << 2 << QStringLiteral("1000000") << QStringLiteral("1000000");
}

// A size typed into the new-size field with its unit, and a fraction after
// the decimal separator of the window's language.
void TestSplitSide::newSizeAsTheLanguageWritesIt()
{
    QFETCH(int, language);
    QFETCH(QString, text);
    QFETCH(QString, firstPiece);
    AppFixture app;
    app.settings.store(QStringLiteral("Language"), QStringLiteral("Language"), language);
    TMain &window = app.start();
    app.dialogs.answerFile(app.makeFile(QStringLiteral("big"), AppFixture::pattern(3000000)));
    window.ChooseSplitAFile->trigger();
    chooseRow(window, 0);
    window.txtNewSize->setText(text);
    window.ApplyNewSize->click();
    QCOMPARE(rows(window).first(), firstPiece);
}

void TestSplitSide::unusableNewSize_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("text") << QStringLiteral("big");
    QTest::newRow("negative") << QStringLiteral("-5");
}

void TestSplitSide::unusableNewSize()
{
    QFETCH(QString, text);
    AppFixture app;
    TMain &window = app.start();
    app.dialogs.answerFile(app.makeFile(QStringLiteral("big"), AppFixture::pattern(3000000)));
    window.ChooseSplitAFile->trigger();
    chooseRow(window, 1);
    window.txtNewSize->setText(text);
    window.ApplyNewSize->click();
    QCOMPARE(app.dialogs.messages().size(), 1);
    QCOMPARE(app.dialogs.messages().first().caption, QStringLiteral("The new size can not be used!"));
    QCOMPARE(app.dialogs.messages().first().text,
             QStringLiteral("The program ignored the new size\n\n"
                            "A size is a whole number of bytes, or a number with a unit: 1457664, 700K, 1.44MB."));
    QCOMPARE(rows(window), (QStringList{QStringLiteral("1457664"), QStringLiteral("1457664"), QStringLiteral("84672")}));
    QVERIFY(!window.ApplyNewSize->isEnabled());
}

void TestSplitSide::tooManyPieces()
{
    AppFixture app;
    app.settings.store(QStringLiteral("BaseSize"), QStringLiteral("BaseSizes"), 1);
    app.settings.store(QStringLiteral("BaseSize"), QStringLiteral("BaseSizeIndex"), 0);
    app.settings.store(QStringLiteral("BaseSize"), QStringLiteral("BaseSizeValue_0"), 1);
    app.settings.store(QStringLiteral("BaseSize"), QStringLiteral("BaseSizeText_0"), QStringLiteral("one byte"));
    TMain &window = app.start();

    app.dialogs.answerFile(app.makeFile(QStringLiteral("limit"), QByteArray(32760, 'x')));
    window.ChooseSplitAFile->trigger();
    QCOMPARE(window.SmallerSizesLB->count(), 32760);
    QVERIFY(window.DoSplit->isEnabled());

    app.dialogs.answerFile(app.makeFile(QStringLiteral("over"), QByteArray(40000, 'x')));
    window.ChooseSplitAFile->trigger();
    QCOMPARE(app.dialogs.messages().size(), 1);
    QCOMPARE(app.dialogs.messages().first().caption, QStringLiteral("Too many files!"));
    QCOMPARE(app.dialogs.messages().first().text,
             QStringLiteral("Choose a bigger Base Size, otherwise too many files have to be created"));
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("Too many files!"));
    QCOMPARE(window.SmallerSizesLB->count(), 0);
    QVERIFY(!window.DoSplit->isEnabled() && !window.DoSplitBtn->isEnabled());
    QVERIFY(!window.FindPlaceToSmallFiles->isEnabled());
    QVERIFY(window.lblNrFiles->text().isEmpty());
    // The count is cleared, so no later text reads pieces that do not exist.
    QCOMPARE(app.job().PieceCount, 0);
    window.LanguageSwedish->trigger();
    QCOMPARE(window.lblNrFiles->text(), Msg(68) + QStringLiteral("0"));
    QVERIFY(!QApplication::overrideCursor());
}

void TestSplitSide::baseSizeChoiceReplans()
{
    AppFixture app;
    TMain &window = app.start();
    app.dialogs.answerFile(app.makeFile(QStringLiteral("big"), AppFixture::pattern(3000000)));
    window.ChooseSplitAFile->trigger();

    window.CBBaseSize->setCurrentIndex(0);
    emit window.CBBaseSize->activated(0);
    QCOMPARE(window.BaseSizeIndex, 0);
    QCOMPARE(app.settings.stored(QStringLiteral("BaseSize"), QStringLiteral("BaseSizeIndex")).toInt(), 0);
    QCOMPARE(rows(window), (QStringList{QStringLiteral("730112"), QStringLiteral("730112"), QStringLiteral("730112"),
                                        QStringLiteral("730112"), QStringLiteral("79552")}));
}

void TestSplitSide::freeSpaceMode()
{
    AppFixture app;
    // The pieces go beside the big file, in the test's own folder.
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), app.files.path());
    TMain &window = app.start();
    app.dialogs.answerFile(app.makeFile(QStringLiteral("big"), AppFixture::pattern(3000000)));
    window.ChooseSplitAFile->trigger();

    window.rbSizeFree->click();
    QVERIFY(window.UseFreeSpace);
    QCOMPARE(window.SmallerSizesLB->count(), 0);
    QVERIFY(window.lblNrFiles->text().isEmpty());
    QCOMPARE(window.ActualSizeGB->statusTip(), QStringLiteral("The * in the names is an integer from 1 to ?"));
    QVERIFY(!window.CBBaseSize->isEnabled() && !window.ApplyBaseSize->isEnabled());
    QCOMPARE(app.settings.stored(QStringLiteral("BaseSize"), QStringLiteral("UseFreeSpace")).toInt(), 1);

    // A free-space split gives the count actually written.
    app.job().MeasureFreeSpace = [](const QString &) { return qint64(1000000); };
    window.DoSplit->trigger();
    QVERIFY(waitForTransfer(window));
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("The file has been split!"));
    QCOMPARE(app.job().PieceCount, 3);
    QCOMPARE(window.lblNrFiles->text(), QStringLiteral("Nr. of files: 3"));
    for (int j = 1; j <= 3; ++j)
        QVERIFY(QFileInfo::exists(app.path(QStringLiteral("big.Snabbed_%1").arg(j))));

    // Back to the base size: a plan is made at once; the next start remembers.
    window.rbSizeBase->click();
    QVERIFY(window.CBBaseSize->isEnabled());
    QCOMPARE(window.SmallerSizesLB->count(), 3);
    window.rbSizeFree->click();
    TMain &again = app.start();
    QVERIFY(again.rbSizeFree->isChecked() && again.UseFreeSpace);
    QVERIFY(!again.CBBaseSize->isEnabled());
    QVERIFY(again.ActualSizeGB->statusTip().isEmpty());
}

void TestSplitSide::splitFromTheWindow()
{
    AppFixture app;
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), app.files.path());
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    TMain &window = app.start();
    const QByteArray content = AppFixture::pattern(3000000);
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Setup.exe"), content));
    window.ChooseSplitAFile->trigger();
    window.DoSplitBtn->click();
    QVERIFY(waitForTransfer(window));

    QVERIFY(app.dialogs.messages().isEmpty());
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("The file has been split!"));
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(window.PBar->value(), 0);
    QByteArray joined;
    const qint64 sizes[] = {1457664, 1457664, 84672};
    for (int j = 1; j <= 3; ++j) {
        const QByteArray piece = AppFixture::read(app.path(QStringLiteral("Setup.exe.Snabbed_%1").arg(j)));
        QCOMPARE(qint64(piece.size()), sizes[j - 1]);
        joined += piece;
    }
    QVERIFY(joined == content);
    QVERIFY(!QFile::exists(app.path(QStringLiteral("Setup.exe.Snabbed_4"))));
    QCOMPARE(rows(window), (QStringList{QStringLiteral("1457664"), QStringLiteral("1457664"), QStringLiteral("84672")}));
}

void TestSplitSide::splitOutcomeTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("piece");
    QTest::addColumn<QString>("text");
    QTest::newRow("split -89") << -89 << 37 << 92 << QStringLiteral("Could not read the big file.");
    QTest::newRow("split -91") << -91 << 37 << 92 << QStringLiteral("Not all diskettes were entered.");
    QTest::newRow("split -1") << -1 << 37 << 92 << QStringLiteral("The sizes of the files differ. The disk may be full.");
    QTest::newRow("split piece 4") << 4 << 37 << 92
                                   << QStringLiteral("Possible invalid path! Could not create smaller file number 4");
    QTest::newRow("join -90") << -90 << 71 << 93
                              << QStringLiteral("Possible invalid path! Could not restore the big file.");
    QTest::newRow("join piece 3") << 3 << 71 << 93 << QStringLiteral("Could not read smaller file number: 3");
    QTest::newRow("split done") << 0 << 37 << 92 << QString();
    QTest::newRow("join done") << 0 << 71 << 93 << QString();
}

void TestSplitSide::splitOutcomeTexts()
{
    QFETCH(int, code);
    QFETCH(int, done);
    QFETCH(int, piece);
    QFETCH(QString, text);
    AppFixture app;
    TMain &window = app.start();
    app.job().PieceCount = 7;
    window.SavedCursor = window.BeginBusy(QStringLiteral("busy"));
    JobOutcome outcome;
    outcome.job = piece == 92 ? JobOutcome::Job::Split : JobOutcome::Job::Join;
    outcome.result.code = code;
    outcome.settle();
    window.ReportOutcome(outcome);

    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(window.lblNrFiles->text(), QStringLiteral("Nr. of files: 7"));
    QCOMPARE(window.ActualSizeGB->statusTip(), QStringLiteral("The * in the names is an integer from 1 to 7"));
    if (code == 0) {
        QVERIFY(app.dialogs.messages().isEmpty());
        QCOMPARE(window.StatusPanel1->text(), Msg(done));
        return;
    }
    QCOMPARE(app.dialogs.messages().size(), 1);
    QCOMPARE(app.dialogs.messages().first().caption, QStringLiteral("Abnormal termination!"));
    QCOMPARE(app.dialogs.messages().first().text, text);
    QCOMPARE(app.dialogs.messages().first().icon, DialogServices::Icon::Error);
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("Abnormal termination!"));
}

void TestSplitSide::failureSaysWhy_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("message");     // the designed text the box begins with
    QTest::addColumn<QString>("file");    // the file it names, in the test's folder
    QTest::addColumn<int>("osError");     // the reason given; -1: the read-only folder's, 0: none

    QTest::newRow("full volume") << QStringLiteral("full volume") << 94
                                 << QStringLiteral("tiny/big.Snabbed_1") << ENOSPC;
    QTest::newRow("file-size limit") << QStringLiteral("file-size limit") << 94
                                     << QStringLiteral("big.Snabbed_1") << EFBIG;
    QTest::newRow("big file gone") << QStringLiteral("big file gone") << 89 << QStringLiteral("big") << ENOENT;
    QTest::newRow("read-only folder") << QStringLiteral("read-only folder") << 92
                                      << QStringLiteral("ro/big.Snabbed_1") << -1;
    QTest::newRow("name too long") << QStringLiteral("name too long") << 92
                                   << QString(250, QLatin1Char('N')) + QStringLiteral(".Snabbed_1")
                                   << ENAMETOOLONG;
    QTest::newRow("big file grows") << QStringLiteral("big file grows") << 906 << QStringLiteral("big") << 0;
    QTest::newRow("big file shrinks") << QStringLiteral("big file shrinks") << 906 << QStringLiteral("big") << 0;
}

void TestSplitSide::failureSaysWhy()
{
    QFETCH(QString, situation);
    QFETCH(int, message);
    QFETCH(QString, file);
    QFETCH(int, osError);

    // A split of 3,000,000 bytes into pieces of 1,457,664 that fails: the
    // box gives the designed text, then the file and the system's reason.
    AppFixture app;
    std::optional<ReadOnlyFolder> readOnly;
    QString pieces = app.files.path();
    if (situation == QLatin1String("full volume")) {
        if (::geteuid() != 0)
            QSKIP("a small volume of its own needs root (tmpfs)");
        pieces = app.path(QStringLiteral("tiny"));
        QDir().mkpath(pieces);
        QCOMPARE(::mount("tmpfs", QFile::encodeName(pieces).constData(), "tmpfs", 0, "size=1m"), 0);
    }
    const auto unmount = qScopeGuard([&] {
        if (situation == QLatin1String("full volume"))
            ::umount2(QFile::encodeName(pieces).constData(), MNT_DETACH);
    });
    if (situation == QLatin1String("read-only folder")) {
        readOnly.emplace(app.path(QStringLiteral("ro")));
        if (readOnly->error() == 0)
            QSKIP("no read-only folder can be made here");
        osError = readOnly->error();
        pieces = readOnly->path();
    }
    // Asked before every piece, so that the big file can change meanwhile.
    const bool changing = situation.startsWith(QLatin1String("big file gr"))
                          || situation.startsWith(QLatin1String("big file sh"));
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), changing ? 0 : 2);
    TMain &window = app.start();
    const QString big = app.makeFile(QStringLiteral("big"), AppFixture::pattern(3000000));
    app.dialogs.answerFile(big);
    window.ChooseSplitAFile->trigger();
    // The pieces' place and name, as the user chooses them.
    app.dialogs.answerFile(situation == QLatin1String("name too long")
                               ? app.path(QString(250, QLatin1Char('N')))
                               : pieces + QStringLiteral("/big"));
    window.FindPlaceToSmallFiles->trigger();
    if (situation == QLatin1String("big file gone"))
        QVERIFY(QFile::remove(big));
    int questions = 0;
    app.dialogs.whileOpen = [&](const ScriptedDialogs::Request &box) {
        if (box.kind != ScriptedDialogs::Kind::YesNo || ++questions != 2)
            return;
        if (situation == QLatin1String("big file grows")) {
            QFile grown(big);
            QVERIFY(grown.open(QIODevice::Append));
            grown.write("more");
        } else if (situation == QLatin1String("big file shrinks")) {
            QVERIFY(QFile::resize(big, 2000000));
        }
    };
    rlimit unlimited{};
    ::getrlimit(RLIMIT_FSIZE, &unlimited);
    if (situation == QLatin1String("file-size limit")) {
        const rlimit limit{1 << 20, unlimited.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    window.DoSplit->trigger();
    const bool ended = waitForTransfer(window);
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    QVERIFY(ended);

    QCOMPARE(app.dialogs.messages().size(), 1);
    const ScriptedDialogs::Request box = app.dialogs.messages().first();
    QCOMPARE(box.caption, QStringLiteral("Abnormal termination!"));
    QCOMPARE(box.icon, DialogServices::Icon::Error);
    QString head = Msg(message) + (message == 92 ? QStringLiteral("1") : QString())
                   + QStringLiteral("\nFile: ") + app.path(file);
    if (osError != 0)
        head += QStringLiteral("\nReason: ") + QString::fromLocal8Bit(std::strerror(osError));
    QVERIFY2(box.text == head || box.text.startsWith(head + QLatin1Char('\n')), qPrintable(box.text));
    if (osError == 0)
        QVERIFY(!box.text.contains(QStringLiteral("Reason: ")));
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("Abnormal termination!"));
}

void TestSplitSide::earlierSeriesInTheWay_data()
{
    QTest::addColumn<int>("earlier");       // pieces 1..earlier of an older series lie there
    QTest::addColumn<bool>("freeSpace");
    QTest::addColumn<bool>("agree");
    QTest::addColumn<bool>("staleNote");    // the question says that higher pieces go
    QTest::newRow("longer series, No") << 15 << false << false << true;
    QTest::newRow("longer series, Yes") << 15 << false << true << true;
    QTest::newRow("as long, Yes") << 3 << false << true << false;
    QTest::newRow("one piece, No") << 1 << false << false << false;
    QTest::newRow("free space, No") << 5 << true << false << true;
    QTest::newRow("free space, Yes") << 5 << true << true << true;
}

void TestSplitSide::earlierSeriesInTheWay()
{
    // A new split of 3 pieces where an older series of the same name lies.
    QFETCH(int, earlier);
    QFETCH(bool, freeSpace);
    QFETCH(bool, agree);
    QFETCH(bool, staleNote);
    AppFixture app;
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), app.files.path());
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    app.settings.store(QStringLiteral("BaseSize"), QStringLiteral("UseFreeSpace"), freeSpace ? 1 : 0);
    TMain &window = app.start();
    const QByteArray content = AppFixture::pattern(3000000);
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Setup.exe"), content));
    window.ChooseSplitAFile->trigger();
    app.job().MeasureFreeSpace = [](const QString &) { return qint64(1457664); };
    const auto piece = [&app](int j) { return app.path(QStringLiteral("Setup.exe.Snabbed_%1").arg(j)); };
    for (int j = 1; j <= earlier; ++j)
        app.makeFile(FileNamePart(piece(j)), QByteArray(100, char('a' + j % 26)));

    app.dialogs.clear();
    agree ? app.dialogs.answerYes() : app.dialogs.answerNo();
    window.DoSplit->trigger();
    QVERIFY(waitForTransfer(window));

    QCOMPARE(app.dialogs.requests.size(), 1);
    const ScriptedDialogs::Request question = app.dialogs.requests.first();
    QCOMPARE(question.kind, ScriptedDialogs::Kind::YesNo);
    QCOMPARE(question.caption, QStringLiteral("Replace existing files?"));
    QVERIFY(question.noIsDefault);
    QString text = QStringLiteral("Replace the smaller files of an earlier series that are in the way?\n") + piece(1);
    if (earlier > 1)
        text += QStringLiteral("\n...\n") + piece(earlier);
    if (staleNote)
        text += QStringLiteral("\n\nThose with higher numbers than the new series are deleted after splitting.");
    QCOMPARE(question.text, text);

    if (!agree) {
        for (int j = 1; j <= earlier; ++j)
            QCOMPARE(AppFixture::read(piece(j)), QByteArray(100, char('a' + j % 26)));
        QVERIFY(!QFile::exists(piece(earlier + 1)));
        QCOMPARE(window.StatusPanel1->text(), QStringLiteral("Nothing was written."));
        QVERIFY(window.DoSplit->isEnabled());
        QVERIFY(!window.CreateUnsnabberFile->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        return;
    }
    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("The file has been split!"));
    QCOMPARE(app.job().PieceCount, 3);
    QVERIFY(AppFixture::read(piece(1)) + AppFixture::read(piece(2)) + AppFixture::read(piece(3)) == content);
    for (int j = 4; j <= earlier; ++j)
        QVERIFY2(!QFile::exists(piece(j)), qPrintable(piece(j)));
    QVERIFY(app.dialogs.messages().isEmpty());
}

void TestSplitSide::bigFileNamedLikeAStalePieceIsKept()
{
    // The big file a.Snabbed_20 split into pieces named a.Snabbed_1.. where an
    // older series a.Snabbed_1..5 lies: it is itself a "piece" beyond the new
    // series, and it stays.
    AppFixture app;
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), app.files.path());
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    TMain &window = app.start();
    const QByteArray content = AppFixture::pattern(3000000);
    const QString big = app.makeFile(QStringLiteral("a.Snabbed_20"), content);
    for (int j = 1; j <= 5; ++j)
        app.makeFile(QStringLiteral("a.Snabbed_%1").arg(j), QByteArray(10, 'o'));
    app.dialogs.answerFile(big);
    window.ChooseSplitAFile->trigger();
    app.dialogs.answerFile(app.path(QStringLiteral("a")));
    window.FindPlaceToSmallFiles->trigger();
    app.dialogs.clear();
    window.DoSplit->trigger();
    QVERIFY(waitForTransfer(window));

    QCOMPARE(window.StatusPanel1->text(), QStringLiteral("The file has been split!"));
    QCOMPARE(AppFixture::read(big), content);
    QVERIFY(!QFile::exists(app.path(QStringLiteral("a.Snabbed_4"))));
    QVERIFY(!QFile::exists(app.path(QStringLiteral("a.Snabbed_5"))));
    QCOMPARE(app.dialogs.messages().size(), 1);
    QCOMPARE(app.dialogs.messages().first().caption, QStringLiteral("The File Snabber"));
    QCOMPARE(app.dialogs.messages().first().text, QStringLiteral("Could not delete: ") + big);
}

void TestSplitSide::batchCommandFollowsSplit_data()
{
    QTest::addColumn<bool>("diskette");   // the answer to the prompt for the first diskette
    QTest::newRow("split fails") << false;
    QTest::newRow("split succeeds") << true;
}

void TestSplitSide::batchCommandFollowsSplit()
{
    QFETCH(bool, diskette);
    AppFixture app;
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), app.files.path());
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 0);
    TMain &window = app.start();
    app.dialogs.answerFile(app.makeFile(QStringLiteral("big"), AppFixture::pattern(5000)));
    window.ChooseSplitAFile->trigger();

    // A batch file for a failed split could rebuild nothing: the command
    // comes on only after a good one.
    diskette ? app.dialogs.answerYes() : app.dialogs.answerNo();
    window.DoSplit->trigger();
    QVERIFY(waitForTransfer(window));
    QCOMPARE(app.dialogs.requests.at(1).kind, ScriptedDialogs::Kind::YesNo);
    QCOMPARE(app.dialogs.requests.at(1).text, QStringLiteral("Ready for diskette/file number 1?"));
    QCOMPARE(app.dialogs.requests.at(1).caption, QStringLiteral("Change diskette"));
    QCOMPARE(app.dialogs.messages().isEmpty(), diskette);
    if (!diskette)
        QCOMPARE(app.dialogs.messages().first().text, QStringLiteral("Not all diskettes were entered."));
    QCOMPARE(window.lblNrFiles->text(), QStringLiteral("Nr. of files: 1"));
    QCOMPARE(window.CreateUnsnabberFile->isEnabled(), diskette);
    QCOMPARE(window.SelfUnitBtn->isEnabled(), diskette);
    QVERIFY(!window.DoSplit->isEnabled() && !window.FindPlaceToSmallFiles->isEnabled());
    QVERIFY(!window.ApplyNewSize->isEnabled());
    QVERIFY(window.CBBaseSize->isEnabled());

    // A newly chosen file takes it away again.
    app.dialogs.answerFile(app.path(QStringLiteral("big")));
    window.ChooseSplitAFile->trigger();
    QVERIFY(!window.CreateUnsnabberFile->isEnabled() && !window.SelfUnitBtn->isEnabled());
    QVERIFY(window.DoSplit->isEnabled());
}

// A base size entered in the editor is chosen and planned by at once, shown
// again when its entry is picked, and kept for the next start; a FAT32
// stick's 4,294,967,295 bytes among them.
void TestSplitSide::baseSizeEditorReplans_data()
{
    QTest::addColumn<qint64>("bigSize");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QStringList>("plan");
    QTest::newRow("two megabytes") << qint64(3000000) << "Two megabytes" << "2000000"
                                   << QStringList{QStringLiteral("2000000"), QStringLiteral("1000000")};
    // A sparse file of 9 GiB: two whole pieces and the rest.
    QTest::newRow("FAT32") << qint64(9663676416) << "FAT32" << "4294967295"
                           << QStringList{QStringLiteral("4294967295"), QStringLiteral("4294967295"),
                                          QStringLiteral("1073741826")};
}

void TestSplitSide::baseSizeEditorReplans()
{
    QFETCH(qint64, bigSize);
    QFETCH(QString, name);
    QFETCH(QString, size);
    QFETCH(QStringList, plan);
    AppFixture app;
    TMain &window = app.start();
    QFile big(app.path(QStringLiteral("big")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    if (bigSize <= 3000000)
        big.write(AppFixture::pattern(bigSize));
    else
        QVERIFY(big.resize(bigSize));
    big.close();
    app.dialogs.answerFile(big.fileName());
    window.ChooseSplitAFile->trigger();

    onNextModal([&](QWidget *modal) {
        auto *editor = qobject_cast<TFrmBaseSize *>(modal);
        QVERIFY(editor);
        editor->txtDescription->setText(name);
        editor->txtSize->setText(size);
        QVERIFY(editor->NewBtn->isEnabled());
        editor->NewBtn->click();
    });
    window.ApplyBaseSize->click();

    QCOMPARE(window.CBBaseSize->count(), 7);
    QCOMPARE(window.CBBaseSize->currentText(), name);
    QCOMPARE(window.BaseSizeIndex, 6);
    QCOMPARE(QString::number(window.BaseSizeValues.at(6)), size);
    QCOMPARE(rows(window), plan);
    QCOMPARE(window.lblNrFiles->text(), Msg(68) + QString::number(plan.size()));
    QVERIFY(!QApplication::activeModalWidget());

    // Picked again in the editor, the entry shows its size.
    QString shown;
    onNextModal([&](QWidget *modal) {
        auto *editor = qobject_cast<TFrmBaseSize *>(modal);
        QVERIFY(editor);
        const QList<QListWidgetItem *> entry = editor->ListBox1->findItems(name, Qt::MatchExactly);
        QCOMPARE(entry.size(), 1);
        editor->ListBox1->setCurrentItem(entry.first());
        shown = editor->txtSize->text();
    });
    window.ApplyBaseSize->click();
    QCOMPARE(shown, size);

    // The next start reads it back.
    app.program.reset();
    TMain &again = app.start();
    QCOMPARE(again.CBBaseSize->currentText(), name);
    QCOMPARE(QString::number(again.BaseSizeValues.at(again.BaseSizeIndex)), size);
    app.dialogs.answerFile(big.fileName());
    again.ChooseSplitAFile->trigger();
    QCOMPARE(rows(again), plan);
}

void TestSplitSide::memoryDialogSetsLimit_data()
{
    QTest::addColumn<bool>("pressOk");
    QTest::addColumn<int>("limit");
    QTest::newRow("ok") << true << 200000;
    QTest::newRow("close box") << false << 100000;
}

void TestSplitSide::memoryDialogSetsLimit()
{
    QFETCH(bool, pressOk);
    QFETCH(int, limit);
    AppFixture app;
    TMain &window = app.start();
    onNextModal([pressOk](QWidget *modal) {
        auto *memory = qobject_cast<TMemory *>(modal);
        QVERIFY(memory);
        QCOMPARE(memory->txtMaxAllowedRAM->text(), QStringLiteral("100000"));
        memory->txtMaxAllowedRAM->setText(QStringLiteral("200000"));
        if (pressOk)
            memory->OkButton->click();
    });
    window.MemoryUsage->trigger();
    QCOMPARE(window.MaxRAM, limit);
    QCOMPARE(app.settings.stored(QStringLiteral("Memory"), QStringLiteral("MaxRAM")).isValid(), pressOk);
}

QTEST_MAIN(TestSplitSide)
#include "tst_splitside.moc"
