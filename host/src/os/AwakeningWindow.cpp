/*
 * Free functions for the awakening window. Replaying places, raises and announces the window
 * before any sound starts. Closing stops the sound first, so nothing plays once the window is
 * hidden.
 */
#include "os/AwakeningWindow.h"

#include "app/WindowSet.h"
#include "bridge/EventBus.h"
#include "bridge/EventNames.h"
#include "sound/ClipPlayer.h"

namespace ruvo::os {

void replayAwakeningWindow(app::WindowSet &windows, bridge::EventBus &events, sound::ClipPlayer &sound, bool muted)
{
    windows.centreOnPrimary(app::labels::Awakening);
    windows.raiseTopmost(app::labels::Awakening);
    events.emitAll(events::AwakeningReplay);
    if (!muted)
        sound.play();
}

bool soundMutedBy(const std::optional<QString> &storedValue)
{
    // An absent value, or any text other than "1" (such as "0" or "true"), leaves the sound on.
    return storedValue && *storedValue == QLatin1String("1");
}

void closeAwakeningWindow(app::WindowSet &windows, bridge::EventBus &events, sound::ClipPlayer &sound)
{
    sound.stop();
    windows.hideCompletely(app::labels::Awakening);
    windows.showControlCenter();
    events.emitAll(events::AwakeningFinished);
}

} // namespace ruvo::os
