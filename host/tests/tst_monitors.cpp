// The monitors over a fake desktop: idle ticks and the WeChat login
// transition, input pulses and gaze, click-through decisions; then the real threads (names,
// the boss pause, the RUVO_CLICKTHROUGH switch) and the idle commands.
#include "app/ManagedState.h"
#include "app/WindowSet.h"
#include "bridge/CommandTable.h"
#include "bridge/EventBus.h"
#include "bridge/EventNames.h"
#include "monitors/IdleCommands.h"
#include "monitors/MonitorSet.h"
#include "monitors/Monitors.h"
#include "platform/DesktopInput.h"
#include "platform/WindowSystem.h"
#include "platform/fake/FakeDesktopInput.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace ruvo;
using namespace ruvo::monitors;
using namespace std::chrono_literals;

namespace {

// One recorded output. An empty label means the event goes to all windows.
struct Sent {
    QString label;
    QString name;
    QJsonValue payload;
};

// Records the monitors' outputs in order; "raise" marks a raise of the pet.
struct Recorder {
    QList<Sent> sent;
    // The first function records events. The second records a raise as an entry named "raise" with
    // no label, so its order relative to the events can be checked.
    MonitorOutputs outputs()
    {
        return MonitorOutputs{[this](const QString &label, const QString &name, const QJsonValue &payload) {
                                  sent.append({label, name, payload});
                              },
                              [this] { sent.append({QString(), QStringLiteral("raise"), QJsonValue()}); }};
    }
    // Keeps the recorded order, so an index means the nth event of that name.
    QList<Sent> named(const QString &name) const
    {
        QList<Sent> out;
        for (const Sent &s : sent)
            if (s.name == name)
                out.append(s);
        return out;
    }
    QStringList names() const
    {
        QStringList out;
        for (const Sent &s : sent)
            out << s.name;
        return out;
    }
};

// The inner position equals the outer one, so there is no frame offset. The id is what
// click-through calls are recorded against: 42 unless given.
geometry::WindowSnapshot petAt(QPoint outer, QSize size = {140, 140}, double scale = 1.0, quintptr id = 42)
{
    geometry::WindowSnapshot s;
    s.visible = true;
    s.outerPosition = outer;
    s.outerSize = size;
    s.innerPosition = outer;
    s.scale = scale;
    s.nativeId = id;
    return s;
}

// A click-through monitor over a fake desktop and a pet window (none when not given), with
// one hit region (10, 10, 50, 50) in the pet's logical pixels.
struct ClickThroughRig {
    // Members are built in declaration order, so the monitor gets its references to conn, pet and
    // regions after those already exist. The body then fills the pet and the region.
    explicit ClickThroughRig(std::optional<geometry::WindowSnapshot> window)
    {
        if (window)
            pet.set(*window);
        regions.rects = {QRectF(10, 10, 50, 50)};
    }
    // Shared between the test and the fake connection: the test moves the cursor and reads the
    // recorded calls through it.
    std::shared_ptr<platform::FakeDesktopState> desk = std::make_shared<platform::FakeDesktopState>();
    platform::FakeDesktopConnection conn{desk};
    geometry::StoredWindowProbe pet;
    app::HitRegions regions;
    ClickThroughMonitor monitor{conn, conn, pet, regions};
};

// Lets the event thread deliver what the monitor threads posted, for `ms` or until `done`.
bool pump(int ms, const std::function<bool()> &done = {})
{
    QElapsedTimer t;
    t.start();
    // Each turn processes events for up to 20 ms, then sleeps 5 ms. It returns as soon as done()
    // holds. Without done it returns true once the time is up.
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (done && done())
            return true;
        QThread::msleep(5);
    }
    return !done || done();
}

// Reads the Linux per-thread comm files. The kernel keeps at most 15 characters there, and
// trimmed() drops the trailing newline.
QSet<QString> threadNames()
{
    QSet<QString> names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + "/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names.insert(QString::fromLatin1(comm.readAll()).trimmed());
    }
    return names;
}

} // namespace

class TestMonitors : public QObject {
    Q_OBJECT
private slots:
    void lastInputTrackerIgnoresJitter();
    void lastInputTrackerWraps();

    void idleTicksOnEvenRounds();
    void idleThresholdIsFiveMinutes();
    void noIdleTickWithoutIdleTime();
    void notRunningSnapshotIsWellFormed();
    void loginRaisesThePetOncePerLogin();

    void typingGivesStrongPulsesAndPausesWeakOnes();
    void onePulsePerRound();
    void noPulseWithoutAPreviousReading();
    void gazeOnlyBeyondEightPixels();
    void gazeWithoutPetKeepsTheNewPosition();

    void clickThroughMargin();
    void clickThroughCallsOnlyOnChange();
    void clickThroughScale();
    void clickThroughRetriesAFailedCall();
    void clickThroughSkipsHiddenOrMissingPet();
    void clickThroughReappliesToANewWindow();

    void clickThroughSwitch();
    void threadsAreNamedAndPauseForTheBoss();
    void idleCommands();
};

// The tracker is built with a tolerance of 20. The first argument minus the idle time gives 1000,
// 1001, 980 and 995, all the same input, so the same value comes back. The key at 5500 gives 5560
// − 60 = 5500 and a new value; 5700 − 199 = 5501 keeps it.
void TestMonitors::lastInputTrackerIgnoresJitter()
{
    platform::LastInputTracker t(20);
    // Last input at local ms 1000; readings at various times with a few ms of jitter.
    const quint32 first = t.update(5000, 5002, 4000);
    QCOMPARE(t.update(5140, 5141, 4139), first); // 1 ms of apparent drift
    QCOMPARE(t.update(5280, 5330, 4300), first); // a slow request
    QCOMPARE(t.update(5420, 5421, 4425), first); // a reading that looks earlier
    // A key at 5500: the next reading's idle time is small.
    const quint32 second = t.update(5560, 5561, 60);
    QVERIFY(second != first);
    QCOMPARE(t.update(5700, 5701, 199), second);
    // A key 30 ms after the previous one still counts.
    QVERIFY(t.update(5840, 5841, 110) != second);
}

// 0xFFFFFFF0 − 100 and 0x10 − 132 are the same instant modulo 2^32 (4294967180), so the wrap must
// not look like new input. 0x100 − 10 = 246 is new input.
void TestMonitors::lastInputTrackerWraps()
{
    platform::LastInputTracker t(20);
    const quint32 first = t.update(0xFFFFFFF0u, 0xFFFFFFF1u, 100);
    QCOMPARE(t.update(0x00000010u, 0x00000011u, 132), first); // across the wrap, same input
    QVERIFY(t.update(0x00000100u, 0x00000101u, 10) != first);
}

// Idle is read on rounds 0, 2 and 4 only, with the idle tick before that round's session tick.
// Every round sends a session tick. Five rounds give 3 idle reads and 8 events.
void TestMonitors::idleTicksOnEvenRounds()
{
    auto desk = std::make_shared<platform::FakeDesktopState>();
    desk->idle = 1234;
    platform::FakeDesktopConnection conn(desk);
    Recorder r;
    ActivityMonitor m(conn, notRunningWeChatCheck(), r.outputs());
    for (int i = 0; i < 5; ++i)
        m.iterate();
    QCOMPARE(r.names(), (QStringList{"ruvo:idle-tick", "ruvo:wechat-tick", "ruvo:wechat-tick", "ruvo:idle-tick",
                                     "ruvo:wechat-tick", "ruvo:wechat-tick", "ruvo:idle-tick", "ruvo:wechat-tick"}));
    const Sent tick = r.named("ruvo:idle-tick").first();
    QCOMPARE(tick.label, QString()); // all windows
    // 1234 ms is under five minutes, so is_idle_5m is false.
    QCOMPARE(tick.payload.toObject(), (QJsonObject{{"idle_ms", 1234}, {"is_idle_5m", false}}));
    QCOMPARE(desk->idleReads, 3); // not read on odd rounds
}

// The idle value is read on rounds 0 and 2. 299999 is below the bound and 300000 is inside it, so
// the threshold is inclusive.
void TestMonitors::idleThresholdIsFiveMinutes()
{
    auto desk = std::make_shared<platform::FakeDesktopState>();
    platform::FakeDesktopConnection conn(desk);
    Recorder r;
    ActivityMonitor m(conn, notRunningWeChatCheck(), r.outputs());
    desk->setIdle(299999);
    m.iterate();
    m.iterate();
    desk->setIdle(300000);
    m.iterate();
    const auto ticks = r.named("ruvo:idle-tick");
    QCOMPARE(ticks.size(), 2);
    QCOMPARE(ticks[0].payload.toObject().value("is_idle_5m").toBool(), false);
    QCOMPARE(ticks[1].payload.toObject().value("is_idle_5m").toBool(), true);
    QCOMPARE(ticks[1].payload.toObject().value("idle_ms").toDouble(), 300000.0);
}

// With no idle reading there is no idle tick, but each round still sends its session tick.
void TestMonitors::noIdleTickWithoutIdleTime()
{
    auto desk = std::make_shared<platform::FakeDesktopState>();
    platform::FakeDesktopConnection conn(desk);
    Recorder r;
    ActivityMonitor m(conn, notRunningWeChatCheck(), r.outputs());
    m.iterate();
    m.iterate();
    QCOMPARE(r.names(), (QStringList{"ruvo:wechat-tick", "ruvo:wechat-tick"}));
}

void TestMonitors::notRunningSnapshotIsWellFormed()
{
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const QJsonObject s = notRunningWeChatCheck()().toJson();
    // QJsonObject keeps its keys sorted, so this list also pins the exact set of keys.
    QCOMPARE(s.keys(), (QStringList{"active_account_fp", "active_accounts", "active_masked_id", "checked_at",
                                    "logged_in", "process_name", "running"}));
    QCOMPARE(s.value("running"), QJsonValue(false));
    QCOMPARE(s.value("logged_in"), QJsonValue(false));
    QCOMPARE(s.value("process_name"), QJsonValue(""));
    QVERIFY(s.value("active_account_fp").isNull());
    QVERIFY(s.value("active_masked_id").isNull());
    QCOMPARE(s.value("active_accounts"), QJsonValue(QJsonArray()));
    // checked_at is in seconds and must fall between the two clock reads around the call.
    QVERIFY(s.value("checked_at").toDouble() >= double(before));
    QVERIFY(s.value("checked_at").toDouble() <= double(QDateTime::currentSecsSinceEpoch()));
}

void TestMonitors::loginRaisesThePetOncePerLogin()
{
    auto desk = std::make_shared<platform::FakeDesktopState>();
    platform::FakeDesktopConnection conn(desk);
    // A login event with a raise before it comes only on a not-logged-in to logged-in change.
    // Rounds 1 and 4 are such changes; round 2 stays logged in and sends just a tick.
    QList<bool> states{false, true, true, false, true};
    int round = 0;
    WeChatCheck check = [&] {
        WeChatSessionSnapshot s;
        s.checkedAt = 1700000000;
        if (states[round]) {
            s.running = s.loggedIn = true;
            s.processName = "Weixin.exe";
            s.activeAccountFp = "0123456789abcdef";
            s.activeMaskedId = "WX·***1234";
            s.activeAccounts = {{"0123456789abcdef", "WX·***1234", "wechat4"}};
        }
        ++round;
        return s;
    };
    Recorder r;
    ActivityMonitor m(conn, check, r.outputs());
    QStringList perRound;
    for (int i = 0; i < states.size(); ++i) {
        const qsizetype from = r.sent.size();
        m.iterate();
        QStringList names;
        for (qsizetype k = from; k < r.sent.size(); ++k)
            names << r.sent[k].name;
        perRound << names.join(',');
    }
    QCOMPARE(perRound, (QStringList{"ruvo:wechat-tick", "raise,ruvo:wechat-login,ruvo:wechat-tick", "ruvo:wechat-tick",
                                    "ruvo:wechat-tick", "raise,ruvo:wechat-login,ruvo:wechat-tick"}));
    const auto login = r.named("ruvo:wechat-login").first();
    QCOMPARE(login.label, QString());
    // The login payload carries the process and the active account fields, not the account list.
    QCOMPARE(login.payload.toObject(), (QJsonObject{{"process", "Weixin.exe"},
                                                    {"active_account_fp", "0123456789abcdef"},
                                                    {"active_masked_id", "WX·***1234"}}));
    // Ticks carry the account list with its fields renamed to account_fp, masked_id and source,
    // and the check's own checked_at.
    const auto tick = r.named("ruvo:wechat-tick")[1].payload.toObject();
    QCOMPARE(tick.value("active_accounts").toArray().first().toObject(),
             (QJsonObject{{"account_fp", "0123456789abcdef"}, {"masked_id", "WX·***1234"}, {"source", "wechat4"}}));
    QCOMPARE(tick.value("checked_at").toDouble(), 1700000000.0);
}

// The intensity follows the interval since the previous pulse: 140 ms gives 1.0, 280 and 400 give
// 0.78, 700 gives 0.56, and the ten-second gap reports interval_ms 5000 with 0.4. The first
// pulse's 280 is measured from begin(), because the 140 ms poll saw no change.
void TestMonitors::typingGivesStrongPulsesAndPausesWeakOnes()
{
    auto desk = std::make_shared<platform::FakeDesktopState>();
    desk->lastInput = 100;
    platform::FakeDesktopConnection conn(desk);
    geometry::StoredWindowProbe pet;
    Recorder r;
    InputGazeMonitor m(conn, conn, pet, r.outputs());
    const Clock::time_point t0{};
    m.begin(t0);
    m.poll(t0 + 140ms); // nothing typed yet
    QCOMPARE(r.sent.size(), 0);

    // Steady typing: a new last-input tick every round.
    for (int i = 2; i <= 4; ++i) {
        desk->setLastInput(100 + i * 140);
        m.poll(t0 + i * 140ms);
    }
    auto pulses = r.named("ruvo:input-pulse");
    QCOMPARE(pulses.size(), 3);
    QCOMPARE(pulses[0].payload.toObject(), (QJsonObject{{"intensity", 0.78}, {"interval_ms", 280}}));
    QCOMPARE(pulses[1].payload.toObject(), (QJsonObject{{"intensity", 1.0}, {"interval_ms", 140}}));
    for (const Sent &p : pulses)
        QCOMPARE(p.label, QStringLiteral("pet"));

    // Ten seconds of quiet, then one key.
    m.poll(t0 + 5000ms);
    desk->setLastInput(99999);
    m.poll(t0 + 4 * 140ms + 10s);
    pulses = r.named("ruvo:input-pulse");
    QCOMPARE(pulses.size(), 4);
    QCOMPARE(pulses[3].payload.toObject(), (QJsonObject{{"intensity", 0.4}, {"interval_ms", 5000}}));

    // A key 700 ms later, then 400 ms later.
    desk->setLastInput(100000);
    m.poll(t0 + 4 * 140ms + 10s + 700ms);
    desk->setLastInput(100001);
    m.poll(t0 + 4 * 140ms + 10s + 1100ms);
    pulses = r.named("ruvo:input-pulse");
    QCOMPARE(pulses[4].payload.toObject().value("intensity").toDouble(), 0.56);
    QCOMPARE(pulses[5].payload.toObject().value("intensity").toDouble(), 0.78);
    QCOMPARE(pulses[5].payload.toObject().value("interval_ms").toInt(), 400);
}

// Forty-eight changes between two polls are one new reading, so one pulse. The next poll, with no
// change, sends nothing.
void TestMonitors::onePulsePerRound()
{
    auto desk = std::make_shared<platform::FakeDesktopState>();
    desk->lastInput = 1;
    platform::FakeDesktopConnection conn(desk);
    geometry::StoredWindowProbe pet;
    Recorder r;
    InputGazeMonitor m(conn, conn, pet, r.outputs());
    m.begin(Clock::time_point{});
    // Many keys between two rounds show as one changed tick.
    for (quint32 k = 2; k < 50; ++k)
        desk->setLastInput(k);
    m.poll(Clock::time_point{} + 140ms);
    QCOMPARE(r.named("ruvo:input-pulse").size(), 1);
    m.poll(Clock::time_point{} + 280ms);
    QCOMPARE(r.named("ruvo:input-pulse").size(), 1);
}

// With no reading at begin(), the first value is only stored. The next change reports 280 ms
// measured from begin(). A failed reading keeps 8, so 8 coming back is not new input.
void TestMonitors::noPulseWithoutAPreviousReading()
{
    auto desk = std::make_shared<platform::FakeDesktopState>();
    platform::FakeDesktopConnection conn(desk);
    geometry::StoredWindowProbe pet;
    Recorder r;
    InputGazeMonitor m(conn, conn, pet, r.outputs());
    m.begin(Clock::time_point{}); // no reading
    desk->setLastInput(7);
    m.poll(Clock::time_point{} + 140ms); // the first reading only remembers
    QCOMPARE(r.sent.size(), 0);
    desk->setLastInput(8);
    m.poll(Clock::time_point{} + 280ms);
    QCOMPARE(r.named("ruvo:input-pulse").size(), 1);
    QCOMPARE(r.named("ruvo:input-pulse")[0].payload.toObject().value("interval_ms").toInt(), 280);
    // A failed reading keeps the remembered tick.
    desk->setLastInput(std::nullopt);
    m.poll(Clock::time_point{} + 420ms);
    desk->setLastInput(8);
    m.poll(Clock::time_point{} + 560ms);
    QCOMPARE(r.named("ruvo:input-pulse").size(), 1);
}

// The cursor at (1070, 578) maps to (0, 0). The next move, 8 px on each axis, sends nothing. The
// following one is 9 px from the last sent position, not from the resting one, so it goes out. Far
// to the left the value reads −1.
void TestMonitors::gazeOnlyBeyondEightPixels()
{
    auto desk = std::make_shared<platform::FakeDesktopState>();
    platform::FakeDesktopConnection conn(desk);
    geometry::StoredWindowProbe pet;
    pet.set(petAt({1000, 500}, {140, 150}));
    Recorder r;
    InputGazeMonitor m(conn, conn, pet, r.outputs());
    m.begin(Clock::time_point{});
    desk->setCursor(QPoint(1070, 578)); // at the eyes
    m.poll(Clock::time_point{});
    desk->setCursor(QPoint(1078, 570)); // 8 px on both axes: a resting hand
    m.poll(Clock::time_point{});
    desk->setCursor(QPoint(1079, 578)); // 9 px from the last sent position
    m.poll(Clock::time_point{});
    desk->setCursor(QPoint(-2000, 578));
    m.poll(Clock::time_point{});
    const auto gazes = r.named("ruvo:cursor-gaze");
    QCOMPARE(gazes.size(), 3);
    QCOMPARE(gazes[0].label, QStringLiteral("pet"));
    QCOMPARE(gazes[0].payload.toObject(), (QJsonObject{{"x", 0}, {"y", 0}}));
    // jsonNumber applies the same float rounding the monitor uses, so the comparison is exact.
    QCOMPARE(gazes[1].payload.toObject().value("x").toDouble(), geometry::jsonNumber(9.0f / 520.0f));
    QCOMPARE(gazes[2].payload.toObject(), (QJsonObject{{"x", -1}, {"y", 0}}));
}

// Without a pet there is no gaze, yet the cursor position is still stored. That is why (505, 505)
// stays within 8 px once the pet appears, and (520, 505) goes out.
void TestMonitors::gazeWithoutPetKeepsTheNewPosition()
{
    auto desk = std::make_shared<platform::FakeDesktopState>();
    desk->lastInput = 1;
    platform::FakeDesktopConnection conn(desk);
    geometry::StoredWindowProbe pet; // no pet window
    Recorder r;
    InputGazeMonitor m(conn, conn, pet, r.outputs());
    m.begin(Clock::time_point{});
    desk->setCursor(QPoint(500, 500));
    desk->setLastInput(2);
    m.poll(Clock::time_point{} + 140ms);
    // The pulse still goes out (to a pet that may not be there); no gaze.
    QCOMPARE(r.names(), QStringList{"ruvo:input-pulse"});
    pet.set(petAt({0, 0}));
    desk->setCursor(QPoint(505, 505)); // within 8 px of the position read without a pet
    m.poll(Clock::time_point{} + 280ms);
    QCOMPARE(r.named("ruvo:cursor-gaze").size(), 0);
    desk->setCursor(QPoint(520, 505));
    m.poll(Clock::time_point{} + 420ms);
    QCOMPARE(r.named("ruvo:cursor-gaze").size(), 1);
}

// applied() holds the last state a call succeeded with. calls() records each call as (window id,
// click-through on).
void TestMonitors::clickThroughMargin()
{
    ClickThroughRig rig(petAt({100, 100}));
    auto &desk = rig.desk;
    auto &m = rig.monitor;
    auto &regions = rig.regions;

    // The region starts at 10 and the margin is 4, so (7, 7) counts as over the pet and the window
    // must take clicks.
    desk->setCursor(QPoint(107, 107)); // logical (7, 7): inside the 4-pixel margin
    m.poll();
    QCOMPARE(m.applied(), std::optional<bool>(false));
    desk->setCursor(QPoint(105, 105)); // logical (5, 5): passes through
    m.poll();
    QCOMPARE(m.applied(), std::optional<bool>(true));
    QCOMPARE(desk->calls(), (QList<QPair<quintptr, bool>>{{42, false}, {42, true}}));

    // Zero-size regions never match; an empty list turns click-through off.
    {
        // The lock is taken as it would be against the monitor thread.
        QMutexLocker l(&regions.lock);
        regions.rects = {QRectF(0, 0, 0, 0)};
    }
    desk->setCursor(QPoint(100, 100));
    // A zero-size region never matches, so (0, 0) still passes through.
    m.poll();
    QCOMPARE(m.applied(), std::optional<bool>(true));
    {
        QMutexLocker l(&regions.lock);
        regions.rects.clear();
    }
    // With no regions at all, click-through is off wherever the cursor is.
    m.poll();
    QCOMPARE(m.applied(), std::optional<bool>(false));
}

void TestMonitors::clickThroughCallsOnlyOnChange()
{
    ClickThroughRig rig(petAt({100, 100}));
    auto &desk = rig.desk;
    auto &m = rig.monitor;
    desk->setCursor(QPoint(130, 130));
    for (int i = 0; i < 100; ++i) {
        desk->setCursor(QPoint(120 + i % 20, 130)); // hovering over the region
        m.poll();
    }
    // Hovering keeps the same decision, so only the first poll made a call.
    QCOMPARE(m.windowCalls(), quint64(1)); // the first decision only
    desk->setCursor(QPoint(400, 400));
    for (int i = 0; i < 100; ++i)
        m.poll();
    QCOMPARE(m.windowCalls(), quint64(2));
}

void TestMonitors::clickThroughScale()
{
    ClickThroughRig rig(petAt({100, 100}, {280, 280}, 2.0));
    auto &desk = rig.desk;
    auto &m = rig.monitor;
    // At scale 2, physical offsets are halved before the margin test: 14 becomes 7, inside the
    // margin, and 10 becomes 5, outside it.
    desk->setCursor(QPoint(114, 114)); // physical 14 = logical 7
    m.poll();
    QCOMPARE(m.applied(), std::optional<bool>(false));
    desk->setCursor(QPoint(110, 110)); // logical 5
    m.poll();
    QCOMPARE(m.applied(), std::optional<bool>(true));
}

void TestMonitors::clickThroughRetriesAFailedCall()
{
    ClickThroughRig rig(petAt({100, 100}));
    auto &desk = rig.desk;
    auto &m = rig.monitor;
    desk->setCursor(QPoint(0, 0));
    desk->setShapeSucceeds(false);
    m.poll();
    // A failed call is not remembered, so the next poll tries again.
    QVERIFY(!m.applied());
    m.poll();
    QCOMPARE(desk->calls().size(), 2); // not remembered, so asked again
    desk->setShapeSucceeds(true);
    m.poll();
    m.poll();
    // One successful call, then nothing new: three calls in all.
    QCOMPARE(desk->calls().size(), 3);
    QCOMPARE(m.applied(), std::optional<bool>(true));
}

void TestMonitors::clickThroughSkipsHiddenOrMissingPet()
{
    ClickThroughRig rig(std::nullopt);
    auto &desk = rig.desk;
    auto &m = rig.monitor;
    auto &pet = rig.pet;
    desk->setCursor(QPoint(0, 0));
    m.poll(); // no window
    auto hidden = petAt({100, 100});
    hidden.visible = false;
    pet.set(hidden);
    m.poll();
    pet.set(petAt({100, 100}));
    desk->setCursor(std::nullopt); // cursor unreadable
    m.poll();
    // No window, a hidden window and an unreadable cursor each skip the decision, so no call is
    // made.
    QCOMPARE(desk->calls().size(), 0);
}

void TestMonitors::clickThroughReappliesToANewWindow()
{
    ClickThroughRig rig(petAt({100, 100}, {140, 140}, 1.0, 42));
    auto &desk = rig.desk;
    auto &m = rig.monitor;
    auto &pet = rig.pet;
    desk->setCursor(QPoint(0, 0));
    m.poll();
    pet.set(petAt({100, 100}, {140, 140}, 1.0, 43)); // the native window was re-created
    m.poll();
    // The same decision is applied again when the native id changes.
    QCOMPARE(desk->calls(), (QList<QPair<quintptr, bool>>{{42, true}, {43, true}}));
}

void TestMonitors::clickThroughSwitch()
{
    const QByteArray saved = qgetenv("RUVO_CLICKTHROUGH");
    qunsetenv("RUVO_CLICKTHROUGH");
    QVERIFY(!clickThroughRequested());
    // Only the exact value "1" turns it on. Padding, "01", "true", "yes", empty and "0" do not.
    for (const char *no : {"true", " 1", "1 ", "01", "", "0", "yes"}) {
        qputenv("RUVO_CLICKTHROUGH", no);
        QVERIFY2(!clickThroughRequested(), no);
    }
    qputenv("RUVO_CLICKTHROUGH", "1");
    QVERIFY(clickThroughRequested());
    // Puts back the value that was there before the test.
    qputenv("RUVO_CLICKTHROUGH", saved);
}

void TestMonitors::threadsAreNamedAndPauseForTheBoss()
{
    auto desk = std::make_shared<platform::FakeDesktopState>();
    desk->idle = 5000;
    desk->lastInput = 1;
    desk->cursor = QPoint(10, 10);
    auto windowSystem = platform::createWindowSystem();
    app::WindowSet windows(*windowSystem);
    bridge::EventBus bus;
    app::ManagedState state;
    QTemporaryDir dir;
    QStringList delivered;
    connect(&bus, &bridge::EventBus::delivered, this,
            [&delivered](const QString &label, const QString &name) { delivered << label + "|" + name; });
    {
        // The set is scoped so that its destructor runs before the final thread check.
        MonitorSet set(windows, bus, state, platform::fakeDesktopFactory(desk), notRunningWeChatCheck());
        set.writeStatsTo(dir.filePath("stats"));
        set.startActivity();
        set.startInputGaze();
        set.startClickThrough();
        // Gives the threads time to start and name themselves.
        pump(300);
        const auto names = threadNames();
        QVERIFY2(names.contains("ruvo-activity") && names.contains("ruvo-input") && names.contains("ruvo-clickthru"),
                 qPrintable(QStringList(names.values()).join(',')));

        // Typing while the boss key hides everything: no pulse.
        state.boss.hidden = true;
        // Lets anything already posted arrive before delivered is cleared.
        pump(200);
        delivered.clear();
        desk->setLastInput(2);
        // A 700 ms window in which the input change must not produce a pulse while hidden.
        pump(700);
        QVERIFY2(!delivered.contains("pet|ruvo:input-pulse"), qPrintable(delivered.join(' ')));
        state.boss.hidden = false;
        // Once unhidden, the change made while hidden must still reach the pet as a pulse.
        QVERIFY2(pump(3000, [&] { return delivered.contains("pet|ruvo:input-pulse"); }), qPrintable(delivered.join(' ')));

        // The first activity round comes 3 s after the start: an idle tick and a WeChat tick.
        QVERIFY2(pump(8000, [&] { return delivered.contains("|ruvo:idle-tick") && delivered.contains("|ruvo:wechat-tick"); }),
                 qPrintable(delivered.join(' ')));
        // The counters are atomics shared with the monitor threads, so they are read with load().
        QVERIFY(set.clickThroughStats().rounds.load() > 20);
        QVERIFY(set.inputStats().rounds.load() > 5);
        // Gives the stats writer time to write before the file is read.
        pump(1100);
        QFile stats(dir.filePath("stats"));
        QVERIFY(stats.open(QIODevice::ReadOnly));
        QVERIFY(stats.readAll().contains("clickthrough_rounds "));
    }
    // The set joined its threads when it went away: they are gone, clean-up and all, not
    // merely past the end of their loops.
    const auto names = threadNames();
    QVERIFY2(!names.contains("ruvo-input") && !names.contains("ruvo-activity") && !names.contains("ruvo-clickthru"),
             qPrintable(QStringList(names.values()).join(',')));
}

// call() returns answer right after dispatch, so these checks rely on the idle commands answering
// before dispatch returns. Both command names give the same idle value.
void TestMonitors::idleCommands()
{
    auto desk = std::make_shared<platform::FakeDesktopState>();
    desk->idle = 4321;
    bridge::CommandTable table;
    declareIdleCommands(table, platform::fakeDesktopFactory(desk));
    auto call = [&table](const QString &name) {
        bridge::Answer answer;
        table.dispatch(bridge::Call{name, "pet", {}}, [&answer](bridge::Answer a) { answer = a; });
        return answer;
    };
    QCOMPARE(call("get_idle_ms").value, QJsonValue(4321));
    QCOMPARE(call("p0_idle_ms").value, QJsonValue(4321));
    desk->setIdle(std::nullopt);
    // An unreadable idle time is an ok answer with a null value, not an error.
    QVERIFY(call("get_idle_ms").ok);
    QVERIFY(call("get_idle_ms").value.isNull());
    QVERIFY(call("p0_idle_ms").value.isNull());

    // Without a desktop (not X11, or no display) the answer is null too.
    bridge::CommandTable none;
    declareIdleCommands(none, platform::nullDesktopConnection);
    bridge::Answer answer;
    none.dispatch(bridge::Call{"get_idle_ms", "pet", {}}, [&answer](bridge::Answer a) { answer = a; });
    QVERIFY(answer.ok && answer.value.isNull());
}

// No GUI application is needed: the desktop is the fake one, except for the window system the
// thread test builds.
QTEST_GUILESS_MAIN(TestMonitors)
#include "tst_monitors.moc"
