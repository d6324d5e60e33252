#include "dialogs/Diskette.h"

#include "i18n/MessageTexts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

int DisketteCount = 0;

namespace {

constexpr int FewestDiskettes = 1;
constexpr int MostDiskettes = 32760;

// A number entry that lets any run of digits be typed, like a plain edit: a
// number outside the range stays on display until the value is read, and
// then the last valid number comes back. The stock spin box would refuse the
// last keystroke instead, so that typing 40000 would quietly give 4000.
// Typed text is read only when the value is needed, so the arrows must judge
// their limits by the text rather than by the number read last.
class DisketteNumberBox : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString &text, int &pos) const override
    {
        const QValidator::State state = QSpinBox::validate(text, pos);
        if (state != QValidator::Invalid)
            return state;
        const QString trimmed = text.trimmed();
        const bool digitsOnly = !trimmed.isEmpty()
            && std::all_of(trimmed.cbegin(), trimmed.cend(),
                           [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
        return digitsOnly ? QValidator::Intermediate : QValidator::Invalid;
    }

    // The arrows step from the number typed, even before it has been read.
    StepEnabled stepEnabled() const override
    {
        QString typed = text();
        int pos = 0;
        if (QSpinBox::validate(typed, pos) != QValidator::Acceptable)
            return QSpinBox::stepEnabled();
        const int number = valueFromText(typed);
        StepEnabled steps = StepNone;
        if (number < maximum())
            steps |= StepUpEnabled;
        if (number > minimum())
            steps |= StepDownEnabled;
        return steps;
    }
};

}

TfrmDisk::TfrmDisk(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDisk"));
    setWindowTitle(QStringLiteral("#"));

    ChooseDiskNr = new QLabel(this);
    ChooseDiskNr->setObjectName(QStringLiteral("ChooseDiskNr"));

    UpDown1 = new DisketteNumberBox(this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setRange(FewestDiskettes, MostDiskettes);
    UpDown1->setSingleStep(1);
    UpDown1->setWrapping(false);
    UpDown1->setValue(FewestDiskettes);
    // A typed number counts when the value is read (OK, Enter, an arrow or
    // leaving the entry), so a number that is not valid leaves the one before.
    UpDown1->setKeyboardTracking(false);
    UpDown1->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    UpDown1->findChild<QLineEdit *>()->setObjectName(QStringLiteral("txtNr"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setCenterButtons(true);
    OKBtn = buttons->button(QDialogButtonBox::Ok);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });

    auto *numberRow = new QHBoxLayout;
    numberRow->addStretch();
    numberRow->addWidget(UpDown1);
    numberRow->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ChooseDiskNr);
    layout->addStretch();
    layout->addLayout(numberRow);
    layout->addStretch();
    layout->addWidget(buttons);

    UpDown1->setMinimumWidth(80);
    resize(212, 144);
}

void TfrmDisk::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        OnActivate();
    QDialog::showEvent(event);
}

void TfrmDisk::OnActivate()
{
    ChooseDiskNr->setText(Msg(88));
}

void TfrmDisk::OKBtnClick()
{
    UpDown1->interpretText();
    DisketteCount = static_cast<qint16>(UpDown1->value());
    accept();
}
