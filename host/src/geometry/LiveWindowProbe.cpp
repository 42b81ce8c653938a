/*
 * Keeps a snapshot of one page window up to date: visibility, scale, physical geometry and native
 * id. It filters the window's move, resize, show, hide, native-id and screen events and re-reads
 * every value on each. It also follows the native QWindow, so screen changes refresh it. Once the
 * window is destroyed, it passes no snapshot to set.
 */
#include "geometry/LiveWindowProbe.h"

#include "app/PageWindow.h"

#include <QEvent>
#include <QScreen>
#include <QWindow>

namespace ruvo::geometry {

LiveWindowProbe::LiveWindowProbe(app::PageWindow *window, QObject *parent) : QObject(parent), m_window(window)
{
    if (window) {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this] { set(std::nullopt); });
    }
    refresh();
}

void LiveWindowProbe::watchHandle()
{
    QWindow *handle = m_window ? m_window->windowHandle() : nullptr;
    // The handle is connected only when it differs from the one watched, so repeated refreshes add
    // no second connection to the same handle.
    if (handle == m_watchedHandle)
        return;
    m_watchedHandle = handle;
    if (handle) {
        // A new screen may bring a new scale factor.
        connect(handle, &QWindow::screenChanged, this, &LiveWindowProbe::refresh);
    }
}

void LiveWindowProbe::refresh()
{
    // Without a window there is nothing to read, so the snapshot is cleared.
    if (!m_window) {
        set(std::nullopt);
        return;
    }
    watchHandle();
    const app::PageWindow *w = m_window;
    WindowSnapshot s;
    s.visible = w->isVisible();
    s.scale = w->scale();
    s.outerPosition = w->outerPositionPhysical();
    s.outerSize = w->outerSizePhysical();
    s.innerPosition = w->innerPositionPhysical();
    s.nativeId = w->internalWinId();
    set(s);
}

bool LiveWindowProbe::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WinIdChange:
    case QEvent::ScreenChangeInternal:
        refresh();
        // Once more after the widget has handled the event, in case a value changes there.
        QMetaObject::invokeMethod(this, &LiveWindowProbe::refresh, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    // The event is never consumed, so the window still receives it.
    return QObject::eventFilter(watched, event);
}

} // namespace ruvo::geometry
