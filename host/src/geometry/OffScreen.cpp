/*
 * Brings the pet back onto the desktop once most of it has left every screen. keepOnScreen does
 * the geometry: it ignores empty screens, leaves the pet alone while at least half of its area is
 * visible, and otherwise clamps its corner into the screen nearest to its centre. OffScreenGuard
 * waits for quiet through a single-shot timer, then reads and moves the pet only through its
 * OffScreenPort. guardPetOnScreen builds that port over the live window, a display connection and
 * Qt's screen list, and feeds the guard move events and screen signals.
 */
#include "geometry/OffScreen.h"

#include "app/PageWindow.h"
#include "app/ScreenPixels.h"
#include "platform/DesktopInput.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <memory>

namespace ruvo::geometry {

// Each screen's overlap is added on its own, so screens that overlapped would be counted twice;
// 64-bit products keep large rectangles from overflowing. Example: pet (-50,0,100,100) on screen
// (0,0,1920,1080) overlaps 50×100, giving 5000.
qint64 visibleArea(const QRect &rect, const QList<QRect> &screens)
{
    qint64 area = 0;
    for (const QRect &screen : screens) {
        const QRect on = rect.intersected(screen);
        if (!on.isEmpty())
            area += qint64(on.width()) * on.height();
    }
    return area;
}

namespace {

// Euclidean distance from the point to the rectangle, zero inside it. Example: screen
// (0,0,1920,1080) and point (-30,40) give dx 30, dy 0, distance 30.
double distanceTo(const QRect &screen, QPointF p)
{
    const double dx = std::max({double(screen.left()) - p.x(), 0.0, p.x() - (double(screen.left()) + screen.width())});
    const double dy = std::max({double(screen.top()) - p.y(), 0.0, p.y() - (double(screen.top()) + screen.height())});
    return std::hypot(dx, dy);
}

// Example: pos 1900, size 100 on a span starting at 0 with width 1920 is clamped to 1820, so the
// pet ends flush with the far edge.
int clampInto(int pos, int size, int lo, int span)
{
    // A pet larger than the screen keeps its top-left corner on it.
    if (size >= span)
        return lo;
    return std::clamp(pos, lo, lo + span - size);
}

} // namespace

std::optional<QPoint> keepOnScreen(const QRect &pet, const QList<QRect> &screens)
{
    // Empty screens are dropped so that none of them can be picked as the nearest one.
    QList<QRect> usable;
    for (const QRect &s : screens)
        if (!s.isEmpty())
            usable << s;
    if (usable.isEmpty() || pet.isEmpty())
        return std::nullopt;
    const qint64 area = qint64(pet.width()) * pet.height();
    // Doubling the visible area avoids a division; exactly half visible counts as enough. Example:
    // 5000 × 2 ≥ 10000 leaves a 100×100 pet in place.
    if (visibleArea(pet, usable) * 2 >= area)
        return std::nullopt;
    const QPointF centre(pet.left() + pet.width() / 2.0, pet.top() + pet.height() / 2.0);
    // The comparison is strict, so on a tie the earlier screen in the list wins. The pointer stays
    // valid because usable is not changed afterwards.
    const QRect *nearest = &usable.front();
    double best = distanceTo(*nearest, centre);
    for (const QRect &s : usable) {
        const double d = distanceTo(s, centre);
        if (d < best) {
            best = d;
            nearest = &s;
        }
    }
    return QPoint(clampInto(pet.left(), pet.width(), nearest->left(), nearest->width()),
                  clampInto(pet.top(), pet.height(), nearest->top(), nearest->height()));
}

OffScreenGuard::OffScreenGuard(OffScreenPort port, QObject *parent) : QObject(parent), m_port(std::move(port))
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(QuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &OffScreenGuard::quietElapsed);
}

void OffScreenGuard::moved()
{
    // Our own correction is a move too; it needs no second look.
    if (m_selfMove)
        return;
    // Restarting a running single-shot timer postpones it, so the check runs only 200 ms after the
    // last move of a burst.
    m_quiet.start();
}

void OffScreenGuard::screensChanged() { m_quiet.start(); }

void OffScreenGuard::quietElapsed()
{
    // With no buttonsDown function, or an unknown answer, the buttons count as released.
    const std::optional<bool> held = m_port.buttonsDown ? m_port.buttonsDown() : std::nullopt;
    if (held.value_or(false)) {
        // Still being dragged, only resting: look again later.
        m_quiet.start();
        return;
    }
    check();
}

bool OffScreenGuard::check()
{
    const std::optional<QRect> pet = m_port.petFrame ? m_port.petFrame() : std::nullopt;
    // A pet frame that cannot be read, or a missing port function, means nothing is checked or
    // moved.
    if (!pet || !m_port.screens || !m_port.movePet)
        return false;
    const std::optional<QPoint> target = keepOnScreen(*pet, m_port.screens());
    if (!target || *target == pet->topLeft())
        return false;
    // A Move event delivered while movePet runs is ignored through this flag; one that arrives
    // after the flag is cleared still restarts the timer.
    m_selfMove = true;
    m_port.movePet(*target);
    m_selfMove = false;
    return true;
}

namespace {

// Feeds the guard the live window's moves.
class MoveWatcher : public QObject {
public:
    MoveWatcher(OffScreenGuard *guard, QObject *parent) : QObject(parent), m_guard(guard) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move)
            m_guard->moved();
        // Only observes: every event is passed on unfiltered.
        return QObject::eventFilter(watched, event);
    }

private:
    OffScreenGuard *m_guard;
};

QList<QRect> physicalScreens()
{
    QList<QRect> rects;
    for (const QScreen *screen : QGuiApplication::screens())
        rects << app::physicalRect(screen);
    return rects;
}

} // namespace

void guardPetOnScreen(app::PageWindow *pet)
{
    if (!pet)
        return;
    // One display connection of the event thread, for the button state only.
    auto connection = std::shared_ptr<platform::DesktopConnection>(platform::desktopConnectionFactory()());
    OffScreenPort port;
    port.petFrame = [pet]() -> std::optional<QRect> {
        return QRect(pet->outerPositionPhysical(), pet->outerSizePhysical());
    };
    port.screens = physicalScreens;
    port.buttonsDown = [connection]() { return connection ? connection->pointerButtonsDown() : std::nullopt; };
    port.movePet = [pet](QPoint physical) {
        QScreen *screen = app::screenAtPhysical(physical);
        // If no screen contains the physical point, the pet's current screen does the conversion
        // to logical pixels.
        pet->move(app::toLogical(physical, screen ? screen : pet->screen()));
    };
    // Parented to the pet, the guard and its MoveWatcher are destroyed with the window, so the raw
    // pet pointers captured by the port lambdas never outlive it.
    auto *guard = new OffScreenGuard(std::move(port), pet);
    pet->installEventFilter(new MoveWatcher(guard, guard));

    auto watchScreen = [guard](QScreen *screen) {
        QObject::connect(screen, &QScreen::geometryChanged, guard, &OffScreenGuard::screensChanged);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    // Screens added later get their geometry watched as well, and their arrival triggers a check,
    // as a removal does.
    QObject::connect(qApp, &QGuiApplication::screenAdded, guard, [guard, watchScreen](QScreen *screen) {
        watchScreen(screen);
        guard->screensChanged();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, guard, &OffScreenGuard::screensChanged);
}

} // namespace ruvo::geometry
