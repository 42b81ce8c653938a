#pragma once
// The one persistent browser profile the four windows share.
#include "app/AppScheme.h"

#include <QString>
#include <optional>

class QObject;
class QWebEngineProfile;

namespace ruvo::app {

// A persistent profile kept in `storageDir`, or in the per-user default place without one.
QWebEngineProfile *createProfile(const std::optional<QString> &storageDir, const DynamicRoutes &routes, QObject *parent);

// Where the per-user default profile keeps its files.
QString defaultProfileDir();

} // namespace ruvo::app
