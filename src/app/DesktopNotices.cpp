/*
 * Tells the desktop over D-Bus how long work is going and that it has ended. WorkNotice decides
 * what is worth telling: it turns positions into whole percents and asks for a notice only after
 * long work with the window inactive. DBusDesktopNotices carries that out without waiting for
 * replies: notify may first ask for the server's capabilities, send passes the notice on, and the
 * number in the reply links a later click to its folder through m_folders. Without a bus
 * connection it does nothing.
 */
#include "app/DesktopNotices.h"

#include "i18n/MessageTexts.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <chrono>

namespace {

const QString NotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString NotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString OpenFolderAction = QStringLiteral("open-folder");
constexpr int OpenFolderText = 953;

QDBusMessage notificationsCall(const QString &method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(NotificationsService, NotificationsPath,
                                                       NotificationsService, method);
    call.setAutoStartService(true);
    return call;
}

} // namespace

DBusDesktopNotices::DBusDesktopNotices(const QString &desktopId, const QDBusConnection &bus)
    : openFolder([](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); })
    , m_desktopId(desktopId)
    , m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    // QtDBus finds these slots by their signature text at run time, so renaming one or changing
    // its parameters still compiles but cuts the connection.
    m_bus.connect(NotificationsService, NotificationsPath, NotificationsService, QStringLiteral("ActionInvoked"),
                  this, SLOT(actionInvoked(uint, QString)));
    m_bus.connect(NotificationsService, NotificationsPath, NotificationsService,
                  QStringLiteral("NotificationClosed"), this, SLOT(notificationClosed(uint, uint)));
}

void DBusDesktopNotices::notify(const QString &summary, const QString &body, const QString &folder)
{
    if (!m_bus.isConnected())
        return;
    // In the language of the moment, whenever the server answers.
    Notice notice{Msg(72), summary, body, folder, Msg(OpenFolderText)};
    if (folder.isEmpty())
        return send(notice, false);
    // Whether the server shows actions decides whether the notice offers one.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notificationsCall(QStringLiteral("GetCapabilities"))), this);
    // The notice is captured by value, since notify has long returned when the reply comes. A
    // failed query counts as a server without actions, so the notice is still sent.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, notice] {
        const QDBusPendingReply<QStringList> capabilities = *watcher;
        send(notice, capabilities.isValid() && capabilities.value().contains(QStringLiteral("actions")));
        watcher->deleteLater();
    });
}

void DBusDesktopNotices::send(const Notice &notice, bool withAction)
{
    QDBusMessage call = notificationsCall(QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), m_desktopId);
    // Actions go as pairs of key and label; the key is what comes back in ActionInvoked. The
    // explicit uint and int further down matter as well, because the argument types form the
    // call's D-Bus signature.
    const QStringList actions = withAction ? QStringList{OpenFolderAction, notice.action} : QStringList();
    call << notice.program   // app_name
         << uint(0)          // replaces_id
         << m_desktopId      // app_icon: the program's icon in the icon theme
         << notice.summary << notice.body
         << actions
         << hints
         << int(-1);         // expire_timeout: the server's own
    if (!withAction) {
        m_bus.send(call);
        return;
    }
    // The notice's number, to know which folder its action opens.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, folder = notice.folder] {
        const QDBusPendingReply<uint> id = *watcher;
        if (id.isValid())
            m_folders.insert(id.value(), folder);
        watcher->deleteLater();
    });
}

// The signal may concern another program's notice, so unknown numbers are ignored. The folder is
// copied before the erase invalidates the iterator, and the entry is gone before the folder opens,
// so a repeated signal does nothing.
void DBusDesktopNotices::actionInvoked(uint id, const QString &action)
{
    const auto found = m_folders.constFind(id);
    if (found == m_folders.cend() || action != OpenFolderAction)
        return;
    const QString folder = found.value();
    m_folders.erase(found);
    if (openFolder)
        openFolder(folder);
}

void DBusDesktopNotices::notificationClosed(uint id, uint)
{
    // Forgets notices closed without a click, which would otherwise pile up in m_folders.
    m_folders.remove(id);
}

void DBusDesktopNotices::showProgress(std::optional<double> fraction)
{
    if (!m_bus.isConnected())
        return;
    // The object path is the id with slashes for dots: "org.example.App" gives "/org/example/App".
    // D-Bus allows only letters, digits and underscores between the slashes, so a hyphen in the id
    // would make the path invalid.
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1Char('/') + QString(m_desktopId).replace(QLatin1Char('.'), QLatin1Char('/')),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), fraction.value_or(0.0));
    properties.insert(QStringLiteral("progress-visible"), fraction.has_value());
    signal << QStringLiteral("application://") + m_desktopId + QStringLiteral(".desktop") << properties;
    m_bus.send(signal);
}

// Keeps only a pointer to notices, which must outlive this object. An empty clock means the steady
// system clock; one passed in has to count milliseconds too.
WorkNotice::WorkNotice(DesktopNotices &notices, Clock clock)
    : m_notices(&notices)
    , m_clock(std::move(clock))
{
}

qint64 WorkNotice::now() const
{
    if (m_clock)
        return m_clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void WorkNotice::begun()
{
    m_running = true;
    m_started = now();
    m_shownPercent = 0;
    m_notices->showProgress(0.0);
}

void WorkNotice::progress(int position, int maximum)
{
    if (!m_running || maximum <= 0)
        return;
    // Widened before multiplying, as position * 100 overflows an int from about 21.5 million on.
    // Position 1 of 3 gives 33 and is shown as 0.33; a repeat of the same percent sends nothing,
    // which keeps bus traffic low.
    const int percent = int(qBound(qint64(0), qint64(position) * 100 / maximum, qint64(100)));
    if (percent == m_shownPercent)
        return;
    m_shownPercent = percent;
    m_notices->showProgress(double(percent) / 100);
}

void WorkNotice::ended(const QString &summary, const QString &how, bool windowActive,
                       const QString &folder)
{
    // A second call, or one without begun, has no effect. The progress is hidden in any case,
    // while the notice needs more than LongWorkMilliseconds since begun.
    if (!m_running)
        return;
    m_running = false;
    m_notices->showProgress(std::nullopt);
    if (!windowActive && now() - m_started > LongWorkMilliseconds)
        m_notices->notify(summary, how, folder);
}
