/*
 * Bridge command handlers for the custom skin store. Each call ensures the data directory, opens a
 * SkinStore on it tagged with this process's id, runs one store operation and turns its Result
 * into an Answer. Imports and deletion call `changed` only after the store reports success, and
 * the listing carries each package's JSON.
 */
#include "skins/SkinCommands.h"

#include "datadir/DataDir.h"
#include "skins/SkinPaths.h"
#include "skins/SkinStore.h"

#include <QCoreApplication>
#include <QJsonArray>

namespace ruvo::skins {

using bridge::Answer;
using bridge::Call;

namespace {

Result<SkinStore> openStore()
{
    auto dir = datadir::ensureDataDir();
    if (!dir)
        return fail(dir.error());
    return SkinStore(*dir, QCoreApplication::applicationPid());
}

Answer answerImport(const Result<CustomSkinPackage> &imported, const SkinsChanged &changed)
{
    if (!imported)
        return Answer::failure(imported.error());
    // The notification goes out before the answer is built, and never for a failed import.
    changed();
    return Answer::result(imported->toJson());
}

QByteArray bytesFrom(const QJsonArray &values)
{
    // The bridge has already checked that every value is a whole number 0..255.
    QByteArray bytes;
    // Sized once from the array, then filled in place; an empty array gives an empty buffer.
    bytes.resize(values.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        bytes[i] = char(values.at(i).toInt());
    return bytes;
}

} // namespace

Answer listCustomSkins(const Call &)
{
    const auto store = openStore();
    if (!store)
        return Answer::failure(store.error());
    const auto packages = store->list();
    if (!packages)
        return Answer::failure(packages.error());
    QJsonArray list;
    for (const CustomSkinPackage &package : *packages)
        list.append(package.toJson());
    return Answer::result(list);
}

Answer importSkinPath(const Call &call, const SkinsChanged &changed)
{
    const auto store = openStore();
    if (!store)
        return Answer::failure(store.error());
    return answerImport(store->importPath(call.text(QStringLiteral("path"))), changed);
}

Answer importSkinZipBytes(const Call &call, const SkinsChanged &changed)
{
    const auto store = openStore();
    if (!store)
        return Answer::failure(store.error());
    // A missing or non-array "bytes" argument becomes an empty array under QJsonValue::toArray, so
    // the store receives empty bytes rather than a bridge error.
    return answerImport(store->importZip(bytesFrom(call.args.value(QLatin1String("bytes")).toArray())), changed);
}

Answer deleteCustomSkin(const Call &call, const SkinsChanged &changed)
{
    const QString id = call.text(QStringLiteral("id"));
    // An invalid id is refused before the data directory is touched.
    if (!isValidSkinId(id))
        return Answer::failure(QStringLiteral("无效的皮肤 id"));
    const auto store = openStore();
    if (!store)
        return Answer::failure(store.error());
    if (auto removed = store->remove(id); !removed)
        return Answer::failure(removed.error());
    changed();
    return Answer::result();
}

Result<CustomPicture> readCustomPicture(const QString &relative)
{
    const auto store = openStore();
    if (!store)
        return fail(store.error());
    return readPictureAt(store->folder(), relative);
}

} // namespace ruvo::skins
