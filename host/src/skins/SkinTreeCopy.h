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
//
// The copy is held to what one skin package may hold (SkinLimits.h): at most 128 files and
// folders, no file over 8 MiB, 25 MiB in all. Sizes are checked before a file is copied, so a
// huge folder costs no more than its refusal.
Result<void> copyTree(const QString &source, const QString &target);

} // namespace ruvo::skins
