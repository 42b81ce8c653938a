// The command table's checks, and how events reach the windows.
#include "bridge/CommandTable.h"
#include "bridge/EventBus.h"
#include "bridge/HostObject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using namespace ruvo::bridge;

namespace {

// Records every handler run so that a test can prove a rejected call never reached one.
struct Fixture {
    // The table under test, filled in the constructor with eight commands covering each argument
    // type.
    CommandTable table;
    // Names of the handlers that ran, in order. An empty list proves that the checks stopped a
    // call.
    QStringList ran;
    QJsonObject lastArgs;

    Fixture()
    {
        // needs lists the managed states a command depends on and defaults to none. In Command,
        // the third slot holds the synchronous handler; the slot after it, left empty here, is
        // where asyncHandlersAnswerLater puts its asynchronous form.
        auto add = [this](QString name, QList<ArgSpec> args, QList<StateKind> needs = {}) {
            table.add(Command{name, args, [this, name](const Call &call) {
                                  ran << name;
                                  lastArgs = call.args;
                                  // Each handler answers with the focus flag, so a call without
                                  // focus answers false.
                                  return Answer::result(call.flag("focus"));
                              }, {}, needs});
        };
        add("resize_pet_window", {{"width", ArgType::Number}, {"height", ArgType::Number}});
        // focus is optional (the true after its type). The command needs the Boss state, which
        // missingStateIsReported switches off.
        add("show_pet_hud", {{"width", ArgType::Number}, {"height", ArgType::Number}, {"focus", ArgType::Boolean, true}}, {StateKind::Boss});
        add("set_autostart", {{"enabled", ArgType::Boolean}});
        add("fetch_remote_job_list", {{"page", ArgType::Whole}, {"keyword", ArgType::Text}});
        add("import_skin_zip_bytes", {{"bytes", ArgType::Bytes}});
        add("p0_set_hit_regions", {{"rects", ArgType::Rects}});
        add("save_app_state", {{"kv", ArgType::Any}});
        // An optional text argument: null is accepted, and any other type is refused.
        add("download", {{"expectedSha256", ArgType::Text, true}});
    }

    Answer call(const QString &name, const QByteArray &argsJson)
    {
        Answer answer;
        int replies = 0;
        // Every call comes from the pet window's label.
        table.dispatch(Call{name, "pet", QJsonDocument::fromJson(argsJson).object()}, [&](Answer a) {
            answer = a;
            ++replies;
        });
        // Every dispatch, accepted or refused, must answer exactly once and before it returns. A
        // handler that never replied, or replied twice, ends the run.
        if (replies != 1)
            qFatal("expected exactly one reply, got %d", replies);
        return answer;
    }
};

} // namespace

class TestBridge : public QObject {
    Q_OBJECT
private slots:
    void checksArgumentsBeforeHandlers_data();
    void checksArgumentsBeforeHandlers();
    void missingStateIsReported();
    void asyncHandlersAnswerLater();
    void eventsKeepOrderFromAnotherThread();
    void eventsAddressedByLabel();
    void pagesCannotForgeHostEvents_data();
    void pagesCannotForgeHostEvents();
    void untrustedPagesAreRefused();
    void minimiseReachesOnlyTrustedPages();
};

void TestBridge::checksArgumentsBeforeHandlers_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("args");
    QTest::addColumn<QString>("error"); // empty: accepted; else a text the error must contain

    // A fractional height passes as a Number. Whole, further down, is the type that refuses
    // fractions.
    QTest::newRow("all present") << "resize_pet_window" << QByteArray(R"({"width": 140, "height": 140.5})") << "";
    // Keys the command does not declare are not an error.
    QTest::newRow("extra keys ignored") << "resize_pet_window" << QByteArray(R"({"width": 1, "height": 2, "x": "y"})") << "";
    // A refused call's error must name both the argument and the command, as the test body checks.
    QTest::newRow("missing names argument and command") << "resize_pet_window" << QByteArray(R"({"width": 1})") << "height";
    QTest::newRow("width as text") << "resize_pet_window" << QByteArray(R"({"width": "140", "height": 1})") << "width";
    // null is not a value for a required argument.
    QTest::newRow("null required") << "resize_pet_window" << QByteArray(R"({"width": null, "height": 1})") << "width";
    QTest::newRow("focus absent") << "show_pet_hud" << QByteArray(R"({"width": 1, "height": 2})") << "";
    // An optional argument may be null as well as absent.
    QTest::newRow("focus null") << "show_pet_hud" << QByteArray(R"({"width": 1, "height": 2, "focus": null})") << "";
    QTest::newRow("focus as text") << "show_pet_hud" << QByteArray(R"({"width": 1, "height": 2, "focus": "yes"})") << "focus";
    // 1 is not taken for true.
    QTest::newRow("boolean as number") << "set_autostart" << QByteArray(R"({"enabled": 1})") << "enabled";
    QTest::newRow("whole number") << "fetch_remote_job_list" << QByteArray(R"({"page": 2, "keyword": ""})") << "";
    QTest::newRow("non-whole number") << "fetch_remote_job_list" << QByteArray(R"({"page": 2.5, "keyword": ""})") << "page";
    // Bytes are an array of whole numbers from 0 to 255.
    QTest::newRow("bytes") << "import_skin_zip_bytes" << QByteArray(R"({"bytes": [0, 80, 255]})") << "";
    QTest::newRow("byte out of range") << "import_skin_zip_bytes" << QByteArray(R"({"bytes": [0, 256]})") << "bytes";
    QTest::newRow("byte fractional") << "import_skin_zip_bytes" << QByteArray(R"({"bytes": [1.5]})") << "bytes";
    // Each rect needs all of x, y, w and h.
    QTest::newRow("rects") << "p0_set_hit_regions" << QByteArray(R"({"rects": [{"x": 1, "y": 2, "w": 3, "h": 4}]})") << "";
    QTest::newRow("rect missing h") << "p0_set_hit_regions" << QByteArray(R"({"rects": [{"x": 1, "y": 2, "w": 3}]})") << "rects";
    // Any accepts null but not a missing key.
    QTest::newRow("any value may be null") << "save_app_state" << QByteArray(R"({"kv": null})") << "";
    QTest::newRow("any value must be present") << "save_app_state" << QByteArray(R"({})") << "kv";
    QTest::newRow("text or null") << "download" << QByteArray(R"({"expectedSha256": null})") << "";
    QTest::newRow("text or null, wrong type") << "download" << QByteArray(R"({"expectedSha256": 5})") << "expectedSha256";
    // For an unknown command the error only has to name the command, which the body's two contains
    // checks both find.
    QTest::newRow("unknown command") << "no_such_command" << QByteArray("{}") << "no_such_command";
}

void TestBridge::checksArgumentsBeforeHandlers()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, args);
    QFETCH(QString, error);
    // A fresh fixture for each row keeps ran empty at the start.
    Fixture f;
    const Answer answer = f.call(command, args);
    if (error.isEmpty()) {
        QVERIFY2(answer.ok, qPrintable(answer.error));
        // An accepted call must reach exactly the named handler, once.
        QCOMPARE(f.ran, QStringList{command});
    } else {
        QVERIFY(!answer.ok);
        QVERIFY2(answer.error.contains(error), qPrintable(answer.error));
        QVERIFY2(answer.error.contains(command), qPrintable(answer.error));
        QVERIFY(f.ran.isEmpty());
    }
}

void TestBridge::missingStateIsReported()
{
    Fixture f;
    // The probe reports every state as present except Boss.
    f.table.setStateProbe([](StateKind kind) { return kind != StateKind::Boss; });
    const Answer answer = f.call("show_pet_hud", R"({"width": 1, "height": 2, "focus": true})");
    QVERIFY(!answer.ok);
    QVERIFY(answer.error.contains("state not managed"));
    QVERIFY(f.ran.isEmpty());
    // A command that needs no state still runs while Boss is missing.
    QVERIFY(f.call("resize_pet_window", R"({"width": 1, "height": 2})").ok);
}

void TestBridge::asyncHandlersAnswerLater()
{
    CommandTable table;
    // The command has no arguments and no synchronous handler. Its asynchronous handler keeps the
    // Reply and calls it 20 ms later from the event loop.
    table.add(Command{"slow", {}, {}, [](const Call &, Reply reply) {
                          QTimer::singleShot(20, [reply] { reply(Answer::result("done")); });
                      }, {}});
    EventBus bus;
    HostObject host("settings", table, bus, {});
    // reply carries the request id, an ok flag and the result as JSON text.
    QSignalSpy replies(&host, &HostObject::reply);
    host.invoke(7, "slow", "{}");
    QCOMPARE(replies.count(), 0); // nothing blocked waiting for it
    // wait runs the event loop, which lets the timer fire and the reply arrive.
    QVERIFY(replies.wait(2000));
    QCOMPARE(replies.at(0).at(0).toInt(), 7);
    QCOMPARE(replies.at(0).at(1).toBool(), true);
    // The result string arrives serialised, with its quotes.
    QCOMPARE(replies.at(0).at(2).toString(), QString("\"done\""));
}

void TestBridge::eventsKeepOrderFromAnotherThread()
{
    CommandTable table;
    EventBus bus;
    HostObject pet("pet", table, bus, {});
    // Only hosts attached to the bus receive its events.
    bus.attach(&pet);
    QStringList received;
    // The payload arrives as JSON text, so the number i becomes the string of its digits.
    connect(&pet, &HostObject::event, this, [&](const QString &, const QString &payload) { received << payload; });

    // All 500 events are emitted from a second thread. Meanwhile the main thread runs QTRY, which
    // spins the event loop that delivers them.
    QThread *worker = QThread::create([&bus] {
        for (int i = 0; i < 500; ++i)
            bus.emitTo("pet", "ruvo:input-pulse", i);
    });
    worker->start();
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 500, 5000);
    worker->wait();
    delete worker;
    // Order must survive the crossing between threads: event i must be the i-th one received.
    for (int i = 0; i < 500; ++i)
        QCOMPARE(received.at(i), QString::number(i));
}

void TestBridge::eventsAddressedByLabel()
{
    CommandTable table;
    EventBus bus;
    HostObject pet("pet", table, bus, {}), hud("pet-hud", table, bus, {}), settings("settings", table, bus, {});
    for (auto *h : {&pet, &hud, &settings})
        bus.attach(h);
    QSignalSpy petSpy(&pet, &HostObject::event), hudSpy(&hud, &HostObject::event), setSpy(&settings, &HostObject::event);

    // emitTo reaches only the host whose label matches.
    bus.emitTo("pet", "ruvo:cursor-gaze", QJsonObject{{"x", 0.5}, {"y", -1}});
    QCOMPARE(petSpy.count(), 1);
    QCOMPARE(hudSpy.count(), 0);
    QCOMPARE(setSpy.count(), 0);
    // The object payload arrives as compact JSON text.
    QCOMPARE(petSpy.at(0).at(1).toString(), QString(R"({"x":0.5,"y":-1})"));

    // A page's own event goes to every window, the sender included.
    settings.emitEvent("ruvo:hud-say", R"({"text":"你好"})");
    // The pet's count goes from 1 to 2 because it already had the earlier event.
    QCOMPARE(petSpy.count(), 2);
    QCOMPARE(hudSpy.count(), 1);
    QCOMPARE(setSpy.count(), 1);
    // The signal's first argument is the event name and its second the payload.
    QCOMPARE(hudSpy.at(0).at(0).toString(), QString("ruvo:hud-say"));
}

void TestBridge::pagesCannotForgeHostEvents_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("relayed");

    // Names the host uses for its own events must be refused when a page sends them.
    QTest::newRow("host event") << "ruvo:boss" << false;
    QTest::newRow("another host event") << "ruvo:wechat-login" << false;
    QTest::newRow("store announcement") << "ruvo:store-changed" << false;
    QTest::newRow("gateway delta") << "p0:llm-delta" << false;
    // Changing the case of a host name does not turn it into a page name, so these rows are
    // refused too.
    QTest::newRow("other case") << "ruvo:Boss" << false;
    QTest::newRow("all capitals") << "RUVO:IDLE-TICK" << false;
    // Blanks, line breaks, Unicode spaces, zero-width and control characters, and tag characters
    // beyond the BMP are refused wherever they appear in the name.
    QTest::newRow("leading blank") << " ruvo:boss" << false;
    QTest::newRow("trailing newline") << "ruvo:boss\n" << false;
    QTest::newRow("ideographic space") << QString("ruvo:boss") + QChar(0x3000) << false;
    QTest::newRow("no-break space inside") << QString("ruvo:") + QChar(0xa0) + "boss" << false;
    QTest::newRow("zero-width space inside") << QString("ruvo:") + QChar(0x200b) + "boss" << false;
    QTest::newRow("control character") << QString("ruvo:hud-say") + QChar(0x07) << false;
    QTest::newRow("tag character beyond the BMP") << QString("ruvo:hud-say") + QString::fromUcs4(U"\U000E0041") << false;
    QTest::newRow("blank inside a page event") << "ruvo:hud say" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("page event") << "ruvo:hud-say" << true;
    // A name that only begins like a host event is accepted, so host names are matched whole, not
    // as prefixes.
    QTest::newRow("page event that starts like a host one") << "ruvo:boss-key" << true;
    // Letters outside ASCII are allowed in a page event name.
    QTest::newRow("page event in CJK letters") << "ruvo:日程-变更" << true;
}

void TestBridge::pagesCannotForgeHostEvents()
{
    QFETCH(QString, name);
    QFETCH(bool, relayed);
    CommandTable table;
    EventBus bus;
    HostObject pet("pet", table, bus, {}), settings("settings", table, bus, {});
    bus.attach(&pet);
    bus.attach(&settings);
    QSignalSpy petSpy(&pet, &HostObject::event);
    // Only the settings page sends; the pet's spy shows whether the bus relayed the event.
    settings.emitEvent(name, "true");
    QCOMPARE(petSpy.count(), relayed ? 1 : 0);
    if (relayed)
        QCOMPARE(petSpy.at(0).at(0).toString(), name);
}

void TestBridge::untrustedPagesAreRefused()
{
    Fixture f;
    EventBus bus;
    bool trusted = false;
    bool moved = false;
    // The trust check is read on each call, so flipping trusted later changes the outcome. The
    // second function records a move request.
    WindowPort port{[&] { return trusted; }, [&] { moved = true; }, {}};
    HostObject pet("pet", f.table, bus, port);
    bus.attach(&pet);
    QSignalSpy replies(&pet, &HostObject::reply), events(&pet, &HostObject::event);

    pet.invoke(1, "resize_pet_window", R"({"width":1,"height":1})");
    pet.emitEvent("ruvo:hud-say", "{}");
    pet.startMove();
    // An untrusted invoke still answers, with ok false, so the page is not left waiting. The event
    // and the move request produce nothing.
    QCOMPARE(replies.count(), 1);
    QCOMPARE(replies.at(0).at(1).toBool(), false);
    QVERIFY(f.ran.isEmpty());
    QCOMPARE(events.count(), 0);
    QVERIFY(!moved);

    // The same host object now passes the call on to the handler.
    trusted = true;
    pet.invoke(2, "resize_pet_window", R"({"width":1,"height":1})");
    QCOMPARE(replies.at(1).at(1).toBool(), true);
    QCOMPARE(f.ran, QStringList{"resize_pet_window"});
}

void TestBridge::minimiseReachesOnlyTrustedPages()
{
    Fixture f;
    EventBus bus;
    bool trusted = false;
    int minimised = 0;
    // A default port, with only the trust check and minimise filled in.
    WindowPort port;
    port.callerIsTrusted = [&] { return trusted; };
    port.minimize = [&] { ++minimised; };
    HostObject settings("settings", f.table, bus, port);

    settings.minimizeWindow();
    QCOMPARE(minimised, 0);
    trusted = true;
    settings.minimizeWindow();
    QCOMPARE(minimised, 1);

    // A window without the service ignores the call.
    HostObject bare("pet", f.table, bus, WindowPort{[] { return true; }, {}, {}, {}});
    // The bare port has no minimise function, and the call must return quietly. The counter
    // belongs to the other port, so it stays at 1.
    bare.minimizeWindow();
    QCOMPARE(minimised, 1);
}

QTEST_GUILESS_MAIN(TestBridge)
#include "tst_bridge.moc"
