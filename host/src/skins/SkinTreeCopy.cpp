/*
 * Copies a skin folder tree while holding it to the package limits on entries and bytes. copyTree
 * resolves both roots to canonical paths and hands them to one TreeCopy, whose copyFolder,
 * copyEntries and copyEntry call one another for each level of the tree. That single object keeps
 * the entry count and byte total running across the whole tree, so the limits apply to the package
 * as a whole. It also keeps the set of canonical folders on the current descent, which stops a
 * link cycle from recursing forever.
 */
#include "skins/SkinTreeCopy.h"

#include "skins/SkinFiles.h"
#include "skins/SkinLimits.h"

#include <QSet>

#include <filesystem>

namespace ruvo::skins {

namespace fs = std::filesystem;

namespace {

QString message(const std::error_code &ec) { return QString::fromStdString(ec.message()); }

class TreeCopy {
public:
    TreeCopy(QString sourceRoot, QString targetRoot) : m_sourceRoot(std::move(sourceRoot)), m_targetRoot(std::move(targetRoot)) {}

    Result<void> copyFolder(const QString &from, const QString &to)
    {
        std::error_code ec;
        // The target is created before the source is read, so an empty source folder still
        // produces an empty target folder.
        fs::create_directories(files::nativePath(to), ec);
        if (ec)
            return fail(QStringLiteral("创建目标目录失败: %1").arg(message(ec)));
        const auto canonicalFrom = files::canonical(from);
        if (!canonicalFrom)
            return fail(QStringLiteral("读取源目录失败: %1").arg(QString::fromStdString(std::make_error_code(std::errc::no_such_file_or_directory).message())));
        // The folder is added before the recursion and removed after it, so the set holds only the
        // chain of ancestors. A folder reached again through itself is skipped, while one reached
        // from two separate branches is copied both times.
        m_descent.insert(*canonicalFrom);
        auto result = copyEntries(from, to);
        m_descent.remove(*canonicalFrom);
        return result;
    }

private:
    Result<void> copyEntries(const QString &from, const QString &to)
    {
        std::error_code ec;
        fs::directory_iterator it(files::nativePath(from), ec);
        if (ec)
            return fail(QStringLiteral("读取源目录失败: %1").arg(message(ec)));
        // An error from increment(ec) is checked at the top of the next pass, and again after the
        // loop in case it also ended the iteration.
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec)
                return fail(QStringLiteral("读取目录项失败: %1").arg(message(ec)));
            // symlink_status reports a link as a link, so copyEntry can resolve it and test where
            // it leads before anything is followed.
            const fs::file_status own = it->symlink_status(ec);
            if (ec)
                return fail(QStringLiteral("读取目录项失败: %1").arg(message(ec)));
            const QString name = files::fromNativePath(it->path().filename());
            const QString source = from + u'/' + name;
            const QString target = to + u'/' + name;
            if (auto copied = copyEntry(source, target, own); !copied)
                return copied;
        }
        if (ec)
            return fail(QStringLiteral("读取目录项失败: %1").arg(message(ec)));
        return {};
    }

    Result<void> copyEntry(QString source, const QString &target, const fs::file_status &own)
    {
        fs::file_type type = own.type();
        if (type == fs::file_type::symlink || type == fs::file_type::directory) {
            // Folders are resolved as well as links, so a folder reached through a linked parent
            // is judged by its real place. An entry that cannot be resolved, or that lies outside
            // the source root, is skipped and counted as success.
            const auto resolved = files::canonical(source);
            if (!resolved || !files::isWithin(m_sourceRoot, *resolved))
                return {};
            source = *resolved;
            if (type == fs::file_type::symlink) {
                std::error_code ec;
                // This time status follows the resolved path to learn what the link points at. An
                // error here skips the entry without failing the copy.
                type = fs::status(files::nativePath(source), ec).type();
                if (ec)
                    return {};
            }
        }
        if (type == fs::file_type::directory) {
            // Skipping anything inside the target root keeps a target placed within the source
            // from copying itself into itself.
            if (m_descent.contains(source) || files::isWithin(m_targetRoot, source))
                return {};
            // Folders count toward the entry limit just as files do.
            if (auto counted = countEntry(); !counted)
                return counted;
            return copyFolder(source, target);
        }
        if (type != fs::file_type::regular)
            return {};
        if (auto counted = countEntry(); !counted)
            return counted;
        const auto size = files::regularFileSize(source);
        if (!size)
            return fail(QStringLiteral("复制文件失败: %1").arg(size.error()));
        // The size is read before any byte is copied, so an oversized file is refused without
        // being read.
        if (*size > kMaxEntryBytes)
            return fail(QStringLiteral("皮肤文件 %1 超过 8MB 限制").arg(relativeName(source)));
        // The total runs across the whole tree. With 7 MiB files, the fourth brings the total to
        // 28 MiB, over the 25 MiB limit, after three have already been copied.
        m_totalBytes += *size;
        if (m_totalBytes > kMaxExtractedBytes)
            return fail(QStringLiteral("皮肤包体积超过 25MB 限制"));
        if (auto copied = files::copyFile(source, target); !copied)
            return fail(QStringLiteral("复制文件失败: %1").arg(copied.error()));
        return {};
    }

    Result<void> countEntry()
    {
        // With the pre-increment, the 128th entry still passes and the 129th fails.
        if (++m_entries > kMaxArchiveEntries)
            return fail(QStringLiteral("目录内文件数量过多（上限 128）"));
        return {};
    }

    QString relativeName(const QString &canonicalSource) const
    {
        // The source always starts with the canonical root followed by "/". With root "/s", the
        // source "/s/img/a.png" gives "img/a.png".
        return canonicalSource.mid(m_sourceRoot.size() + 1);
    }

    QString m_sourceRoot;
    QString m_targetRoot;
    qint64 m_entries = 0;
    qint64 m_totalBytes = 0;
    QSet<QString> m_descent; // canonical folders on the current descent
};

} // namespace

Result<void> copyTree(const QString &source, const QString &target)
{
    std::error_code ec;
    fs::create_directories(files::nativePath(target), ec);
    if (ec)
        return fail(QStringLiteral("创建目标目录失败: %1").arg(message(ec)));
    const auto sourceRoot = files::canonical(source);
    // The target was created above so that it can be resolved here. Its canonical form is used
    // only for the inside-the-target test, while the copy writes to the path as given.
    const auto targetRoot = files::canonical(target);
    if (!sourceRoot || !targetRoot)
        return fail(QStringLiteral("读取源目录失败: %1").arg(QString::fromStdString(std::make_error_code(std::errc::no_such_file_or_directory).message())));
    return TreeCopy(*sourceRoot, *targetRoot).copyFolder(*sourceRoot, target);
}

} // namespace ruvo::skins
