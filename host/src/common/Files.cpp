/*
 * Thin POSIX wrappers that report failure as the system's error text. writeSynced opens with
 * truncation, loops writeAll until every byte is out, then fsyncs and closes. A caller can then
 * rename the file over its target and sync the folder, so the new name also reaches the disk.
 */
#include "common/Files.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ruvo::files {

QString systemMessage(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

Result<void> writeAll(int fd, const char *data, qsizetype size)
{
    qsizetype written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size_t(size - written));
        if (n < 0) {
            // A write interrupted by a signal is retried rather than reported.
            if (errno == EINTR)
                continue;
            return fail(systemMessage(errno));
        }
        written += n;
    }
    return {};
}

Result<void> writeSynced(const QString &path, const QByteArray &bytes)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(systemMessage(errno));
    if (auto written = writeAll(fd, bytes.constData(), bytes.size()); !written) {
        ::close(fd);
        return written;
    }
    if (::fsync(fd) != 0) {
        // errno is saved first, because close may overwrite it.
        const int err = errno;
        ::close(fd);
        return fail(systemMessage(err));
    }
    if (::close(fd) != 0)
        return fail(systemMessage(errno));
    return {};
}

Result<void> rename(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return fail(systemMessage(errno));
    return {};
}

void syncDirectory(const QString &dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is skipped silently, and a failing fsync is ignored too.
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace ruvo::files
