/*
 * Reads and writes state.json as {version, kv}. load treats a missing file as version 1 with an
 * empty object, checks that the bytes are UTF-8, then parses them. save writes state.json.tmp,
 * flushes it to disk, and only then renames it over the file. parse refuses a repeated version or
 * kv key by rescanning the raw text, since a QJsonObject keeps only one of them.
 */
#include "datadir/StateFile.h"

#include "common/Files.h"
#include "common/Json.h"
#include "common/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <cmath>
#include <filesystem>

namespace ruvo::state {

Result<PersistedState> parse(const QByteArray &text)
{
    QString error;
    const auto value = json::parse(text, &error);
    if (!value)
        return fail(error);
    if (!value->isObject())
        return fail(QStringLiteral("invalid type: expected an object with fields `version` and `kv`"));
    const auto keys = json::topLevelKeys(text);
    // Only version and kv are checked for repeats; other top-level keys, repeated or not, are
    // accepted and dropped.
    for (const char *field : {"version", "kv"}) {
        if (keys && keys->count(QLatin1String(field)) > 1)
            return fail(QStringLiteral("duplicate field `%1`").arg(QLatin1String(field)));
    }
    const QJsonObject obj = value->toObject();
    if (!obj.contains("version"))
        return fail(QStringLiteral("missing field `version`"));
    if (!obj.contains("kv"))
        return fail(QStringLiteral("missing field `kv`"));
    const QJsonValue version = obj.value("version");
    const double v = version.toDouble(-1);
    // version must be a whole JSON number from 0 to 4294967295: 1 passes, while 1.5, -1 and
    // 4294967296 fail. A non-number is refused by the isDouble check.
    if (!version.isDouble() || v < 0 || v > 4294967295.0 || std::floor(v) != v)
        return fail(QStringLiteral("invalid value for field `version`: expected an unsigned 32-bit integer"));
    return PersistedState{quint32(v), obj.value("kv")};
}

QByteArray serialize(const PersistedState &state)
{
    // The kv text's newlines get two extra spaces, so its lines sit one level inside the outer
    // object: {"a":1} becomes {\n    "a": 1\n  }.
    QJsonObject obj;
    obj.insert("version", double(state.version));
    // Inserting an undefined value would remove the key, so it is stored as null and kv is written
    // as null.
    obj.insert("kv", state.kv.isUndefined() ? QJsonValue() : state.kv);
    // QJsonObject sorts keys; write them in the record's own order.
    return "{\n  \"version\": " + QByteArray::number(state.version) + ",\n  \"kv\": "
           + json::pretty(obj.value("kv")).replace("\n", "\n  ") + "\n}";
}

Result<PersistedState> load(const QString &dataDir)
{
    const QString path = QDir(dataDir).filePath("state.json");
    if (!QFileInfo::exists(path))
        return PersistedState{1, QJsonObject{}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("读取配置失败: %1").arg(file.errorString()));
    const QByteArray text = file.readAll();
    // A read can fail after a successful open, so the device error is checked again.
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("读取配置失败: %1").arg(file.errorString()));
    // Bytes that are not UTF-8 text are a reading failure, not a JSON one.
    if (!isValidUtf8(text))
        return fail(QStringLiteral("读取配置失败: 文件不是有效的 UTF-8 文本"));
    auto parsed = parse(text);
    if (!parsed)
        return fail(QStringLiteral("解析配置 JSON 失败: %1").arg(parsed.error()));
    return parsed;
}

Result<void> save(const QString &dataDir, const QJsonValue &kv)
{
    const QString target = QDir(dataDir).filePath("state.json");
    const QString folder = QFileInfo(target).absolutePath();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdString()), ec);
    if (ec)
        return fail(QStringLiteral("创建目录失败: %1").arg(QString::fromStdString(ec.message())));
    const QString temp = target + ".tmp";
    // save always writes version 1, whatever version was loaded.
    const QByteArray text = serialize(PersistedState{1, kv});
    if (auto written = files::writeSynced(temp, text); !written)
        return fail(QStringLiteral("写入临时文件失败: %1").arg(written.error()));
    // If the rename fails, the old file is deleted and the rename tried once more; only the second
    // failure is reported.
    if (!files::rename(temp, target)) {
        QFile::remove(target);
        if (auto again = files::rename(temp, target); !again)
            return fail(QStringLiteral("替换配置文件失败: %1").arg(again.error()));
    }
    // Runs after the rename so the folder entry for the new file is flushed; its failure does not
    // fail the save.
    files::syncDirectory(folder);
    return {};
}

} // namespace ruvo::state
