#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QShowEvent;
class QSpinBox;

// The number of pieces last accepted by the diskette dialog; 0 until its OK
// button is first pressed. Read by the join preparation after the dialog closes.
extern int DisketteCount;

// Asks how many diskettes (pieces) a series has when the pieces cannot be
// counted on disk. Created once and reused: the number on display stays from
// one showing to the next. Only OK changes DisketteCount; the close box
// accepts nothing.
class TfrmDisk : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDisk(QWidget *parent = nullptr);

    QLabel *ChooseDiskNr;
    QSpinBox *UpDown1;      // the number entry; its line edit is txtNr
    QPushButton *OKBtn;

    void OnActivate();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
};
