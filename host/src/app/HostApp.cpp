/*
 * Builds and wires the host's parts: the constructor creates the window set, the desktop
 * integration and the store service and declares the commands, and start() then creates the web
 * profile, the windows, their bridges and the background monitors. Windows are bridged to the
 * command table and event bus through a HostObject per window, registered on that window's web
 * channel. A profile whose folder cannot be written is checked once and cached, and any window
 * that fails with the main profile is retried once with a lazily made fallback profile. Teardown
 * goes in a fixed order: monitor threads, windows, then profiles.
 */
#include "app/HostApp.h"

#include "app/AppScheme.h"
#include "app/CommandCatalogue.h"
#include "app/WebProfile.h"
#include "bridge/EventNames.h"
#include "bridge/HostObject.h"
#include "geometry/OffScreen.h"
#include "monitors/MonitorSet.h"
#include "monitors/Monitors.h"
#include "os/AwakeningWindow.h"
#include "os/DesktopIntegration.h"
#include "os/PageNotices.h"
#include "sound/ClipPlayer.h"
#include "platform/WindowSystem.h"
#include "store/StoreService.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QThread>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWindow>

#include <cstdio>

namespace ruvo::app {

HostApp::HostApp(QObject *parent)
    : QObject(parent), m_env(datadir::currentEnvironment()), m_windowSystem(platform::createWindowSystem())
{
    // The data directory override comes from the environment captured just before, in the
    // initialiser list.
    m_override = datadir::resolveOverride(m_env);
    m_windows = std::make_unique<WindowSet>(*m_windowSystem, this);
    // The desktop integration is given the windows and the event bus, so it is created after the
    // window set.
    m_desktop = std::make_unique<os::DesktopIntegration>(m_state, *m_windows, m_events);
    // The data directory is asked for on every use rather than once, and each store change is
    // announced to every window as StoreChanged.
    m_store = std::make_unique<store::StoreService>(
        [] { return datadir::ensureDataDir(); },
        [this](const QJsonObject &change) { m_events.emitAll(events::StoreChanged, change); });
    // The start-up and replay sounds keep quiet while the user has the games' sounds muted.
    m_desktop->setSoundMuted([this] {
        // Any failed read, or a value that is not a string, reaches soundMutedBy as a missing
        // value; a failed read returns false directly.
        const bridge::Answer read = m_store->get({QString::fromLatin1(os::kSoundMutedKey)});
        if (!read.ok)
            return false;
        const QJsonValue value = read.value.toObject().value("values").toObject().value(QString::fromLatin1(os::kSoundMutedKey));
        return os::soundMutedBy(value.isString() ? std::optional<QString>(value.toString()) : std::nullopt);
    });
    // Declared last, because handlers reach the windows, store and desktop through the host and
    // all of them must exist first.
    declareCommands(m_commands, *this);
}

HostApp::~HostApp()
{
    // Threads first, then the pages, while the profiles, bus and command table they use still exist.
    m_monitors.reset();
    // Windows are deleted by hand; createWindow switches off delete-on-close, so closing one never
    // frees it.
    for (PageWindow *window : m_windows->all())
        delete window;
    // The profiles go before the desktop services their notification presenter calls.
    delete m_profile;
    delete m_fallbackProfile;
}

// The profile folder must be a folder we can write; Chromium fails later and silently otherwise.
static Result<void> checkProfileFolder(const QString &dir)
{
    // An unwritable folder is reported with its path, and an unwritable probe with the system's
    // reason as well.
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("无法创建配置目录 %1").arg(dir));
    // The probe file is removed again when it goes out of scope, so a successful check leaves
    // nothing behind.
    QTemporaryFile probe(QDir(dir).filePath("probe-XXXXXX"));
    if (!probe.open())
        return fail(QStringLiteral("配置目录不可写 %1: %2").arg(dir, probe.errorString()));
    return {};
}

DynamicRoutes HostApp::routes()
{
    // A single route: the store's snapshot, served as JSON to the app's own pages by address.
    return {{QStringLiteral("/__store/snapshot"), [this] { return m_store->snapshotJson(); }}};
}

QWebEngineProfile *HostApp::fallbackProfile()
{
    // Made at most once, with no storage folder, and only when a window first needs it.
    if (!m_fallbackProfile)
        m_fallbackProfile = newProfile(std::nullopt);
    return m_fallbackProfile;
}

QWebEngineProfile *HostApp::newProfile(const std::optional<QString> &storageDir)
{
    QWebEngineProfile *profile = createProfile(storageDir, routes(), this);
    m_desktop->notices().attach(profile);
    return profile;
}

Result<PageWindow *> HostApp::createWindow(const WindowSpec &entry, QWebEngineProfile *profile)
{
    // The check runs only for profiles that keep data on disk. Its outcome is cached per profile,
    // so a failed folder fails each later window at once with the same error.
    if (!profile->isOffTheRecord() && !profile->persistentStoragePath().isEmpty()) {
        auto checked = m_checkedProfiles.find(profile);
        if (checked == m_checkedProfiles.end())
            checked = m_checkedProfiles.insert(profile, checkProfileFolder(profile->persistentStoragePath()));
        if (!checked.value())
            return fail(checked.value().error());
    }
    auto *window = new PageWindow(entry, profile);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}

Result<void> HostApp::start()
{
    // With an override the profile keeps its data in the override's webview subfolder; without one
    // it gets no folder.
    m_profile = newProfile(m_override ? std::optional<QString>(QDir(*m_override).filePath("webview")) : std::nullopt);

    for (const WindowSpec &entry : windowTable()) {
        auto created = createWindow(entry, m_profile);
        if (!created) {
            // The failure is printed, and after a 300 ms pause the window is tried once more with
            // the fallback profile; a second failure ends start().
            std::fprintf(stderr, "%s\n",
                         QStringLiteral("创建窗口 [%1] 失败: %2，正在尝试使用默认环境重试…")
                             .arg(entry.label, created.error()).toLocal8Bit().constData());
            std::fflush(stderr);
            QThread::msleep(300);
            created = createWindow(entry, fallbackProfile());
            if (!created)
                return fail(created.error());
        }
        PageWindow *window = *created;
        // The bridge and close behaviour are attached before the URL is set, so the channel is
        // already in place when the page first loads.
        attachBridge(window);
        installCloseBehaviour(window);
        m_windows->add(window);
        window->setUrl(pageUrl(entry.page));
        // Placed before they are first shown, so that no window appears and then jumps.
        if (entry.centred)
            m_windows->centreOnPrimary(entry.label);
        if (entry.label == labels::Pet)
            m_windows->placePetAtCorner();
        if (entry.visible) {
            m_windows->show(window);
            if (entry.focused && entry.focusable)
                window->activateWindow();
        } else {
            // Hidden windows get their native handle now, so that showing them later is instant.
            window->winId();
            if (entry.skipTaskbar && window->windowHandle())
                m_windowSystem->setSkipTaskbar(window->windowHandle());
        }
    }

    // A pet dropped off the desktop, or left on a monitor that went away, comes back.
    geometry::guardPetOnScreen(m_windows->find(labels::Pet));

    m_windows->raiseTopmost(labels::Awakening);
    m_windows->showControlCenter();

    // The background threads, in this order: the start-up sound, the activity and the input
    // monitors, and the click-through monitor only when asked for.
    m_desktop->startStartupSound();
    // The monitors start after every window exists, because they are given the window set.
    m_monitors = std::make_unique<monitors::MonitorSet>(*m_windows, m_events, m_state,
                                                        platform::desktopConnectionFactory(),
                                                        monitors::notRunningWeChatCheck());
    m_monitors->startActivity();
    m_monitors->startInputGaze();
    if (monitors::clickThroughRequested())
        m_monitors->startClickThrough();

    m_desktop->registerDefaultShortcuts();
    m_desktop->showTray();
    return {};
}

void HostApp::attachBridge(PageWindow *window)
{
    bridge::WindowPort port;
    // A page counts as trusted only while it shows the app's own origin, so a page that navigated
    // elsewhere loses it.
    port.callerIsTrusted = [window] { return isAppOrigin(window->page()->url()); };
    port.startMove = [window] {
        if (QWindow *handle = window->windowHandle())
            handle->startSystemMove();
    };
    port.hide = [this, window] { m_windows->hideCompletely(window->label()); };
    port.minimize = [window] { window->showMinimized(); };

    auto *host = new bridge::HostObject(window->label(), m_commands, m_events, port, window);
    m_events.attach(host);
    // Window moves are forwarded to the page through its host object as x and y.
    window->onMoved = [host](QPoint p) { host->notifyMoved(p.x(), p.y()); };
    auto *channel = new QWebChannel(window->page());
    channel->registerObject(QStringLiteral("host"), host);
    window->page()->setWebChannel(channel);
}

void HostApp::installCloseBehaviour(PageWindow *window)
{
    const QString label = window->label();
    // The pet window gets no close handler.
    if (label == labels::Pet)
        return;
    // Closing only hides the window; for the awakening window its sound is stopped first.
    window->onCloseRequest = [this, label] {
        if (label == labels::Awakening)
            m_desktop->sound().stop();
        m_windows->hideCompletely(label);
    };
}

// A second launch brings the pet forward, shows the control centre and announces WakeInstance to
// every window.
void HostApp::onSecondLaunch()
{
    m_windows->raiseTopmost(labels::Pet);
    m_windows->showControlCenter();
    m_events.emitAll(events::WakeInstance);
}

} // namespace ruvo::app
