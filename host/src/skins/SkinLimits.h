#pragma once
// What one skin package may hold, whichever way it arrives: an archive or a folder.
#include <QtGlobal>

namespace ruvo::skins {

inline constexpr qint64 kMaxArchiveEntries = 128;
inline constexpr qint64 kMaxEntryBytes = 8 * 1024 * 1024;      // read per archive entry; the rest is dropped
inline constexpr qint64 kMaxExtractedBytes = 25 * 1024 * 1024; // read from all entries together
// An archive file larger than this cannot be a package within the limits above (25 MiB of
// content stored without compression, plus the headers of 128 entries): it is refused before
// it is read.
inline constexpr qint64 kMaxArchiveBytes = 32 * 1024 * 1024;
// A manifest is one entry of a package.
inline constexpr qint64 kMaxManifestBytes = kMaxEntryBytes;

} // namespace ruvo::skins
