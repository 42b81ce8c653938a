// Global hot keys on X11: a passive grab on the root window for each combination, once for
// every state of the lock keys (NumLock, CapsLock), because the server compares the lock
// bits too. The key events arrive through Qt's native event filter.
#include "platform/GlobalHotKeys.h"
#include "platform/linux/X11KeySymbols.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QList>
#include <QSet>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace ruvo::platform {
namespace {

// One registered combination as the server sees it: the key code on the current layout and the
// modifier bits without any lock bits. The lock variants are added only when grabbing and
// ungrabbing.
struct Grab {
    QKeyCombination combination;
    xcb_keycode_t code;
    std::uint16_t modifiers;
};

// The object is also its own native event filter. It is installed in the constructor and removed
// in the destructor, so root-window key events reach nativeEventFilter for as long as the object
// lives.
class X11GlobalHotKeys final : public GlobalHotKeys, public QAbstractNativeEventFilter {
public:
    X11GlobalHotKeys(Display *display, xcb_connection_t *connection)
        : m_display(display), m_connection(connection), m_root(xcb_window_t(DefaultRootWindow(display)))
    {
        // The modifier bits are read once from the keyboard map at construction. The fallbacks are
        // the usual bits: NumLock on Mod2, Alt on Mod1 and Super on Mod4. A later remap of the
        // modifiers is not picked up by this object.
        m_numLock = modifierMaskOf(XK_Num_Lock, Mod2Mask);
        m_alt = modifierMaskOf(XK_Alt_L, Mod1Mask);
        m_super = modifierMaskOf(XK_Super_L, Mod4Mask);
        // The filter is installed after the masks are set, so it never compares events against
        // unset masks.
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~X11GlobalHotKeys() override
    {
        // The application may already be gone when this object is destroyed late, and the check
        // keeps this from calling through a null instance.
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        // Every combination still registered is ungrabbed in all four lock variants. The flush is
        // needed because xcb_ungrab_key only queues the request.
        for (const Grab &grab : std::as_const(m_grabs))
            ungrab(grab);
        xcb_flush(m_connection);
    }

    // Until a handler is set, nativeEventFilter returns false for every event.
    void setHandler(Handler handler) override { m_handler = std::move(handler); }

    Result<void> registerKey(QKeyCombination combination) override
    {
        // A combination already in m_grabs is refused before any request goes out, so the list
        // holds each combination only once.
        if (find(combination) >= 0)
            return fail(QStringLiteral("该快捷键已由本程序注册"));
        // The Qt key becomes a key symbol, and the symbol becomes a key code on the current
        // layout. If either step gives 0, registration ends without a request to the server.
        const std::uint32_t symbol = x11::keySymbolFor(combination.key());
        if (!symbol)
            return fail(QStringLiteral("不支持的按键"));
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        if (!code)
            return fail(QStringLiteral("当前键盘布局上没有这个按键"));
        // For example, Ctrl+Alt+H with Alt on Mod1 gives Control (4) | Mod1 (8) = 12.
        const Grab grab{combination, xcb_keycode_t(code), toX(combination.keyboardModifiers())};

        // Each combination needs four grabs. With modifiers 12 and NumLock on Mod2 (16), the grabs
        // are 12, 14, 28 and 30, so the key fires whatever the state of CapsLock and NumLock.
        for (std::uint16_t locks : lockVariants()) {
            // owner_events off: the key's release must come to the root window too, not to
            // whichever of our windows has the focus.
            auto cookie = xcb_grab_key_checked(m_connection, 0, m_root, grab.modifiers | locks, grab.code,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            // xcb_request_check waits for the server's answer to this one request, so a failure is
            // known before the next variant is tried.
            if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
                const int code = error->error_code;
                std::free(error);
                ungrab(grab); // the variants that did succeed
                xcb_flush(m_connection);
                // BadAccess is the server's error when another client already holds a grab on the
                // same key and modifiers.
                if (code == XCB_ACCESS)
                    return fail(QStringLiteral("该组合键已被其他程序占用 (X BadAccess)"));
                return fail(QStringLiteral("X 服务器拒绝了按键注册 (错误码 %1)").arg(code));
            }
        }
        // The grab is appended only after all four variants succeeded, so m_grabs never lists a
        // half-made grab.
        m_grabs.append(grab);
        return {};
    }

    Result<void> unregisterKey(QKeyCombination combination) override
    {
        const qsizetype index = find(combination);
        if (index < 0)
            return fail(QStringLiteral("该快捷键未注册"));
        // takeAt removes the entry and hands it to ungrab, whose queued requests the flush then
        // sends.
        ungrab(m_grabs.takeAt(index));
        xcb_flush(m_connection);
        return {};
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        // Only XCB events are examined, and with no handler set every event passes on to Qt.
        if (eventType != "xcb_generic_event_t" || !m_handler)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit of response_type marks an event sent with SendEvent; masking it lets such
        // key events count too.
        const std::uint8_t type = event->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
        // Only events delivered to the root window come from these grabs; key events for the
        // program's own windows go on to Qt.
        if (key->event != m_root)
            return false;
        const bool pressed = type == XCB_KEY_PRESS;
        // A held key repeats: as press after press (detectable auto-repeat, which Qt turns on)
        // or as a release and a press with the same time stamp. Neither is a new press. The
        // key's release counts whatever modifiers are still down.
        bool repeat = false;
        if (pressed) {
            repeat = m_down.contains(key->detail)
                     || (m_lastRelease.code == key->detail && m_lastRelease.time == key->time);
            m_down.insert(key->detail);
        } else {
            m_down.remove(key->detail);
            m_lastRelease = {key->detail, key->time};
        }
        // The lock bits are dropped, so for example state 30 (Ctrl, Alt, CapsLock, NumLock)
        // reduces to 12 and matches the grab stored with 12.
        const std::uint16_t modifiers = key->state & kModifierBits & ~(XCB_MOD_MASK_LOCK | m_numLock);
        for (const Grab &grab : std::as_const(m_grabs)) {
            // A matching event is consumed (true is returned) even when it is a repeat, so Qt does
            // not see it as well; an unmatched root event is passed on.
            if (grab.code == key->detail && grab.modifiers == modifiers) {
                if (!repeat)
                    m_handler(grab.combination, pressed);
                return true;
            }
        }
        return false;
    }

private:
    // These are bits 0 to 7 of the X state; the mouse button bits above them are cut off.
    static constexpr std::uint16_t kModifierBits = 0xff; // Shift, Lock, Control, Mod1..Mod5

    // The order is: none, CapsLock, NumLock, both. registerKey and ungrab both walk this same
    // list.
    QList<std::uint16_t> lockVariants() const
    {
        return {0, std::uint16_t(XCB_MOD_MASK_LOCK), m_numLock, std::uint16_t(XCB_MOD_MASK_LOCK | m_numLock)};
    }

    // Alt and Meta go through the masks found in the keyboard map, while Shift and Control have
    // fixed bits in X.
    std::uint16_t toX(Qt::KeyboardModifiers modifiers) const
    {
        std::uint16_t mask = 0;
        if (modifiers & Qt::ShiftModifier)
            mask |= XCB_MOD_MASK_SHIFT;
        if (modifiers & Qt::ControlModifier)
            mask |= XCB_MOD_MASK_CONTROL;
        if (modifiers & Qt::AltModifier)
            mask |= m_alt;
        if (modifiers & Qt::MetaModifier)
            mask |= m_super;
        return mask;
    }

    // This only queues the requests; the callers flush.
    void ungrab(const Grab &grab)
    {
        for (std::uint16_t locks : lockVariants())
            xcb_ungrab_key(m_connection, grab.code, m_root, grab.modifiers | locks);
    }

    // A linear search that returns -1 when the combination is absent.
    qsizetype find(QKeyCombination combination) const
    {
        for (qsizetype i = 0; i < m_grabs.size(); ++i) {
            if (m_grabs.at(i).combination == combination)
                return i;
        }
        return -1;
    }

    // Which ModN bit a modifier key sits on in the current keyboard map.
    std::uint16_t modifierMaskOf(KeySym symbol, std::uint16_t fallback)
    {
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        XModifierKeymap *map = XGetModifierMapping(m_display);
        std::uint16_t mask = 0;
        if (map && code) {
            // The modifier map has 8 rows (Shift, Lock, Control, Mod1 to Mod5) of max_keypermod
            // key codes each, and row `mod` gives bit 1 << mod. For example, NumLock found in row
            // 4 gives 16. The outer loop stops at the first row that holds the key.
            for (int mod = 0; mod < 8 && !mask; ++mod) {
                for (int k = 0; k < map->max_keypermod; ++k) {
                    if (map->modifiermap[mod * map->max_keypermod + k] == code) {
                        mask = std::uint16_t(1u << mod);
                        break;
                    }
                }
            }
        }
        if (map)
            XFreeModifiermap(map);
        // The mask is 0 when the symbol has no key code or sits on no modifier row, and then the
        // fallback is used.
        return mask ? mask : fallback;
    }

    Display *m_display;
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
    std::uint16_t m_numLock = 0;
    std::uint16_t m_alt = 0;
    std::uint16_t m_super = 0;
    QList<Grab> m_grabs;
    Handler m_handler;
    // Key codes that have been pressed on the root window and not yet released; used to tell
    // auto-repeat presses from new ones.
    QSet<xcb_keycode_t> m_down;
    // The code and time of the last release; a press with the same code and time is the second
    // half of a repeat.
    struct {
        xcb_keycode_t code = 0;
        xcb_timestamp_t time = 0;
    } m_lastRelease;
};

// Used when there is no X11 connection: every registration fails with a message and no handler is
// ever called.
class NoGlobalHotKeys final : public GlobalHotKeys {
public:
    void setHandler(Handler) override {}
    Result<void> registerKey(QKeyCombination) override { return fail(QStringLiteral("当前桌面不支持全局快捷键")); }
    Result<void> unregisterKey(QKeyCombination) override { return fail(QStringLiteral("该快捷键未注册")); }
};

} // namespace

std::unique_ptr<GlobalHotKeys> createGlobalHotKeys()
{
    // Both the Display (for key symbol and modifier map lookups) and the xcb connection (for the
    // grabs) are needed; without either, the fallback is returned.
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        if (x11->display() && x11->connection())
            return std::make_unique<X11GlobalHotKeys>(x11->display(), x11->connection());
    }
    return std::make_unique<NoGlobalHotKeys>();
}

} // namespace ruvo::platform
