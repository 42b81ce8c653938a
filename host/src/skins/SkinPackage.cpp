#include "skins/SkinPackage.h"

#include "common/Json.h"
#include "common/Text.h"
#include "skins/SkinFiles.h"
#include "skins/SkinLimits.h"
#include "skins/SkinPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <sys/stat.h>

namespace ruvo::skins {

QJsonObject CustomSkinPackage::toJson() const
{
    return QJsonObject{{"id", id}, {"manifest", manifest}, {"assets", assets}, {"assetBase", assetBase}};
}

QString assetBaseFor(const QString &id, const QString &folder)
{
    // Installing a skin writes its files anew, so the manifest's change time and the folder's
    // identity tell one installation from the next.
    struct stat manifestInfo {}, folderInfo {};
    ::stat(QFile::encodeName(folder + QStringLiteral("/skin.json")).constData(), &manifestInfo);
    ::stat(QFile::encodeName(folder).constData(), &folderInfo);
    const QString stamp = QStringLiteral("%1-%2-%3")
                              .arg(quint64(manifestInfo.st_mtim.tv_sec) * 1000000000ull + quint64(manifestInfo.st_mtim.tv_nsec), 0, 36)
                              .arg(quint64(manifestInfo.st_size), 0, 36)
                              .arg(quint64(folderInfo.st_ino), 0, 36);
    return QLatin1String(kPictureOrigin) + QLatin1String(kPicturePath) + QString::fromLatin1(QUrl::toPercentEncoding(id)) + u'/'
           + stamp + u'/';
}

QString pictureAddress(const QString &base, const QString &file)
{
    QStringList parts = pathComponents(file);
    for (QString &part : parts)
        part = QString::fromLatin1(QUrl::toPercentEncoding(part));
    return base + parts.join(u'/');
}

Result<CustomPicture> readPictureAt(const QString &skinsFolder, const QString &relative)
{
    // "<id>/<stamp>/<file>": the stamp only keeps addresses of different installations apart.
    const QStringList parts = relative.split(u'/');
    if (parts.size() < 3 || !isSafeRelativePath(parts[0]) || parts[0].contains(u'\\'))
        return fail(QStringLiteral("皮肤路径不安全: %1").arg(relative));
    const QString file = parts.mid(2).join(u'/');
    if (!isSafeRelativePath(file))
        return fail(QStringLiteral("皮肤路径不安全: %1").arg(file));
    const auto dataType = pictureDataType(file);
    if (!dataType)
        return fail(QStringLiteral("不支持的图片格式: %1").arg(file));
    const QString folder = skinsFolder + u'/' + parts[0];
    const auto root = files::canonical(folder);
    if (!root)
        return fail(QStringLiteral("找不到皮肤 %1").arg(parts[0]));
    auto bytes = files::readFileWithin(*root, folder + u'/' + toPosixRelative(file));
    if (!bytes)
        return fail(QStringLiteral("读取素材 %1 失败: %2").arg(file, bytes.error()));
    return CustomPicture{*dataType, std::move(*bytes)};
}

// The state names in the order the manifest writes them (Qt's objects sort their keys, and the
// first faulty picture in the author's order is the one to report).
static QStringList stateOrder(const QByteArray &manifestText, const QJsonObject &states)
{
    QStringList order;
    if (const auto members = json::topLevelMembers(manifestText)) {
        // The last "states" is the one the parsed object holds.
        const auto last = std::find_if(members->rbegin(), members->rend(),
                                       [](const json::Member &m) { return m.key == QLatin1String("states"); });
        if (last != members->rend())
            order = json::topLevelKeys(last->valueText).value_or(QStringList{});
    }
    order.removeDuplicates();
    order.removeIf([&states](const QString &name) { return !states.contains(name); });
    for (const QString &name : states.keys())
        if (!order.contains(name))
            order << name;
    return order;
}

// The picture files named by the states, in the manifest's order: each state that is an
// object with a text field "file".
static QStringList statePictures(const QByteArray &manifestText, const QJsonObject &manifest)
{
    QStringList pictures;
    const QJsonValue states = manifest.value(QLatin1String("states"));
    if (!states.isObject())
        return pictures;
    const QJsonObject object = states.toObject();
    for (const QString &name : stateOrder(manifestText, object)) {
        const QJsonValue state = object.value(name);
        if (!state.isObject())
            continue;
        const QJsonValue file = state.toObject().value(QLatin1String("file"));
        if (file.isString())
            pictures << file.toString();
    }
    return pictures;
}

Result<CustomSkinPackage> readSkinPackage(const QString &folder, const QString &addressBase)
{
    const QString manifestPath = folder + QStringLiteral("/skin.json");
    const auto root = files::canonical(folder);
    if (!root || !QFileInfo::exists(manifestPath))
        return fail(QStringLiteral("目录中缺少 skin.json"));

    // A manifest larger than an archive entry may be is no manifest; reading it whole would
    // hold the event thread for nothing.
    const auto text = files::readFileWithin(*root, manifestPath, kMaxManifestBytes);
    if (!text)
        return fail(QStringLiteral("读取 skin.json 失败: %1").arg(text.error()));
    if (!isValidUtf8(*text))
        return fail(QStringLiteral("读取 skin.json 失败: 内容不是有效的 UTF-8 文本"));

    QString parseError;
    const auto parsed = json::parse(*text, &parseError);
    if (!parsed)
        return fail(QStringLiteral("解析 skin.json 失败: %1").arg(parseError));

    CustomSkinPackage package;
    package.manifest = parsed->toObject();
    const QJsonValue id = package.manifest.value(QLatin1String("id"));
    if (!parsed->isObject() || !id.isString() || !isValidSkinId(id.toString()))
        return fail(QStringLiteral("skin.json 缺少合法的 id"));
    package.id = id.toString();
    package.assetBase = addressBase;

    for (const QString &file : statePictures(*text, package.manifest)) {
        if (!isSafeRelativePath(file))
            return fail(QStringLiteral("皮肤路径不安全: %1").arg(file));
        if (!pictureDataType(file))
            return fail(QStringLiteral("不支持的图片格式: %1").arg(file));
        if (package.assets.contains(file))
            continue; // two poses sharing one picture
        // Opened, not read: the pages fetch the bytes by address when they draw them.
        if (auto readable = files::checkReadableWithin(*root, folder + u'/' + toPosixRelative(file)); !readable)
            return fail(QStringLiteral("读取素材 %1 失败: %2").arg(file, readable.error()));
        package.assets.insert(file, addressBase.isEmpty() ? QString() : pictureAddress(addressBase, file));
    }
    return package;
}

} // namespace ruvo::skins
