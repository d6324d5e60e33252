#pragma once

#include <QList>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QPushButton;
class QUrl;
class QWidget;

// Keeps two letters' room at each end of a push button's text, so that no
// language's caption touches the button's edges.
void KeepRoomAroundText(QPushButton &button);

// Every message box and file dialog of the program, and the start of the text
// editor, go through this interface, so that tests can answer them from a
// script. Filters are given as the catalogue writes them, "description|pattern".
class DialogServices
{
public:
    enum class Icon { None, Information, Warning, Error, Question };

    virtual ~DialogServices() = default;

    // A box with an OK button.
    virtual void message(const QString &caption, const QString &text, Icon icon) = 0;
    // A box with Yes and No; true for Yes.
    virtual bool askYesNo(const QString &caption, const QString &text, Icon icon) = 0;
    // The same box with No as the answer that Enter gives: for the questions
    // whose Yes replaces or removes files that are already there.
    virtual bool askYesNoDefaultNo(const QString &caption, const QString &text, Icon icon) = 0;
    // The chosen file's full native path, or nothing when cancelled.
    virtual std::optional<QString> openFile(const QString &title, const QString &filter,
                                            const QString &folder) = 0;
    // The chosen full native path, or nothing when cancelled; never asks about
    // an existing file.
    virtual std::optional<QString> saveFile(const QString &title, const QString &filter,
                                            const QString &folder,
                                            const QString &proposedName) = 0;
    // The About box: the program's icon, text as rich text whose links open
    // in the browser, OK, and a button aboutQt that shows Qt's own About box.
    virtual void about(const QString &caption, const QString &text, const QString &aboutQt) = 0;
    // How openForReading opened a file.
    enum class Opened { InEditor, ByDesktop, NotOpened };
    // Opens the file for reading and returns at once: in a graphical text
    // editor, whose end is then reported through ended (on this thread); or,
    // with no editor at hand, by the desktop's opener, which reports no end.
    // ended is never called for the other two answers.
    virtual Opened openForReading(const QString &file, std::function<void()> ended) = 0;
};

// The real dialogs: QMessageBox and the widget-based QFileDialog.
class QtDialogServices : public DialogServices
{
public:
    explicit QtDialogServices(QWidget *parent = nullptr) : m_parent(parent) {}
    // Editors still open are left running.
    ~QtDialogServices() override;
    void setParent(QWidget *parent) { m_parent = parent; }

    void message(const QString &caption, const QString &text, Icon icon) override;
    bool askYesNo(const QString &caption, const QString &text, Icon icon) override;
    bool askYesNoDefaultNo(const QString &caption, const QString &text, Icon icon) override;
    void about(const QString &caption, const QString &text, const QString &aboutQt) override;
    std::optional<QString> openFile(const QString &title, const QString &filter,
                                    const QString &folder) override;
    std::optional<QString> saveFile(const QString &title, const QString &filter,
                                    const QString &folder, const QString &proposedName) override;
    // The first editor of editorCommands() found along PATH, started apart
    // from the program so that it outlives it, else the desktop's opener
    // (openUrl).
    Opened openForReading(const QString &file, std::function<void()> ended) override;
    // The desktop's opener; substitutable for tests.
    std::function<bool(const QUrl &)> openUrl;

    // "description|pattern" -> "description (pattern)"; several pairs become
    // several filters.
    static QString qtFilter(const QString &catalogueFilter);

    // The editors tried, in order: a program name and the options that keep
    // it running until its window is closed.
    struct EditorCommand
    {
        QString program;
        QStringList options;
    };
    static QList<EditorCommand> editorCommands();

private:
    bool ask(const QString &caption, const QString &text, Icon icon, bool noIsDefault);

    QWidget *m_parent;
    QList<QPointer<QObject>> m_editors;   // what watches each editor still open
};
