#pragma once

#include "dialogs/DialogServices.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Dialog services for tests: records every box and file dialog that was asked
// for and answers from a script. An unscripted question is answered Yes, an
// unscripted file dialog is cancelled.
class ScriptedDialogs : public DialogServices
{
public:
    enum class Kind { Message, YesNo, OpenFile, SaveFile, Editor, About };

    struct Request
    {
        Kind kind;
        QString caption;      // box caption or dialog title
        QString text;         // box text
        Icon icon = Icon::None;
        QString filter;
        QString folder;
        QString proposedName;
        QString file;          // the file handed to the editor
        QByteArray content;    // that file's bytes while the editor ran
        bool noIsDefault = false;   // a question that Enter answers No
        QString extraButton{};      // the About box's button for Qt's own box
    };

    QList<Request> requests;
    // Runs while a box (an OK box or a Yes/No question) is open, before it
    // is answered.
    std::function<void(const Request &box)> whileOpen;

    // Answers, used in order.
    QList<bool> yesNoAnswers;
    QList<std::optional<QString>> fileAnswers;

    void answerYes(int times = 1) { for (int i = 0; i < times; ++i) yesNoAnswers.append(true); }
    void answerNo() { yesNoAnswers.append(false); }
    void answerFile(const QString &path) { fileAnswers.append(path); }
    void cancelFile() { fileAnswers.append(std::nullopt); }

    QList<Request> messages() const;   // only the OK boxes
    QList<Request> editorRuns() const;
    const Request &last() const { return requests.last(); }
    void clear() { requests.clear(); }

    void message(const QString &caption, const QString &text, Icon icon) override;
    bool askYesNo(const QString &caption, const QString &text, Icon icon) override;
    bool askYesNoDefaultNo(const QString &caption, const QString &text, Icon icon) override;
    void about(const QString &caption, const QString &text, const QString &aboutQt) override;
    std::optional<QString> openFile(const QString &title, const QString &filter,
                                    const QString &folder) override;
    std::optional<QString> saveFile(const QString &title, const QString &filter,
                                    const QString &folder, const QString &proposedName) override;
    Opened openForReading(const QString &file, std::function<void()> ended) override;

    // How files handed to openForReading are opened, in order; unscripted,
    // in an editor that stays open until endEditor().
    QList<Opened> openAnswers;
    // Ends the oldest editor still open.
    void endEditor();
    qsizetype editorsOpen() const { return m_editorEnds.size(); }

private:
    QList<std::function<void()>> m_editorEnds;
};
