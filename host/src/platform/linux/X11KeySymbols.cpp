/*
 * Maps a Qt key to the X key symbol that a global grab looks up, and gives 0 for any other key.
 * Letters, digits and F1 to F24 are computed from contiguous ranges. The remaining keys come from
 * a fixed table, which covers the same named keys the shortcut parser accepts.
 */
#include "platform/linux/X11KeySymbols.h"

#include <X11/keysym.h>

namespace ruvo::platform::x11 {

std::uint32_t keySymbolFor(Qt::Key key)
{
    // Qt::Key_A to Key_Z and XK_a to XK_z are contiguous, so Key_C (Key_A + 2) becomes XK_a + 2,
    // which is XK_c. Shift travels in the modifiers, not in the symbol.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A); // lower case: the symbol of the unshifted level
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    // For example, Key_F5 becomes XK_F1 + 4, which is XK_F5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return XK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Space: return XK_space;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    // In X the PageUp and PageDown keys are named Prior and Next.
    case Qt::Key_PageUp: return XK_Prior;
    case Qt::Key_PageDown: return XK_Next;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Minus: return XK_minus;
    case Qt::Key_Equal: return XK_equal;
    case Qt::Key_Comma: return XK_comma;
    case Qt::Key_Period: return XK_period;
    case Qt::Key_Slash: return XK_slash;
    case Qt::Key_Semicolon: return XK_semicolon;
    case Qt::Key_Apostrophe: return XK_apostrophe;
    case Qt::Key_BracketLeft: return XK_bracketleft;
    case Qt::Key_BracketRight: return XK_bracketright;
    case Qt::Key_Backslash: return XK_backslash;
    // Qt::Key_QuoteLeft is the backquote key, whose X symbol is XK_grave.
    case Qt::Key_QuoteLeft: return XK_grave;
    // registerKey treats 0 as an unsupported key.
    default: return 0;
    }
}

} // namespace ruvo::platform::x11
