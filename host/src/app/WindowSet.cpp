/*
 * Keeps the page windows by label in the order they were added, and carries out the window
 * operations that the rest of the host names by label. Showing also applies the skip-taskbar
 * setting through the platform WindowSystem, because each show can produce a new native window.
 * The placement helpers work in physical pixels on the primary screen and convert back to logical
 * pixels before moving a window.
 */
#include "app/WindowSet.h"

#include "app/ScreenPixels.h"
#include "platform/WindowSystem.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <cmath>
#include <limits>

namespace ruvo::app {

WindowSet::WindowSet(platform::WindowSystem &windowSystem, QObject *parent)
    : QObject(parent), m_windowSystem(windowSystem)
{
}

void WindowSet::add(PageWindow *window)
{
    // A label added twice replaces the earlier window in the hash but appears twice in the order,
    // so all() then lists it twice.
    m_windows.insert(window->label(), window);
    m_order.append(window->label());
}

PageWindow *WindowSet::find(const QString &label) const { return m_windows.value(label); }

QList<PageWindow *> WindowSet::all() const
{
    QList<PageWindow *> list;
    for (const QString &label : m_order) {
        // The stored QPointer reads null once its window is destroyed, so deleted windows drop out
        // of the list.
        if (PageWindow *w = find(label))
            list.append(w);
    }
    return list;
}

void WindowSet::show(PageWindow *window)
{
    window->show();
    if (window->entry().skipTaskbar && window->windowHandle())
        m_windowSystem.setSkipTaskbar(window->windowHandle());
}

void WindowSet::raiseTopmost(const QString &label)
{
    PageWindow *w = find(label);
    if (!w)
        return;
    show(w);
    // Clears only the minimized bit, so a maximized window stays maximized.
    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    if (!(w->windowFlags() & Qt::WindowStaysOnTopHint)) {
        w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        show(w); // changing flags re-creates the native window hidden
    }
    w->raise();
    // A window that takes no focus is raised but never activated, so it cannot steal the keyboard.
    if (w->entry().focusable) {
        w->activateWindow();
        if (w->windowHandle())
            m_windowSystem.raiseAndActivate(w->windowHandle());
    }
}

void WindowSet::showControlCenter()
{
    PageWindow *w = find(labels::Settings);
    if (!w)
        return;
    show(w);
    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->raise();
    w->activateWindow();
    if (w->windowHandle())
        m_windowSystem.raiseAndActivate(w->windowHandle());
}

void WindowSet::hideCompletely(const QString &label)
{
    if (PageWindow *w = find(label))
        w->hide();
}

static QScreen *primaryScreen() { return QGuiApplication::primaryScreen(); }


static int saturate(double v)
{
    return int(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

QPoint petCornerPosition(const QRect &monitor, qreal scale, const QSize &outer)
{
    // The margins are 28 and 52 logical pixels, truncated after scaling. At scale 1.5 they become
    // 42 and 78, so a 210×210 window on a 1920×1080 monitor at (0, 0) lands at (1920 − 42 − 210,
    // 1080 − 78 − 210) = (1668, 792).
    const int right = saturate(std::trunc(28.0 * scale));
    const int bottom = saturate(std::trunc(52.0 * scale));
    return QPoint(saturate(double(monitor.x()) + monitor.width() - right - outer.width()),
                  saturate(double(monitor.y()) + monitor.height() - bottom - outer.height()));
}

// A window wider than the monitor gets a negative offset. For example, (1000 − 1121) / 2 gives
// −60, not −61.
QPoint centredPosition(const QRect &monitor, const QSize &outer)
{
    // Integer division toward zero, as C++ does.
    return QPoint(monitor.x() + (monitor.width() - outer.width()) / 2,
                  monitor.y() + (monitor.height() - outer.height()) / 2);
}


void WindowSet::placePetAtCorner()
{
    PageWindow *pet = find(labels::Pet);
    QScreen *screen = primaryScreen();
    if (!pet || !screen)
        return;
    const qreal scale = screen->devicePixelRatio();
    // The position is worked out in physical pixels against the screen's physical extent, then
    // mapped back to logical pixels about the same screen, because move() takes logical
    // coordinates.
    pet->move(toLogical(petCornerPosition(physicalRect(screen), scale, pet->outerSizePhysical()), screen));
}

void WindowSet::centreOnPrimary(const QString &label)
{
    PageWindow *w = find(label);
    QScreen *screen = primaryScreen();
    if (!w || !screen)
        return;
    w->move(toLogical(centredPosition(physicalRect(screen), w->outerSizePhysical()), screen));
}

} // namespace ruvo::app
