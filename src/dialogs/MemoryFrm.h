#pragma once

#include "dialogs/CommandRunner.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class UpdReg;

// Sets the bound on the copy buffer ("MaxRAM", bytes). Each showing starts
// from the stored bound; only OK stores what was typed. The store is the
// program's memory-dialog store, which this dialog uses but does not own.
// While the edit holds 0 the dialog says that 0 copies byte by byte.
class TMemory : public QDialog
{
    Q_OBJECT

public:
    explicit TMemory(UpdReg &store, QWidget *parent = nullptr);

    void setCommandRunner(CommandRunner runner) { m_run = std::move(runner); }

    // The bound as read at activation and as stored by OK.
    int StoredLimit = 0;
    // The number last read from the edit, never negative.
    int EditedLimit = 0;

    QLabel *lblMaxAllowedRAM;
    QLineEdit *txtMaxAllowedRAM;
    QLabel *lblSlowCopy;
    QPushButton *OkButton;

    void OnActivate();
    void txtMaxAllowedRAMChange();
    void OkButtonClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void run(const std::function<void()> &handler) { RunHandler(m_run, handler); }

    UpdReg &m_store;
    CommandRunner m_run;
};
