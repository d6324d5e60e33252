// The main window's ending and How It Works commands: the new ending spread
// through the window, the catalogue and the filters, whatever way the ending
// dialog closed, and the viewer shown without blocking.

#include "AppFixture.h"

#include "dialogs/FileType.h"
#include "dialogs/Hint.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {
const QString Group = QStringLiteral("AddedFileType");
const QString Name = QStringLiteral("AddedFileType");

// Runs the ending command, typing the ending and pressing OK in the dialog.
void chooseEnding(TMain &window, TFrmFileType &dialog, const QString &ending)
{
    onNextModal([&dialog, ending](QWidget *modal) {
        QCOMPARE(modal, &dialog);
        dialog.txtFtype->setText(ending);
        QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
    });
    window.ChooseFiletypeClick();
}
}

class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    void newEndingShowsInThePatternAtOnce();
    void noBigFileLeavesThePatternAlone();
    void seriesFilterNamesTheNewEnding();
    void closeBoxStillRereadsAndRetexts();
    void viewerShownWithoutBlocking();
};

void TestOptions::newEndingShowsInThePatternAtOnce()
{
    AppFixture app;
    TMain &window = app.start();
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Setup.exe"), AppFixture::pattern(5000)));
    window.ChooseSplitAFileClick();
    const QString base = app.job().PieceBase;
    QCOMPARE(window.SmallFileNames->text(), base + QStringLiteral(".Snabbed_*"));
    QVERIFY(!window.lblNrFiles->text().isEmpty());
    const int pieces = app.job().PieceCount;
    const auto sizes = app.job().PieceSizes;

    chooseEnding(window, app.program->fileType(), QStringLiteral(" .part "));

    QCOMPARE(window.Ending, QStringLiteral(" .part "));
    QCOMPARE(app.settings.stored(Group, Name).toString(), QStringLiteral(" .part "));
    QCOMPARE(window.SmallFileNames->text(), base + QStringLiteral(" .part *"));
    // The count waits for the next planning; the plan itself is kept.
    QCOMPARE(window.lblNrFiles->text(), QString());
    QCOMPARE(window.ChangeItem->text(), Msg(57));
    QCOMPARE(app.job().PieceCount, pieces);
    QCOMPARE(app.job().PieceSizes, sizes);
    QCOMPARE(Msg(51), QStringLiteral("Will be added at the end:  .part *|*.*"));
}

void TestOptions::noBigFileLeavesThePatternAlone()
{
    AppFixture app;
    TMain &window = app.start();
    window.SmallFileNames->setText(QStringLiteral("as it was"));
    chooseEnding(window, app.program->fileType(), QStringLiteral(".x_"));
    QCOMPARE(window.Ending, QStringLiteral(".x_"));
    QCOMPARE(window.SmallFileNames->text(), QStringLiteral("as it was"));
}

void TestOptions::seriesFilterNamesTheNewEnding()
{
    AppFixture app;
    TMain &window = app.start();
    LanguageIndex = 1;
    chooseEnding(window, app.program->fileType(), QStringLiteral(".del"));
    app.dialogs.clear();
    app.dialogs.cancelFile();
    window.JoinFilesClick();
    QCOMPARE(app.dialogs.last().kind, ScriptedDialogs::Kind::OpenFile);
    QCOMPARE(app.dialogs.last().filter, QStringLiteral("Uppdelade filer (*.del1)|*.del1|Alla filer (*.*)|*.*"));
    LanguageIndex = 0;
    QCOMPARE(Msg(33), QStringLiteral("Split Files (*.del1)|*.del1"));
}

void TestOptions::closeBoxStillRereadsAndRetexts()
{
    AppFixture app;
    app.settings.store(Group, Name, QStringLiteral(".old_"));
    TMain &window = app.start();
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Big.bin"), AppFixture::pattern(3000)));
    window.ChooseSplitAFileClick();
    QCOMPARE(window.Ending, QStringLiteral(".old_"));
    window.ChangeItem->setText(Msg(57) + QStringLiteral("2"));
    QVERIFY(!window.lblNrFiles->text().isEmpty());

    // Typed but not stored; meanwhile the stored ending changed elsewhere.
    TFrmFileType &dialog = app.program->fileType();
    onNextModal([&](QWidget *modal) {
        dialog.txtFtype->setText(QStringLiteral(".typed_"));
        app.settings.store(Group, Name, QStringLiteral(".stored_"));
        modal->close();
    });
    window.ChooseFiletypeClick();

    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(app.settings.stored(Group, Name).toString(), QStringLiteral(".stored_"));
    QCOMPARE(window.Ending, QStringLiteral(".stored_"));
    QCOMPARE(Msg(33), QStringLiteral("Split Files (*.stored_1)|*.stored_1"));
    QCOMPARE(window.SmallFileNames->text(), app.job().PieceBase + QStringLiteral(".stored_*"));
    QCOMPARE(window.lblNrFiles->text(), QString());
    QCOMPARE(window.ChangeItem->text(), Msg(57));
}

void TestOptions::viewerShownWithoutBlocking()
{
    AppFixture app;
    TMain &window = app.start();
    TfrmHint &viewer = app.program->hint();
    QVERIFY(!viewer.isVisible());

    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.HintClick();
    // The call came back at once, with the viewer open beside the main window.
    QVERIFY(viewer.isVisible());
    QVERIFY(!viewer.isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(QTest::qWaitForWindowActive(&viewer));
    QCOMPARE(viewer.ListBox1->count(), 143);
    QVERIFY(window.isEnabled());

    // Back to the main window; showing the viewer again brings it forward.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(window.HintBtn, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowActive(&viewer));
    QVERIFY(viewer.isVisible());
    QCOMPARE(viewer.windowTitle(), Msg(137));
    viewer.close();
}

QTEST_MAIN(TestOptions)
#include "tst_options.moc"
