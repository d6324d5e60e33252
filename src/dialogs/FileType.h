#pragma once

#include "dialogs/CommandRunner.h"
#include "settings/UpdReg.h"

#include <QDialog>
#include <QString>

class DialogServices;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

// Lets the user replace the piece-name ending ("AddedFileType"). Each showing
// starts from the stored ending; only OK stores the edited text, and an
// ending holding a character that a Windows file name cannot hold can never
// be stored. Keeps its own settings store; the boxes go through the program's
// dialog services, which it does not own.
class TFrmFileType : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmFileType(DialogServices &dialogs, QWidget *parent = nullptr);

    void setCommandRunner(CommandRunner runner) { m_run = std::move(runner); }

    // The ending as read at activation and as stored by OK.
    QString EndingText;

    QLabel *lblFtype;
    QLineEdit *txtFtype;
    QPushButton *OkBtn;

    void OnActivate();
    void OnChange();
    void OkBtnClick();

    // The characters an ending may not hold, in the order the warning names them.
    static const QStringList &ForbiddenCharacters();

protected:
    void showEvent(QShowEvent *event) override;

private:
    DialogServices &m_dialogs;
    UpdReg m_store;
    CommandRunner m_run;
};
