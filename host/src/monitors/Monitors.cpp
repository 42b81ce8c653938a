/*
 * Implements the three monitor rounds as plain methods with no threads of their own. The activity
 * round sends an idle tick on alternate rounds and a session snapshot every round, and raises the
 * pet on a logged-out to logged-in edge. The input-gaze round turns changes of the last-input tick
 * into pulses and cursor moves into gaze events for the pet. The click-through round maps the
 * cursor into the pet's logical coordinates and calls the window only when the ignore-mouse
 * decision changes.
 */
#include "monitors/Monitors.h"

#include "app/ManagedState.h"
#include "app/WindowTable.h"
#include "bridge/EventNames.h"

#include <QDateTime>
#include <QJsonObject>

namespace ruvo::monitors {

using app::labels::Pet;

WeChatCheck notRunningWeChatCheck()
{
    return [] {
        WeChatSessionSnapshot s;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // checkedAt is unsigned, so a clock reading at or before the epoch is stored as 0.
        s.checkedAt = now > 0 ? quint64(now) : 0;
        return s;
    };
}

// ---- activity ---------------------------------------------------------------------------------

ActivityMonitor::ActivityMonitor(platform::IdleClock &idle, WeChatCheck check, MonitorOutputs out)
    : m_idle(idle), m_check(std::move(check)), m_out(std::move(out))
{
}

void ActivityMonitor::iterate()
{
    // Only on rounds 0, 2, 4, …: with a 3 s period, an idle tick every 6 s.
    if (m_iteration % 2 == 0) {
        if (const auto idle = m_idle.idleMs()) {
            // An empty label sends to all windows; is_idle_5m turns true at 300000 ms, for example
            // 300000 gives true and 299999 gives false.
            m_out.send(QString(), events::IdleTick,
                       QJsonObject{{"idle_ms", double(*idle)}, {"is_idle_5m", *idle >= kIdleThresholdMs}});
        }
    }
    // Without a check, the default snapshot counts as logged out.
    const WeChatSessionSnapshot snapshot = m_check ? m_check() : WeChatSessionSnapshot{};
    // Only the false-to-true edge fires: staying logged in sends no repeat, because m_loggedIn is
    // updated below for the next comparison.
    if (snapshot.loggedIn && !m_loggedIn) {
        if (m_out.raisePet)
            m_out.raisePet();
        m_out.send(QString(), events::WechatLogin, snapshot.loginJson());
    }
    m_out.send(QString(), events::WechatTick, snapshot.toJson());
    m_loggedIn = snapshot.loggedIn;
    ++m_iteration;
}

// ---- input and gaze ---------------------------------------------------------------------------

InputGazeMonitor::InputGazeMonitor(platform::IdleClock &idle, platform::CursorSource &cursor,
                                   const geometry::WindowProbe &pet, MonitorOutputs out)
    : m_idle(idle), m_cursor(cursor), m_pet(pet), m_out(std::move(out))
{
}

void InputGazeMonitor::begin(Clock::time_point now)
{
    // This baseline keeps the first poll from pulsing for input that happened before the monitor
    // started.
    m_lastInput = m_idle.lastInputTick();
    m_previousPulse = now;
}

void InputGazeMonitor::poll(Clock::time_point now)
{
    pulse(now);
    gaze();
}

void InputGazeMonitor::pulse(Clock::time_point now)
{
    const auto tick = m_idle.lastInputTick();
    // With no reading, the previous tick is kept, so the next real change is still compared
    // against it.
    if (!tick)
        return;
    // If no earlier tick was ever read, this round only records one and sends no pulse.
    if (m_lastInput && *tick != *m_lastInput) {
        // However many keys came in since the last round, one pulse: its strength says how fast.
        const int interval = geometry::pulseIntervalMs(now - m_previousPulse);
        m_out.send(Pet, events::InputPulse,
                   QJsonObject{{"intensity", geometry::pulseIntensity(interval)}, {"interval_ms", interval}});
        m_previousPulse = now;
    }
    m_lastInput = tick;
}

void InputGazeMonitor::gaze()
{
    const auto cursor = m_cursor.cursorPosition();
    if (!cursor)
        return;
    if (!geometry::cursorMovedEnough(m_previousCursor, *cursor))
        return; // a resting hand: nothing sent, and the reference point stays
    // Without a pet snapshot nothing is sent, but the cursor still becomes the new reference
    // point.
    if (const auto pet = m_pet.snapshot()) {
        const geometry::Gaze g = geometry::gazeToward(*cursor, geometry::PetFrame{pet->outerPosition, pet->outerSize});
        m_out.send(Pet, events::CursorGaze,
                   QJsonObject{{"x", geometry::jsonNumber(g.x)}, {"y", geometry::jsonNumber(g.y)}});
    }
    m_previousCursor = cursor;
}

// ---- click-through ------------------------------------------------------------------------------

ClickThroughMonitor::ClickThroughMonitor(platform::CursorSource &cursor, platform::InputShape &shape,
                                         const geometry::WindowProbe &pet, app::HitRegions &regions)
    : m_cursor(cursor), m_shape(shape), m_pet(pet), m_regions(regions)
{
}

void ClickThroughMonitor::poll()
{
    const auto pet = m_pet.snapshot();
    // A hidden pet, or one with no native window yet, leaves the applied state untouched.
    if (!pet || !pet->visible || pet->nativeId == 0)
        return;
    if (pet->nativeId != m_appliedTo) {
        // A new native window starts out catching the mouse, whatever the old one was told.
        m_applied.reset();
        m_appliedTo = pet->nativeId;
    }
    const auto cursor = m_cursor.cursorPosition();
    // The check !(scale > 0) also rejects a NaN scale, so the division below never uses zero, a
    // negative value or NaN.
    if (!cursor || !(pet->scale > 0))
        return;
    // Physical to logical: cursor (300,200), inner position (100,100), scale 2 gives (100,50).
    const QPointF p((cursor->x() - pet->innerPosition.x()) / pet->scale,
                    (cursor->y() - pet->innerPosition.y()) / pet->scale);
    bool ignore = false;
    {
        QMutexLocker locker(&m_regions.lock);
        ignore = geometry::ignoresMouse(m_regions.rects, p);
    }
    // An empty optional never equals a bool, so the first decision for a window is always sent.
    if (m_applied == ignore)
        return;
    // Counts attempts, including ones the window refuses.
    ++m_windowCalls;
    // On failure m_applied keeps its old value, so the next round tries again.
    if (m_shape.setMouseTransparent(pet->nativeId, ignore))
        m_applied = ignore;
}

// Only the exact value "1" turns it on; "true" or "yes" leave it off.
bool clickThroughRequested() { return qgetenv("RUVO_CLICKTHROUGH") == "1"; }

} // namespace ruvo::monitors
