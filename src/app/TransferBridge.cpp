#include "app/TransferBridge.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

TransferBridge::TransferBridge(QObject &receiver, Asker ask)
    : m_receiver(receiver)
    , m_ask(std::move(ask))
{
}

void TransferBridge::begin()
{
    std::lock_guard lock(m_mutex);
    m_cancel = false;
    m_abandoned = false;
    m_shown = Shown();
}

TransferBridge::Shown TransferBridge::takeShown()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_shown, Shown());
}

void TransferBridge::abandon()
{
    std::lock_guard lock(m_mutex);
    m_cancel = true;
    m_abandoned = true;
    m_answered.notify_all();
    m_released.notify_all();
}

void TransferBridge::hold()
{
    std::lock_guard lock(m_mutex);
    m_held = true;
}

void TransferBridge::release()
{
    std::function<void()> question;
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
        question = std::exchange(m_heldQuestion, {});
        m_released.notify_all();
    }
    if (question)
        QMetaObject::invokeMethod(&m_receiver, std::move(question), Qt::QueuedConnection);
}

void TransferBridge::waitWhileHeld()
{
    if (!m_held)
        return;
    std::unique_lock lock(m_mutex);
    m_released.wait(lock, [this] { return !m_held || m_abandoned; });
}

bool TransferBridge::cancelRequested()
{
    waitWhileHeld();
    return m_cancel;
}

void TransferBridge::transferStarted()
{
    // The piece list starts afresh and the bar runs over the whole transfer.
    std::lock_guard lock(m_mutex);
    m_shown.clearList = true;
    m_shown.rows.clear();
    m_shown.selection.reset();
    m_shown.progressRange = TransferProgressMaximum;
}

void TransferBridge::progressed(int position, qint64, qint64)
{
    std::lock_guard lock(m_mutex);
    m_shown.progress = position;
}

void TransferBridge::pieceStarted(int piece, const QString &path, qint64 size)
{
    // The piece's path goes to the status bar, its size to a new row of the
    // list, which is selected.
    waitWhileHeld();
    std::lock_guard lock(m_mutex);
    m_shown.path = path;
    m_shown.rows.append(QString::number(size));
    m_shown.selection = piece - 1;
}

void TransferBridge::pieceFinished(int)
{
    waitWhileHeld();
}

void TransferBridge::piecesEnded(bool allTransferred)
{
    // What follows the pieces (the checks, the deletion of the big file)
    // waits too.
    waitWhileHeld();
    // After a failure the last piece's row stays selected.
    if (!allTransferred)
        return;
    std::lock_guard lock(m_mutex);
    m_shown.selection = -1;
}

TransferUi::Answer TransferBridge::askYesNo(const QString &text, const QString &caption, Icon icon)
{
    return ask(text, caption, icon, false);
}

TransferUi::Answer TransferBridge::askYesNoDefaultNo(const QString &text, const QString &caption, Icon icon)
{
    return ask(text, caption, icon, true);
}

TransferUi::Answer TransferBridge::ask(const QString &text, const QString &caption, Icon icon, bool noIsDefault)
{
    if (QThread::currentThread() == m_receiver.thread())
        return m_ask(text, caption, icon, noIsDefault);

    waitWhileHeld();
    std::unique_lock lock(m_mutex);
    if (m_abandoned)
        return Answer::No;
    const unsigned question = ++m_question;
    m_answer.reset();
    QMetaObject::invokeMethod(
        &m_receiver,
        [this, text, caption, icon, noIsDefault, question] {
            askOnWindowThread(question, text, caption, icon, noIsDefault);
        },
        Qt::QueuedConnection);
    m_answered.wait(lock, [this] { return m_answer.has_value() || m_abandoned; });
    return m_answer.value_or(Answer::No);
}

void TransferBridge::askOnWindowThread(unsigned question, const QString &text, const QString &caption,
                                       Icon icon, bool noIsDefault)
{
    {
        // Held: the window is asking something of its own, which comes first.
        std::lock_guard lock(m_mutex);
        if (m_held) {
            m_heldQuestion = [this, question, text, caption, icon, noIsDefault] {
                askOnWindowThread(question, text, caption, icon, noIsDefault);
            };
            return;
        }
    }
    // A question that could not be asked counts as No: the engine must not
    // wait for ever.
    Answer answer = Answer::No;
    try {
        answer = m_ask(text, caption, icon, noIsDefault);
    } catch (...) {
    }
    std::lock_guard answered(m_mutex);
    if (question == m_question) {
        m_answer = answer;
        m_answered.notify_all();
    }
}
