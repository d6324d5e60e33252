#include "dialogs/RecoveryFrm.h"

#include "i18n/Help.h"
#include "i18n/MessageTexts.h"
#include "split/PiecePlan.h"
#include "dialogs/DialogServices.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
constexpr int QuestionMessage = 552;
constexpr int CaptionMessage = 553;
}

TRecovery::TRecovery(int lost, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Recovery"));
    setWindowTitle(Help::StripFirstAmpersand(Msg(CaptionMessage)));

    lblLost = new QLabel(Msg(QuestionMessage), this);
    lblLost->setObjectName(QStringLiteral("lblLost"));
    lblLost->setWordWrap(true);

    spnLost = new QSpinBox(this);
    spnLost->setObjectName(QStringLiteral("spnLost"));
    spnLost->setRange(0, MaxPieceCount);
    spnLost->setValue(lost);
    lblLost->setBuddy(spnLost);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
    // Qt's own words for the buttons, in whatever language, keep clear of
    // their edges.
    for (QPushButton *button : buttons->findChildren<QPushButton *>())
        KeepRoomAroundText(*button);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblLost);
    layout->addWidget(spnLost);
    layout->addWidget(buttons);
    resize(320, 140);
}

int TRecovery::lost() const
{
    return spnLost->value();
}
