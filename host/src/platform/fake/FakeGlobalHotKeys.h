#pragma once
// A hot-key service in memory: tests see what is registered, refuse chosen keys as another
// program would, and press keys by hand.
#include "platform/GlobalHotKeys.h"

#include <QKeySequence>
#include <QList>
#include <QStringList>

namespace ruvo::platform {

class FakeGlobalHotKeys final : public GlobalHotKeys {
public:
    QList<QKeyCombination> registered;
    QList<QKeyCombination> heldElsewhere; // registering these fails
    QStringList log;                      // "+Ctrl+Alt+H" registered, "-..." unregistered

    void setHandler(Handler handler) override { m_handler = std::move(handler); }

    Result<void> registerKey(QKeyCombination combination) override
    {
        if (heldElsewhere.contains(combination))
            return fail(QStringLiteral("held by another program"));
        if (registered.contains(combination))
            return fail(QStringLiteral("already registered"));
        registered.append(combination);
        log << QStringLiteral("+%1").arg(name(combination));
        return {};
    }

    Result<void> unregisterKey(QKeyCombination combination) override
    {
        if (!registered.removeOne(combination))
            return fail(QStringLiteral("not registered"));
        log << QStringLiteral("-%1").arg(name(combination));
        return {};
    }

    // Delivers a key event the way the desktop would: only for registered combinations.
    void deliver(QKeyCombination combination, bool pressed)
    {
        if (m_handler && registered.contains(combination))
            m_handler(combination, pressed);
    }

private:
    static QString name(QKeyCombination c) { return QKeySequence(c).toString(); }
    Handler m_handler;
};

} // namespace ruvo::platform
