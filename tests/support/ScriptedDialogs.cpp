#include "ScriptedDialogs.h"

#include <QFile>

QList<ScriptedDialogs::Request> ScriptedDialogs::messages() const
{
    QList<Request> boxes;
    for (const Request &request : requests) {
        if (request.kind == Kind::Message)
            boxes.append(request);
    }
    return boxes;
}

QList<ScriptedDialogs::Request> ScriptedDialogs::editorRuns() const
{
    QList<Request> runs;
    for (const Request &request : requests) {
        if (request.kind == Kind::Editor)
            runs.append(request);
    }
    return runs;
}

void ScriptedDialogs::message(const QString &caption, const QString &text, Icon icon)
{
    requests.append({Kind::Message, caption, text, icon, {}, {}, {}, {}, {}});
    if (whileOpen)
        whileOpen(requests.last());
}

void ScriptedDialogs::about(const QString &caption, const QString &text, const QString &aboutQt)
{
    Request box{Kind::About, caption, text, Icon::None, {}, {}, {}, {}, {}};
    box.extraButton = aboutQt;
    requests.append(box);
    if (whileOpen)
        whileOpen(requests.last());
}

bool ScriptedDialogs::askYesNo(const QString &caption, const QString &text, Icon icon)
{
    requests.append({Kind::YesNo, caption, text, icon, {}, {}, {}, {}, {}});
    if (whileOpen)
        whileOpen(requests.last());
    return yesNoAnswers.isEmpty() ? true : yesNoAnswers.takeFirst();
}

bool ScriptedDialogs::askYesNoDefaultNo(const QString &caption, const QString &text, Icon icon)
{
    Request request{Kind::YesNo, caption, text, icon, {}, {}, {}, {}, {}};
    request.noIsDefault = true;
    requests.append(request);
    if (whileOpen)
        whileOpen(requests.last());
    return yesNoAnswers.isEmpty() ? true : yesNoAnswers.takeFirst();
}

std::optional<QString> ScriptedDialogs::openFile(const QString &title, const QString &filter,
                                                 const QString &folder)
{
    requests.append({Kind::OpenFile, title, {}, Icon::None, filter, folder, {}, {}, {}});
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
}

std::optional<QString> ScriptedDialogs::saveFile(const QString &title, const QString &filter,
                                                 const QString &folder,
                                                 const QString &proposedName)
{
    requests.append({Kind::SaveFile, title, {}, Icon::None, filter, folder, proposedName, {}, {}});
    return fileAnswers.isEmpty() ? std::nullopt : fileAnswers.takeFirst();
}

DialogServices::Opened ScriptedDialogs::openForReading(const QString &file,
                                                      std::function<void()> ended)
{
    Request request{Kind::Editor, {}, {}, Icon::None, {}, {}, {}, file, {}};
    QFile shown(file);
    if (shown.open(QIODevice::ReadOnly))
        request.content = shown.readAll();
    requests.append(request);
    const Opened opened = openAnswers.isEmpty() ? Opened::InEditor : openAnswers.takeFirst();
    if (opened == Opened::InEditor)
        m_editorEnds.append(std::move(ended));
    return opened;
}

void ScriptedDialogs::endEditor()
{
    if (m_editorEnds.isEmpty())
        return;
    const std::function<void()> ended = m_editorEnds.takeFirst();
    if (ended)
        ended();
}
