// Desktop notices against a stand-in notification service on a private session bus
// (tst_notices.sh starts the bus), on a connection of its own as a real service would be.
#include "platform/linux/FreedesktopNotifier.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QtTest>

using namespace ruvo;

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

struct Received {
    QString app, icon, title, body;
    QStringList actions;
    int timeout = 0;
};

// What a desktop's notification service offers, recording what it was asked.
class StandInService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<Received> shown;
    QList<uint> closedByCaller;
    uint nextId = 41;

public slots:
    uint Notify(const QString &app, uint, const QString &icon, const QString &title, const QString &body,
                const QStringList &actions, const QVariantMap &, int timeout)
    {
        shown << Received{app, icon, title, body, actions, timeout};
        return ++nextId;
    }
    void CloseNotification(uint id) { closedByCaller << id; }
};

void sendSignal(QDBusConnection &bus, const QString &name, const QVariantList &args)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, name);
    signal.setArguments(args);
    QVERIFY(bus.send(signal));
}

} // namespace

class TestNotices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void noServiceMeansNotShown();
    void showsClosesAndHearsBack();

private:
    QDBusConnection serviceBus() { return QDBusConnection::connectToBus(QDBusConnection::SessionBus, "stand-in"); }
};

void TestNotices::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run through tst_notices.sh, which starts the bus");
}

void TestNotices::noServiceMeansNotShown()
{
    platform::FreedesktopNotifier notifier(QDBusConnection::sessionBus(), "砚川工伴");
    std::optional<std::optional<quint32>> answer;
    notifier.show({"午休时间到", "起来走走"}, [&](std::optional<quint32> id) { answer = id; });
    QTRY_VERIFY(answer.has_value());
    QVERIFY(!answer->has_value());
    notifier.close(7); // nothing to close, no service: no harm
}

void TestNotices::showsClosesAndHearsBack()
{
    StandInService service;
    QDBusConnection bus = serviceBus();
    QVERIFY(bus.registerObject(kPath, &service, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(kService));

    platform::FreedesktopNotifier notifier(QDBusConnection::sessionBus(), "砚川工伴");
    QSignalSpy clicked(&notifier, &platform::DesktopNotifier::clicked);
    QSignalSpy closed(&notifier, &platform::DesktopNotifier::closed);
    std::optional<std::optional<quint32>> answer;
    notifier.show({"下班提醒", "今天辛苦了 🎉\n记得打卡"}, [&](std::optional<quint32> id) { answer = id; });
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, std::optional<quint32>(42));
    QCOMPARE(service.shown.size(), 1);
    QCOMPARE(service.shown[0].app, QStringLiteral("砚川工伴"));
    QCOMPARE(service.shown[0].title, QStringLiteral("下班提醒"));
    QCOMPARE(service.shown[0].body, QStringLiteral("今天辛苦了 🎉\n记得打卡"));
    QCOMPARE(service.shown[0].actions.value(0), QStringLiteral("default"));
    QCOMPARE(service.shown[0].timeout, -1);

    // The service reports a click on the notice's body, another action, and its end.
    sendSignal(bus, "ActionInvoked", {uint(42), QStringLiteral("other")});
    sendSignal(bus, "ActionInvoked", {uint(42), QStringLiteral("default")});
    sendSignal(bus, "NotificationClosed", {uint(42), uint(2)});
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked[0][0].value<quint32>(), 42u);
    QCOMPARE(closed[0][0].value<quint32>(), 42u);

    notifier.close(42);
    QTRY_COMPARE(service.closedByCaller, QList<uint>{42});
    bus.unregisterService(kService);
}

QTEST_GUILESS_MAIN(TestNotices)
#include "tst_notices.moc"
