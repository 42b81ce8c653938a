#include "skins/SkinPackage.h"

#include "common/Json.h"
#include "common/Text.h"
#include "skins/SkinFiles.h"
#include "skins/SkinPaths.h"

#include <QFileInfo>

#include <algorithm>

namespace ruvo::skins {

QJsonObject CustomSkinPackage::toJson() const
{
    return QJsonObject{{"id", id}, {"manifest", manifest}, {"assets", assets}};
}

QString dataAddress(const QString &dataType, const QByteArray &bytes)
{
    return QStringLiteral("data:") + dataType + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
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

Result<CustomSkinPackage> readSkinPackage(const QString &folder)
{
    const QString manifestPath = folder + QStringLiteral("/skin.json");
    const auto root = files::canonical(folder);
    if (!root || !QFileInfo::exists(manifestPath))
        return fail(QStringLiteral("目录中缺少 skin.json"));

    const auto text = files::readFileWithin(*root, manifestPath);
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

    for (const QString &file : statePictures(*text, package.manifest)) {
        if (!isSafeRelativePath(file))
            return fail(QStringLiteral("皮肤路径不安全: %1").arg(file));
        const auto dataType = pictureDataType(file);
        if (!dataType)
            return fail(QStringLiteral("不支持的图片格式: %1").arg(file));
        if (package.assets.contains(file))
            continue; // two poses sharing one picture
        const auto bytes = files::readFileWithin(*root, folder + u'/' + toPosixRelative(file));
        if (!bytes)
            return fail(QStringLiteral("读取素材 %1 失败: %2").arg(file, bytes.error()));
        package.assets.insert(file, dataAddress(*dataType, *bytes));
    }
    return package;
}

} // namespace ruvo::skins
