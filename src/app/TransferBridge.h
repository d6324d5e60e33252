#pragma once

#include "transfer/TransferUi.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

class QObject;

// Stands between the transfer engine, which runs on a worker thread, and the
// main window, which lives on the user-interface thread. What the engine
// tells (the pieces begun, the progress) is collected here as the window
// shows it, and taken by the window once a frame; a question
// of the engine waits here until the window has asked it on its own thread
// and has the answer. The cancel request is set by the window and read by the
// engine after every chunk. While the window holds the transfer (it asks the
// user something of its own), the engine waits at its next chunk, piece or
// question until the window lets it go on. Owns no widget.
class TransferBridge : public TransferUi
{
public:
    // What the engine has shown since the window last looked.
    struct Shown
    {
        std::optional<int> progressRange;
        std::optional<int> progress;
        std::optional<QString> path;
        bool clearList = false;
        QStringList rows;
        std::optional<int> selection;   // -1 for none
    };

    // What the window does with a question, on its own thread, before the
    // engine goes on; noIsDefault: Enter answers No.
    using Asker = std::function<Answer(const QString &text, const QString &caption, Icon icon, bool noIsDefault)>;

    // receiver: the window, whose thread asks the questions.
    TransferBridge(QObject &receiver, Asker ask);

    // A new transfer: no cancel request, nothing waiting to be shown.
    void begin();
    Shown takeShown();
    void requestCancel() { m_cancel = true; }
    // The window is going away: every question now open or still to come is
    // answered No, and the engine is asked to stop.
    void abandon();
    // Called on the window's thread: the engine waits at its next chunk,
    // piece or question from hold() until release(). A question of the
    // engine that reaches the window meanwhile is asked after release().
    void hold();
    void release();

    void transferStarted() override;
    void progressed(int position, qint64 bytesDone, qint64 bytesTotal) override;
    void pieceStarted(int piece, const QString &path, qint64 size) override;
    void piecesEnded(bool allTransferred) override;
    Answer askYesNo(const QString &text, const QString &caption, Icon icon) override;
    // A question whose Yes is the risky answer, asked by the window of its
    // own on the engine's behalf: Enter answers No.
    Answer askYesNoDefaultNo(const QString &text, const QString &caption, Icon icon);
    void pieceFinished(int piece) override;
    bool cancelRequested() override;

private:
    // On the engine's thread: waits while the window holds the transfer.
    void waitWhileHeld();
    Answer ask(const QString &text, const QString &caption, Icon icon, bool noIsDefault);
    // On the window's thread: asks question number `question` unless the
    // transfer is held, in which case it is asked once it is released.
    void askOnWindowThread(unsigned question, const QString &text, const QString &caption, Icon icon,
                           bool noIsDefault);

    QObject &m_receiver;
    Asker m_ask;
    std::atomic<bool> m_cancel = false;

    std::mutex m_mutex;
    Shown m_shown;
    std::condition_variable m_answered;
    bool m_abandoned = false;
    unsigned m_question = 0;          // number of the question now waiting
    std::optional<Answer> m_answer;   // its answer, once the window has it
    std::atomic<bool> m_held = false;
    std::condition_variable m_released;
    std::function<void()> m_heldQuestion;   // a question that came while held
};
