/*
 * Owns the monitor threads and what they share: a factory that each thread calls for its own
 * desktop connection, the pet's live window probe, the managed state, and outputs that route
 * events through the bus and pet raises onto the event thread. Each start method wraps one monitor
 * object in a MonitorThread loop that sleeps, runs one round, then updates relaxed atomic
 * counters. A one-second timer can rewrite those counters to a file. The destructor asks every
 * thread to stop before joining any.
 */
#include "monitors/MonitorSet.h"

#include "app/ManagedState.h"
#include "app/WindowSet.h"
#include "bridge/EventBus.h"
#include "geometry/LiveWindowProbe.h"
#include "monitors/MonitorThread.h"
#include "monitors/Monitors.h"

#include <QSaveFile>
#include <QTimer>

namespace ruvo::monitors {

MonitorSet::MonitorSet(app::WindowSet &windows, bridge::EventBus &bus, app::ManagedState &state,
                       platform::DesktopConnectionFactory desktop, WeChatCheck wechat, QObject *parent)
    : QObject(parent), m_windows(windows), m_bus(bus), m_state(state), m_desktop(std::move(desktop)),
      m_wechat(std::move(wechat))
{
    // Parented to this set, so the probe lives as long as the threads that read it through *m_pet.
    m_pet = new geometry::LiveWindowProbe(windows.find(app::labels::Pet), this);
    // The stats file is written only when the environment variable names a non-empty path.
    if (const QByteArray path = qgetenv("RUVO_MONITOR_STATS"); !path.isEmpty())
        writeStatsTo(QString::fromLocal8Bit(path));
}

MonitorSet::~MonitorSet()
{
    // Ask every thread first, then join them: none waits for another's sleep to end.
    for (auto &t : m_threads)
        t->requestStop();
    // Clearing destroys each MonitorThread, and its destructor joins; every stop was already
    // requested, so each join waits for at most one round.
    m_threads.clear();
}

void MonitorSet::start(const char *name, std::function<void(MonitorThread &)> body)
{
    m_threads.push_back(std::make_unique<MonitorThread>(QString::fromLatin1(name), std::move(body)));
}

static MonitorOutputs outputsFor(bridge::EventBus &bus, app::WindowSet &windows)
{
    MonitorOutputs out;
    // The bus posts to the event thread when called from another; events of one thread keep
    // their order.
    out.send = [&bus](const QString &label, const QString &name, const QJsonValue &payload) {
        bus.emitTo(label, name, payload);
    };
    out.raisePet = [&windows] {
        QMetaObject::invokeMethod(&windows, [&windows] { windows.raiseTopmost(app::labels::Pet); },
                                  Qt::QueuedConnection);
    };
    return out;
}

void MonitorSet::startActivity()
{
    // The outputs are built here on the calling thread and captured by value; the lambda itself
    // runs on the new thread.
    start(kActivityThread, [this, out = outputsFor(m_bus, m_windows)](MonitorThread &thread) {
        // The connection is opened inside the thread, so each monitor thread has its own.
        const auto desktop = m_desktop();
        ActivityMonitor monitor(*desktop, m_wechat, out);
        // Sleep comes before each round, so the first round runs one period after start; the loop
        // ends once a stop is requested.
        while (thread.sleepFor(ActivityMonitor::kPeriod)) {
            monitor.iterate();
            m_activity.rounds.fetch_add(1, std::memory_order_relaxed);
            // A store, not an add: the connection's request count is already cumulative.
            m_activity.xRequests.store(desktop->requestCount(), std::memory_order_relaxed);
        }
    });
}

void MonitorSet::startInputGaze()
{
    start(kInputThread, [this, out = outputsFor(m_bus, m_windows)](MonitorThread &thread) {
        const auto desktop = m_desktop();
        // The same connection serves as both idle clock and cursor source.
        InputGazeMonitor monitor(*desktop, *desktop, *m_pet, out);
        monitor.begin(Clock::now());
        for (;;) {
            // While the boss key hides everything the pet shows nothing, so nothing is read.
            if (m_state.boss.hidden.load()) {
                // While hidden, the thread checks only every 500 ms, to notice when the pet is
                // shown again.
                if (!thread.sleepFor(InputGazeMonitor::kHiddenPeriod))
                    return;
                continue;
            }
            if (!thread.sleepFor(InputGazeMonitor::kPeriod))
                return;
            monitor.poll(Clock::now());
            m_input.rounds.fetch_add(1, std::memory_order_relaxed);
            m_input.xRequests.store(desktop->requestCount(), std::memory_order_relaxed);
        }
    });
}

void MonitorSet::startClickThrough()
{
    start(kClickThroughThread, [this](MonitorThread &thread) {
        const auto desktop = m_desktop();
        // The hit regions are shared with other threads; poll() takes their lock before reading
        // them.
        ClickThroughMonitor monitor(*desktop, *desktop, *m_pet, m_state.hitRegions);
        while (thread.sleepFor(ClickThroughMonitor::kPeriod)) {
            monitor.poll();
            m_clickThrough.rounds.fetch_add(1, std::memory_order_relaxed);
            m_clickThrough.windowCalls.store(monitor.windowCalls(), std::memory_order_relaxed);
            m_clickThrough.xRequests.store(desktop->requestCount(), std::memory_order_relaxed);
        }
    });
}

void MonitorSet::writeStatsTo(const QString &path)
{
    m_statsPath = path;
    // Repeated calls only change the path; one timer keeps running.
    if (!m_statsTimer) {
        m_statsTimer = new QTimer(this);
        connect(m_statsTimer, &QTimer::timeout, this, &MonitorSet::writeStats);
        m_statsTimer->start(1000);
    }
    // Write once now, so the file exists before the first tick.
    writeStats();
}

void MonitorSet::writeStats()
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so readers never see
    // a half-written file; if opening fails the tick is skipped and the next one retries.
    QSaveFile file(m_statsPath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    auto line = [&file](const char *key, const std::atomic<quint64> &v) {
        file.write(QByteArray(key) + ' ' + QByteArray::number(v.load(std::memory_order_relaxed)) + '\n');
    };
    line("activity_rounds", m_activity.rounds);
    line("activity_x_requests", m_activity.xRequests);
    line("input_rounds", m_input.rounds);
    line("input_x_requests", m_input.xRequests);
    line("clickthrough_rounds", m_clickThrough.rounds);
    line("clickthrough_x_requests", m_clickThrough.xRequests);
    line("clickthrough_window_calls", m_clickThrough.windowCalls);
    file.commit();
}

} // namespace ruvo::monitors
