/*
 * Stands between the pages and the KvStore: each write is checked and converted to UTF-8 once,
 * committed in one transaction, then recorded in three caches and announced change by change with
 * a rising sequence number. The caches are m_members (the snapshot's JSON member text),
 * m_changedAt (each key's last sequence number) and m_partSource (one decoded value being read in
 * parts). A conditional write compares m_changedAt with the sequence number the writer's copy
 * reflected. The store itself is opened on first use.
 */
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

// The KvStore is made on the first call that needs it; when the data directory cannot be found,
// m_store stays null and the next call tries again.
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

const QStringList &coldPrefixes()
{
    // Later records that grow without bound keep their parts here, split into chunks.
    static const QStringList prefixes{QStringLiteral("ruvo.chat_log_v2."), QStringLiteral("ruvo.chat_sessions_v2")};
    return prefixes;
}

bool isColdKey(const QString &key)
{
    for (const QString &prefix : coldPrefixes()) {
        if (key.startsWith(prefix))
            return true;
    }
    return false;
}

// Builds one `"key":"value"` member; the reserve adds room for the quotes and colon, and escaping
// can still grow the text past it.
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
    // The member cache is built once, on the first snapshot; after that remember keeps it current.
    // A failed read leaves it unset, so the next snapshot reads the table again.
    if (!m_members) {
        QHash<QString, QByteArray> members;
        auto read = (*kv)->forEach([&](QByteArrayView key, QByteArrayView value) {
            QString name = QString::fromUtf8(key);
            if (!isColdKey(name))
                members.insert(std::move(name), memberText(key, value));
        });
        if (!read)
            return "{\"error\":" + json::quote(read.error()) + "}";
        m_members = std::move(members);
    }
    // A size estimate: 256 bytes for the sequence number and cold list, plus one comma per member.
    qsizetype size = 256;
    for (const QByteArray &member : std::as_const(*m_members))
        size += member.size() + 1;
    QByteArray out;
    out.reserve(size);
    out += "{\"seq\":" + QByteArray::number(m_seq) + ",\"cold\":[";
    for (const QString &prefix : coldPrefixes()) {
        // A comma goes before every prefix except the first, which works because the prefixes are
        // distinct.
        if (prefix != coldPrefixes().first())
            out += ',';
        out += json::quote(prefix);
    }
    out += "],\"entries\":{";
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

// Nothing is recorded until the first snapshot has built the cache, and cold keys are never in it.
void StoreService::remember(const Change &change, const QByteArray &utf8)
{
    if (!m_members || isColdKey(change.key))
        return; // built from the table on the first snapshot
    if (change.value)
        m_members->insert(change.key, memberText(change.key.toUtf8(), utf8));
    else
        m_members->remove(change.key);
}

// Sizes show in MB with one decimal: 70,000,000 bytes gives "66.8", against the limit "64".
static QString tooLarge(const QString &key, qsizetype bytes)
{
    return QStringLiteral("写入数据存储失败: %1 的值有 %2 MB，超过单个值 %3 MB 的上限")
        .arg(key, QString::number(double(bytes) / (1024 * 1024), 'f', 1), QString::number(kValueLimit / (1024 * 1024)));
}

// What the store refuses before it writes anything. Text that is not valid UTF-16 (a lone
// surrogate) would be stored with "?" in its place, so two different keys could meet as one.
static std::optional<QString> refusal(const Change &change)
{
    if (change.key.isEmpty())
        return QStringLiteral("写入数据存储失败: 键不能为空");
    if (!change.key.isValidUtf16())
        return QStringLiteral("写入数据存储失败: 键含有不成对的代理字符，不是有效的文本");
    if (change.value && !change.value->isValidUtf16())
        return QStringLiteral("写入数据存储失败: %1 的值含有不成对的代理字符，不是有效的文本").arg(change.key);
    // Every UTF-16 unit takes at least one byte: longer text is too large before converting it.
    if (change.value && change.value->size() > kValueLimit)
        return tooLarge(change.key, change.value->size());
    return std::nullopt;
}

// Every change is checked before anything is written, so one bad change refuses the whole list.
// Each value is converted to UTF-8 once and reused for the write, the cache and the announcement.
bridge::Answer StoreService::apply(const QList<Change> &changes, const QString &writeId)
{
    QList<QByteArray> utf8;
    utf8.reserve(changes.size());
    for (const Change &change : changes) {
        if (auto refused = refusal(change))
            return bridge::Answer::failure(*refused);
        utf8 << (change.value ? change.value->toUtf8() : QByteArray());
        // This check runs after conversion: 30 million CJK units pass the unit check, but they
        // take about 90 million UTF-8 bytes and are refused here.
        if (utf8.last().size() > kValueLimit)
            return bridge::Answer::failure(tooLarge(change.key, utf8.last().size()));
    }
    auto kv = store();
    if (!kv)
        return bridge::Answer::failure(kv.error());
    if (auto applied = (*kv)->apply(changes, utf8); !applied)
        return bridge::Answer::failure(applied.error());
    // Caches and announcements follow only a committed write. Each change takes its own number, so
    // three changes after seq 5 are announced as 6, 7 and 8, and the answer is 8.
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const Change &change = changes[i];
        remember(change, utf8[i]);
        ++m_seq;
        m_changedAt.insert(change.key, m_seq);
        // Drops the held copy of the old value; its version would no longer match in any case.
        if (change.key == m_partSource.key)
            m_partSource = {};
        QJsonObject announced{{"key", change.key}, {"seq", double(m_seq)}};
        // A removal is announced with a null value. A small, non-cold value rides along; otherwise
        // only its UTF-8 size is sent, and windows fetch the value.
        if (!change.value)
            announced.insert("value", QJsonValue());
        else if (utf8[i].size() <= kInlineLimit && !isColdKey(change.key))
            announced.insert("value", *change.value);
        else
            announced.insert("size", double(utf8[i].size()));
        if (!writeId.isEmpty())
            announced.insert("writeId", writeId);
        m_announce(announced);
    }
    return bridge::Answer::result(double(m_seq));
}

// Refuses when any read or written key changed after `since`. With since 10 and a key changed at
// 12, the answer is committed false with seq 12. Keys unchanged since the start count as 0 and
// never refuse.
bridge::Answer StoreService::apply(const QList<Change> &changes, const Condition &condition, const QString &writeId)
{
    qint64 latest = 0;
    auto check = [&](const QString &key) { latest = std::max(latest, m_changedAt.value(key, 0)); };
    for (const QString &key : condition.keys)
        check(key);
    for (const Change &change : changes)
        check(change.key);
    if (latest > condition.since)
        return bridge::Answer::result(QJsonObject{{"committed", false}, {"seq", double(latest)}});
    bridge::Answer answer = apply(changes, writeId);
    if (!answer.ok)
        return answer;
    return bridge::Answer::result(QJsonObject{{"committed", true}, {"seq", answer.value}});
}

// Stops at the first failed read. A key that is not stored maps to null.
bridge::Answer StoreService::get(const QStringList &keys)
{
    auto kv = store();
    if (!kv)
        return bridge::Answer::failure(kv.error());
    QJsonObject values;
    for (const QString &key : keys) {
        auto read = (*kv)->read(key);
        if (!read)
            return bridge::Answer::failure(read.error());
        values.insert(key, *read ? QJsonValue(QString::fromUtf8(**read)) : QJsonValue());
    }
    return bridge::Answer::result(QJsonObject{{"seq", double(m_seq)}, {"values", values}});
}

// A missing or null ifUnchangedSince means no condition; a value that is not a number reads as 0.
// Non-text entries in readKeys become empty keys.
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

bridge::Answer StoreService::getPart(const QString &key, qint64 offset, qint64 count)
{
    const qint64 version = m_changedAt.value(key, 0);
    // Rereads the value only when the key or its version differs. The initial version of -1
    // matches no key, so the first call always reads.
    if (m_partSource.key != key || m_partSource.version != version) {
        auto kv = store();
        if (!kv)
            return bridge::Answer::failure(kv.error());
        auto read = (*kv)->read(key);
        if (!read)
            return bridge::Answer::failure(read.error());
        m_partSource = {key, version, *read ? std::optional<QString>(QString::fromUtf8(**read)) : std::nullopt};
    }
    QJsonObject answer{{"seq", double(m_seq)}, {"version", double(version)}};
    if (m_partSource.value) {
        const QString &value = *m_partSource.value;
        // Offset and count are clamped to the value: with length 10, offset 8 and count 5, the
        // part is [8, 10). A negative count gives an empty part.
        const qint64 from = std::clamp<qint64>(offset, 0, value.size());
        qint64 to = std::clamp<qint64>(from + std::max<qint64>(count, 0), from, value.size());
        // A part never ends between the two halves of a surrogate pair: alone, a half would not
        // survive the trip as JSON text.
        if (to > from && to < value.size() && value.at(to - 1).isHighSurrogate())
            ++to;
        answer.insert("length", double(value.size()));
        answer.insert("part", value.mid(from, to - from));
    } else {
        // A key that is not stored answers with length 0 and a null part.
        answer.insert("length", 0);
        answer.insert("part", QJsonValue());
    }
    return bridge::Answer::result(answer);
}

// Input that is not an array gives an empty list. An item that is not an object has no key and
// fails, and the first bad item ends the whole read.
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
