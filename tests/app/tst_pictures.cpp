// Pictures of every window in every language, of the file dialog and of a
// question box, and the checks that every caption fits its control and that
// every hint is readable whole, on its panel or in the panel's tooltip. The
// pictures go to the folder named by
// SNABBER_PICTURES, or to "pictures" in the working folder, as
// <window>-<language>.png, so that anyone can see at a glance that nothing is
// clipped or untranslated.

#include "AppFixture.h"
#include "TransferGate.h"

#include "dialogs/BaseSize.h"
#include "dialogs/Diskette.h"
#include "dialogs/FileType.h"
#include "dialogs/Hint.h"
#include "dialogs/MemoryFrm.h"
#include "app/StatusPanels.h"
#include "dialogs/RecoveryFrm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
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
    void everyHintReadableInEveryLanguage_data();
    void everyHintReadableInEveryLanguage();
    void fileDialogAndQuestionBoxInEveryLanguage_data();
    void fileDialogAndQuestionBoxInEveryLanguage();
    void menusAndDialogsReadableInEveryLanguage_data();
    void menusAndDialogsReadableInEveryLanguage();
    void hoveredHintsWholeBesideEveryNotice_data();
    void hoveredHintsWholeBesideEveryNotice();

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
        // A button's text keeps clear of its edges: two letters' room at
        // each end besides the frame.
        if (qobject_cast<QPushButton *>(child)) {
            const QFontMetrics metrics = child->fontMetrics();
            const int roomy = metrics.horizontalAdvance(QString(text).remove(QLatin1Char('&')))
                + 4 * metrics.averageCharWidth();
            QVERIFY2(child->width() >= roomy,
                     qPrintable(QStringLiteral("button %1 \"%2\" is %3 wide, cramped below %4")
                                    .arg(child->objectName(), text)
                                    .arg(child->width())
                                    .arg(roomy)));
        }
    }
}

void TestPictures::everyWindowInEveryLanguage()
{
    QFETCH(int, language);
    const QString suffix = QStringLiteral("-") + QString::fromLatin1(QTest::currentDataTag());

    AppFixture app;
    app.settings.store(QStringLiteral("Language"), QStringLiteral("Language"), language);
    app.settings.store(QStringLiteral("ChangeDisk"), QStringLiteral("ChangeDisk"), 2);
    // The pieces of the split shown half-way go to the temporary folder.
    app.settings.store(QStringLiteral("Path"), QStringLiteral("JoinPath"), app.files.path());
    TMain &window = app.start();
    QCOMPARE(LanguageIndex, language);
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Holiday pictures.zip"), QByteArray(3000000, 'x')));
    window.ChooseSplitAFile->trigger();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    checkCaptionsFit(&window);
    save(&window, QStringLiteral("main") + suffix);

    // Half-way through a split: the progress, the piece in hand and Cancel.
    {
        const auto gate = TransferGate::install(app.job(), 2);
        OpenGateAtEnd openAtEnd{gate};
        window.DoSplit->trigger();
        QTRY_VERIFY(gate->reached());
        QTRY_VERIFY(window.windowTitle().startsWith(QStringLiteral("48%")));
        checkCaptionsFit(&window);
        save(&window, QStringLiteral("main-splitting") + suffix);
        gate->open();
        QVERIFY(waitForTransfer(window));
        app.dialogs.answerFile(app.path(QStringLiteral("Holiday pictures.zip")));
        window.ChooseSplitAFile->trigger();
    }

    int menuNumber = 0;
    for (QAction *top : window.menuBar()->actions()) {
        QMenu *menu = top->menu();
        menu->popup(window.mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        save(menu, QStringLiteral("menu%1-%2").arg(++menuNumber).arg(menu->objectName()) + suffix);
        menu->hide();
    }

    TRecovery recovery(1, &window);
    QWidget *dialogs[] = {&app.program->disk(), &app.program->hint(), &app.program->memory(),
                          &app.program->baseSize(), &app.program->fileType(), &recovery};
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

void TestPictures::everyHintReadableInEveryLanguage_data()
{
    everyWindowInEveryLanguage_data();
}

namespace {

// Lets the status panels settle after a change of text.
void settle(TMain &window)
{
    QCoreApplication::sendPostedEvents();
    window.statusBar()->findChild<QWidget *>(QStringLiteral("StatusPanels"))->layout()->activate();
}

// The panel shows the text whole, or cut with "…" and whole in its tooltip.
QString unreadable(StatusPanel *panel)
{
    const QString text = panel->text();
    const int room = panel->contentsRect().width() - 2 * StatusPanel::TextMargin;
    if (text.isEmpty())
        return QString();
    if (panel->shownText() == text)
        return panel->fontMetrics().horizontalAdvance(text) <= room + 1 && panel->toolTip().isEmpty()
            ? QString()
            : QStringLiteral("\"%1\" is cut without \"…\" (%2 pixels of room)").arg(text).arg(room);
    // A panel left no room for even "…" shows nothing but its tooltip.
    const QString shown = panel->shownText();
    if (!(shown.isEmpty() || shown.endsWith(QChar(0x2026))) || panel->toolTip() != text)
        return QStringLiteral("\"%1\" is cut and not whole in the tooltip").arg(text);
    return QString();
}

// The texts panel 1 shows while nothing runs: the outcomes and notices of
// the commands, the longest of them included.
QStringList standingNotices()
{
    QStringList notices;
    for (int n : {34, 35, 37, 40, 48, 69, 70, 71, 83, 255, 339, 370, 402, 409, 803})
        notices << Msg(n);
    return notices;
}

// Panel 0 at its designed width or wider, showing the hint whole.
QString hintFault(StatusPanel *panel, const QString &hint, int designed)
{
    if (panel->text() != hint)
        return QStringLiteral("panel 0 shows \"%1\" instead of \"%2\"").arg(panel->text(), hint);
    if (panel->width() < designed)
        return QStringLiteral("panel 0 is %1 pixels wide, below its designed %2").arg(panel->width()).arg(designed);
    if (panel->shownText() != hint || !panel->toolTip().isEmpty())
        return QStringLiteral("\"%1\" is cut to \"%2\"").arg(hint, panel->shownText());
    return QString();
}

QString longPart(const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

} // namespace

// Every text that status panel 0 shows and every text of panel 1, side by
// side, on the window at its start size.
void TestPictures::everyHintReadableInEveryLanguage()
{
    QFETCH(int, language);
    const QString suffix = QStringLiteral("-") + QString::fromLatin1(QTest::currentDataTag());

    AppFixture app;
    app.settings.store(QStringLiteral("Language"), QStringLiteral("Language"), language);
    TMain &window = app.start();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *panel0 = static_cast<StatusPanel *>(window.StatusPanel0);
    auto *panel1 = static_cast<StatusPanel *>(window.StatusPanel1);
    const int designed = TMain::StatusPanelWidth(window.logicalDpiX());

    QStringList hints{window.StatusPanel0->text(),   // the welcome text
                      Msg(115) + QLatin1Char('?'), Msg(115) + QStringLiteral("32760")};
    for (const LanguageEntry &entry : Help::LanguageEntries()) {
        if (entry.hint && !longPart(*entry.hint).isEmpty() && !hints.contains(longPart(*entry.hint)))
            hints << longPart(*entry.hint);
    }
    QStringList notices{QString()};
    for (int n : {34, 35, 36, 37, 38, 40, 48, 64, 65, 69, 70, 71, 83, 255, 256, 370})
        notices << Msg(n);

    const auto widestOf = [&window](const QStringList &texts) {
        QString widest;
        for (const QString &text : texts) {
            if (window.fontMetrics().horizontalAdvance(text) > window.fontMetrics().horizontalAdvance(widest))
                widest = text;
        }
        return widest;
    };
    const QString widest = widestOf(hints);
    const auto check = [&](const QString &hint, const QString &notice) {
        window.StatusPanel1->setText(notice);
        window.DisplayHint(hint);
        settle(window);
        return unreadable(panel0) + unreadable(panel1);
    };

    // Every hint beside no notice and beside the widest; every notice beside
    // no hint, the welcome text and the widest hint.
    int wider = 0;
    int cut = 0;
    for (const QString &hint : std::as_const(hints)) {
        for (const QString &notice : {QString(), widestOf(notices)}) {
            const QString fault = check(hint, notice);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            if (notice.isEmpty()) {
                wider += panel0->neededWidth() > designed;
                cut += panel0->shownText() != hint;
            }
        }
    }
    for (const QString &notice : std::as_const(notices)) {
        for (const QString &hint : {QString(), hints.first(), widest}) {
            const QString fault = check(hint, notice);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }
    qInfo("%s: %d of %d hints need more than the designed %d pixels; %d of them cut at the start size",
          QTest::currentDataTag(), wider, int(hints.size()), designed, cut);

    window.StatusPanel1->clear();
    window.DisplayHint(widest);
    settle(window);
    save(&window, QStringLiteral("main-widest-hint") + suffix);
    window.StatusPanel1->setText(Msg(34));
    settle(window);
    save(&window, QStringLiteral("main-widest-hint-beside-notice") + suffix);
}

void TestPictures::fileDialogAndQuestionBoxInEveryLanguage_data()
{
    everyWindowInEveryLanguage_data();
}

void TestPictures::fileDialogAndQuestionBoxInEveryLanguage()
{
    QFETCH(int, language);
    const QString suffix = QStringLiteral("-") + QString::fromLatin1(QTest::currentDataTag());

    AppFixture app;
    app.settings.store(QStringLiteral("Language"), QStringLiteral("Language"), language);
    TMain &window = app.start();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QtDialogServices services(&window);
    app.makeFile(QStringLiteral("Holiday pictures.zip"), QByteArray(10, 'x'));

    const auto picture = [this](const QString &name) {
        onNextModal([this, name](QWidget *modal) {
            QTest::qWait(50);
            checkCaptionsFit(modal);
            save(modal, name);
            modal->close();
        });
    };
    picture(QStringLiteral("FileDialog-open") + suffix);
    services.openFile(Msg(30), Msg(31), app.files.path());
    picture(QStringLiteral("FileDialog-save") + suffix);
    services.saveFile(Msg(253), Msg(31), app.files.path(), QStringLiteral("SelfUnit.bat"));
    picture(QStringLiteral("QuestionBox") + suffix);
    services.askYesNo(Msg(56), Msg(55) + QStringLiteral("2"), DialogServices::Icon::Question);
}

void TestPictures::menusAndDialogsReadableInEveryLanguage_data()
{
    everyWindowInEveryLanguage_data();
}

namespace {

// The access key of a caption ("&&" is a plain ampersand), or nothing.
QChar accessKey(const QString &caption)
{
    for (qsizetype n = 0; n + 1 < caption.size(); ++n) {
        if (caption.at(n) != QLatin1Char('&'))
            continue;
        if (caption.at(n + 1) != QLatin1Char('&'))
            return caption.at(n + 1).toLower();
        ++n;
    }
    return QChar();
}

// The captions of a group that share an access key, and the ones without.
QString accessKeyFaults(const QStringList &captions)
{
    QString faults;
    QMap<QChar, QString> seen;
    for (const QString &caption : captions) {
        const QChar key = accessKey(caption);
        if (key.isNull())
            faults += QStringLiteral("\"%1\" has no access key; ").arg(caption);
        else if (seen.contains(key))
            faults += QStringLiteral("\"%1\" and \"%2\" share %3; ").arg(seen.value(key), caption, key);
        else
            seen.insert(key, caption);
    }
    return faults;
}

} // namespace

// Each menu opened, each item highlighted in turn: its hint stands whole in
// status panel 0 (a menu holds the pointer, so no tooltip could show it), and
// within the menu bar and each menu no two items share an access key. Each
// dialog: no label cut, no access key twice.
void TestPictures::menusAndDialogsReadableInEveryLanguage()
{
    QFETCH(int, language);
    AppFixture app;
    app.settings.store(QStringLiteral("Language"), QStringLiteral("Language"), language);
    TMain &window = app.start();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *panel0 = static_cast<StatusPanel *>(window.StatusPanel0);
    const int designed = TMain::StatusPanelWidth(window.logicalDpiX());

    QStringList bar;
    for (QAction *top : window.menuBar()->actions()) {
        bar << top->text();
        QMenu *menu = top->menu();
        menu->popup(window.mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QStringList items;
        for (QAction *item : menu->actions()) {
            if (item->isSeparator())
                continue;
            items << item->text();
            // Each hint beside each notice the bar can hold meanwhile.
            for (const QString &notice : standingNotices()) {
                window.StatusPanel1->setText(notice);
                // A disabled item shows its hint too once it is enabled.
                menu->setActiveAction(item);
                if (!item->isEnabled())
                    item->showStatusText(&window);
                settle(window);
                const QString fault = hintFault(panel0, item->statusTip(), designed);
                QVERIFY2(fault.isEmpty(), qPrintable(menu->objectName() + QStringLiteral(": ") + fault));
            }
        }
        const QString faults = accessKeyFaults(items);
        QVERIFY2(faults.isEmpty(), qPrintable(menu->objectName() + QStringLiteral(": ") + faults));
        menu->hide();
        settle(window);
    }
    const QString barFaults = accessKeyFaults(bar);
    QVERIFY2(barFaults.isEmpty(), qPrintable(barFaults));

    TRecovery recovery(1, &window);
    QWidget *dialogs[] = {&app.program->disk(), &app.program->hint(), &app.program->memory(),
                          &app.program->baseSize(), &app.program->fileType(), &recovery};
    for (QWidget *dialog : dialogs) {
        dialog->show();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        checkCaptionsFit(dialog);
        // Labels never cut: each is as wide as its text.
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty() || label->wordWrap())
                continue;
            const int needed = label->fontMetrics().horizontalAdvance(QString(label->text()).remove(QLatin1Char('&')));
            QVERIFY2(label->contentsRect().width() >= needed,
                     qPrintable(QStringLiteral("%1 \"%2\" is cut").arg(label->objectName(), label->text())));
        }
        QStringList keyed;
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            if (button->isVisible() && !accessKey(button->text()).isNull())
                keyed << button->text();
        }
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->isVisible() && !accessKey(label->text()).isNull())
                keyed << label->text();
        }
        const QString faults = accessKeyFaults(keyed);
        QVERIFY2(faults.isEmpty(), qPrintable(dialog->objectName() + QStringLiteral(": ") + faults));
        dialog->hide();
    }
}

void TestPictures::hoveredHintsWholeBesideEveryNotice_data()
{
    everyWindowInEveryLanguage_data();
}

// The pointer on each control of the main window, a notice in panel 1: the
// control's hint, or that of the nearest enclosing control that has one,
// stands whole in panel 0, and panel 0 never drops below its designed width.
void TestPictures::hoveredHintsWholeBesideEveryNotice()
{
    QFETCH(int, language);
    const QString suffix = QStringLiteral("-") + QString::fromLatin1(QTest::currentDataTag());
    AppFixture app;
    app.settings.store(QStringLiteral("Language"), QStringLiteral("Language"), language);
    TMain &window = app.start();
    // A file chosen to be split: the state the window is mostly seen in.
    app.dialogs.answerFile(app.makeFile(QStringLiteral("Holiday pictures.zip"), QByteArray(3000000, 'x')));
    window.ChooseSplitAFile->trigger();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *panel0 = static_cast<StatusPanel *>(window.StatusPanel0);
    const int designed = TMain::StatusPanelWidth(window.logicalDpiX());

    const auto nearestHint = [&window](QWidget *widget) {
        for (; widget && widget != &window; widget = widget->parentWidget()) {
            if (!widget->statusTip().isEmpty())
                return widget->statusTip();
        }
        return QString();
    };
    int hovered = 0;
    int noticeWaits = 0;
    QString widest;
    for (QWidget *control : window.findChildren<QWidget *>()) {
        if (!control->isVisible() || window.statusBar()->isAncestorOf(control)
            || window.menuBar()->isAncestorOf(control) || control == window.menuBar())
            continue;
        const QPoint spot = control->mapToGlobal(control->rect().center());
        QWidget *under = QApplication::widgetAt(spot);
        if (under != control)
            continue;   // covered by a child, which is hovered in its turn
        const QString hint = nearestHint(control);
        if (hint.isEmpty())
            continue;
        ++hovered;
        if (window.fontMetrics().horizontalAdvance(hint) > window.fontMetrics().horizontalAdvance(widest))
            widest = hint;
        for (const QString &notice : standingNotices()) {
            window.StatusPanel1->setText(notice);
            QCursor::setPos(spot);
            QTest::mouseMove(control, control->rect().center());
            // What Qt sends as the pointer enters: the control's own tip,
            // empty when it has none.
            QStatusTipEvent tip(control->statusTip());
            QCoreApplication::sendEvent(control, &tip);
            settle(window);
            const QString fault = hintFault(panel0, hint, designed);
            QVERIFY2(fault.isEmpty(), qPrintable(control->objectName() + QStringLiteral(": ") + fault));
            auto *panel1 = static_cast<StatusPanel *>(window.StatusPanel1);
            QVERIFY2(unreadable(panel1).isEmpty(), qPrintable(notice));
            noticeWaits += panel1->shownText() != notice;
        }
    }
    qInfo("%s: %d controls hovered beside %d notices; the notice waited in its tooltip %d times",
          QTest::currentDataTag(), hovered, int(standingNotices().size()), noticeWaits);
    // The tool buttons, the size planning, the lists, the edits, the bar.
    QVERIFY2(hovered >= 15, qPrintable(QString::number(hovered)));

    window.StatusPanel1->setText(Msg(35));
    window.DisplayHint(widest);
    settle(window);
    save(&window, QStringLiteral("main-hovered-widest-beside-notice") + suffix);
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
