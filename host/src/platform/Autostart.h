#pragma once
// Starting the program when the user logs in.
#include "common/Result.h"

#include <memory>

namespace ruvo::platform {

class Autostart {
public:
    virtual ~Autostart() = default;
    // Whether the change took effect (turning off an entry that does not exist: false).
    // The error is the system's message when the program's own path cannot be found.
    virtual Result<bool> setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
};

// For the running program and the current user.
std::unique_ptr<Autostart> createAutostart();

} // namespace ruvo::platform
