#pragma once
// The boss and quick-input roles of the global shortcuts: registration at start-up, the
// control center's replacement of both, and what a pressed combination does.
#include "app/ManagedState.h"
#include "common/Result.h"
#include "platform/GlobalHotKeys.h"

#include <QString>
#include <functional>

namespace ruvo::shortcuts {

inline const QString DefaultBossKey = QStringLiteral("Ctrl+Alt+H");
inline const QString DefaultQuickKey = QStringLiteral("Ctrl+Alt+J");

class GlobalShortcuts {
public:
    struct Actions {
        std::function<void()> bossToggle;
        std::function<void()> quickInput;
    };

    GlobalShortcuts(app::DynamicShortcuts &shortcutSlots, platform::GlobalHotKeys &hotKeys, Actions actions);

    // Start-up: registers both defaults; a failure becomes one line on `errorLine` and leaves
    // that role without a shortcut.
    void registerDefaults(const std::function<void(const QString &)> &errorLine);

    // Replaces both shortcuts; the error text is meant for the user.
    Result<void> update(const QString &bossKey, const QString &quickKey);

    // A registered combination was pressed or released.
    void onHotKey(QKeyCombination combination, bool pressed);

private:
    app::DynamicShortcuts &m_slots;
    platform::GlobalHotKeys &m_hotKeys;
    Actions m_actions;
};

} // namespace ruvo::shortcuts
