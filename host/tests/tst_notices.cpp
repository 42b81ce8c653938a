// Desktop notices: the D-Bus side against a stand-in notification service on a private session
// bus (tst_notices.sh starts the bus), on a connection of its own as a real service would be;
// and the lifetime of each page notice between the page and the service.
#include "os/PageNotices.h"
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
    QStringList capabilities{"body", "actions"};

public slots:
    QStringList GetCapabilities() { return capabilities; }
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

// A page's notice that remembers what the page heard.
class FakeNotice final : public os::PageNotice {
public:
    FakeNotice(QString title, QString chain, QStringList &heard) : m_title(std::move(title)), m_chain(std::move(chain)), m_heard(heard) {}
    QString title() const override { return m_title; }
    QString body() const override { return m_title + " body"; }
    bool sameChain(const PageNotice &other) const override
    {
        return !m_chain.isEmpty() && m_chain == static_cast<const FakeNotice &>(other).m_chain;
    }
    void shown() override { m_heard << m_title + " shown"; }
    void clicked() override { m_heard << m_title + " clicked"; }
    void closed() override
    {
        m_heard << m_title + " closed";
        emit closedByPage(); // as the engine does once a notice is closed
    }

private:
    QString m_title, m_chain;
    QStringList &m_heard;
};

// A notification service that answers when the test says so.
class FakeNotifier final : public platform::DesktopNotifier {
public:
    struct Request {
        platform::DesktopNotice notice;
        Shown shown;
    };
    QList<Request> requests;
    QList<quint32> closedByUs;

    void show(const platform::DesktopNotice &notice, Shown shown) override { requests << Request{notice, std::move(shown)}; }
    void close(quint32 id) override { closedByUs << id; }
    void answer(int request, std::optional<quint32> id) { requests[request].shown(id); }
    void userClicks(quint32 id) { emit clicked(id); }
    void userDismisses(quint32 id) { emit closed(id); }
};

struct NoticeRig {
    QStringList heard;
    FakeNotifier *notifier = new FakeNotifier;
    os::PageNotices notices{std::unique_ptr<platform::DesktopNotifier>(notifier)};
    QPointer<os::PageNotice> add(const QString &title, const QString &chain = {})
    {
        auto notice = std::make_unique<FakeNotice>(title, chain, heard);
        QPointer<os::PageNotice> handle = notice.get();
        notices.present(std::move(notice));
        return handle;
    }
};

} // namespace

class TestNotices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void noServiceMeansNotShown();
    void showsClosesAndHearsBack();
    void bodyIsEscapedOnlyForAServiceThatReadsMarkup();

    void pageHearsShownClickedAndDismissed();
    void noServiceTellsThePageItIsGone();
    void closedByThePage();
    void sameChainReplaces();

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

void TestNotices::bodyIsEscapedOnlyForAServiceThatReadsMarkup()
{
    for (const bool markup : {false, true}) {
        StandInService service;
        if (markup)
            service.capabilities << "body-markup";
        QDBusConnection bus = serviceBus();
        QVERIFY(bus.registerObject(kPath, &service, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(kService));
        platform::FreedesktopNotifier notifier(QDBusConnection::sessionBus(), "砚川工伴");
        int answers = 0;
        notifier.show({"R&D <周会>", "R&D <周会> 3 > 2"}, [&](std::optional<quint32>) { ++answers; });
        notifier.show({"第二条", "a&b"}, [&](std::optional<quint32>) { ++answers; });
        QTRY_COMPARE(answers, 2);
        QCOMPARE(service.shown[0].title, QStringLiteral("R&D <周会>")); // the summary is plain text
        QCOMPARE(service.shown[0].body, markup ? QStringLiteral("R&amp;D &lt;周会&gt; 3 &gt; 2") : QStringLiteral("R&D <周会> 3 > 2"));
        QCOMPARE(service.shown[1].body, markup ? QStringLiteral("a&amp;b") : QStringLiteral("a&b"));
        bus.unregisterObject(kPath);
        bus.unregisterService(kService);
    }
}

void TestNotices::pageHearsShownClickedAndDismissed()
{
    NoticeRig rig;
    const auto notice = rig.add("午休");
    QCOMPARE(rig.notifier->requests.size(), 1);
    QCOMPARE(rig.notifier->requests[0].notice.title, QStringLiteral("午休"));
    QCOMPARE(rig.notifier->requests[0].notice.replaces, 0u);
    QVERIFY(rig.heard.isEmpty()); // not before the service has it
    rig.notifier->answer(0, 5);
    rig.notifier->userClicks(5);
    rig.notifier->userClicks(6); // another program's notice
    rig.notifier->userDismisses(5);
    rig.notifier->userDismisses(5); // already gone
    QCOMPARE(rig.heard, (QStringList{"午休 shown", "午休 clicked", "午休 closed"}));
    QVERIFY(rig.notifier->closedByUs.isEmpty()); // the service closed it itself
    QTRY_VERIFY(notice.isNull());
}

void TestNotices::noServiceTellsThePageItIsGone()
{
    NoticeRig rig;
    const auto notice = rig.add("下班");
    rig.notifier->answer(0, std::nullopt);
    QCOMPARE(rig.heard, QStringList{"下班 closed"});
    QTRY_VERIFY(notice.isNull());
}

void TestNotices::closedByThePage()
{
    NoticeRig rig;
    // Closed while the service has not answered yet: taken down as soon as it does.
    auto early = rig.add("早");
    emit early->closedByPage();
    rig.notifier->answer(0, 7);
    QCOMPARE(rig.notifier->closedByUs, QList<quint32>{7});
    // Closed once shown.
    auto late = rig.add("晚");
    rig.notifier->answer(1, 8);
    emit late->closedByPage();
    QCOMPARE(rig.notifier->closedByUs, (QList<quint32>{7, 8}));
    QCOMPARE(rig.heard, QStringList{"晚 shown"});
    QTRY_VERIFY(early.isNull() && late.isNull());
}

void TestNotices::sameChainReplaces()
{
    NoticeRig rig;
    auto first = rig.add("站起来 1", "stand");
    rig.notifier->answer(0, 3);
    rig.add("站起来 2", "stand");
    rig.add("喝水", "water");
    QCOMPARE(rig.notifier->requests[1].notice.replaces, 3u);
    QCOMPARE(rig.notifier->requests[2].notice.replaces, 0u);
    QTRY_VERIFY(first.isNull()); // replaced without telling the page it closed
    rig.notifier->answer(1, 3);
    // A replacement while the earlier one is still on its way: the earlier is taken down.
    rig.add("喝水 2", "water");
    rig.notifier->answer(2, 9);
    rig.notifier->answer(3, 10);
    QCOMPARE(rig.notifier->closedByUs, QList<quint32>{9});
    QCOMPARE(rig.heard, (QStringList{"站起来 1 shown", "站起来 2 shown", "喝水 2 shown"}));
}

QTEST_GUILESS_MAIN(TestNotices)
#include "tst_notices.moc"
