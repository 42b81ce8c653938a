#pragma once
// The store as the pages see it: every committed change is announced to all windows with a
// sequence number, so that each window can apply the changes in commit order.
//
// Values up to `kInlineLimit` ride in the announcement; larger ones are announced by size and a
// window that holds the key asks for the value (`get`), so that one large write does not cost
// every window a copy through the channel. Cold keys (`coldPrefixes`) are left out of the
// snapshot and never ride in an announcement: pages read them when they need them.
#include "bridge/Answer.h"
#include "store/KvStore.h"

#include <QHash>
#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace ruvo::store {

// Largest value, in UTF-8 bytes, that an announcement carries.
inline constexpr qsizetype kInlineLimit = 64 * 1024;
// Largest value, in UTF-8 bytes, the store accepts.
inline constexpr qsizetype kValueLimit = 64 * 1024 * 1024;

// Prefixes of the cold keys: large or growing records that pages read on demand. The pages take
// this list from the snapshot.
const QStringList &coldPrefixes();
bool isColdKey(const QString &key);

// A write made on a copy of the store: refused when any of `keys` (and every key it writes)
// changed after the sequence number `since` the copy reflected.
struct Condition {
    qint64 since = 0;
    QStringList keys;
};

class StoreService {
public:
    // `announce` sends one "ruvo:store-changed" payload to every window.
    using Announce = std::function<void(const QJsonObject &)>;

    StoreService(std::function<Result<QString>()> dataDir, Announce announce);

    // {"seq": n, "cold": [prefix, ...], "entries": {key: value}}: every key but the cold ones and
    // the sequence number of the last change they reflect, or {"error": text}. Built directly as
    // text: it can be tens of megabytes and pages load it before they can show anything.
    QByteArray snapshotJson();
    // The sequence number of the last change, announced before the answer. `writeId`, when not
    // empty, is repeated in each announcement so the writer knows its own changes.
    bridge::Answer apply(const QList<Change> &changes, const QString &writeId = {});
    // With a condition the answer is {"committed": true, "seq": n} once written, or, when a key
    // changed after the copy, {"committed": false, "seq": m} where m is the latest change of those
    // keys: a refusal is an outcome the writer expects, not an error.
    bridge::Answer apply(const QList<Change> &changes, const Condition &condition, const QString &writeId = {});
    // {"seq": n, "values": {key: value | null}}: the keys as of change n, the last one made.
    bridge::Answer get(const QStringList &keys);
    // One part of a value: {"seq": n, "version": v, "length": units, "part": text | null}, the
    // UTF-16 units [offset, offset + count) of the value as of change n. `version` is the key's
    // last change (0: none since the start); parts of one version make one value. Large values
    // travel this way so that no single answer holds the event thread for long.
    bridge::Answer getPart(const QString &key, qint64 offset, qint64 count);

private:
    Result<KvStore *> store();
    void remember(const Change &change, const QByteArray &utf8);

    std::function<Result<QString>()> m_dataDir;
    Announce m_announce;

    std::unique_ptr<KvStore> m_store;
    qint64 m_seq = 0;
    // The sequence number of each key's last change since the start; absent: unchanged since.
    QHash<QString, qint64> m_changedAt;
    // Each entry but the cold ones already as its JSON member text, kept in step with every
    // commit, so that a snapshot is one concatenation instead of a read and re-encoding of the
    // whole table.
    std::optional<QHash<QString, QByteArray>> m_members;
    // The value being read in parts, so that each part is not a read of the whole value.
    struct PartSource {
        QString key;
        qint64 version = -1;
        std::optional<QString> value;
    } m_partSource;
};

// Reads `ifUnchangedSince` and `readKeys`; nothing when the write has no condition.
std::optional<Condition> conditionFromArgs(const QJsonObject &args);

// Reads the `changes` argument: [{key: text, value: text | null}, ...].
Result<QList<Change>> changesFromJson(const QJsonValue &value);

} // namespace ruvo::store
