#include "BaseSize.h"

#include "MessageTexts.h"
#include "NumberText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// What a size that is not a positive number becomes: a 1.44 MB diskette.
constexpr int DisketteSize = 1457664;

QString valueName(int entry)
{
    return QStringLiteral("BaseSizeValue_") + QString::number(entry);
}

QString textName(int entry)
{
    return QStringLiteral("BaseSizeText_") + QString::number(entry);
}

const QString CountName = QStringLiteral("BaseSizes");
const QString IndexName = QStringLiteral("BaseSizeIndex");
const QString Undefined = QStringLiteral("(undefined)");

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

TFrmBaseSize::TFrmBaseSize(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmBaseSize"));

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

    // A pick is a line chosen by mouse or keyboard; clicking the line that is
    // already chosen picks it again, which brings Delete back after an edit.
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] {
        if (!ListBox1->selectedItems().isEmpty())
            ListBox1Click();
    });
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
    connect(txtDescription, &QLineEdit::textChanged, this, [this] { txtDescriptionChange(); });
    connect(txtSize, &QLineEdit::textChanged, this, [this] { txtSizeChange(); });
    connect(UpdateBtn, &QPushButton::clicked, this, [this] { UpdateBtnClick(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    connect(NewBtn, &QPushButton::clicked, this, [this] { NewBtnClick(); });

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

    resize(380, 182);
}

void TFrmBaseSize::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        OnActivate();
    QDialog::showEvent(event);
}

void TFrmBaseSize::OnActivate()
{
    setWindowTitle(Msg(28));
    lblList->setText(Msg(42));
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
    m_store.ReadInt(m_store.BaseSizeGroup, CountName, EntryCount, 0);
    ListBox1->clear();
    for (int i = 0; i < EntryCount; ++i) {
        QString text;
        m_store.ReadString(m_store.BaseSizeGroup, textName(i), text, Undefined);
        ListBox1->addItem(text);
    }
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
    int size = 1;
    QString text;
    m_store.ReadInt(m_store.BaseSizeGroup, valueName(entry), size, 1);
    m_store.ReadString(m_store.BaseSizeGroup, textName(entry), text, Undefined);
    txtDescription->setText(text);
    txtSize->setText(QString::number(size));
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

int TFrmBaseSize::typedSize() const
{
    // ReadDecimalInt clamps a number beyond 32 bits to the nearest end.
    const int size = ReadDecimalInt(txtSize->text());
    return size > 0 ? size : DisketteSize;
}

void TFrmBaseSize::UpdateBtnClick()
{
    const int entry = ListBox1->currentRow();
    if (entry < 0)
        return;
    SelectedEntry = entry;
    m_store.WriteInt(m_store.BaseSizeGroup, IndexName, entry);
    m_store.WriteInt(m_store.BaseSizeGroup, valueName(entry), typedSize());
    m_store.WriteString(m_store.BaseSizeGroup, textName(entry), txtDescription->text());
    ReloadList();
}

void TFrmBaseSize::NewBtnClick()
{
    const int entry = EntryCount;
    SelectedEntry = entry;
    m_store.WriteInt(m_store.BaseSizeGroup, IndexName, entry);
    EntryCount = entry + 1;
    m_store.WriteInt(m_store.BaseSizeGroup, valueName(entry), typedSize());
    m_store.WriteInt(m_store.BaseSizeGroup, CountName, EntryCount);
    m_store.WriteString(m_store.BaseSizeGroup, textName(entry), txtDescription->text());
    ReloadList();
}

void TFrmBaseSize::DeleteBtnClick()
{
    const int deleted = ListBox1->currentRow();
    if (deleted < 0 || deleted >= EntryCount)
        return;
    const int remaining = EntryCount - 1;
    EntryCount = remaining;
    m_store.WriteInt(m_store.BaseSizeGroup, CountName, remaining);

    m_store.ReadInt(m_store.BaseSizeGroup, IndexName, SelectedEntry, 0);
    if (SelectedEntry >= remaining) {
        SelectedEntry = remaining - 1;
        m_store.WriteInt(m_store.BaseSizeGroup, IndexName, SelectedEntry);
    }

    for (int entry = deleted; entry < remaining; ++entry) {
        int size = 1;
        QString text;
        m_store.ReadInt(m_store.BaseSizeGroup, valueName(entry + 1), size, 1);
        m_store.ReadString(m_store.BaseSizeGroup, textName(entry + 1), text, Undefined);
        m_store.WriteInt(m_store.BaseSizeGroup, valueName(entry), size);
        m_store.WriteString(m_store.BaseSizeGroup, textName(entry), text);
    }
    m_store.DeleteValue(m_store.BaseSizeGroup, valueName(remaining));
    m_store.DeleteValue(m_store.BaseSizeGroup, textName(remaining));
    ReloadList();
}
