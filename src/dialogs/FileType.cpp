#include "dialogs/FileType.h"

#include "dialogs/DialogServices.h"
#include "i18n/Help.h"
#include "i18n/MessageTexts.h"
#include "split/PieceNames.h"
#include "settings/StoredValues.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
constexpr int DesignedClientWidth = 432;
constexpr int DesignedClientHeight = 101;
constexpr int DesignedEditWidth = 281;
}

TFrmFileType::TFrmFileType(DialogServices &dialogs, QWidget *parent)
    : QDialog(parent)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("FrmFileType"));

    lblFtype = new QLabel(this);
    lblFtype->setObjectName(QStringLiteral("lblFtype"));

    txtFtype = new QLineEdit(this);
    txtFtype->setObjectName(QStringLiteral("txtFtype"));
    txtFtype->setMinimumWidth(DesignedEditWidth);
    connect(txtFtype, &QLineEdit::textChanged, this, [this] { OnChange(); });

    // The dialog has no Cancel: its close box closes it without storing.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    OkBtn = buttons->button(QDialogButtonBox::Ok);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    connect(OkBtn, &QPushButton::clicked, this, [this] { RunHandler(m_run, [this] { OkBtnClick(); }); });

    auto *editRow = new QHBoxLayout;
    editRow->addWidget(txtFtype, 1, Qt::AlignTop);
    editRow->addSpacing(32);
    editRow->addWidget(buttons, 0, Qt::AlignTop);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblFtype);
    layout->addLayout(editRow);
    layout->addStretch();

    resize(QSize(DesignedClientWidth, DesignedClientHeight).expandedTo(minimumSizeHint()));
}

const QStringList &TFrmFileType::ForbiddenCharacters()
{
    return ForbiddenEndingCharacters();
}

void TFrmFileType::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        OnActivate();
    QDialog::showEvent(event);
}

void TFrmFileType::OnActivate()
{
    // The menu command's own text, ampersand and all.
    // A title shows no access key.
    setWindowTitle(Help::StripFirstAmpersand(Msg(213)));
    EndingText = ReadEnding(m_store);
    lblFtype->setText(Msg(214));
    txtFtype->setText(EndingText);
}

void TFrmFileType::OnChange()
{
    const QString text = txtFtype->text();
    for (const QString &forbidden : ForbiddenCharacters()) {
        if (!text.contains(forbidden))
            continue;
        QString warning = Msg(284);
        for (const QString &character : ForbiddenCharacters())
            warning += QLatin1Char(' ') + character;
        // The typed text stays as it is; only OK is withheld.
        m_dialogs.message(Msg(283), warning, DialogServices::Icon::Warning);
        OkBtn->setEnabled(false);
        return;
    }
    OkBtn->setEnabled(true);
}

void TFrmFileType::OkBtnClick()
{
    EndingText = txtFtype->text();
    if (EndingText.isEmpty())
        EndingText = DefaultEnding;
    m_store.WriteString(m_store.AddedFileTypeGroup, QStringLiteral("AddedFileType"), EndingText);
    accept();
}
