#pragma once
// System-wide hot keys: combinations that reach us whichever program has the focus.
#include "common/Result.h"

#include <QKeyCombination>
#include <functional>
#include <memory>

namespace ruvo::platform {

class GlobalHotKeys {
public:
    // Called on the event thread for every press and release of a registered combination.
    using Handler = std::function<void(QKeyCombination combination, bool pressed)>;

    virtual ~GlobalHotKeys() = default;
    virtual void setHandler(Handler handler) = 0;
    // The error is a message for the user, e.g. when another program holds the combination.
    virtual Result<void> registerKey(QKeyCombination combination) = 0;
    virtual Result<void> unregisterKey(QKeyCombination combination) = 0;
};

// The implementation for the running desktop; one that refuses every key where none applies.
std::unique_ptr<GlobalHotKeys> createGlobalHotKeys();

} // namespace ruvo::platform
