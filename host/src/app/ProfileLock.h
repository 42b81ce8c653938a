#pragma once
#include "datadir/DataDir.h"

namespace ruvo::app {

// Deletes lock files a killed instance left in the browser profile folders. Runs only once
// this process holds the single-instance lock, so no live profile is touched. Failures are ignored.
void removeStaleProfileLocks(const datadir::Environment &env, const QString &defaultProfileDir);

} // namespace ruvo::app
