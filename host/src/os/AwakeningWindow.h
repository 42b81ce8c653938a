#pragma once
// Replaying and closing the awakening window, with its sound.
#include <QString>
#include <optional>

namespace ruvo::app {
class WindowSet;
}
namespace ruvo::bridge {
class EventBus;
}
namespace ruvo::sound {
class ClipPlayer;
}

namespace ruvo::os {

// Shows the awakening window centred and top-most, tells the pages, plays the sound unless the
// user muted it.
void replayAwakeningWindow(app::WindowSet &windows, bridge::EventBus &events, sound::ClipPlayer &sound,
                           bool muted = false);

// Stops the sound, hides the window, brings the control center forward, tells the pages.
void closeAwakeningWindow(app::WindowSet &windows, bridge::EventBus &events, sound::ClipPlayer &sound);

// The games' mute flag, as the pages store it: muted only when it is exactly "1".
inline constexpr auto kSoundMutedKey = "ruvo.mini_games_muted_v1";
bool soundMutedBy(const std::optional<QString> &storedValue);

} // namespace ruvo::os
