#include "dialogs/MemoryFrm.h"

#include "i18n/Help.h"
#include "i18n/MessageTexts.h"
#include "split/NumberText.h"
#include "settings/StoredValues.h"
#include "settings/UpdReg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int SlowCopyMessage = 346;
}

TMemory::TMemory(UpdReg &store, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("Memory"));

    lblMaxAllowedRAM = new QLabel(this);
    lblMaxAllowedRAM->setObjectName(QStringLiteral("lblMaxAllowedRAM"));

    txtMaxAllowedRAM = new QLineEdit(this);
    txtMaxAllowedRAM->setObjectName(QStringLiteral("txtMaxAllowedRAM"));
    txtMaxAllowedRAM->setMinimumWidth(90);
    connect(txtMaxAllowedRAM, &QLineEdit::textChanged, this, [this] { run([this] { txtMaxAllowedRAMChange(); }); });

    lblSlowCopy = new QLabel(this);
    lblSlowCopy->setObjectName(QStringLiteral("lblSlowCopy"));
    lblSlowCopy->setWordWrap(true);
    lblSlowCopy->setAlignment(Qt::AlignHCenter);
    lblSlowCopy->hide();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setCenterButtons(true);
    OkButton = buttons->button(QDialogButtonBox::Ok);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    connect(OkButton, &QPushButton::clicked, this, [this] { run([this] { OkButtonClick(); }); });

    auto *editRow = new QHBoxLayout;
    editRow->addStretch();
    editRow->addWidget(txtMaxAllowedRAM);
    editRow->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblMaxAllowedRAM);
    layout->addStretch();
    layout->addLayout(editRow);
    layout->addWidget(lblSlowCopy);
    layout->addStretch();
    layout->addWidget(buttons);

    resize(263, 150);
}

void TMemory::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        run([this] { OnActivate(); });
    QDialog::showEvent(event);
}

void TMemory::OnActivate()
{
    // A title shows no access key.
    setWindowTitle(Help::StripFirstAmpersand(Msg(10)));
    lblMaxAllowedRAM->setText(Msg(11));
    lblSlowCopy->setText(Msg(SlowCopyMessage));
    StoredLimit = ReadMaxRAM(m_store);
    // A changed text runs the change handler, which sets EditedLimit.
    txtMaxAllowedRAM->setText(QString::number(StoredLimit));
    lblSlowCopy->setVisible(EditedLimit == 0);
}

void TMemory::txtMaxAllowedRAMChange()
{
    EditedLimit = std::max(0, ReadDecimalInt(txtMaxAllowedRAM->text()));
    const QString normalised = QString::number(EditedLimit);
    if (txtMaxAllowedRAM->text() != normalised)
        txtMaxAllowedRAM->setText(normalised);
    lblSlowCopy->setVisible(EditedLimit == 0);
}

void TMemory::OkButtonClick()
{
    StoredLimit = EditedLimit;
    m_store.WriteInt(m_store.MemoryGroup, QStringLiteral("MaxRAM"), StoredLimit);
    accept();
}
