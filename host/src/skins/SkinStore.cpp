#include "skins/SkinStore.h"

#include "common/Files.h"
#include "skins/SkinArchive.h"
#include "skins/SkinFiles.h"
#include "skins/SkinLimits.h"
#include "skins/SkinPaths.h"
#include "skins/SkinTreeCopy.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <filesystem>

namespace ruvo::skins {

namespace fs = std::filesystem;

namespace {

// Deletes the staging folder on every way out of an import.
struct StagingGuard {
    QString path;
    ~StagingGuard() { files::removeTree(path); }
};

// Folders the store uses while it works; a crash may leave one behind.
bool isWorkFolder(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^_(importing|replacing)_[0-9]+$"));
    return pattern.match(name).hasMatch();
}

// An id the store cannot take: a built-in skin's, or one shaped like a work folder, which
// the listing hides and an import would move or delete in the middle of its work.
Result<void> acceptableId(const QString &id, bool fromArchive)
{
    if (isReservedSkinId(id))
        return fail(fromArchive ? QStringLiteral("皮肤 id `%1` 为内置保留名，请更换其他 id").arg(id)
                                : QStringLiteral("皮肤 id `%1` 为内置保留名，请更换").arg(id));
    if (isWorkFolder(id))
        return fail(QStringLiteral("皮肤 id `%1` 与皮肤库的临时目录重名，请更换").arg(id));
    return {};
}

Result<void> freshFolder(const QString &path)
{
    files::removeTree(path);
    std::error_code ec;
    fs::create_directories(files::nativePath(path), ec);
    if (ec)
        return fail(QString::fromStdString(ec.message()));
    return {};
}

} // namespace

SkinStore::SkinStore(QString dataDir, qint64 processId) : m_dataDir(std::move(dataDir)), m_processId(processId) {}

QString SkinStore::folder() const { return m_dataDir + QStringLiteral("/skins"); }

QString SkinStore::stagingFolder() const { return folder() + QStringLiteral("/_importing_%1").arg(m_processId); }

QString SkinStore::backupFolder() const { return folder() + QStringLiteral("/_replacing_%1").arg(m_processId); }

Result<void> SkinStore::ensureFolder() const
{
    std::error_code ec;
    fs::create_directories(files::nativePath(folder()), ec);
    if (ec)
        return fail(QStringLiteral("创建皮肤目录失败: %1").arg(QString::fromStdString(ec.message())));
    return {};
}

Result<QList<CustomSkinPackage>> SkinStore::list() const
{
    if (auto ready = ensureFolder(); !ready)
        return fail(ready.error());
    std::error_code ec;
    fs::directory_iterator it(files::nativePath(folder()), ec);
    if (ec)
        return fail(QStringLiteral("读取皮肤目录失败: %1").arg(QString::fromStdString(ec.message())));
    QStringList names;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code entryError;
        // symlink_status: a link in the store is not followed out of it.
        if (it->symlink_status(entryError).type() != fs::file_type::directory || entryError)
            continue;
        const QString name = files::fromNativePath(it->path().filename());
        if (!isWorkFolder(name))
            names << name;
    }
    if (ec)
        return fail(QStringLiteral("读取皮肤目录失败: %1").arg(QString::fromStdString(ec.message())));
    std::sort(names.begin(), names.end());

    QList<CustomSkinPackage> packages;
    for (const QString &name : names) {
        const QString skinFolder = folder() + u'/' + name;
        auto package = readSkinPackage(skinFolder, assetBaseFor(name, skinFolder));
        if (package)
            packages << std::move(package.value());
    }
    return packages;
}

Result<CustomSkinPackage> SkinStore::importPath(const QString &path) const
{
    if (auto ready = ensureFolder(); !ready)
        return fail(ready.error());
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return fail(QStringLiteral("找不到指定的皮肤文件或目录"));
    if (info.isFile()) {
        if (!hasZipExtension(path))
            return fail(QStringLiteral("仅支持拖入文件夹或 .zip 压缩包"));
        // The size first: a file too large to be a package is refused before it is read.
        const auto bytes = files::readRegularFile(path, kMaxArchiveBytes);
        if (!bytes)
            return fail(QStringLiteral("读取 zip 文件失败: %1").arg(bytes.error()));
        return importZip(*bytes);
    }

    const auto source = readSkinPackage(path);
    if (!source)
        return source;
    if (auto accepted = acceptableId(source->id, false); !accepted)
        return fail(accepted.error());

    StagingGuard guard{stagingFolder()};
    files::removeTree(stagingFolder());
    if (auto copied = copyTree(path, stagingFolder()); !copied)
        return fail(copied.error());
    return install(source->id);
}

Result<CustomSkinPackage> SkinStore::importZip(const QByteArray &bytes) const
{
    if (auto ready = ensureFolder(); !ready)
        return fail(ready.error());
    const auto archive = SkinArchive::open(bytes);
    if (!archive)
        return fail(archive.error());
    const auto prefix = archive->manifestPrefix();
    if (!prefix)
        return fail(prefix.error());

    StagingGuard guard{stagingFolder()};
    if (auto created = freshFolder(stagingFolder()); !created)
        return fail(QStringLiteral("创建临时目录失败: %1").arg(created.error()));
    if (auto extracted = archive->extractTo(stagingFolder(), *prefix); !extracted)
        return fail(extracted.error());

    const auto staged = readSkinPackage(stagingFolder());
    if (!staged)
        return staged;
    if (auto accepted = acceptableId(staged->id, true); !accepted)
        return fail(accepted.error());
    return install(staged->id);
}

// Moves the staged tree into "skins/<id>". The old skin is moved aside first and comes back
// if the new one cannot take its place.
Result<CustomSkinPackage> SkinStore::install(const QString &id) const
{
    const QString target = folder() + u'/' + id;
    files::removeTree(backupFolder());
    bool movedAside = false;
    if (files::existsNoFollow(target)) {
        movedAside = bool(ruvo::files::rename(target, backupFolder()));
        if (!movedAside)
            files::removeTree(target);
    }
    if (auto moved = ruvo::files::rename(stagingFolder(), target); !moved) {
        if (movedAside)
            ruvo::files::rename(backupFolder(), target);
        return fail(QStringLiteral("创建目标目录失败: %1").arg(moved.error()));
    }
    files::removeTree(backupFolder());
    return readSkinPackage(target, assetBaseFor(id, target));
}

Result<void> SkinStore::remove(const QString &id) const
{
    // An id names one skin folder: no path inside a skin, no way out of the store.
    if (!isValidSkinId(id))
        return fail(QStringLiteral("无效的皮肤 id"));
    if (auto ready = ensureFolder(); !ready)
        return fail(ready.error());
    const QString target = folder() + u'/' + id;
    // The target itself, if a link, is removed as a link, never followed.
    if (!files::existsNoFollow(target))
        return {};
    if (auto removed = files::removeTree(target); !removed)
        return fail(QStringLiteral("删除皮肤失败: %1").arg(removed.error()));
    return {};
}

} // namespace ruvo::skins
