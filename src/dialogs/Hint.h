#pragma once

#include <QDialog>

#include <memory>

class DialogServices;
class QEvent;
class QFile;
class QListWidget;
class QPushButton;

// The How It Works viewer: lists the built-in guide in the language in force
// each time it becomes the active window, and hands the same guide to a text
// editor as a file that exists only while the editor runs. Shown without
// blocking the main window. Holds an open file only while the guide is being
// written; the editor is started through the program's dialog services.
class TfrmHint : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmHint(DialogServices &dialogs, QWidget *parent = nullptr);
    ~TfrmHint() override;

    enum class GuideTarget { List, File };

    QListWidget *ListBox1;
    QPushButton *OnFileBtn;

    void OnActivate();
    void OnFileBtnClick();

    // Produces the guide's rows, one by one, into the list or the open file.
    void EmitGuide(GuideTarget target);
    void EmitGuideRow(GuideTarget target, const QString &row);

    // The guide file's name in the language in force.
    static QString GuideFileName();

protected:
    bool event(QEvent *event) override;

private:
    DialogServices &m_dialogs;
    std::unique_ptr<QFile> m_guideFile;
};
