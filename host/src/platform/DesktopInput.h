#pragma once
// What the monitor threads read from the desktop: idle time, the cursor, and the one window
// change they make (letting the mouse fall through a window). Feature code uses only these
// interfaces; the X11 implementation is in linux/X11DesktopInput.cpp, fakes in fake/.
//
// One connection serves one thread: each monitor thread opens its own and keeps it, so no
// two threads ever share a connection to the display server.
#include <QPoint>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

namespace ruvo::platform {

// Milliseconds since the last keyboard or mouse input anywhere on the desktop.
class IdleClock {
public:
    virtual ~IdleClock() = default;
    // Nothing when the system does not report the last input.
    virtual std::optional<quint32> idleMs() = 0;
    // The tick (ms, 32-bit, wrapping) of the last input. It stays the same between two
    // readings exactly when no input came in between; that is what the pulse detector needs.
    virtual std::optional<quint32> lastInputTick() = 0;
};

// The global cursor position in physical pixels.
class CursorSource {
public:
    virtual ~CursorSource() = default;
    virtual std::optional<QPoint> cursorPosition() = 0;
    // Whether any mouse button is held, as the display server sees it (a window manager's
    // move grab keeps the release from the window); nothing when it cannot tell.
    virtual std::optional<bool> pointerButtonsDown() { return std::nullopt; }
};

// Lets mouse input fall through a native window, or catch it again, without hiding or
// re-creating the window.
class InputShape {
public:
    virtual ~InputShape() = default;
    // True when the window took the new setting.
    virtual bool setMouseTransparent(quintptr nativeWindow, bool transparent) = 0;
};

// All three over one connection, owned by the thread that opened it.
class DesktopConnection : public IdleClock, public CursorSource, public InputShape {
public:
    // Requests this connection sent so far (for the benchmark); 0 where not counted.
    virtual quint64 requestCount() const { return 0; }
};

// Opens a connection for the calling thread. Pick the factory on the event thread (it looks
// at the running desktop) and call it on the thread that will own the connection.
using DesktopConnectionFactory = std::function<std::unique_ptr<DesktopConnection>()>;
DesktopConnectionFactory desktopConnectionFactory();

// A connection that can read nothing and change nothing (no desktop, or not X11).
std::unique_ptr<DesktopConnection> nullDesktopConnection();

// Turns idle readings into a stable last-input tick. The X server reports only "idle for N
// ms"; now − N jitters by the time the request took, so a reading inside the previous one's
// window (give or take `toleranceMs`) means "no new input" and keeps the previous tick.
// `before` and `after` are the local ms clock just before and after the idle request.
class LastInputTracker {
public:
    explicit LastInputTracker(quint32 toleranceMs = 20) : m_tolerance(toleranceMs) {}

    quint32 update(quint32 before, quint32 after, quint32 idleMs)
    {
        const quint32 lo = before - idleMs;
        const quint32 hi = after - idleMs;
        // New input only when the reading's earliest possible instant lies clearly after the
        // remembered one (signed 32-bit difference, so the tick may wrap). A reading that
        // seems earlier is jitter too: input never moves the last-input instant backwards.
        if (m_last && qint32((lo - m_tolerance) - *m_last) <= 0)
            return *m_last;
        // The latest instant the input can have had: a later reading of the same input then
        // always falls inside the window, however long this request took.
        m_last = hi;
        return *m_last;
    }

private:
    quint32 m_tolerance;
    std::optional<quint32> m_last;
};

} // namespace ruvo::platform
