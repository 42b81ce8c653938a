#pragma once
// The boss key's toggle and the quick-input action, shared by the shortcuts and the tray.
#include "app/ManagedState.h"
#include "tray/DesktopPort.h"

namespace ruvo::tray {

// Hides every window (stopping the awakening sound first) or brings the pet back alone,
// then tells the pages the new state with "ruvo:boss".
void bossToggle(app::BossState &boss, DesktopPort &desktop);

// Brings the pet forward with the focus and sends "ruvo:quick-input".
void quickInput(DesktopPort &desktop);

} // namespace ruvo::tray
