#pragma once
// The monitor threads' view of a window: a copy of its geometry that the event thread keeps
// up to date and any thread may read. QWidget itself may only be touched on the event thread.
#include <QMutex>
#include <QPoint>
#include <QSize>
#include <optional>

namespace ruvo::geometry {

struct WindowSnapshot {
    bool visible = false;
    QPoint outerPosition; // physical pixels
    QSize outerSize;      // physical pixels
    QPoint innerPosition; // client area, physical pixels
    double scale = 1.0;
    quintptr nativeId = 0; // 0: no native window yet
};

class WindowProbe {
public:
    virtual ~WindowProbe() = default;
    // Nothing when the window does not exist (any more).
    virtual std::optional<WindowSnapshot> snapshot() const = 0;
};

// A probe whose snapshot is set by hand: the tests' window, and the store the live probe
// writes into.
class StoredWindowProbe : public WindowProbe {
public:
    std::optional<WindowSnapshot> snapshot() const override
    {
        QMutexLocker l(&m_lock);
        return m_snapshot;
    }
    void set(std::optional<WindowSnapshot> s)
    {
        QMutexLocker l(&m_lock);
        m_snapshot = s;
    }

private:
    mutable QMutex m_lock;
    std::optional<WindowSnapshot> m_snapshot;
};

} // namespace ruvo::geometry
