/*
 * Parses shortcut text such as "Ctrl+Alt+H" into a QKeyCombination, and prints a combination back
 * as text. Parsing splits on '+' and matches each part case-insensitively, against modifier names
 * first and key names second. It requires exactly one key and returns errors as user-facing
 * messages. shortcutText writes the modifiers in a fixed order with canonical key names, so
 * parsing its output gives back any combination that parseShortcut produced.
 */
#include "shortcuts/ShortcutSyntax.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace ruvo::shortcuts {
namespace {

const QHash<QString, Qt::KeyboardModifier> &modifierNames()
{
    // Several names map to one modifier; for example "cmdorctrl" is Control while "cmd" is Meta.
    // The keys are lower case because lookups lower-case the part.
    static const QHash<QString, Qt::KeyboardModifier> names{
        {"ctrl", Qt::ControlModifier},  {"control", Qt::ControlModifier},
        {"cmdorctrl", Qt::ControlModifier}, {"commandorcontrol", Qt::ControlModifier},
        {"alt", Qt::AltModifier},       {"option", Qt::AltModifier},
        {"shift", Qt::ShiftModifier},
        {"super", Qt::MetaModifier},    {"meta", Qt::MetaModifier},
        {"win", Qt::MetaModifier},      {"cmd", Qt::MetaModifier}, {"command", Qt::MetaModifier},
    };
    return names;
}

// Named keys, lower case; letters, digits and F-keys are handled by rule.
const QHash<QString, Qt::Key> &keyNames()
{
    static const QHash<QString, Qt::Key> names{
        {"space", Qt::Key_Space},         {"enter", Qt::Key_Return},      {"return", Qt::Key_Return},
        {"tab", Qt::Key_Tab},             {"escape", Qt::Key_Escape},     {"esc", Qt::Key_Escape},
        {"backspace", Qt::Key_Backspace}, {"delete", Qt::Key_Delete},     {"del", Qt::Key_Delete},
        {"insert", Qt::Key_Insert},       {"home", Qt::Key_Home},         {"end", Qt::Key_End},
        {"pageup", Qt::Key_PageUp},       {"pagedown", Qt::Key_PageDown},
        {"up", Qt::Key_Up},               {"down", Qt::Key_Down},         {"left", Qt::Key_Left},
        {"right", Qt::Key_Right},         {"arrowup", Qt::Key_Up},        {"arrowdown", Qt::Key_Down},
        {"arrowleft", Qt::Key_Left},      {"arrowright", Qt::Key_Right},
        {"-", Qt::Key_Minus},             {"minus", Qt::Key_Minus},
        {"=", Qt::Key_Equal},             {"equal", Qt::Key_Equal},
        {",", Qt::Key_Comma},             {"comma", Qt::Key_Comma},
        {".", Qt::Key_Period},            {"period", Qt::Key_Period},
        {"/", Qt::Key_Slash},             {"slash", Qt::Key_Slash},
        {";", Qt::Key_Semicolon},         {"semicolon", Qt::Key_Semicolon},
        {"'", Qt::Key_Apostrophe},        {"quote", Qt::Key_Apostrophe},
        {"[", Qt::Key_BracketLeft},       {"bracketleft", Qt::Key_BracketLeft},
        {"]", Qt::Key_BracketRight},      {"bracketright", Qt::Key_BracketRight},
        {"\\", Qt::Key_Backslash},        {"backslash", Qt::Key_Backslash},
        {"`", Qt::Key_QuoteLeft},         {"backquote", Qt::Key_QuoteLeft},
    };
    return names;
}

std::optional<Qt::Key> keyFromName(const QString &part)
{
    const QString lower = part.toLower();
    // A single letter or digit is computed directly, because the Qt key values for A to Z and 0 to
    // 9 are contiguous.
    if (lower.size() == 1) {
        const QChar c = lower.at(0);
        if (c >= 'a' && c <= 'z')
            return Qt::Key(Qt::Key_A + (c.unicode() - 'a'));
        if (c >= '0' && c <= '9')
            return Qt::Key(Qt::Key_0 + (c.unicode() - '0'));
    }
    // Two or three characters with a second character other than '0' rules out "f0" and "f01". For
    // example, "f12" gives digits "12" and n = 12, which becomes Key_F1 + 11 = Key_F12. "f25"
    // fails the range and "fx" fails allDigits; both then fall through to the name table, which
    // lacks them.
    if (lower.size() >= 2 && lower.size() <= 3 && lower.at(0) == 'f' && lower.at(1) != '0') {
        const QString digits = lower.mid(1);
        const bool allDigits = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
        if (const int n = digits.toInt(); allDigits && n >= 1 && n <= 24)
            return Qt::Key(Qt::Key_F1 + (n - 1));
    }
    // Punctuation such as "-" and names such as "esc" are found here; anything else gives nullopt.
    if (auto it = keyNames().find(lower); it != keyNames().end())
        return *it;
    return std::nullopt;
}

} // namespace

Result<QKeyCombination> parseShortcut(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return fail(QStringLiteral("快捷键为空"));

    // Splitting on '+' means a '+' key cannot be named: "Ctrl++" yields an empty last part.
    const QStringList parts = trimmed.split('+');
    Qt::KeyboardModifiers modifiers;
    std::optional<Qt::Key> key;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString part = parts.at(i).trimmed();
        // For example, "Ctrl++H" has an empty middle part and gets the "between" error, while
        // "Ctrl+" gets the last-part error.
        if (part.isEmpty()) {
            if (i == parts.size() - 1)
                return fail(QStringLiteral("最后一个 \"+\" 后缺少按键"));
            return fail(QStringLiteral("\"+\" 之间缺少名称"));
        }
        // Modifiers are tried first, so a modifier name never counts as the key. Repeats are OR-ed
        // together, so "Ctrl+Control+H" equals Ctrl+H.
        if (auto m = modifierNames().find(part.toLower()); m != modifierNames().end()) {
            modifiers |= *m;
            continue;
        }
        const auto named = keyFromName(part);
        if (!named)
            return fail(QStringLiteral("无法识别的按键: %1").arg(part));
        // The first key is printed through shortcutText; for example, "A+B" reports A and B.
        if (key)
            return fail(QStringLiteral("只能有一个按键，却有 %1 和 %2")
                            .arg(shortcutText(QKeyCombination(*key)), part));
        key = named;
    }
    // A text with only modifiers, such as "Ctrl+Alt", ends here.
    if (!key)
        return fail(QStringLiteral("缺少按键（只有修饰键）"));
    // For example, "ctrl + alt + h" trims to Control|Alt with Key_H.
    return QKeyCombination(modifiers, *key);
}

QString shortcutText(QKeyCombination combination)
{
    QStringList parts;
    const Qt::KeyboardModifiers m = combination.keyboardModifiers();
    // The order is fixed whatever the input order, so "shift+ctrl+a" prints "Ctrl+Shift+A".
    if (m & Qt::ControlModifier)
        parts << "Ctrl";
    if (m & Qt::AltModifier)
        parts << "Alt";
    if (m & Qt::ShiftModifier)
        parts << "Shift";
    if (m & Qt::MetaModifier)
        parts << "Super";
    const Qt::Key key = combination.key();
    QString name;
    // F-keys take their number from the offset, so Key_F12 prints as "F12". Letters and digits use
    // the key value as the character, because Qt's values there equal the uppercase ASCII codes.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        name = QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    else if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        name = QChar(char16_t(key));
    else {
        // The first name listed for the key, capitalised.
        static const QHash<Qt::Key, QString> display{
            {Qt::Key_Space, "Space"},   {Qt::Key_Return, "Enter"},    {Qt::Key_Tab, "Tab"},
            {Qt::Key_Escape, "Escape"}, {Qt::Key_Backspace, "Backspace"}, {Qt::Key_Delete, "Delete"},
            {Qt::Key_Insert, "Insert"}, {Qt::Key_Home, "Home"},       {Qt::Key_End, "End"},
            {Qt::Key_PageUp, "PageUp"}, {Qt::Key_PageDown, "PageDown"}, {Qt::Key_Up, "Up"},
            {Qt::Key_Down, "Down"},     {Qt::Key_Left, "Left"},       {Qt::Key_Right, "Right"},
            {Qt::Key_Minus, "-"},       {Qt::Key_Equal, "="},         {Qt::Key_Comma, ","},
            {Qt::Key_Period, "."},      {Qt::Key_Slash, "/"},         {Qt::Key_Semicolon, ";"},
            {Qt::Key_Apostrophe, "'"},  {Qt::Key_BracketLeft, "["},   {Qt::Key_BracketRight, "]"},
            {Qt::Key_Backslash, "\\"},  {Qt::Key_QuoteLeft, "`"},
        };
        // "?" appears only for a key with no display name, which never happens for a combination
        // from parseShortcut.
        name = display.value(key, QStringLiteral("?"));
    }
    parts << name;
    return parts.join('+');
}

} // namespace ruvo::shortcuts
