#pragma once
// The three monitors as plain objects: each round of work is one call,
// so the tests drive them without threads or sleeps. MonitorThread runs them for real.
#include "geometry/PetGeometry.h"
#include "geometry/WindowProbe.h"
#include "monitors/MonitorOutputs.h"
#include "monitors/WeChatSeam.h"
#include "platform/DesktopInput.h"

#include <atomic>
#include <chrono>
#include <optional>

namespace ruvo::app {
struct BossState;
struct HitRegions;
} // namespace ruvo::app

namespace ruvo::monitors {

using Clock = std::chrono::steady_clock;

// Every 3 s: an idle tick on even rounds, a WeChat snapshot every round, and the login
// transition (raise the pet, "ruvo:wechat-login") when `logged_in` turns true.
class ActivityMonitor {
public:
    static constexpr std::chrono::milliseconds kPeriod{3000};
    static constexpr quint32 kIdleThresholdMs = 300000;

    ActivityMonitor(platform::IdleClock &idle, WeChatCheck check, MonitorOutputs out);
    // One round, after its sleep.
    void iterate();
    quint64 iterations() const { return m_iteration; }

private:
    platform::IdleClock &m_idle;
    WeChatCheck m_check;
    MonitorOutputs m_out;
    quint64 m_iteration = 0;
    bool m_loggedIn = false;
};

// Every 140 ms (500 ms while the boss key hides everything): an input pulse when the last
// input changed, and the pet's gaze when the cursor moved more than 8 pixels. Both to `pet`.
class InputGazeMonitor {
public:
    static constexpr std::chrono::milliseconds kPeriod{140};
    static constexpr std::chrono::milliseconds kHiddenPeriod{500};

    InputGazeMonitor(platform::IdleClock &idle, platform::CursorSource &cursor, const geometry::WindowProbe &pet,
                     MonitorOutputs out);
    // Before the first round: the first last-input reading, and now as the previous pulse.
    void begin(Clock::time_point now);
    // One round after its sleep (steps 3 and 4 of the loop).
    void poll(Clock::time_point now);

private:
    void pulse(Clock::time_point now);
    void gaze();

    platform::IdleClock &m_idle;
    platform::CursorSource &m_cursor;
    const geometry::WindowProbe &m_pet;
    MonitorOutputs m_out;
    std::optional<quint32> m_lastInput;
    Clock::time_point m_previousPulse{};
    std::optional<QPoint> m_previousCursor;
};

// Every 33 ms: whether the cursor is over a hit region of the pet; the window is told only
// when that decision changes.
class ClickThroughMonitor {
public:
    static constexpr std::chrono::milliseconds kPeriod{33};

    ClickThroughMonitor(platform::CursorSource &cursor, platform::InputShape &shape, const geometry::WindowProbe &pet,
                        app::HitRegions &regions);
    void poll();

    std::optional<bool> applied() const { return m_applied; }
    quint64 windowCalls() const { return m_windowCalls.load(); }

private:
    platform::CursorSource &m_cursor;
    platform::InputShape &m_shape;
    const geometry::WindowProbe &m_pet;
    app::HitRegions &m_regions;
    std::optional<bool> m_applied; // the window's setting as last applied; nothing: not yet
    quintptr m_appliedTo = 0;      // the native window it was applied to
    std::atomic<quint64> m_windowCalls{0};
};

// Whether the click-through monitor is wanted: RUVO_CLICKTHROUGH exactly "1".
bool clickThroughRequested();

} // namespace ruvo::monitors
