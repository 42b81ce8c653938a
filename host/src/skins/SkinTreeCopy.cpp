#include "skins/SkinTreeCopy.h"

#include "skins/SkinFiles.h"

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
        fs::create_directories(files::nativePath(to), ec);
        if (ec)
            return fail(QStringLiteral("创建目标目录失败: %1").arg(message(ec)));
        const auto canonicalFrom = files::canonical(from);
        if (!canonicalFrom)
            return fail(QStringLiteral("读取源目录失败: %1").arg(QString::fromStdString(std::make_error_code(std::errc::no_such_file_or_directory).message())));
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
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec)
                return fail(QStringLiteral("读取目录项失败: %1").arg(message(ec)));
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
            const auto resolved = files::canonical(source);
            if (!resolved || !files::isWithin(m_sourceRoot, *resolved))
                return {};
            source = *resolved;
            if (type == fs::file_type::symlink) {
                std::error_code ec;
                type = fs::status(files::nativePath(source), ec).type();
                if (ec)
                    return {};
            }
        }
        if (type == fs::file_type::directory) {
            if (m_descent.contains(source) || files::isWithin(m_targetRoot, source))
                return {};
            return copyFolder(source, target);
        }
        if (type != fs::file_type::regular)
            return {};
        if (auto copied = files::copyFile(source, target); !copied)
            return fail(QStringLiteral("复制文件失败: %1").arg(copied.error()));
        return {};
    }

    QString m_sourceRoot;
    QString m_targetRoot;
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
    const auto targetRoot = files::canonical(target);
    if (!sourceRoot || !targetRoot)
        return fail(QStringLiteral("读取源目录失败: %1").arg(QString::fromStdString(std::make_error_code(std::errc::no_such_file_or_directory).message())));
    return TreeCopy(*sourceRoot, *targetRoot).copyFolder(*sourceRoot, target);
}

} // namespace ruvo::skins
