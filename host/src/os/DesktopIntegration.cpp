/*
 * Builds each platform service through its factory and owns it, then routes tray entries and
 * global shortcuts to the boss toggle, quick input, control center and awakening actions. As the
 * tray's DesktopPort, it forwards window operations to the WindowSet and events to the EventBus.
 * The startup sound waits on a detached thread and then queues playback back to the event thread.
 * Whether a sound is muted comes from the callback given to setSoundMuted.
 */
#include "os/DesktopIntegration.h"

#include "app/WindowSet.h"
#include "bridge/EventBus.h"
#include "bridge/EventNames.h"
#include "app/WindowTable.h"
#include "os/AwakeningWindow.h"
#include "os/PageNotices.h"
#include "os/Secrets.h"
#include "platform/Autostart.h"
#include "platform/FileReveal.h"
#include "platform/GlobalHotKeys.h"
#include "platform/SecretStore.h"
#include "platform/UrlOpener.h"
#include "platform/WindowSystem.h"
#include "shortcuts/GlobalShortcuts.h"
#include "sound/AwakeningClip.h"
#include "sound/ClipPlayer.h"
#include "tray/BossToggle.h"
#include "tray/TrayMenu.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <thread>

namespace ruvo::os {

DesktopIntegration::DesktopIntegration(app::ManagedState &state, app::WindowSet &windows, bridge::EventBus &events,
                                       QObject *parent)
    : QObject(parent), m_state(state), m_windows(windows), m_events(events),
      m_hotKeys(platform::createGlobalHotKeys()), m_autostart(platform::createAutostart()),
      m_secrets(platform::createSecretStore(SecretService)), m_fileReveal(platform::createFileReveal()),
      m_urls(platform::createUrlOpener()),
      m_notices(std::make_unique<PageNotices>(platform::createDesktopNotifier(QString::fromUtf8(app::kProductName)))),
      m_sound(new sound::ClipPlayer([] { return sound::awakeningClip(); }, this))
{
    // The shortcuts register through *m_hotKeys, so the hot keys must outlive them; the destructor
    // resets m_shortcuts first for that reason.
    m_shortcuts = std::make_unique<shortcuts::GlobalShortcuts>(
        m_state.shortcuts, *m_hotKeys,
        shortcuts::GlobalShortcuts::Actions{[this] { bossToggle(); }, [this] { quickInput(); }});
}

DesktopIntegration::~DesktopIntegration()
{
    // The tray menu is created without an owner in showTray, so it is deleted here. If showTray
    // never ran, this deletes a null pointer, which does nothing.
    delete m_tray;
    m_shortcuts.reset(); // before the hot keys it registered with
}

void DesktopIntegration::startStartupSound()
{
    // The player belongs to the event thread: this thread only waits and then asks it to play.
    // Making the clip while waiting keeps that work off the event thread.
    QPointer<sound::ClipPlayer> player(m_sound);
    QPointer<DesktopIntegration> self(this);
    // The thread holds only QPointers, so nothing plays if the player or this object is gone by
    // the time the queued call runs. The 120 ms is measured from before the clip is built. If
    // building takes 80 ms, the thread sleeps 40 ms more; if it takes 200 ms, sleep_until returns
    // at once.
    std::thread([player, self] {
        const auto start = std::chrono::steady_clock::now();
        (void)sound::awakeningClip();
        std::this_thread::sleep_until(start + std::chrono::milliseconds(120));
        // Posting to the application object with a queued connection runs the lambda on the event
        // thread at its next loop pass.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [player, self] {
            // The store is read on the event thread, where it lives.
            if (player && self && !self->soundMuted())
                player->play();
        }, Qt::QueuedConnection);
    }).detach();
}

void DesktopIntegration::registerDefaultShortcuts()
{
    // Each failure line is flushed at once, so it reaches stderr even if the process ends soon
    // after.
    m_shortcuts->registerDefaults([](const QString &line) {
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    });
}

void DesktopIntegration::showTray()
{
    // The menu is made on the first call only; later calls show the same menu again.
    if (!m_tray)
        m_tray = new tray::TrayMenu([this](const QString &id) { onTrayItem(id); });
    m_tray->show();
}

void DesktopIntegration::bossToggle() { tray::bossToggle(m_state.boss, *this); }

void DesktopIntegration::quickInput() { tray::quickInput(*this); }

void DesktopIntegration::replayAwakening() { replayAwakeningWindow(m_windows, m_events, *m_sound, soundMuted()); }

void DesktopIntegration::closeAwakening() { closeAwakeningWindow(m_windows, m_events, *m_sound); }

// Unknown ids are ignored. "quit" asks the event loop to exit with code 0 instead of ending the
// process here.
void DesktopIntegration::onTrayItem(const QString &id)
{
    if (id == QLatin1String("toggle"))
        bossToggle();
    else if (id == QLatin1String("quick"))
        quickInput();
    else if (id == QLatin1String("settings"))
        m_windows.showControlCenter();
    else if (id == QLatin1String("awakening"))
        replayAwakening();
    else if (id == QLatin1String("ot"))
        m_events.emitAll(events::TrayOvertime);
    else if (id == QLatin1String("quit"))
        QCoreApplication::exit(0);
}

void DesktopIntegration::show(const QString &label)
{
    if (app::PageWindow *w = m_windows.find(label))
        m_windows.show(w);
}

void DesktopIntegration::unminimize(const QString &label)
{
    // Clears only the minimized bit, so a maximized or full-screen state survives.
    if (app::PageWindow *w = m_windows.find(label))
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
}

void DesktopIntegration::focus(const QString &label)
{
    app::PageWindow *w = m_windows.find(label);
    if (!w)
        return;
    w->raise();
    w->activateWindow();
    // Without a native window handle, the window system has nothing to raise, so only the
    // widget-level raise and activate happen.
    if (w->windowHandle())
        m_windows.windowSystem().raiseAndActivate(w->windowHandle());
}

void DesktopIntegration::hideCompletely(const QString &label) { m_windows.hideCompletely(label); }

void DesktopIntegration::stopAwakeningSound() { m_sound->stop(); }

void DesktopIntegration::emitAll(const QString &event, const QJsonValue &payload) { m_events.emitAll(event, payload); }

} // namespace ruvo::os
