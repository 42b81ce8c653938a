#pragma once
// Everything the program does with the desktop outside its own windows: the tray, the global
// shortcuts and the boss key, autostart, the credential store, exports, web addresses, the
// pages' desktop notifications and the awakening sound. Created once by the host, living as long as it.
#include "app/ManagedState.h"
#include "tray/DesktopPort.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace ruvo::app {
class WindowSet;
}
namespace ruvo::bridge {
class EventBus;
}
namespace ruvo::platform {
class Autostart;
class FileReveal;
class GlobalHotKeys;
class SecretStore;
class UrlOpener;
}
namespace ruvo::shortcuts {
class GlobalShortcuts;
}
namespace ruvo::sound {
class ClipPlayer;
}
namespace ruvo::tray {
class TrayMenu;
}

namespace ruvo::os {

class PageNotices;

class DesktopIntegration : public QObject, private tray::DesktopPort {
    Q_OBJECT
public:
    DesktopIntegration(app::ManagedState &state, app::WindowSet &windows, bridge::EventBus &events,
                       QObject *parent = nullptr);
    ~DesktopIntegration() override;

    // Start-up, in this order: the sound thread (plays after 120 ms), the default shortcuts
    // (failures reported on stderr), the tray icon.
    void startStartupSound();
    // Whether the user muted the sounds; asked at each start-up or replay play. Unset: never.
    void setSoundMuted(std::function<bool()> muted) { m_soundMuted = std::move(muted); }
    void registerDefaultShortcuts();
    void showTray();

    void bossToggle();
    void quickInput();
    void replayAwakening();
    void closeAwakening();
    // A tray menu entry by its id.
    void onTrayItem(const QString &id);

    shortcuts::GlobalShortcuts &shortcuts() { return *m_shortcuts; }
    platform::Autostart &autostart() { return *m_autostart; }
    platform::SecretStore &secrets() { return *m_secrets; }
    platform::FileReveal &fileReveal() { return *m_fileReveal; }
    platform::UrlOpener &urls() { return *m_urls; }
    sound::ClipPlayer &sound() { return *m_sound; }
    PageNotices &notices() { return *m_notices; }

private:
    void show(const QString &label) override;
    void unminimize(const QString &label) override;
    void focus(const QString &label) override;
    void hideCompletely(const QString &label) override;
    void stopAwakeningSound() override;
    void emitAll(const QString &event, const QJsonValue &payload) override;

    app::ManagedState &m_state;
    app::WindowSet &m_windows;
    bridge::EventBus &m_events;
    std::unique_ptr<platform::GlobalHotKeys> m_hotKeys;
    std::unique_ptr<shortcuts::GlobalShortcuts> m_shortcuts;
    std::unique_ptr<platform::Autostart> m_autostart;
    std::unique_ptr<platform::SecretStore> m_secrets;
    std::unique_ptr<platform::FileReveal> m_fileReveal;
    std::unique_ptr<platform::UrlOpener> m_urls;
    std::unique_ptr<PageNotices> m_notices;
    sound::ClipPlayer *m_sound;
    tray::TrayMenu *m_tray = nullptr;
    std::function<bool()> m_soundMuted;
    bool soundMuted() const { return m_soundMuted && m_soundMuted(); }
};

} // namespace ruvo::os
