/*
 * Turns the course of a long job into desktop messages on D-Bus. The caller reports through begun,
 * progress and ended; WorkNotice decides what is worth sending and passes it to the DesktopNotices
 * it points to but doesn't own, which must therefore outlive it.
 */
#include "DesktopNotices.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include <chrono>

DBusDesktopNotices::DBusDesktopNotices(const QString &desktopId, const QDBusConnection &bus)
    : m_desktopId(desktopId)
    , m_bus(bus)
{
}

void DBusDesktopNotices::notify(const QString &summary, const QString &body)
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), m_desktopId);
    call << summary          // app_name
         << uint(0)          // replaces_id
         << m_desktopId      // app_icon: the program's icon in the icon theme
         << summary << body
         << QStringList()    // actions
         << hints
         << int(-1);         // expire_timeout: the server's own
    // Lets the bus start the notification service if it isn't running yet.
    call.setAutoStartService(true);
    m_bus.send(call);
}

void DBusDesktopNotices::showProgress(std::optional<double> fraction)
{
    if (!m_bus.isConnected())
        return;
    // An object path can't contain dots, so an id such as org.example.App becomes
    // /org/example/App.
    QDBusMessage signal = QDBusMessage::createSignal(
        QLatin1Char('/') + QString(m_desktopId).replace(QLatin1Char('.'), QLatin1Char('/')),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), fraction.value_or(0.0));
    properties.insert(QStringLiteral("progress-visible"), fraction.has_value());
    signal << QStringLiteral("application://") + m_desktopId + QStringLiteral(".desktop") << properties;
    m_bus.send(signal);
}

WorkNotice::WorkNotice(DesktopNotices &notices, Clock clock)
    : m_notices(&notices)
    , m_clock(std::move(clock))
{
}

qint64 WorkNotice::now() const
{
    // Without a given clock the steady one is used, so setting the system time can't distort the
    // duration.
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
    // Multiplies in 64 bits, since a position above about 21 million times 100 would overflow an
    // int. 1 of 3 gives 33, and a position past the maximum stays at 100.
    const int percent = int(qBound(qint64(0), qint64(position) * 100 / maximum, qint64(100)));
    if (percent == m_shownPercent)
        return;
    m_shownPercent = percent;
    m_notices->showProgress(double(percent) / 100);
}

void WorkNotice::ended(const QString &summary, const QString &how, bool windowActive)
{
    if (!m_running)
        return;
    // Cleared first, so a second call does nothing.
    m_running = false;
    m_notices->showProgress(std::nullopt);
    // Work of exactly 5000 milliseconds brings no notification; 5001 does.
    if (!windowActive && now() - m_started > LongWorkMilliseconds)
        m_notices->notify(summary, how);
}
