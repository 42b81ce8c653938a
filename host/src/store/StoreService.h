#pragma once
// The store as the pages see it: every committed change is announced to all windows with a
// sequence number, so that each window can apply the changes in commit order.
#include "bridge/Answer.h"
#include "store/KvStore.h"

#include <QHash>
#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace ruvo::store {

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

    // {"seq": n, "entries": {key: value}}: every key and the sequence number of the last change
    // they reflect, or {"error": text}. Built directly as text: it can be tens of megabytes and
    // pages load it before they can show anything.
    QByteArray snapshotJson();
    // The sequence number of the last change, announced before the answer.
    bridge::Answer apply(const QList<Change> &changes);
    // With a condition the answer is {"committed": true, "seq": n} once written, or, when a key
    // changed after the copy, {"committed": false, "seq": m} where m is the latest change of those
    // keys: a refusal is an outcome the writer expects, not an error.
    bridge::Answer apply(const QList<Change> &changes, const Condition &condition);

private:
    Result<KvStore *> store();

    std::function<Result<QString>()> m_dataDir;
    Announce m_announce;
    void remember(const Change &change);

    std::unique_ptr<KvStore> m_store;
    qint64 m_seq = 0;
    // The sequence number of each key's last change since the start; absent: unchanged since.
    QHash<QString, qint64> m_changedAt;
    // Each entry already as its JSON member text, kept in step with every commit, so that a
    // snapshot is one concatenation instead of a read and re-encoding of the whole table.
    std::optional<QHash<QString, QByteArray>> m_members;
};

// Reads `ifUnchangedSince` and `readKeys`; nothing when the write has no condition.
std::optional<Condition> conditionFromArgs(const QJsonObject &args);

// Reads the `changes` argument: [{key: text, value: text | null}, ...].
Result<QList<Change>> changesFromJson(const QJsonValue &value);

} // namespace ruvo::store
