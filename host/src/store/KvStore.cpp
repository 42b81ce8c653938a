/*
 * Keeps string keys mapped to UTF-8 text values in one SQLite table, through a Qt connection named
 * uniquely for each instance. open is lazy and repeatable, and every read and write calls it
 * first. apply writes a whole batch of upserts and deletions in one transaction, so the batch
 * lands entirely or not at all. Values go in and come out as UTF-8 bytes with no UTF-16 round
 * trip.
 */
#include "store/KvStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace ruvo::store {

KvStore::KvStore(QString path)
    : m_path(std::move(path)), m_connection("kv-" + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

KvStore::~KvStore()
{
    if (QSqlDatabase::contains(m_connection)) {
        // Passing false fetches the connection without opening it. It is closed before its name is
        // removed from the list.
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

static Failure sqlFailure(const QString &what, const QSqlError &error)
{
    return fail(QStringLiteral("%1: %2").arg(what, error.text()));
}

Result<void> KvStore::open()
{
    // m_open is set only once every statement has succeeded, so a failed open is tried again on
    // the next call.
    if (m_open)
        return {};
    // The result of mkpath is ignored here. A folder that cannot be made shows up as a failure of
    // db.open() below.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // After an earlier failed open the name is already registered, so the existing connection is
    // reused instead of being added again.
    QSqlDatabase db = QSqlDatabase::contains(m_connection) ? QSqlDatabase::database(m_connection, false)
                                                           : QSqlDatabase::addDatabase("QSQLITE", m_connection);
    db.setDatabaseName(m_path);
    // A lock held by another connection is waited on for up to 5000 ms before a statement fails.
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
    if (!db.open())
        return sqlFailure(QStringLiteral("打开数据存储失败"), db.lastError());
    QSqlQuery q(db);
    // WAL keeps readers and the writer apart and makes each commit one append; FULL syncs
    // that append, so an acknowledged write survives a crash or a power cut.
    for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                               "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID"}) {
        if (!q.exec(QString::fromLatin1(pragma))) {
            const auto failure = sqlFailure(QStringLiteral("打开数据存储失败"), q.lastError());
            db.close();
            return failure;
        }
    }
    m_open = true;
    return {};
}

Result<void> KvStore::forEach(const std::function<void(QByteArrayView, QByteArrayView)> &visit)
{
    if (auto opened = open(); !opened)
        return fail(opened.error());
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.setForwardOnly(true);
    // As blobs the values come back as the stored UTF-8 bytes, with no conversion to UTF-16.
    if (!q.exec(QStringLiteral("SELECT CAST(key AS BLOB), CAST(value AS BLOB) FROM kv")))
        return sqlFailure(QStringLiteral("读取数据存储失败"), q.lastError());
    while (q.next()) {
        const QByteArray key = q.value(0).toByteArray();
        const QByteArray value = q.value(1).toByteArray();
        // The views point into locals that are replaced on the next row, so visit must copy
        // anything it wants to keep.
        visit(key, value);
    }
    return {};
}

Result<std::optional<QByteArray>> KvStore::read(const QString &key)
{
    if (auto opened = open(); !opened)
        return fail(opened.error());
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT CAST(value AS BLOB) FROM kv WHERE key = ?"));
    q.bindValue(0, key);
    if (!q.exec())
        return sqlFailure(QStringLiteral("读取数据存储失败"), q.lastError());
    // A missing key gives an empty optional, which is kept apart from a failed query.
    if (!q.next())
        return std::optional<QByteArray>();
    return std::optional<QByteArray>(q.value(0).toByteArray());
}

Result<void> KvStore::apply(const QList<Change> &changes)
{
    QList<QByteArray> utf8;
    utf8.reserve(changes.size());
    for (const Change &change : changes)
        utf8 << (change.value ? change.value->toUtf8() : QByteArray());
    return apply(changes, utf8);
}

// utf8 must hold, at the same index, the encoded value for every change that carries a value.
Result<void> KvStore::apply(const QList<Change> &changes, const QList<QByteArray> &utf8)
{
    if (auto opened = open(); !opened)
        return fail(opened.error());
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    if (!db.transaction())
        return sqlFailure(QStringLiteral("写入数据存储失败"), db.lastError());
    QSqlQuery upsert(db), remove(db);
    // Bound as bytes and cast, the UTF-8 goes in as it is: a QString would be handed over as
    // UTF-16 and converted back by the engine.
    upsert.prepare(QStringLiteral("INSERT INTO kv (key, value) VALUES (?, CAST(? AS TEXT)) ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    remove.prepare(QStringLiteral("DELETE FROM kv WHERE key = ?"));
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const Change &change = changes[i];
        QSqlQuery &q = change.value ? upsert : remove;
        // Both statements are prepared once and only rebound for each change. A change without a
        // value selects the delete.
        q.bindValue(0, change.key);
        if (change.value)
            q.bindValue(1, utf8[i]);
        if (!q.exec()) {
            const auto failure = sqlFailure(QStringLiteral("写入数据存储失败"), q.lastError());
            // Rolling back discards the earlier changes of the batch, so a failed batch leaves the
            // table as it was.
            db.rollback();
            return failure;
        }
    }
    if (!db.commit()) {
        const auto failure = sqlFailure(QStringLiteral("写入数据存储失败"), db.lastError());
        db.rollback();
        return failure;
    }
    return {};
}

} // namespace ruvo::store
