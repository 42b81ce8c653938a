/*
 * Asks an EWMH window manager through Xlib to keep a window out of the taskbar and pager, and to
 * raise and focus it. A hidden window gets the states written straight into its _NET_WM_STATE
 * property. A visible window gets a client message sent to the root window, where the window
 * manager listens. Each public call flushes, so its requests leave at once. Without an X11
 * display, a fallback uses Qt's raise and activate and leaves the taskbar alone.
 */
#include "platform/WindowSystem.h"

#include <QGuiApplication>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace ruvo::platform {
namespace {

// EWMH _NET_WM_STATE actions.
constexpr long kStateAdd = 1;

class X11WindowSystem final : public WindowSystem {
public:
    explicit X11WindowSystem(Display *display) : m_display(display) {}

    void setSkipTaskbar(QWindow *window) override
    {
        // winId creates the native window if it does not exist yet, so the id is always valid
        // here.
        const Window id = Window(window->winId());
        Atom states[] = {atom("_NET_WM_STATE_SKIP_TASKBAR"), atom("_NET_WM_STATE_SKIP_PAGER")};
        // PropModeAppend keeps any states already in the property; the call adds 2 atoms in format
        // 32.
        if (!window->isVisible()) {
            // Before mapping, the property is read by Qt and the window manager alike.
            XChangeProperty(m_display, id, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeAppend,
                            reinterpret_cast<unsigned char *>(states), 2);
        } else {
            // Once the window is mapped, the window manager owns the property, so the change is
            // requested by message.
            sendState(id, kStateAdd, states[0], states[1]);
        }
        XFlush(m_display);
    }

    void raiseAndActivate(QWindow *window) override
    {
        const Window id = Window(window->winId());
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // request from a pager: honoured even without a user timestamp
        event.xclient.data.l[1] = CurrentTime;
        // Sending to the root with SubstructureRedirect and SubstructureNotify is how EWMH client
        // messages reach the window manager.
        XSendEvent(m_display, DefaultRootWindow(m_display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XRaiseWindow(m_display, id);
        XFlush(m_display);
    }

private:
    // With only_if_exists off, the atom is created if missing; each call is a round trip to the
    // server.
    Atom atom(const char *name) { return XInternAtom(m_display, name, False); }

    void sendState(Window id, long action, Atom first, Atom second)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = atom("_NET_WM_STATE");
        event.xclient.format = 32;
        event.xclient.data.l[0] = action;
        event.xclient.data.l[1] = long(first);
        event.xclient.data.l[2] = long(second);
        // A source indication of 1 marks the request as coming from a normal application.
        event.xclient.data.l[3] = 1;
        XSendEvent(m_display, DefaultRootWindow(m_display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }

    Display *m_display;
};

class NoWindowSystem final : public WindowSystem {
public:
    void setSkipTaskbar(QWindow *) override {}
    // Without X11 there is no skip-taskbar request, only Qt's own raise and activate.
    void raiseAndActivate(QWindow *window) override { window->raise(); window->requestActivate(); }
};

} // namespace

std::unique_ptr<WindowSystem> createWindowSystem()
{
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (Display *display = x11->display())
            return std::make_unique<X11WindowSystem>(display);
    }
    return std::make_unique<NoWindowSystem>();
}

} // namespace ruvo::platform
