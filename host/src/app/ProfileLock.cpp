/*
 * Clears stale browser lock files, first from the webview folder under a resolved data-dir
 * override, then from the default profile folder.
 */
#include "app/ProfileLock.h"

#include <QDir>
#include <QFile>

namespace ruvo::app {

static void removeLocks(const QString &profileDir)
{
    for (const char *name : {"lockfile", "SingletonLock", "LOCK"})
        QFile::remove(QDir(profileDir).filePath(QLatin1String(name)));
}

void removeStaleProfileLocks(const datadir::Environment &env, const QString &defaultProfileDir)
{
    if (auto dataDir = datadir::resolveOverride(env))
        removeLocks(QDir(*dataDir).filePath("webview"));
    removeLocks(defaultProfileDir);
}

} // namespace ruvo::app
