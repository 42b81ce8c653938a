#pragma once
// The pages' key-value store: one SQLite table in the data directory. A change is on disk
// before the call that made it returns.
#include "common/Result.h"

#include <QByteArrayView>
#include <functional>
#include <QList>
#include <QString>
#include <optional>

namespace ruvo::store {

struct Change {
    QString key;
    std::optional<QString> value; // nothing: remove the key
};

class KvStore {
public:
    explicit KvStore(QString path);
    ~KvStore();
    KvStore(const KvStore &) = delete;
    KvStore &operator=(const KvStore &) = delete;

    // Every entry as UTF-8 bytes, in no particular order; `visit` is called once per key.
    Result<void> forEach(const std::function<void(QByteArrayView key, QByteArrayView value)> &visit);
    // The stored UTF-8 bytes of `key`, or nothing when it is not stored.
    Result<std::optional<QByteArray>> read(const QString &key);
    // Applies every change in one transaction: all or none.
    Result<void> apply(const QList<Change> &changes);
    // The same with each value already as UTF-8 (`utf8[i]` for `changes[i]`; ignored for a
    // removal), which spares the engine a conversion of the whole value.
    Result<void> apply(const QList<Change> &changes, const QList<QByteArray> &utf8);

    QString path() const { return m_path; }

private:
    Result<void> open();

    QString m_path;
    QString m_connection;
    bool m_open = false;
};

} // namespace ruvo::store
