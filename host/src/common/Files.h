#pragma once
// File steps that must survive a crash: data reaches the disk before a rename publishes it.
#include "common/Result.h"
#include <QByteArray>
#include <QString>

namespace ruvo::files {

// Writes all of `size` bytes to an open descriptor, across short writes and interruptions.
Result<void> writeAll(int fd, const char *data, qsizetype size);

// Creates or truncates `path`, writes `bytes` and flushes them to the disk.
// The error is the system's message.
Result<void> writeSynced(const QString &path, const QByteArray &bytes);

// Atomically puts `from` in place of `to` (POSIX rename). The error is the system's message.
Result<void> rename(const QString &from, const QString &to);

// Makes a completed rename in `dir` durable; failures are ignored.
void syncDirectory(const QString &dir);

// The system's text for the last errno.
QString systemMessage(int error);

} // namespace ruvo::files
