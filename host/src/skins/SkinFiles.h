#pragma once
// File steps of the skin store. Reads never leave the folder they were asked about through a
// symbolic link, and never block on a pipe or device that sits where a file was expected.
#include "common/Result.h"

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <optional>

namespace ruvo::skins::files {

std::filesystem::path nativePath(const QString &path);
QString fromNativePath(const std::filesystem::path &path);

// The absolute path with every symbolic link resolved, or nothing when it does not exist.
std::optional<QString> canonical(const QString &path);

// Whether `path` is `root` or lies below it; both must be canonical.
bool isWithin(const QString &root, const QString &path);

// Whether something (a link included, even a dangling one) sits at `path`.
bool existsNoFollow(const QString &path);

// The whole content of a regular file. The error is the system's message. With `maxBytes`
// set, a larger file is refused before it is read.
Result<QByteArray> readRegularFile(const QString &path, qint64 maxBytes = -1);

// As above, refused when `path` resolves outside `canonicalRoot`.
Result<QByteArray> readFileWithin(const QString &canonicalRoot, const QString &path, qint64 maxBytes = -1);

// Whether `path` is a regular file inside `canonicalRoot` that can be opened for reading.
Result<void> checkReadableWithin(const QString &canonicalRoot, const QString &path);

// The size of the regular file at `path`, links followed.
Result<qint64> regularFileSize(const QString &path);

// "文件过大（上限 N MB）"
QString tooLargeMessage(qint64 maxBytes);

// Creates or truncates a regular file; an existing link at `path` is not followed.
Result<void> writeFile(const QString &path, const QByteArray &bytes);

// Copies a regular file byte for byte into a new file at `to`.
Result<void> copyFile(const QString &from, const QString &to);

// Deletes a file or a folder with its contents; a link is removed, never followed.
Result<void> removeTree(const QString &path);

} // namespace ruvo::skins::files
