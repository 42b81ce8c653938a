#pragma once
// Keeps the pet on the desktop. When a move of the pet ends, or a screen is added, removed or
// changes, and less than half of the pet still lies on some screen, it goes back fully inside
// the screen nearest to it. Rectangles are physical pixels.
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <functional>
#include <optional>

namespace ruvo::app {
class PageWindow;
}

namespace ruvo::geometry {

// Where the pet's outer top-left corner must go, or nothing when at least half of it is on
// the screens already (or there is no screen at all).
std::optional<QPoint> keepOnScreen(const QRect &pet, const QList<QRect> &screens);

// The area of `rect` that lies on the screens (screens do not overlap).
qint64 visibleArea(const QRect &rect, const QList<QRect> &screens);

// What the guard reads and changes; the live one works on the pet window, tests bring their own.
struct OffScreenPort {
    std::function<std::optional<QRect>()> petFrame;    // outer frame, physical
    std::function<QList<QRect>()> screens;             // full rectangles, physical
    std::function<std::optional<bool>()> buttonsDown;  // per the display server; nothing = unknown
    std::function<void(QPoint)> movePet;               // outer top-left, physical
};

// A move has ended once the window stood still for 200 ms and the display server says no
// button is held (the window manager keeps the release to itself during a system move).
class OffScreenGuard : public QObject {
    Q_OBJECT
public:
    static constexpr int QuietMs = 200;

    OffScreenGuard(OffScreenPort port, QObject *parent = nullptr);

    // The pet moved: look again once it has been still for a while.
    void moved();
    // Screens changed: look again shortly (the window system may move the window itself first).
    void screensChanged();
    // Checks now; true when the pet was moved back.
    bool check();

private:
    void quietElapsed();

    OffScreenPort m_port;
    QTimer m_quiet;
    bool m_selfMove = false;
};

// Watches the live pet window and the screens; the guard lives as long as the window.
void guardPetOnScreen(app::PageWindow *pet);

} // namespace ruvo::geometry
