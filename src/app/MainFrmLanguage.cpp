#include "app/MainFrm.h"
#include "app/HintTexts.h"
#include "app/WindowMeasures.h"
#include "dialogs/DialogServices.h"

#include "split/BigSizeText.h"
#include "split/Convert.h"
#include "i18n/MessageTexts.h"
#include "split/PieceNames.h"
#include "settings/UpdReg.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

using namespace WindowMeasures;
using namespace HintTexts;

// The Language menu and the re-texting of the window's controls.

// --- Language ---

void TMain::setCaption(const QString &control, const QString &caption)
{
    QObject *target = findChild<QObject *>(control);
    if (auto *item = qobject_cast<QAction *>(target))
        item->setText(caption);
    else if (auto *menu = qobject_cast<QMenu *>(target))
        menu->setTitle(caption);
    else if (auto *box = qobject_cast<QGroupBox *>(target))
        box->setTitle(caption);
    else if (auto *text = qobject_cast<QLabel *>(target))
        text->setText(caption);
    else if (auto *button = qobject_cast<QAbstractButton *>(target)) {
        button->setText(caption);
        if (auto *push = qobject_cast<QPushButton *>(button))
            KeepRoomAroundText(*push);
    }
}

void TMain::setHint(const QString &control, const QString &hint)
{
    QObject *target = findChild<QObject *>(control);
    if (auto *item = qobject_cast<QAction *>(target)) {
        // Menu items show no tooltip; their hint reaches the status bar alone.
        item->setStatusTip(longHint(hint));
        item->setToolTip(QString());
    } else if (auto *widget = qobject_cast<QWidget *>(target)) {
        widget->setStatusTip(longHint(hint));
        widget->setToolTip(m_tooltipControls.contains(control) ? shortHint(hint) : QString());
        // A screen reader reads the hint as the description; a picture
        // button is named by the short part, as its tooltip is.
        widget->setAccessibleDescription(longHint(hint));
        auto *button = qobject_cast<QToolButton *>(widget);
        if (button && button->text().isEmpty())
            button->setAccessibleName(shortHint(hint).isEmpty() ? longHint(hint) : shortHint(hint));
    }
}

void TMain::setGroupHint(const QString &hint)
{
    ActualSizeGB->setStatusTip(hint);
}

void TMain::showPieceCount()
{
    lblNrFiles->setText(Msg(68) + QString::number(m_job.PieceCount));
    setGroupHint(Msg(115) + QString::number(m_job.PieceCount));
}

void TMain::applyAccessibleNames()
{
    StatusPanel0->setAccessibleName(Msg(HintPanelName));
    StatusPanel1->setAccessibleName(Msg(StatusPanelName));
    PBar->setAccessibleName(Msg(ProgressName));
    SpeedBar->setAccessibleName(Msg(SpeedBarName));
    SpeedBar->setWindowTitle(Msg(SpeedBarName));
    // The controls beside a heading are named by it.
    CBBaseSize->setAccessibleName(Msg(27));
    SmallerSizesLB->setAccessibleName(Help::StripFirstAmpersand(Msg(29)));
    txtNewSize->setAccessibleName(Msg(58));
    BigFileSize->setAccessibleName(Msg(24));
    BigFileName->setAccessibleName(Msg(23));
    SmallFileNames->setAccessibleName(Msg(26));
    // The panels are described by their hints, the status bar's own by none.
    BigFileGB->setAccessibleName(Msg(22));
    BigFileGB->setAccessibleDescription(Msg(114));
    ActualSizeGB->setAccessibleName(Msg(25));
}

void TMain::SwitchLanguage()
{
    // Qt's own texts (file dialogs, boxes, key names in the menus) follow,
    // and the numbers and dates the window writes take the language's form.
    // The width before a language widened the window is the one kept.
    const int chosenWidth = keptWidth();
    m_qtTexts.follow(LanguageIndex);
    QLocale::setDefault(LanguageLocale(LanguageIndex));
    m_help.ApplyLanguage(*this);
    applyAccessibleNames();
    // The big file's size is written anew in that form.
    if (BigUnit >= 1 && BigUnit <= 4)
        BigFileSize->setText(BigSizeText(m_job.BigSize, BigUnit, BigFileSize->text()));
    if (UseFreeSpace) {
        lblNrFiles->clear();
        setGroupHint(Msg(115) + QLatin1Char('?'));
    } else {
        showPieceCount();
    }
    ChangeItem->setText(Msg(57));
    setWindowTitle(Msg(72));
    m_store.WriteInt(m_store.LanguageGroup, QStringLiteral("Language"), LanguageIndex);
    StatusPanel0->clear();
    StatusPanel1->clear();
    fitWidthToLanguage(chosenWidth);
}

int TMain::keptWidth() const
{
    return m_widthForLanguage > 0 && width() == m_widthForLanguage ? m_widthBeforeLanguage : width();
}

void TMain::fitWidthToLanguage(int chosenWidth)
{
    // Texts that need more room than the chosen width widen the window; a
    // language that needs less gives the chosen width back.
    // The new texts' layouts are settled first, inner ones before the frame.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QLayout *frame = layout())
        frame->activate();
    const int needed = minimumSizeHint().width();
    if (needed > chosenWidth) {
        resize(needed, height());
        m_widthBeforeLanguage = chosenWidth;
        m_widthForLanguage = width();
    } else {
        if (width() != chosenWidth)
            resize(chosenWidth, height());
        m_widthBeforeLanguage = 0;
        m_widthForLanguage = 0;
    }
}

void TMain::languageClick(QAction *item, int language)
{
    if (item->isChecked())
        return;
    LanguageEnglish->setChecked(item == LanguageEnglish);
    LanguageSwedish->setChecked(item == LanguageSwedish);
    LanguageGerman->setChecked(item == LanguageGerman);
    LanguageIndex = language;
    SwitchLanguage();
}

void TMain::LanguageEnglishClick() { languageClick(LanguageEnglish, 0); }
void TMain::LanguageSwedishClick() { languageClick(LanguageSwedish, 1); }
void TMain::LanguageGermanClick() { languageClick(LanguageGerman, 2); }
