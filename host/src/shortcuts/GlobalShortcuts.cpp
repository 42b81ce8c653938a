#include "shortcuts/GlobalShortcuts.h"

#include "shortcuts/ShortcutSyntax.h"

#include <QMutexLocker>

namespace ruvo::shortcuts {

GlobalShortcuts::GlobalShortcuts(app::DynamicShortcuts &shortcutSlots, platform::GlobalHotKeys &hotKeys, Actions actions)
    : m_slots(shortcutSlots), m_hotKeys(hotKeys), m_actions(std::move(actions))
{
    m_hotKeys.setHandler([this](QKeyCombination combination, bool pressed) { onHotKey(combination, pressed); });
}

void GlobalShortcuts::registerDefaults(const std::function<void(const QString &)> &errorLine)
{
    struct Role {
        const QString &text;
        QMutex &lock;
        std::optional<QKeyCombination> &slot;
        QString failure;
    };
    const Role roles[] = {
        {DefaultBossKey, m_slots.bossLock, m_slots.boss, QStringLiteral("老板键 Ctrl+Alt+H 注册失败: %1")},
        {DefaultQuickKey, m_slots.quickLock, m_slots.quick, QStringLiteral("AI狗头军师快捷键 Ctrl+Alt+J 注册失败: %1")},
    };
    for (const Role &role : roles) {
        auto parsed = parseShortcut(role.text);
        Result<void> registered = parsed ? m_hotKeys.registerKey(*parsed) : Result<void>(fail(parsed.error()));
        if (!registered) {
            errorLine(role.failure.arg(registered.error()));
            continue;
        }
        QMutexLocker locker(&role.lock);
        role.slot = *parsed;
    }
}

Result<void> GlobalShortcuts::update(const QString &bossKey, const QString &quickKey)
{
    const auto boss = parseShortcut(bossKey);
    if (!boss)
        return fail(QStringLiteral("解析老板键失败 [%1]: %2").arg(bossKey, boss.error()));
    const auto quick = parseShortcut(quickKey);
    if (!quick)
        return fail(QStringLiteral("解析快捷输入键失败 [%1]: %2").arg(quickKey, quick.error()));

    // Both roles change together or not at all: a key that cannot be taken leaves the old pair
    // in force, so a failed change never leaves the user without a boss key. Both old keys are
    // released first, which also lets the two keys swap roles.
    QMutexLocker bossLocker(&m_slots.bossLock);
    QMutexLocker quickLocker(&m_slots.quickLock);
    const std::optional<QKeyCombination> oldBoss = m_slots.boss;
    const std::optional<QKeyCombination> oldQuick = m_slots.quick;
    if (oldBoss)
        (void)m_hotKeys.unregisterKey(*oldBoss);
    if (oldQuick && oldQuick != oldBoss)
        (void)m_hotKeys.unregisterKey(*oldQuick);

    auto restore = [&](bool bossTaken) {
        if (bossTaken)
            (void)m_hotKeys.unregisterKey(*boss);
        m_slots.boss = oldBoss && m_hotKeys.registerKey(*oldBoss) ? oldBoss : std::nullopt;
        m_slots.quick = oldQuick && m_hotKeys.registerKey(*oldQuick) ? oldQuick : std::nullopt;
    };

    if (auto r = m_hotKeys.registerKey(*boss); !r) {
        restore(false);
        return fail(QStringLiteral("注册老板键失败 [%1]: %2").arg(bossKey, r.error()));
    }
    if (auto r = m_hotKeys.registerKey(*quick); !r) {
        restore(true);
        return fail(QStringLiteral("注册快捷输入键失败 [%1]: %2").arg(quickKey, r.error()));
    }
    m_slots.boss = *boss;
    m_slots.quick = *quick;
    return {};
}

void GlobalShortcuts::onHotKey(QKeyCombination combination, bool pressed)
{
    if (!pressed)
        return;
    bool isBoss = false;
    bool isQuick = false;
    {
        QMutexLocker bossLocker(&m_slots.bossLock);
        isBoss = m_slots.boss == combination;
        if (!isBoss) {
            QMutexLocker quickLocker(&m_slots.quickLock);
            isQuick = m_slots.quick == combination;
        }
    }
    // The actions run without the locks: they show windows and send events, and must not
    // hold up a command that replaces the shortcuts.
    if (isBoss && m_actions.bossToggle)
        m_actions.bossToggle();
    else if (isQuick && m_actions.quickInput)
        m_actions.quickInput();
}

} // namespace ruvo::shortcuts
