#pragma once
// The program's parts, created once and wired together: state, windows, bridge, commands.
#include "app/AppScheme.h"
#include "app/ManagedState.h"
#include "app/WindowSet.h"
#include "bridge/CommandTable.h"
#include "bridge/EventBus.h"
#include "common/Result.h"
#include "datadir/DataDir.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class QWebEngineProfile;

namespace ruvo::platform {
class WindowSystem;
}
namespace ruvo::store {
class StoreService;
}
namespace ruvo::monitors {
class MonitorSet;
}
namespace ruvo::os {
class DesktopIntegration;
}

namespace ruvo::app {

class HostApp : public QObject {
    Q_OBJECT
public:
    explicit HostApp(QObject *parent = nullptr);
    ~HostApp() override;

    // Creates the windows and runs the set-up sequence. Fails only when a window cannot be
    // created even with the default profile.
    Result<void> start();

    // A later start of the program handed over to us.
    void onSecondLaunch();

    bridge::CommandTable &commands() { return m_commands; }
    bridge::EventBus &events() { return m_events; }
    WindowSet &windows() { return *m_windows; }
    ManagedState &state() { return m_state; }
    store::StoreService &store() { return *m_store; }
    os::DesktopIntegration &desktop() { return *m_desktop; }

private:
    Result<PageWindow *> createWindow(const WindowSpec &entry, QWebEngineProfile *profile);
    QWebEngineProfile *fallbackProfile();
    // A profile with the app's scheme and the desktop notifications attached.
    QWebEngineProfile *newProfile(const std::optional<QString> &storageDir);
    DynamicRoutes routes();
    void attachBridge(PageWindow *window);
    void installCloseBehaviour(PageWindow *window);

    datadir::Environment m_env;
    std::optional<QString> m_override;
    ManagedState m_state;
    std::unique_ptr<platform::WindowSystem> m_windowSystem;
    bridge::EventBus m_events;
    bridge::CommandTable m_commands;
    std::unique_ptr<WindowSet> m_windows;
    std::unique_ptr<os::DesktopIntegration> m_desktop; // tray, shortcuts, sound: uses the windows
    std::unique_ptr<store::StoreService> m_store;
    QWebEngineProfile *m_profile = nullptr;
    QWebEngineProfile *m_fallbackProfile = nullptr;
    QHash<QWebEngineProfile *, Result<void>> m_checkedProfiles;
    // Last, so that its threads are joined before anything they use goes away.
    std::unique_ptr<monitors::MonitorSet> m_monitors;
};

} // namespace ruvo::app
