#pragma once
#include "bridge/CommandTable.h"

namespace ruvo::app {

class HostApp;

// Every command the pages can call, with its arguments, in one place.
void declareCommands(bridge::CommandTable &table, HostApp &host);

} // namespace ruvo::app
