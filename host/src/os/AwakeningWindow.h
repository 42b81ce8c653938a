#pragma once
// Replaying and closing the awakening window, with its sound.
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

// Shows the awakening window centred and top-most, tells the pages, plays the sound.
void replayAwakeningWindow(app::WindowSet &windows, bridge::EventBus &events, sound::ClipPlayer &sound);

// Stops the sound, hides the window, brings the control center forward, tells the pages.
void closeAwakeningWindow(app::WindowSet &windows, bridge::EventBus &events, sound::ClipPlayer &sound);

} // namespace ruvo::os
