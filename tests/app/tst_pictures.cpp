// Pictures of every window in every language, and the check that every
// caption fits its control. The pictures go to the folder named by
// SNABBER_PICTURES, or to "pictures" in the working folder, as
// <window>-<language>.png, so that anyone can see at a glance that nothing is
// clipped or untranslated.

#include "AppFixture.h"

#include "BaseSize.h"
#include "Diskette.h"
#include "FileType.h"
#include "Hint.h"
#include "MemoryFrm.h"

#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>

class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyWindowInEveryLanguage_data();
    void everyWindowInEveryLanguage();

private:
    static void checkCaptionsFit(QWidget *window);
    void save(QWidget *window, const QString &name);
    QDir m_folder;
};

void TestPictures::initTestCase()
{
    const QString folder = qEnvironmentVariable("SNABBER_PICTURES", QStringLiteral("pictures"));
    QDir().mkpath(folder);
    m_folder = QDir(folder);
}

void TestPictures::everyWindowInEveryLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("en") << 0;
    QTest::newRow("sv") << 1;
    QTest::newRow("de") << 2;
}

void TestPictures::save(QWidget *window, const QString &name)
{
    const QString file = m_folder.filePath(name + QStringLiteral(".png"));
    QVERIFY2(window->grab().save(file), qPrintable(file));
}

// A caption is whole when its control is at least as wide as the caption
// needs. Labels that show paths and status panels are meant to be cut.
void TestPictures::checkCaptionsFit(QWidget *window)
{
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (!child->isVisible() || child->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
            continue;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(child))
            text = label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(child))
            text = button->text();
        else if (auto *box = qobject_cast<QGroupBox *>(child))
            text = box->title();
        if (text.isEmpty())
            continue;
        const QSize needed = child->minimumSizeHint().expandedTo(QSize(0, 0));
        QVERIFY2(child->width() >= needed.width(),
                 qPrintable(QStringLiteral("%1 \"%2\" is %3 wide but needs %4")
                                .arg(child->objectName(), text)
                                .arg(child->width())
                                .arg(needed.width())));
    }
}

void TestPictures::everyWindowInEveryLanguage()
{
    QFETCH(int, language);
    const QString suffix = QStringLiteral("-") + QString::fromLatin1(QTest::currentDataTag());

    AppFixture app;
    app.settings.store(QStringLiteral("Language"), QStringLiteral("Language"), language);
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    TMain &window = app.start();
    QCOMPARE(LanguageIndex, language);
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Holiday pictures.zip"), QByteArray(3000000, 'x')));
    window.ChooseSplitAFile->trigger();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    checkCaptionsFit(&window);
    save(&window, QStringLiteral("main") + suffix);

    int menuNumber = 0;
    for (QAction *top : window.menuBar()->actions()) {
        QMenu *menu = top->menu();
        menu->popup(window.mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        save(menu, QStringLiteral("menu%1-%2").arg(++menuNumber).arg(menu->objectName()) + suffix);
        menu->hide();
    }

    QWidget *dialogs[] = {&app.program->disk(), &app.program->hint(), &app.program->memory(),
                          &app.program->baseSize(), &app.program->fileType()};
    for (QWidget *dialog : dialogs) {
        dialog->show();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        checkCaptionsFit(dialog);
        save(dialog, QLatin1String(dialog->metaObject()->className()) + suffix);
        dialog->hide();
    }
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
