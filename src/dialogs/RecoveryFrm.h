#pragma once

#include <QDialog>

class QLabel;
class QSpinBox;

// Asks how many lost or damaged pieces a split's recovery files are to
// rebuild (0: none), starting from the number given; stores nothing itself.
class TRecovery : public QDialog
{
    Q_OBJECT

public:
    explicit TRecovery(int lost, QWidget *parent = nullptr);

    int lost() const;

    QLabel *lblLost;
    QSpinBox *spnLost;
};
