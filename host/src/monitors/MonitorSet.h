#pragma once
// The monitor threads started at set-up: the activity monitor and the input and
// gaze monitor, and the click-through monitor of the pet. Each thread
// opens its own desktop connection and reaches the windows only through the pet's window
// probe, the event bus and queued calls to the event thread.
#include "monitors/WeChatSeam.h"
#include "platform/DesktopInput.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <vector>

class QTimer;

namespace ruvo::app {
class WindowSet;
struct ManagedState;
} // namespace ruvo::app

namespace ruvo::bridge {
class EventBus;
}

namespace ruvo::geometry {
class LiveWindowProbe;
}

namespace ruvo::monitors {

class MonitorThread;

// Counters each monitor thread keeps for the benchmark (relaxed atomics; read any time).
struct MonitorStats {
    std::atomic<quint64> rounds{0};
    std::atomic<quint64> xRequests{0};   // requests sent on the thread's own connection
    std::atomic<quint64> windowCalls{0}; // click-through changes asked of the window
};

class MonitorSet : public QObject {
    Q_OBJECT
public:
    // Thread names, as the system shows them (/proc/<pid>/task/*/comm).
    static constexpr const char *kActivityThread = "ruvo-activity";
    static constexpr const char *kInputThread = "ruvo-input";
    static constexpr const char *kClickThroughThread = "ruvo-clickthru";

    // Create on the event thread after the windows exist.
    MonitorSet(app::WindowSet &windows, bridge::EventBus &bus, app::ManagedState &state,
               platform::DesktopConnectionFactory desktop, WeChatCheck wechat, QObject *parent = nullptr);
    ~MonitorSet() override;

    void startActivity();
    void startInputGaze();
    void startClickThrough();

    const MonitorStats &activityStats() const { return m_activity; }
    const MonitorStats &inputStats() const { return m_input; }
    const MonitorStats &clickThroughStats() const { return m_clickThrough; }

    // With RUVO_MONITOR_STATS set to a file path, the counters are written there once a
    // second (for bench/monitors; nothing is written otherwise).
    void writeStatsTo(const QString &path);

private:
    void start(const char *name, std::function<void(MonitorThread &)> body);
    void writeStats();

    app::WindowSet &m_windows;
    bridge::EventBus &m_bus;
    app::ManagedState &m_state;
    platform::DesktopConnectionFactory m_desktop;
    WeChatCheck m_wechat;
    geometry::LiveWindowProbe *m_pet = nullptr;
    MonitorStats m_activity;
    MonitorStats m_input;
    MonitorStats m_clickThrough;
    QString m_statsPath;
    QTimer *m_statsTimer = nullptr;
    std::vector<std::unique_ptr<MonitorThread>> m_threads;
};

} // namespace ruvo::monitors
