#pragma once

#include "dialogs/CommandRunner.h"
#include "settings/UpdReg.h"

#include <QDialog>

#include <optional>

class DialogServices;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QShowEvent;

// Edits the list of base sizes kept in the "BaseSize" settings group. Every
// press of Modify, Delete or New writes the store at once, so the store is
// always consistent and the close box loses only what was typed and not
// applied. Holds no copy of the list beyond its display; the main window
// reloads the list from the store after the dialog closes. The list is never
// longer than MaxBaseSizeCount; a size that is no positive 32-bit number is
// refused with a box and changes nothing.
class TFrmBaseSize : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmBaseSize(DialogServices &dialogs, QWidget *parent = nullptr);

    void setCommandRunner(CommandRunner runner) { m_run = std::move(runner); }

    // The entry picked in the list since the last reload, -1 for none.
    int SelectedEntry = -1;
    // The number of entries as last read or written.
    int EntryCount = 0;

    QLabel *lblList;
    QListWidget *ListBox1;
    QLabel *lblDescription;
    QLineEdit *txtDescription;
    QLabel *lblSize;
    QLineEdit *txtSize;
    QPushButton *UpdateBtn;
    QPushButton *DeleteBtn;
    QPushButton *NewBtn;

    void OnActivate();
    void ListBox1Click();
    void txtDescriptionChange();
    void txtSizeChange();
    void UpdateBtnClick();
    void DeleteBtnClick();
    void NewBtnClick();
    void ReloadList();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    void connectControls();
    void layOutControls();
    // The size typed into txtSize, or nothing (after saying so) when it is not
    // a usable size.
    std::optional<qint64> typedSize();
    void run(const std::function<void()> &handler) { RunHandler(m_run, handler); }

    UpdReg m_store;
    DialogServices &m_dialogs;
    CommandRunner m_run;
};
