#pragma once
// get_idle_ms and p0_idle_ms: the idle time on demand, or null when the desktop
// does not report it.
#include "bridge/CommandTable.h"
#include "platform/DesktopInput.h"

namespace ruvo::monitors {

// The commands run on the event thread; they open their own connection there on first use.
void declareIdleCommands(bridge::CommandTable &table, platform::DesktopConnectionFactory desktop);

} // namespace ruvo::monitors
