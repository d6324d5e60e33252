#pragma once

#include "UpdReg.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QShowEvent;

// Edits the list of base sizes kept in the "BaseSize" settings group. Every
// press of Modify, Delete or New writes the store at once, so the store is
// always consistent and the close box loses only what was typed and not
// applied. Holds no copy of the list beyond its display; the main window
// reloads the list from the store after the dialog closes.
class TFrmBaseSize : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmBaseSize(QWidget *parent = nullptr);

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
    // The size typed into txtSize as it is stored: always a positive number.
    int typedSize() const;

    UpdReg m_store;
};
