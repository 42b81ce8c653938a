/*
 * POSIX file steps for the skin store: reading regular files under a size limit, confining reads
 * to a canonical root, writing and copying without following a final link, and deleting trees.
 * Reads pass through openRegularForReading, which checks the type of the descriptor actually
 * opened, and then readChunks, which feeds 64 KiB pieces to a callback. The Fd guard closes
 * descriptors on every early return. Root checks resolve a path with realpath and compare it to an
 * already canonical root with isWithin.
 */
#include "skins/SkinFiles.h"

#include "common/Files.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruvo::skins::files {

namespace {

const QString kOutside = QStringLiteral("符号链接指向目录之外");
const QString kNotRegular = QStringLiteral("不是普通文件");

// Closes the descriptor on every path out.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

Result<void> openRegularForReading(const QString &path, Fd &file, struct stat &info)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer forever.
    file.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0)
        return fail(ruvo::files::systemMessage(errno));
    // fstat looks at the descriptor just opened, so the type check applies to the very file that
    // will be read, not to a path that could change between check and open.
    if (::fstat(file.fd, &info) != 0)
        return fail(ruvo::files::systemMessage(errno));
    // A folder gets the system's own EISDIR message; sockets, FIFOs and devices get kNotRegular.
    if (S_ISDIR(info.st_mode))
        return fail(ruvo::files::systemMessage(EISDIR));
    if (!S_ISREG(info.st_mode))
        return fail(kNotRegular);
    return {};
}

// Reads to the end in 64 KiB pieces, handing each to `take`; stops at the first failure.
template <typename Take>
Result<void> readChunks(int fd, Take take)
{
    char buffer[64 * 1024];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A read interrupted by a signal is retried rather than reported.
            if (errno == EINTR)
                continue;
            return fail(ruvo::files::systemMessage(errno));
        }
        if (n == 0)
            return {};
        if (auto taken = take(buffer, qsizetype(n)); !taken)
            return taken;
    }
}

int createForWriting(const QString &path)
{
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link; mode 0644 is
    // further reduced by the process umask.
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
}

} // namespace

std::filesystem::path nativePath(const QString &path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); }

QString fromNativePath(const std::filesystem::path &path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

std::optional<QString> canonical(const QString &path)
{
    // With a null buffer realpath allocates the result, which is freed here after decoding.
    char *resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    const QString result = QFile::decodeName(resolved);
    std::free(resolved);
    return result;
}

bool isWithin(const QString &root, const QString &path)
{
    if (path == root)
        return true;
    // The separator keeps sibling names apart: root "/a/b" contains "/a/b/c" but not "/a/bc"; a
    // root of "/" is used as it is.
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    return path.startsWith(prefix);
}

bool existsNoFollow(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString tooLargeMessage(qint64 maxBytes) { return QStringLiteral("文件过大（上限 %1 MB）").arg(maxBytes / (1024 * 1024)); }

Result<QByteArray> readRegularFile(const QString &path, qint64 maxBytes)
{
    Fd file;
    struct stat info;
    if (auto opened = openRegularForReading(path, file, info); !opened)
        return fail(opened.error());
    // A negative maxBytes means no limit; otherwise the size from fstat is checked before any
    // read.
    if (maxBytes >= 0 && info.st_size > maxBytes)
        return fail(tooLargeMessage(maxBytes));
    QByteArray bytes;
    // Reserving the reported size avoids regrowing the buffer for a file that keeps its size while
    // read.
    bytes.reserve(qsizetype(info.st_size));
    if (auto read = readChunks(file.fd, [&bytes, maxBytes](const char *data, qsizetype n) {
            bytes.append(data, n);
            // A file that grows while it is read is held to the same limit.
            if (maxBytes >= 0 && bytes.size() > maxBytes)
                return Result<void>(fail(tooLargeMessage(maxBytes)));
            return Result<void>();
        });
        !read)
        return fail(read.error());
    return bytes;
}

static Result<QString> resolveWithin(const QString &canonicalRoot, const QString &path)
{
    // errno is cleared so that a realpath failure that sets no error code is reported as ENOENT.
    errno = 0;
    const auto resolved = canonical(path);
    if (!resolved)
        return fail(ruvo::files::systemMessage(errno ? errno : ENOENT));
    if (!isWithin(canonicalRoot, *resolved))
        return fail(kOutside);
    return *resolved;
}

Result<QByteArray> readFileWithin(const QString &canonicalRoot, const QString &path, qint64 maxBytes)
{
    const auto resolved = resolveWithin(canonicalRoot, path);
    if (!resolved)
        return fail(resolved.error());
    // The resolved path, not the given one, is opened, so the file read is the one found inside
    // the root.
    return readRegularFile(*resolved, maxBytes);
}

Result<void> checkReadableWithin(const QString &canonicalRoot, const QString &path)
{
    const auto resolved = resolveWithin(canonicalRoot, path);
    if (!resolved)
        return fail(resolved.error());
    Fd file;
    struct stat info;
    // The file is opened only to prove it can be, then closed by Fd; nothing is read.
    return openRegularForReading(*resolved, file, info);
}

Result<qint64> regularFileSize(const QString &path)
{
    Fd file;
    struct stat info;
    if (auto opened = openRegularForReading(path, file, info); !opened)
        return fail(opened.error());
    return qint64(info.st_size);
}

Result<void> writeFile(const QString &path, const QByteArray &bytes)
{
    Fd file;
    file.fd = createForWriting(path);
    if (file.fd < 0)
        return fail(ruvo::files::systemMessage(errno));
    if (auto written = ruvo::files::writeAll(file.fd, bytes.constData(), bytes.size()); !written)
        return written;
    // The descriptor is taken from the guard before close, so a failing close is reported once and
    // the destructor does not close it again.
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0)
        return fail(ruvo::files::systemMessage(errno));
    return {};
}

Result<void> copyFile(const QString &from, const QString &to)
{
    Fd source;
    struct stat info;
    if (auto opened = openRegularForReading(from, source, info); !opened)
        return opened;
    Fd target;
    target.fd = createForWriting(to);
    if (target.fd < 0)
        return fail(ruvo::files::systemMessage(errno));
    const int targetFd = target.fd;
    // Each piece is written whole before the next read; the first failure on either side ends the
    // copy and leaves the partial target in place.
    if (auto copied = readChunks(source.fd, [targetFd](const char *data, qsizetype n) {
            return ruvo::files::writeAll(targetFd, data, n);
        });
        !copied)
        return copied;
    const int fd = target.fd;
    target.fd = -1;
    if (::close(fd) != 0)
        return fail(ruvo::files::systemMessage(errno));
    return {};
}

Result<void> removeTree(const QString &path)
{
    // remove_all works on the link itself, never on what it points to.
    std::error_code ec;
    // The error_code overload reports failure instead of throwing; a path that does not exist is
    // no error for remove_all.
    std::filesystem::remove_all(nativePath(path), ec);
    if (ec)
        return fail(QString::fromStdString(ec.message()));
    return {};
}

} // namespace ruvo::skins::files
