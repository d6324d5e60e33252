#include "dialogs/DialogServices.h"
#include "ModalHelper.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QFileDialog>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class TestDialogServices : public QObject
{
    Q_OBJECT

private slots:
    void qtFilter_data();
    void qtFilter();
    void messageShowsOneOkButton();
    void aboutBoxShowsTheIconALinkAndQtsOwnBox_data();
    void aboutBoxShowsTheIconALinkAndQtsOwnBox();
    void askYesNo_data();
    void askYesNo();
    void pathAfterAColonStandsWholeOnItsOwnLine_data();
    void pathAfterAColonStandsWholeOnItsOwnLine();
    void openAcceptsANameThatDoesNotExist();
    void saveProposesANameAndNeverAsksAboutOverwriting();
    void proposedNameFollowsTheChosenFilter();
    void cancelledFileDialogGivesNothing();
};

void TestDialogServices::qtFilter_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("qt");

    QTest::newRow("all files") << QStringLiteral("All Files (*.*)|*.*")
                               << QStringLiteral("All Files (*.*) (*)");
    QTest::newRow("pieces") << QStringLiteral("Split Files (*.Snabbed_1)|*.Snabbed_1")
                            << QStringLiteral("Split Files (*.Snabbed_1) (*.Snabbed_1)");
    QTest::newRow("ending") << QStringLiteral("Will be added at the end: .Snabbed_*|*.*")
                            << QStringLiteral("Will be added at the end: .Snabbed_* (*)");
    QTest::newRow("two filters") << QStringLiteral("Batch files|*.bat|All|*.*")
                                 << QStringLiteral("Batch files (*.bat);;All (*)");
    QTest::newRow("several patterns") << QStringLiteral("Pieces|*.1;*.2")
                                      << QStringLiteral("Pieces (*.1 *.2)");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("no pattern") << QStringLiteral("Everything") << QString();
}

void TestDialogServices::qtFilter()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, qt);
    QCOMPARE(QtDialogServices::qtFilter(catalogue), qt);
}

void TestDialogServices::messageShowsOneOkButton()
{
    QtDialogServices services;
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttonCount = 0;
    answerNextModal([&](QWidget *window) {
        auto *box = qobject_cast<QMessageBox *>(window);
        QVERIFY(box);
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttonCount = int(box->buttons().size());
        box->button(QMessageBox::Ok)->click();
    });
    services.message(QStringLiteral("Abnormal termination!"), QStringLiteral("Disk full"),
                     DialogServices::Icon::Error);
    QCOMPARE(caption, QStringLiteral("Abnormal termination!"));
    QCOMPARE(text, QStringLiteral("Disk full"));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttonCount, 1);
    QCOMPARE(visibleTopLevelWindows(), 0);
}

void TestDialogServices::pathAfterAColonStandsWholeOnItsOwnLine_data()
{
    QTest::addColumn<bool>("question");
    QTest::newRow("message") << false;
    QTest::newRow("question") << true;
}

// A box may break a line after any "/" of a path; the path goes below its
// text and is never broken.
void TestDialogServices::pathAfterAColonStandsWholeOnItsOwnLine()
{
    QFETCH(bool, question);
    const QString path = QStringLiteral("/tmp/l10n/data/Semesterbilder från Gotland/Holiday pictures.zip.Snabbed_2");
    const QString text = QStringLiteral("Den här mindre filen stämmer inte med kontrollfilen och är skadad: ") + path
        + QStringLiteral("\nIngenting har återskapats.");
    QtDialogServices services;
    QString shown;
    int labelWidth = 0;
    int pathWidth = 0;
    answerNextModal([&](QWidget *window) {
        auto *box = qobject_cast<QMessageBox *>(window);
        QVERIFY(box);
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        shown = label->text();
        labelWidth = label->contentsRect().width();
        pathWidth = label->fontMetrics().horizontalAdvance(path);
        box->close();
    });
    if (question)
        services.askYesNo(QStringLiteral("Fråga"), text, DialogServices::Icon::Question);
    else
        services.message(QStringLiteral("Åtgärden avbröts!"), text, DialogServices::Icon::Error);
    QVERIFY2(shown.contains(QStringLiteral("skadad:</p><p style=\"margin:0; white-space:pre\">") + path.toHtmlEscaped()
                            + QStringLiteral("</p><p style=\"margin:0\">Ingenting")),
             qPrintable(shown));
    QVERIFY2(labelWidth >= pathWidth, qPrintable(QStringLiteral("%1 < %2").arg(labelWidth).arg(pathWidth)));
    QCOMPARE(visibleTopLevelWindows(), 0);
}

void TestDialogServices::aboutBoxShowsTheIconALinkAndQtsOwnBox_data()
{
    QTest::addColumn<bool>("aboutQt");
    QTest::newRow("OK") << false;
    QTest::newRow("About Qt") << true;
}

// The About box shows the program's icon, opens its links in the browser,
// and its About Qt button shows Qt's own box once it has closed.
void TestDialogServices::aboutBoxShowsTheIconALinkAndQtsOwnBox()
{
    QFETCH(bool, aboutQt);
    QPixmap picture(32, 32);
    picture.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(picture));
    QtDialogServices services;
    bool iconShown = false, linksOpen = false, richText = false;
    QStringList buttons;
    QString qtBoxTitle;
    answerNextModal([&](QWidget *window) {
        auto *box = qobject_cast<QMessageBox *>(window);
        QVERIFY(box);
        iconShown = !box->iconPixmap().isNull() && box->iconPixmap().toImage().pixelColor(16, 16) == Qt::red;
        richText = box->textFormat() == Qt::RichText;
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        linksOpen = label && label->openExternalLinks()
                    && (label->textInteractionFlags() & Qt::LinksAccessibleByMouse);
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        if (aboutQt)
            answerNextModal([&](QWidget *qtBox) {
                qtBoxTitle = qtBox->windowTitle();
                qtBox->close();
            });
        const QString wanted = aboutQt ? QStringLiteral("Über Qt") : QStringLiteral("OK");
        for (QAbstractButton *button : box->buttons())
            if (button->text().remove(QLatin1Char('&')) == wanted)
                button->click();
    });
    services.about(QStringLiteral("About"), QStringLiteral("<a href=\"https://example.org/\">site</a>"),
                   QStringLiteral("Über Qt"));
    QTRY_COMPARE(visibleTopLevelWindows(), 0);
    QVERIFY(iconShown);
    QVERIFY(richText);
    QVERIFY(linksOpen);
    QCOMPARE(buttons.size(), 2);
    QVERIFY(buttons.contains(QStringLiteral("Über Qt")));
    QCOMPARE(qtBoxTitle, aboutQt ? QStringLiteral("Über Qt") : QString());
}

void TestDialogServices::askYesNo_data()
{
    QTest::addColumn<bool>("noIsDefault");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("expected");

    for (const bool noIsDefault : {false, true}) {
        const char *kind = noIsDefault ? "No by default, " : "Yes by default, ";
        QTest::addRow("%syes", kind) << noIsDefault << int(QMessageBox::Yes) << true;
        QTest::addRow("%sno", kind) << noIsDefault << int(QMessageBox::No) << false;
        QTest::addRow("%sclose box", kind) << noIsDefault << int(QMessageBox::NoButton) << false;
        QTest::addRow("%sEnter", kind) << noIsDefault << -1 << !noIsDefault;
    }
}

void TestDialogServices::askYesNo()
{
    QFETCH(bool, noIsDefault);
    QFETCH(int, answer);
    QFETCH(bool, expected);

    QtDialogServices services;
    bool yesAndNo = false;
    answerNextModal([&](QWidget *window) {
        auto *box = qobject_cast<QMessageBox *>(window);
        QVERIFY(box);
        yesAndNo = box->standardButtons() == (QMessageBox::Yes | QMessageBox::No);
        if (answer == -1)
            box->defaultButton()->click();   // what Enter presses
        else if (answer == QMessageBox::NoButton)
            box->close();
        else
            box->button(QMessageBox::StandardButton(answer))->click();
    });
    const QString caption = QStringLiteral("Change diskette");
    const QString text = QStringLiteral("Go on?");
    const bool yes = noIsDefault
        ? services.askYesNoDefaultNo(caption, text, DialogServices::Icon::Warning)
        : services.askYesNo(caption, text, DialogServices::Icon::Question);
    QCOMPARE(yes, expected);
    QVERIFY(yesAndNo);
    QCOMPARE(visibleTopLevelWindows(), 0);
}

void TestDialogServices::openAcceptsANameThatDoesNotExist()
{
    QTemporaryDir folder;
    QtDialogServices services;
    bool widgetBased = false;
    QString title;
    answerNextModal([&](QWidget *window) {
        auto *dialog = qobject_cast<QFileDialog *>(window);
        QVERIFY(dialog);
        widgetBased = dialog->testOption(QFileDialog::DontUseNativeDialog);
        title = dialog->windowTitle();
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(QStringLiteral("missing.bin"));
        static_cast<QDialog *>(dialog)->accept();   // as the Open or Save button does
    });
    const std::optional<QString> chosen = services.openFile(
        QStringLiteral("Select a file to be split"), QStringLiteral("All Files (*.*)|*.*"),
        QDir::toNativeSeparators(folder.path()));
    QVERIFY(widgetBased);
    QCOMPARE(title, QStringLiteral("Select a file to be split"));
    QVERIFY(chosen.has_value());
    QVERIFY(QFileInfo(*chosen).isAbsolute());
    QCOMPARE(QFileInfo(*chosen).dir().canonicalPath(), QDir(folder.path()).canonicalPath());
    QCOMPARE(QFileInfo(*chosen).fileName(), QStringLiteral("missing.bin"));
    QCOMPARE(*chosen, QDir::toNativeSeparators(*chosen));
    QCOMPARE(visibleTopLevelWindows(), 0);
}

void TestDialogServices::saveProposesANameAndNeverAsksAboutOverwriting()
{
    QTemporaryDir folder;
    const QString existing = folder.filePath(QStringLiteral("SelfUnit.bat"));
    {
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    QtDialogServices services;
    QString proposed;
    answerNextModal([&](QWidget *window) {
        auto *dialog = qobject_cast<QFileDialog *>(window);
        QVERIFY(dialog);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        proposed = name->text();
        // An overwrite question would be a second modal box that nobody
        // answers; the test would then hang instead of returning.
        static_cast<QDialog *>(dialog)->accept();   // as the Open or Save button does
    });
    const std::optional<QString> chosen = services.saveFile(
        QStringLiteral("Save"), QStringLiteral("Batch files|*.bat"), folder.path(),
        QStringLiteral("SelfUnit.bat"));
    QCOMPARE(proposed, QStringLiteral("SelfUnit.bat"));
    QVERIFY(chosen.has_value());
    QCOMPARE(QFileInfo(*chosen).canonicalFilePath(), QFileInfo(existing).canonicalFilePath());
    QCOMPARE(visibleTopLevelWindows(), 0);
}

// The proposed name follows the kind of file the user picks.
void TestDialogServices::proposedNameFollowsTheChosenFilter()
{
    QTemporaryDir folder;
    QtDialogServices services;
    QString proposed;
    answerNextModal([&](QWidget *window) {
        auto *dialog = qobject_cast<QFileDialog *>(window);
        QVERIFY(dialog);
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        QVERIFY(types);
        QCOMPARE(types->count(), 2);
        QTest::keyClick(types, Qt::Key_Down);   // the user's choice of the second kind
        QCOMPARE(types->currentIndex(), 1);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        proposed = name->text();
        // A name typed without an extension gets the chosen kind's.
        name->setText(QStringLiteral("Unite"));
        static_cast<QDialog *>(dialog)->accept();
    });
    const std::optional<QString> chosen = services.saveFile(
        QStringLiteral("Save"), QStringLiteral("*.bat|*.bat|*.sh|*.sh"), folder.path(),
        QStringLiteral("SelfUnit.bat"));
    QCOMPARE(proposed, QStringLiteral("SelfUnit.sh"));
    QVERIFY(chosen.has_value());
    QCOMPARE(QFileInfo(*chosen).fileName(), QStringLiteral("Unite.sh"));
}

void TestDialogServices::cancelledFileDialogGivesNothing()
{
    QTemporaryDir folder;
    QtDialogServices services;
    answerNextModal([](QWidget *window) { window->close(); });
    QVERIFY(!services.openFile(QStringLiteral("Open"), QString(), folder.path()).has_value());
    answerNextModal([](QWidget *window) { window->close(); });
    QVERIFY(!services.saveFile(QStringLiteral("Save"), QString(), folder.path(),
                               QStringLiteral("a.bat")).has_value());
    QCOMPARE(visibleTopLevelWindows(), 0);
}

QTEST_MAIN(TestDialogServices)
#include "tst_dialogservices.moc"
