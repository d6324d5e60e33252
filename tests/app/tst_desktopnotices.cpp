#include "app/DesktopNotices.h"
#include "i18n/Help.h"
#include "i18n/MessageTexts.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVariantMap>

#include <optional>

// The notice when long work ends and the task-bar progress: when each is
// sent (against a substitute), and what reaches a session bus (a private
// dbus-daemon with a notification service of the test's own).
class TestDesktopNotices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Help().FillCatalogue(QStringLiteral(".Snabbed_")); }
    void noticeOnlyForLongWorkInTheBackground_data();
    void noticeOnlyForLongWorkInTheBackground();
    void progressMovesByPercents();
    void nothingBeforeWorkBegins();
    void withoutASessionBusNothingHappens();
    void messagesOnASessionBus_data();
    void messagesOnASessionBus();
};

namespace {

struct Recorder : DesktopNotices
{
    QList<std::pair<QString, QString>> notices;
    QStringList folders;
    QList<std::optional<double>> progress;
    void notify(const QString &summary, const QString &body, const QString &folder) override
    {
        notices.append({summary, body});
        folders.append(folder);
    }
    void showProgress(std::optional<double> fraction) override { progress.append(fraction); }
};

} // namespace

void TestDesktopNotices::noticeOnlyForLongWorkInTheBackground_data()
{
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("noticed");
    QTest::newRow("long, in the background") << qint64(5001) << false << true;
    QTest::newRow("long, window active") << qint64(60000) << true << false;
    QTest::newRow("short, in the background") << qint64(5000) << false << false;
    QTest::newRow("short, window active") << qint64(100) << true << false;
}

void TestDesktopNotices::noticeOnlyForLongWorkInTheBackground()
{
    QFETCH(qint64, milliseconds);
    QFETCH(bool, active);
    QFETCH(bool, noticed);
    Recorder recorder;
    qint64 now = 1000;
    WorkNotice notice(recorder, [&] { return now; });
    notice.begun();
    QVERIFY(notice.running());
    now += milliseconds;
    notice.ended(QStringLiteral("Setup.exe"), QStringLiteral("The file has been split!"), active,
                 QStringLiteral("/media/stick"));
    QVERIFY(!notice.running());
    QCOMPARE(recorder.notices.size(), noticed ? 1 : 0);
    if (noticed) {
        QCOMPARE(recorder.notices.first(),
                 std::make_pair(QStringLiteral("Setup.exe"), QStringLiteral("The file has been split!")));
        QCOMPARE(recorder.folders, QStringList{QStringLiteral("/media/stick")});
    }
    // The task bar shows 0 at the start and nothing at the end, either way.
    QCOMPARE(recorder.progress, (QList<std::optional<double>>{0.0, std::nullopt}));

    // Ending twice says nothing more.
    notice.ended(QStringLiteral("x"), QStringLiteral("y"), false);
    QCOMPARE(recorder.notices.size(), noticed ? 1 : 0);
    QCOMPARE(recorder.progress.size(), 2);
}

void TestDesktopNotices::progressMovesByPercents()
{
    Recorder recorder;
    WorkNotice notice(recorder, [] { return qint64(0); });
    notice.begun();
    for (int position : {0, 5, 9, 10, 15, 500, 999, 1000, 1000})
        notice.progress(position, 1000);
    notice.progress(3, 0);   // no range: nothing
    QCOMPARE(recorder.progress, (QList<std::optional<double>>{0.0, 0.01, 0.5, 0.99, 1.0}));
}

void TestDesktopNotices::nothingBeforeWorkBegins()
{
    Recorder recorder;
    WorkNotice notice(recorder);
    notice.progress(500, 1000);
    notice.ended(QStringLiteral("x"), QStringLiteral("y"), false);
    QVERIFY(recorder.progress.isEmpty() && recorder.notices.isEmpty());
}

void TestDesktopNotices::withoutASessionBusNothingHappens()
{
    // The tests run with DBUS_SESSION_BUS_ADDRESS=disabled:, as a desktop
    // without a session bus would.
    const QDBusConnection bus = QDBusConnection::connectToBus(QStringLiteral("disabled:"), QStringLiteral("none"));
    QVERIFY(!bus.isConnected());
    DBusDesktopNotices notices(QStringLiteral("se.tovrik.TheFileSnabber"), bus);
    notices.showProgress(0.5);
    notices.notify(QStringLiteral("Setup.exe"), QStringLiteral("The file has been split!"), QStringLiteral("/d"));
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

namespace {

// A notification service as a desktop runs it, that keeps what it was told.
class NotificationService : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit NotificationService(QObject *parent) : QDBusAbstractAdaptor(parent) {}
    QList<QVariantList> calls;
    QStringList capabilities;

public slots:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        calls.append({appName, replacesId, appIcon, summary, body, actions, hints, timeout});
        return uint(calls.size());
    }
};

class LauncherListener : public QObject
{
    Q_OBJECT
public:
    QList<QDBusMessage> updates;
public slots:
    void update(const QDBusMessage &message) { updates.append(message); }
};

} // namespace

void TestDesktopNotices::messagesOnASessionBus_data()
{
    QTest::addColumn<bool>("actions");
    QTest::newRow("a server with actions") << true;
    QTest::newRow("a server without actions") << false;
}

// The notice names the file and, where the server shows actions, offers the
// folder, which opens when the user picks the action of that notice.
void TestDesktopNotices::messagesOnASessionBus()
{
    QFETCH(bool, actions);
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("no dbus-daemon to run a private session bus");
    QProcess bus;
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    QVERIFY(bus.waitForStarted());
    QVERIFY(bus.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    QVERIFY2(!address.isEmpty(), "no bus address");

    {
        QDBusConnection desktop = QDBusConnection::connectToBus(address, QStringLiteral("desktop"));
        QVERIFY(desktop.isConnected());
        QObject serviceObject;
        auto *service = new NotificationService(&serviceObject);
        service->capabilities = actions ? QStringList{QStringLiteral("body"), QStringLiteral("actions")}
                                        : QStringList{QStringLiteral("body")};
        QVERIFY(desktop.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &serviceObject));
        QVERIFY(desktop.registerService(QStringLiteral("org.freedesktop.Notifications")));
        LauncherListener listener;
        QVERIFY(desktop.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                QStringLiteral("Update"), &listener, SLOT(update(QDBusMessage))));

        QDBusConnection program = QDBusConnection::connectToBus(address, QStringLiteral("program"));
        QVERIFY(program.isConnected());
        DBusDesktopNotices notices(QStringLiteral("se.tovrik.TheFileSnabber"), program);
        QStringList opened;
        notices.openFolder = [&opened](const QString &folder) { opened.append(folder); };
        notices.showProgress(0.25);
        notices.showProgress(std::nullopt);
        LanguageIndex = 1;
        notices.notify(QStringLiteral("Setup.exe"), QStringLiteral("The file has been split!"),
                       QStringLiteral("/media/stick"));
        LanguageIndex = 0;

        QTRY_COMPARE(service->calls.size(), 1);
        const QVariantList call = service->calls.first();
        QCOMPARE(call.at(0).toString(), QStringLiteral("Filsnabbaren"));
        QCOMPARE(call.at(2).toString(), QStringLiteral("se.tovrik.TheFileSnabber"));
        QCOMPARE(call.at(3).toString(), QStringLiteral("Setup.exe"));
        QCOMPARE(call.at(4).toString(), QStringLiteral("The file has been split!"));
        QCOMPARE(call.at(5).toStringList(),
                 actions ? QStringList({QStringLiteral("open-folder"), QStringLiteral("Öppna mappen")}) : QStringList());

        // An action of another notice opens nothing; this one's opens the folder once.
        const auto invoke = [&](uint id) {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                             QStringLiteral("org.freedesktop.Notifications"),
                                                             QStringLiteral("ActionInvoked"));
            signal << id << QStringLiteral("open-folder");
            QVERIFY(desktop.send(signal));
        };
        invoke(7);
        invoke(1);
        invoke(1);
        if (actions)
            QTRY_COMPARE(opened, QStringList{QStringLiteral("/media/stick")});
        QTest::qWait(100);
        QCOMPARE(opened, actions ? QStringList{QStringLiteral("/media/stick")} : QStringList());
        QCOMPARE(call.at(6).toMap().value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("se.tovrik.TheFileSnabber"));

        QTRY_COMPARE(listener.updates.size(), 2);
        for (int n = 0; n < 2; ++n) {
            const QDBusMessage &update = listener.updates.at(n);
            QCOMPARE(update.path(), QStringLiteral("/se/tovrik/TheFileSnabber"));
            QCOMPARE(update.arguments().at(0).toString(),
                     QStringLiteral("application://se.tovrik.TheFileSnabber.desktop"));
        }
        const auto properties = [&](int n) {
            return qdbus_cast<QVariantMap>(listener.updates.at(n).arguments().at(1));
        };
        QCOMPARE(properties(0).value(QStringLiteral("progress")).toDouble(), 0.25);
        QCOMPARE(properties(0).value(QStringLiteral("progress-visible")).toBool(), true);
        QCOMPARE(properties(1).value(QStringLiteral("progress-visible")).toBool(), false);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    bus.terminate();
    bus.waitForFinished();
}

QTEST_GUILESS_MAIN(TestDesktopNotices)

#include "tst_desktopnotices.moc"
