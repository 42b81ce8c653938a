#pragma once
// Copies a skin folder tree into a new place.
#include "common/Result.h"
#include <QString>

namespace ruvo::skins {

// Copies every folder and regular file below `source` into `target` (created with its
// parents). A symbolic link is copied as what it points to only when that lies inside
// `source`; links leading out of it, dangling links, pipes, sockets and devices are left
// out. A folder met twice on one descent (a link cycle) and the target itself, should it
// lie inside the source, are not copied.
Result<void> copyTree(const QString &source, const QString &target);

} // namespace ruvo::skins
