#pragma once
// The text form of a global shortcut: modifier names and one key joined by "+", as the
// control center stores it ("Ctrl+Alt+H").
#include "common/Result.h"

#include <QKeyCombination>
#include <QString>

namespace ruvo::shortcuts {

// Modifiers: Ctrl/Control, Alt/Option, Shift, Super/Meta/Win/Cmd (case-insensitive); one key:
// a letter, a digit, F1–F24, Space, Enter, Tab, Escape, Backspace, Delete, Insert, Home, End,
// PageUp, PageDown, the arrows, or an unshifted punctuation key. The error says what is wrong.
Result<QKeyCombination> parseShortcut(const QString &text);

// The canonical text of a combination, e.g. "Ctrl+Alt+H".
QString shortcutText(QKeyCombination combination);

} // namespace ruvo::shortcuts
