#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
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
    // A notification with a summary and a body; where folder is given, it
    // offers to open that folder.
    virtual void notify(const QString &summary, const QString &body, const QString &folder) = 0;
    // The task-bar entry's progress from 0 to 1; nothing hides it.
    virtual void showProgress(std::optional<double> fraction) = 0;
};

// The freedesktop notification service and the launcher-entry signal that
// docks and task bars (KDE Plasma, Ubuntu's dock, Dash to Dock) read, on the
// session bus. Where there is no session bus both do nothing, silently; a
// desktop without those services simply ignores the messages. Nothing waits
// for an answer: a notice that offers a folder goes once the server has
// said whether it shows actions ("Open folder" where it does, the notice
// alone where it does not), and the folder opens when the user picks it.
class DBusDesktopNotices : public QObject, public DesktopNotices
{
    Q_OBJECT

public:
    // desktopId: the desktop entry's name without ".desktop".
    explicit DBusDesktopNotices(const QString &desktopId,
                                const QDBusConnection &bus = QDBusConnection::sessionBus());

    void notify(const QString &summary, const QString &body, const QString &folder) override;
    void showProgress(std::optional<double> fraction) override;

    // What opens a folder; the desktop's opener unless replaced (tests).
    std::function<void(const QString &folder)> openFolder;

private slots:
    void actionInvoked(uint id, const QString &action);
    void notificationClosed(uint id, uint reason);

private:
    struct Notice
    {
        QString program, summary, body, folder, action;
    };
    void send(const Notice &notice, bool withAction);

    QString m_desktopId;
    QDBusConnection m_bus;
    QHash<uint, QString> m_folders;   // the folder each notice still shown offers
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
    // Hides the progress; notifies with summary and how, offering folder,
    // when the work was long and the window is not active. Does nothing when
    // no work had begun.
    void ended(const QString &summary, const QString &how, bool windowActive,
               const QString &folder = QString());
    bool running() const { return m_running; }

private:
    qint64 now() const;

    DesktopNotices *m_notices;
    Clock m_clock;
    bool m_running = false;
    qint64 m_started = 0;
    int m_shownPercent = -1;
};
