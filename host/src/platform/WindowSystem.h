#pragma once
// What the window manager offers beyond Qt's portable calls. Feature code uses only this.
#include <memory>

class QWindow;

namespace ruvo::platform {

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // Keeps the window out of the task bar and the pager.
    virtual void setSkipTaskbar(QWindow *window) = 0;
    // Brings the window to the top of its band and gives it the input focus.
    virtual void raiseAndActivate(QWindow *window) = 0;
};

// The implementation for the running desktop; a do-nothing one where none applies.
std::unique_ptr<WindowSystem> createWindowSystem();

} // namespace ruvo::platform
