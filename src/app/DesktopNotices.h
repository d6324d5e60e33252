#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <optional>

// What the window tells the desktop besides its own widgets: a notification,
// and the progress on its task-bar entry. The window goes through this
// interface so that a test can put its own in place.
class DesktopNotices
{
public:
    virtual ~DesktopNotices() = default;
    // A notification with a summary and a body.
    virtual void notify(const QString &summary, const QString &body) = 0;
    // The task-bar entry's progress from 0 to 1; nothing hides it.
    virtual void showProgress(std::optional<double> fraction) = 0;
};

// The freedesktop notification service and the launcher-entry signal that
// docks and task bars (KDE Plasma, Ubuntu's dock, Dash to Dock) read, on the
// session bus. Where there is no session bus both do nothing, silently; a
// desktop without those services simply ignores the messages. Nothing waits
// for an answer.
class DBusDesktopNotices : public DesktopNotices
{
public:
    // desktopId: the desktop entry's name without ".desktop".
    explicit DBusDesktopNotices(const QString &desktopId,
                                const QDBusConnection &bus = QDBusConnection::sessionBus());

    void notify(const QString &summary, const QString &body) override;
    void showProgress(std::optional<double> fraction) override;

private:
    QString m_desktopId;
    QDBusConnection m_bus;
};

// When to tell the desktop what: the task-bar progress while a split or join
// runs (sent when it has moved by a percent), and at the end, when the work
// took longer than a few seconds and the window is not the active one, a
// notification of how it ended.
class WorkNotice
{
public:
    // Milliseconds since any fixed moment.
    using Clock = std::function<qint64()>;
    static constexpr qint64 LongWorkMilliseconds = 5000;

    explicit WorkNotice(DesktopNotices &notices, Clock clock = {});

    void setNotices(DesktopNotices &notices) { m_notices = &notices; }
    void begun();
    void progress(int position, int maximum);
    // Hides the progress; notifies with summary and how when the work was
    // long and the window is not active. Does nothing when no work had begun.
    void ended(const QString &summary, const QString &how, bool windowActive);
    bool running() const { return m_running; }

private:
    qint64 now() const;

    DesktopNotices *m_notices;
    Clock m_clock;
    bool m_running = false;
    qint64 m_started = 0;
    int m_shownPercent = -1;
};
