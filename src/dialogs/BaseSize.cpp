#include "dialogs/BaseSize.h"

#include "settings/BaseSizeList.h"
#include "dialogs/DialogServices.h"
#include "i18n/MessageTexts.h"
#include "split/NumberText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <climits>
#include <limits>

namespace {

const QString CountName = QStringLiteral("BaseSizes");
const QString IndexName = QStringLiteral("BaseSizeIndex");

// Catalogue entries of the refusals.
constexpr int UnusableSizeCaption = 110;
constexpr int UnusableSizeText = 111;
constexpr int SizeFormsMessage = 760;
constexpr int ListFullCaption = 344;
constexpr int ListFullText = 345;

// A hint "short|long": the short part is the tooltip, the long part the
// status tip; a hint without a bar serves as both.
void setHint(QWidget *widget, const QString &hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    widget->setToolTip(bar < 0 ? hint : hint.left(bar));
    widget->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

QPushButton *makeButton(const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}

TFrmBaseSize::TFrmBaseSize(DialogServices &dialogs, QWidget *parent)
    : QDialog(parent)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("FrmBaseSize"));
    createControls();
    connectControls();
    layOutControls();
    resize(380, 182);
}

// Made in the order of the tab chain.
void TFrmBaseSize::createControls()
{
    lblList = new QLabel(this);
    lblList->setObjectName(QStringLiteral("lblList"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    lblDescription = new QLabel(this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    txtDescription = new QLineEdit(this);
    txtDescription->setObjectName(QStringLiteral("txtDescription"));
    lblSize = new QLabel(this);
    lblSize->setObjectName(QStringLiteral("lblSize"));
    txtSize = new QLineEdit(this);
    txtSize->setObjectName(QStringLiteral("txtSize"));
    UpdateBtn = makeButton(QStringLiteral("UpdateBtn"), this);
    DeleteBtn = makeButton(QStringLiteral("DeleteBtn"), this);
    NewBtn = makeButton(QStringLiteral("NewBtn"), this);

    lblList->setBuddy(ListBox1);
    lblDescription->setBuddy(txtDescription);
    lblSize->setBuddy(txtSize);
}

void TFrmBaseSize::connectControls()
{
    // A pick is a line chosen by mouse or keyboard; clicking the line that is
    // already chosen picks it again, which brings Delete back after an edit.
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] {
        if (!ListBox1->selectedItems().isEmpty())
            run([this] { ListBox1Click(); });
    });
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { run([this] { ListBox1Click(); }); });
    connect(txtDescription, &QLineEdit::textChanged, this, [this] { run([this] { txtDescriptionChange(); }); });
    connect(txtSize, &QLineEdit::textChanged, this, [this] { run([this] { txtSizeChange(); }); });
    connect(UpdateBtn, &QPushButton::clicked, this, [this] { run([this] { UpdateBtnClick(); }); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { run([this] { DeleteBtnClick(); }); });
    connect(NewBtn, &QPushButton::clicked, this, [this] { run([this] { NewBtnClick(); }); });
}

void TFrmBaseSize::layOutControls()
{
    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(lblList);
    listColumn->addWidget(ListBox1, 1);

    auto *editColumn = new QVBoxLayout;
    editColumn->addWidget(lblDescription);
    editColumn->addWidget(txtDescription);
    editColumn->addStretch();
    editColumn->addWidget(lblSize);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(txtSize, 88);
    sizeRow->addStretch(70);
    editColumn->addLayout(sizeRow);
    editColumn->addStretch();

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(UpdateBtn);
    buttonRow->addStretch();
    buttonRow->addWidget(DeleteBtn);
    buttonRow->addStretch();
    buttonRow->addWidget(NewBtn);

    auto *layout = new QGridLayout(this);
    layout->addLayout(listColumn, 0, 0);
    layout->addLayout(editColumn, 0, 1);
    layout->addLayout(buttonRow, 1, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(0, 1);
}

void TFrmBaseSize::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        run([this] { OnActivate(); });
    QDialog::showEvent(event);
}

void TFrmBaseSize::OnActivate()
{
    setWindowTitle(Msg(28));
    lblList->setText(Msg(42));
    // A list is not named by the label before it, as an edit is.
    ListBox1->setAccessibleName(Msg(42));
    lblDescription->setText(Msg(43));
    lblSize->setText(Msg(44));
    UpdateBtn->setText(Msg(45));
    DeleteBtn->setText(Msg(46));
    NewBtn->setText(Msg(47));
    setHint(ListBox1, Msg(209));
    setHint(txtDescription, Msg(210));
    setHint(txtSize, Msg(211));
    DeleteBtn->setEnabled(false);
    ReloadList();
}

void TFrmBaseSize::ReloadList()
{
    StoredBaseSizes list = ReadBaseSizes(m_store, 0);
    // A list that cannot be read is put right as the main window does it, so
    // that every press works on a sound list.
    if (list.state == StoredBaseSizes::State::Unusable) {
        list.entries = FactoryBaseSizes();
        WriteBaseSizes(m_store, list.entries, FactoryBaseSizeIndex);
    } else if (list.state == StoredBaseSizes::State::Repaired) {
        WriteBaseSizes(m_store, list.entries, qBound(0, list.index, int(list.entries.size()) - 1));
    }
    EntryCount = int(list.entries.size());
    QStringList texts;
    texts.reserve(EntryCount);
    for (const BaseSizeEntry &entry : std::as_const(list.entries))
        texts.append(entry.text);
    ListBox1->clear();
    ListBox1->addItems(texts);
    SelectedEntry = -1;
    txtDescription->clear();
    txtSize->clear();
    UpdateBtn->setEnabled(false);
    DeleteBtn->setEnabled(false);
    NewBtn->setEnabled(false);
}

void TFrmBaseSize::ListBox1Click()
{
    const int entry = ListBox1->currentRow();
    if (entry < 0)
        return;
    SelectedEntry = entry;
    const StoredBaseSizes list = ReadBaseSizes(m_store, 0);
    const BaseSizeEntry shown = entry < list.entries.size() ? list.entries.at(entry)
                                                            : BaseSizeEntry{1, ListBox1->item(entry)->text()};
    txtDescription->setText(shown.text);
    txtSize->setText(QString::number(shown.value));
    DeleteBtn->setEnabled(true);
    NewBtn->setEnabled(false);
    UpdateBtn->setEnabled(false);
}

void TFrmBaseSize::txtDescriptionChange()
{
    DeleteBtn->setEnabled(false);
    if (txtDescription->text().isEmpty() || txtSize->text().isEmpty()) {
        UpdateBtn->setEnabled(false);
        NewBtn->setEnabled(false);
        return;
    }
    if (SelectedEntry != -1)
        UpdateBtn->setEnabled(true);
    NewBtn->setEnabled(true);
}

void TFrmBaseSize::txtSizeChange()
{
    txtDescriptionChange();
}

std::optional<qint64> TFrmBaseSize::typedSize()
{
    // A number too large for 64 bits reads as the largest one: refused.
    const qint64 size = ReadTypedSize(txtSize->text(), LanguageDecimalSeparator(LanguageIndex));
    if (size > 0 && size < std::numeric_limits<qint64>::max())
        return size;
    m_dialogs.message(Msg(UnusableSizeCaption),
                      Msg(UnusableSizeText) + QStringLiteral("\n\n") + Msg(SizeFormsMessage),
                      DialogServices::Icon::Warning);
    return std::nullopt;
}

void TFrmBaseSize::UpdateBtnClick()
{
    const int entry = ListBox1->currentRow();
    if (entry < 0)
        return;
    const std::optional<qint64> size = typedSize();
    if (!size)
        return;
    SelectedEntry = entry;
    m_store.WriteValues(m_store.BaseSizeGroup, {{IndexName, entry},
                                                {BaseSizeValueName(entry), UpdReg::SizeValue(*size)},
                                                {BaseSizeTextName(entry), txtDescription->text()}});
    ReloadList();
}

void TFrmBaseSize::NewBtnClick()
{
    if (EntryCount >= MaxBaseSizeCount) {
        m_dialogs.message(Msg(ListFullCaption), Msg(ListFullText) + QString::number(MaxBaseSizeCount),
                          DialogServices::Icon::Warning);
        return;
    }
    const std::optional<qint64> size = typedSize();
    if (!size)
        return;
    const int entry = EntryCount;
    SelectedEntry = entry;
    EntryCount = entry + 1;
    m_store.WriteValues(m_store.BaseSizeGroup, {{IndexName, entry},
                                                {BaseSizeValueName(entry), UpdReg::SizeValue(*size)},
                                                {CountName, EntryCount},
                                                {BaseSizeTextName(entry), txtDescription->text()}});
    ReloadList();
}

void TFrmBaseSize::DeleteBtnClick()
{
    const int deleted = ListBox1->currentRow();
    if (deleted < 0 || deleted >= EntryCount)
        return;
    const StoredBaseSizes list = ReadBaseSizes(m_store, 0);
    const int remaining = EntryCount - 1;
    EntryCount = remaining;

    QList<std::pair<QString, QVariant>> values{{CountName, remaining}};
    SelectedEntry = list.index;
    if (SelectedEntry >= remaining) {
        SelectedEntry = remaining - 1;
        values.append({IndexName, SelectedEntry});
    }
    // The later entries move up by one; the old last one goes.
    for (int entry = deleted; entry < remaining && entry + 1 < list.entries.size(); ++entry) {
        values.append({BaseSizeValueName(entry), UpdReg::SizeValue(list.entries.at(entry + 1).value)});
        values.append({BaseSizeTextName(entry), list.entries.at(entry + 1).text});
    }
    m_store.WriteValues(m_store.BaseSizeGroup, values,
                        {BaseSizeValueName(remaining), BaseSizeTextName(remaining)});
    ReloadList();
}
