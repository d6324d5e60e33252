#pragma once

#include <QDialog>

#include <memory>
#include <vector>

class DialogServices;
class QEvent;
class QFile;
class QListWidget;
class QPushButton;
class QTemporaryDir;

// The How It Works viewer: lists the built-in guide in the language in force
// each time it becomes the active window, and hands the same guide to a text
// editor as a file that exists while the editor runs (or, handed to the
// desktop's opener, until the viewer goes). An editor still open when the
// program ends keeps running with its file; a later start removes the file
// once that editor has ended. Shown without blocking the main
// window, and nothing waits for the editor. Holds an open file only while
// the guide is being written, and the private folders of the guide files
// still shown; the editor is started through the program's dialog services.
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
    void removeGuideFolder(const QTemporaryDir *folder);

    DialogServices &m_dialogs;
    std::unique_ptr<QFile> m_guideFile;
    struct GuideFolder
    {
        std::unique_ptr<QTemporaryDir> folder;
        bool inEditor = false;   // shown by an editor whose end is awaited
    };
    std::vector<GuideFolder> m_guideFolders;
};
