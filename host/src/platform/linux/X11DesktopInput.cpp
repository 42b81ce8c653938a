// The desktop readings of the monitor threads on X11: idle time from the MIT-SCREEN-SAVER
// extension (libXss), the cursor from XQueryPointer, click-through from the X input shape.
// Each connection is opened by, and used on, one thread only.
#include "platform/DesktopInput.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/shape.h>

#include <chrono>
#include <mutex>

namespace ruvo::platform {
namespace {

// Xlib reports protocol errors to one process-wide handler, whose default ends the process.
// Errors on our own connections are caught and remembered for the thread that owns them (an
// error is handled on the thread waiting for the reply); anything else goes to the handler
// that was there before (Qt's, which ignores them).
thread_local Display *t_ownDisplay = nullptr;
thread_local int t_lastError = 0;
XErrorHandler g_previousHandler = nullptr;
std::once_flag g_handlerInstalled;

int onXError(Display *display, XErrorEvent *event)
{
    if (display == t_ownDisplay) {
        t_lastError = event->error_code;
        return 0;
    }
    return g_previousHandler ? g_previousHandler(display, event) : 0;
}

// While alive, errors on `display` are caught on this thread.
class ErrorTrap {
public:
    explicit ErrorTrap(Display *display) : m_saved(t_ownDisplay)
    {
        t_ownDisplay = display;
        t_lastError = 0;
    }
    ~ErrorTrap() { t_ownDisplay = m_saved; }
    bool failed() const { return t_lastError != 0; }

private:
    Display *m_saved;
};

quint32 nowMs()
{
    using namespace std::chrono;
    return quint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

class X11DesktopConnection final : public DesktopConnection {
public:
    explicit X11DesktopConnection(Display *display) : m_display(display), m_root(DefaultRootWindow(display))
    {
        int event = 0, error = 0;
        ErrorTrap trap(m_display);
        m_hasScreenSaver = XScreenSaverQueryExtension(m_display, &event, &error);
        if (m_hasScreenSaver)
            m_info = XScreenSaverAllocInfo();
        m_hasShape = XShapeQueryExtension(m_display, &event, &error);
        m_firstRequest = NextRequest(m_display);
    }

    ~X11DesktopConnection() override
    {
        if (m_info)
            XFree(m_info);
        XCloseDisplay(m_display);
    }

    std::optional<quint32> idleMs() override
    {
        if (!m_info)
            return std::nullopt;
        ErrorTrap trap(m_display);
        if (!XScreenSaverQueryInfo(m_display, m_root, m_info) || trap.failed())
            return std::nullopt;
        return quint32(m_info->idle);
    }

    std::optional<quint32> lastInputTick() override
    {
        const quint32 before = nowMs();
        const auto idle = idleMs();
        const quint32 after = nowMs();
        if (!idle)
            return std::nullopt;
        return m_tracker.update(before, after, *idle);
    }

    std::optional<QPoint> cursorPosition() override
    {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned int mask = 0;
        ErrorTrap trap(m_display);
        // False when the pointer is on another screen of the display: no position then.
        if (!XQueryPointer(m_display, m_root, &root, &child, &rootX, &rootY, &winX, &winY, &mask) || trap.failed())
            return std::nullopt;
        return QPoint(rootX, rootY);
    }

    std::optional<bool> pointerButtonsDown() override
    {
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned int mask = 0;
        ErrorTrap trap(m_display);
        if (!XQueryPointer(m_display, m_root, &root, &child, &rootX, &rootY, &winX, &winY, &mask) || trap.failed())
            return std::nullopt;
        return (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0;
    }

    bool setMouseTransparent(quintptr nativeWindow, bool transparent) override
    {
        if (!m_hasShape || nativeWindow == 0)
            return false;
        const Window id = Window(nativeWindow);
        ErrorTrap trap(m_display);
        if (transparent) {
            // An empty input region: every click goes to whatever lies below.
            XShapeCombineRectangles(m_display, id, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        } else {
            // No input shape at all: the whole window catches the mouse again.
            XShapeCombineMask(m_display, id, ShapeInput, 0, 0, None, ShapeSet);
        }
        // Wait for the server's verdict so that a vanished window reads as a failure.
        XSync(m_display, False);
        return !trap.failed();
    }

    quint64 requestCount() const override { return quint64(NextRequest(m_display) - m_firstRequest); }

private:
    Display *m_display;
    Window m_root;
    bool m_hasScreenSaver = false;
    bool m_hasShape = false;
    XScreenSaverInfo *m_info = nullptr;
    unsigned long m_firstRequest = 0;
    LastInputTracker m_tracker;
};

class NullDesktopConnection final : public DesktopConnection {
public:
    std::optional<quint32> idleMs() override { return std::nullopt; }
    std::optional<quint32> lastInputTick() override { return std::nullopt; }
    std::optional<QPoint> cursorPosition() override { return std::nullopt; }
    bool setMouseTransparent(quintptr, bool) override { return false; }
};

std::unique_ptr<DesktopConnection> openX11(const QByteArray &displayName)
{
    std::call_once(g_handlerInstalled, [] { g_previousHandler = XSetErrorHandler(onXError); });
    Display *display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display)
        return nullDesktopConnection();
    return std::make_unique<X11DesktopConnection>(display);
}

} // namespace

std::unique_ptr<DesktopConnection> nullDesktopConnection() { return std::make_unique<NullDesktopConnection>(); }

DesktopConnectionFactory desktopConnectionFactory()
{
    // The same display Qt is on, and only when Qt runs on X11 (not offscreen or Wayland).
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullDesktopConnection;
    const QByteArray displayName = qgetenv("DISPLAY");
    return [displayName] { return openX11(displayName); };
}

} // namespace ruvo::platform
