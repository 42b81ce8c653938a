#include "store/StoreService.h"

#include "common/Json.h"

#include <QDir>
#include <QJsonArray>

#include <algorithm>

namespace ruvo::store {

StoreService::StoreService(std::function<Result<QString>()> dataDir, Announce announce)
    : m_dataDir(std::move(dataDir)), m_announce(std::move(announce))
{
}

Result<KvStore *> StoreService::store()
{
    if (!m_store) {
        auto dir = m_dataDir();
        if (!dir)
            return fail(dir.error());
        m_store = std::make_unique<KvStore>(QDir(*dir).filePath("store.sqlite"));
    }
    return m_store.get();
}

static QByteArray memberText(QByteArrayView key, QByteArrayView value)
{
    QByteArray member;
    member.reserve(key.size() + value.size() + 8);
    json::appendQuoted(member, key);
    member += ':';
    json::appendQuoted(member, value);
    return member;
}

QByteArray StoreService::snapshotJson()
{
    auto kv = store();
    if (!kv)
        return "{\"error\":" + json::quote(kv.error()) + "}";
    if (!m_members) {
        QHash<QString, QByteArray> members;
        auto read = (*kv)->forEach([&](QByteArrayView key, QByteArrayView value) {
            members.insert(QString::fromUtf8(key), memberText(key, value));
        });
        if (!read)
            return "{\"error\":" + json::quote(read.error()) + "}";
        m_members = std::move(members);
    }
    qsizetype size = 64;
    for (const QByteArray &member : std::as_const(*m_members))
        size += member.size() + 1;
    QByteArray out;
    out.reserve(size);
    out += "{\"seq\":" + QByteArray::number(m_seq) + ",\"entries\":{";
    bool first = true;
    for (const QByteArray &member : std::as_const(*m_members)) {
        if (!first)
            out += ',';
        first = false;
        out += member;
    }
    out += "}}";
    return out;
}

void StoreService::remember(const Change &change)
{
    if (!m_members)
        return; // built from the table on the first snapshot
    if (change.value)
        m_members->insert(change.key, memberText(change.key.toUtf8(), change.value->toUtf8()));
    else
        m_members->remove(change.key);
}

bridge::Answer StoreService::apply(const QList<Change> &changes)
{
    auto kv = store();
    if (!kv)
        return bridge::Answer::failure(kv.error());
    if (auto applied = (*kv)->apply(changes); !applied)
        return bridge::Answer::failure(applied.error());
    for (const Change &change : changes) {
        remember(change);
        ++m_seq;
        m_changedAt.insert(change.key, m_seq);
        m_announce(QJsonObject{{"key", change.key},
                               {"value", change.value ? QJsonValue(*change.value) : QJsonValue()},
                               {"seq", double(m_seq)}});
    }
    return bridge::Answer::result(double(m_seq));
}

bridge::Answer StoreService::apply(const QList<Change> &changes, const Condition &condition)
{
    qint64 latest = 0;
    auto check = [&](const QString &key) { latest = std::max(latest, m_changedAt.value(key, 0)); };
    for (const QString &key : condition.keys)
        check(key);
    for (const Change &change : changes)
        check(change.key);
    if (latest > condition.since)
        return bridge::Answer::result(QJsonObject{{"committed", false}, {"seq", double(latest)}});
    bridge::Answer answer = apply(changes);
    if (!answer.ok)
        return answer;
    return bridge::Answer::result(QJsonObject{{"committed", true}, {"seq", answer.value}});
}

std::optional<Condition> conditionFromArgs(const QJsonObject &args)
{
    const QJsonValue since = args.value("ifUnchangedSince");
    if (since.isUndefined() || since.isNull())
        return std::nullopt;
    Condition condition{qint64(since.toDouble()), {}};
    for (const QJsonValue &key : args.value("readKeys").toArray())
        condition.keys << key.toString();
    return condition;
}

Result<QList<Change>> changesFromJson(const QJsonValue &value)
{
    QList<Change> changes;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &item : array) {
        const QJsonObject obj = item.toObject();
        const QJsonValue key = obj.value("key"), v = obj.value("value");
        if (!key.isString() || key.toString().isEmpty())
            return fail(QStringLiteral("命令 store_apply 的参数 changes 中有缺少 key 的项"));
        if (!(v.isString() || v.isNull()))
            return fail(QStringLiteral("命令 store_apply 的参数 changes 中 %1 的 value 应为文本或 null").arg(key.toString()));
        changes.append(Change{key.toString(), v.isString() ? std::optional<QString>(v.toString()) : std::nullopt});
    }
    return changes;
}

} // namespace ruvo::store
