// The pages' key-value store: commits, snapshots and the order of change notices.
#include "common/Json.h"
#include "store/KvStore.h"
#include "store/StoreService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace ruvo;

// Two bytes each in UTF-8: one unit over 64 MB once converted, though fewer units than bytes.
static constexpr qsizetype kValueLimitChars = store::kValueLimit / 2 + 1;

namespace {

// Bundles a temporary folder, the service storing its data there, and every change the service
// announces, in order. dir is declared before service so it is built first and destroyed last,
// since the service's folder callback reads it.
struct Service {
    QTemporaryDir dir;
    QList<QJsonObject> announced;
    // The first callback answers with the folder for the data; the second is called once per
    // announced change.
    store::StoreService service{[this] { return Result<QString>(dir.path()); },
                                [this](const QJsonObject &c) { announced << c; }};

    // Parses the snapshot text; qFatal ends the run on bad JSON, since every later check reads
    // fields of it.
    QJsonObject snapshot()
    {
        const QByteArray text = service.snapshotJson();
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError)
            qFatal("snapshot is not JSON: %s", qPrintable(error.errorString()));
        return doc.object();
    }
};

} // namespace

class TestStore : public QObject {
    Q_OBJECT
private slots:
    void snapshotEscapesEveryValue();
    void changesAreAnnouncedInCommitOrder();
    void batchIsAllOrNothing();
    void survivesReopening();
    void unusableFolderIsReported();
    void changesArgumentIsChecked();
    void conditionalWrite_data();
    void conditionalWrite();
    void largeValuesAreAnnouncedBySize();
    void coldKeysStayOutOfSnapshotAndAnnouncements();
    void valueInParts();
    void refusedWrites_data();
    void refusedWrites();
};

void TestStore::snapshotEscapesEveryValue()
{
    Service s;
    // Quotes, backslashes, control characters, characters outside the BMP, an empty string and
    // JSON-like text must all survive the round trip; each key also ends in a quote.
    const QStringList values{"plain", "quote \" and \\ backslash", "line\nbreak\ttab\x01", "汉字 🐕", "", R"({"a":[1,2]})"};
    QList<store::Change> changes;
    for (int i = 0; i < values.size(); ++i)
        changes << store::Change{"k" + QString::number(i) + "\"", values[i]};
    // One batch of six changes moves seq to 6: seq counts changes, not batches.
    QVERIFY(s.service.apply(changes).ok);
    const QJsonObject snap = s.snapshot();
    QCOMPARE(snap.value("seq").toInt(), values.size());
    const QJsonObject entries = snap.value("entries").toObject();
    QCOMPARE(entries.size(), values.size());
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(entries.value("k" + QString::number(i) + "\"").toString(), values[i]);
}

void TestStore::changesAreAnnouncedInCommitOrder()
{
    Service s;
    // apply answers with the seq of its last change.
    QCOMPARE(s.service.apply({{"a", QString("1")}}).value.toInt(), 1);
    // A snapshot in between: later snapshots must follow the commits made after it.
    QCOMPARE(s.snapshot().value("entries").toObject(), (QJsonObject{{"a", "1"}}));
    // Two changes in one batch take seq 2 and 3; a std::nullopt value removes the key.
    QCOMPARE(s.service.apply({{"b", QString("2")}, {"a", std::nullopt}}).value.toInt(), 3);
    QCOMPARE(s.announced.size(), 3);
    QCOMPARE(s.announced[0], (QJsonObject{{"key", "a"}, {"value", "1"}, {"seq", 1}}));
    QCOMPARE(s.announced[1], (QJsonObject{{"key", "b"}, {"value", "2"}, {"seq", 2}}));
    // A removal is announced with a null value, and the key is gone from the snapshot.
    QCOMPARE(s.announced[2], (QJsonObject{{"key", "a"}, {"value", QJsonValue()}, {"seq", 3}}));
    QCOMPARE(s.snapshot().value("entries").toObject(), (QJsonObject{{"b", "2"}}));
    QCOMPARE(s.snapshot().value("seq").toInt(), 3);
}

void TestStore::batchIsAllOrNothing()
{
    QTemporaryDir dir;
    store::KvStore kv(dir.filePath("store.sqlite"));
    QVERIFY(kv.apply({{"keep", QString("old")}}).ok());
    // Make the table refuse a row part-way through the batch.
    {
        store::KvStore raw(dir.filePath("store.sqlite"));
        QVERIFY(raw.apply({}).ok());
    }
    // A separately named connection, so the stores' own connections are left alone; it is closed
    // and removed before the failing batch.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "trigger");
    db.setDatabaseName(dir.filePath("store.sqlite"));
    QVERIFY(db.open());
    // The trigger aborts only the insert of key bad, which comes after the write of keep in the
    // same batch.
    QVERIFY(QSqlQuery(db).exec("CREATE TRIGGER refuse BEFORE INSERT ON kv WHEN NEW.key = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    db.close();
    QSqlDatabase::removeDatabase("trigger");

    const auto result = kv.apply({{"keep", QString("new")}, {"bad", QString("x")}});
    QVERIFY(!result.ok());
    QVERIFY2(result.error().startsWith("写入数据存储失败: "), qPrintable(result.error()));
    QHash<QString, QString> seen;
    QVERIFY(kv.forEach([&](QByteArrayView k, QByteArrayView v) { seen.insert(QString::fromUtf8(k), QString::fromUtf8(v)); }).ok());
    // keep still reads old: the whole batch was rolled back, not just the refused row.
    QCOMPARE(seen, (QHash<QString, QString>{{"keep", "old"}}));
}

void TestStore::survivesReopening()
{
    QTemporaryDir dir;
    {
        store::KvStore kv(dir.filePath("store.sqlite"));
        // 100,000 copies of a three-byte character.
        QVERIFY(kv.apply({{"ruvo.todos", QString(100000, QChar(u'待'))}}).ok());
    }
    // The first store was closed at the end of its scope before this one opens the file.
    store::KvStore again(dir.filePath("store.sqlite"));
    int bytes = 0;
    QVERIFY(again.forEach([&](QByteArrayView, QByteArrayView v) { bytes = int(v.size()); }).ok());
    QCOMPARE(bytes, 300000); // three UTF-8 bytes a character, stored as written
    // Stored as text, not as bytes: other readers of the file see the value itself.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "typeof");
    db.setDatabaseName(dir.filePath("store.sqlite"));
    QVERIFY(db.open());
    {
        QSqlQuery q(db);
        // typeof reports the storage class SQLite gave the value.
        QVERIFY(q.exec("SELECT typeof(value), value FROM kv WHERE key = 'ruvo.todos'") && q.next());
        QCOMPARE(q.value(0).toString(), "text");
        QCOMPARE(q.value(1).toString(), QString(100000, QChar(u'待')));
    }
    db.close();
    QSqlDatabase::removeDatabase("typeof");
}

void TestStore::unusableFolderIsReported()
{
    QTemporaryDir dir;
    // A plain file where the store expects a folder, so file/sub cannot be created.
    QFile blocker(dir.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    store::StoreService service([&] { return Result<QString>(dir.filePath("file/sub")); }, [](const QJsonObject &) {});
    const auto answer = service.apply({{"k", QString("v")}});
    QVERIFY(!answer.ok);
    // The failure shows in the apply answer, and the snapshot carries it in an error field instead
    // of failing to produce JSON.
    QVERIFY2(answer.error.startsWith("打开数据存储失败"), qPrintable(answer.error));
    QVERIFY(QJsonDocument::fromJson(service.snapshotJson()).object().value("error").toString().startsWith("打开数据存储失败"));
}

void TestStore::changesArgumentIsChecked()
{
    // A string or null value is accepted; a missing key, a number as value or an empty key is
    // refused.
    QVERIFY(store::changesFromJson(QJsonArray{QJsonObject{{"key", "a"}, {"value", "1"}}, QJsonObject{{"key", "b"}, {"value", QJsonValue()}}}).ok());
    QVERIFY(!store::changesFromJson(QJsonArray{QJsonObject{{"value", "1"}}}).ok());
    QVERIFY(!store::changesFromJson(QJsonArray{QJsonObject{{"key", "a"}, {"value", 1}}}).ok());
    QVERIFY(!store::changesFromJson(QJsonArray{QJsonObject{{"key", ""}, {"value", "1"}}}).ok());
}

void TestStore::conditionalWrite_data()
{
    // Before each row: "a" changed at 1, "b" at 2, "c" at 3 (and never since).
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QStringList>("reads");
    QTest::addColumn<int>("since");
    QTest::addColumn<bool>("committed");
    QTest::addColumn<int>("seq");
    // A write commits when no key it writes or reads changed after since; a committed write of one
    // key takes seq 4.
    QTest::newRow("made on the newest copy") << QStringList{"a"} << QStringList{} << 3 << true << 4;
    QTest::newRow("key unchanged since an older copy") << QStringList{"a"} << QStringList{} << 1 << true << 4;
    // b changed at 2, after the copy at 1, so nothing commits and seq names that change.
    QTest::newRow("key changed after the copy") << QStringList{"b"} << QStringList{} << 1 << false << 2;
    // c is only read, but its change at 3 is after since 2, so the write of a is refused and seq
    // is 3.
    QTest::newRow("a read key changed after the copy") << QStringList{"a"} << QStringList{"a", "c"} << 2 << false << 3;
    // a, b and c all changed after 0; seq is the latest of them, 3.
    QTest::newRow("several changed: the latest is named") << QStringList{"a", "b", "c"} << QStringList{} << 0 << false << 3;
    // Keys never written have no change after 0, so the write commits.
    QTest::newRow("a key never written") << QStringList{"new"} << QStringList{"other"} << 0 << true << 4;
}

void TestStore::conditionalWrite()
{
    QFETCH(QStringList, writes);
    QFETCH(QStringList, reads);
    QFETCH(int, since);
    QFETCH(bool, committed);
    QFETCH(int, seq);
    Service s;
    QVERIFY(s.service.apply({{"a", QString("1")}, {"b", QString("2")}}).ok);
    QVERIFY(s.service.apply({{"c", QString("3")}}).ok);
    QList<store::Change> changes;
    for (const QString &key : writes)
        changes << store::Change{key, QString("new")};
    // The condition carries the seq of the reader's copy and the keys it read.
    const auto answer = s.service.apply(changes, store::Condition{since, reads});
    // A refused write is not an error: ok stays true and committed tells what happened.
    QVERIFY(answer.ok);
    QCOMPARE(answer.value.toObject(), (QJsonObject{{"committed", committed}, {"seq", seq}}));
    const QJsonObject entries = s.snapshot().value("entries").toObject();
    // Three changes came from the setup; a refused write announces nothing more.
    QCOMPARE(s.announced.size(), committed ? 3 + writes.size() : 3);
    for (const QString &key : writes)
        QCOMPARE(entries.value(key).toString() == "new", committed);
}

void TestStore::largeValuesAreAnnouncedBySize()
{
    Service s;
    const QString edge(store::kInlineLimit / 3, QChar(u'字')); // three bytes each: 65,535 bytes
    const QString over = edge + "ab";
    // writeId w1 is echoed in every notice of the batch, including the removal of a key never
    // written.
    QVERIFY(s.service.apply({{"edge", edge}, {"over", over}, {"gone", std::nullopt}}, "w1").ok);
    QCOMPARE(s.announced.size(), 3);
    QCOMPARE(s.announced[0], (QJsonObject{{"key", "edge"}, {"value", edge}, {"seq", 1}, {"writeId", "w1"}}));
    // Two more bytes make 65,537, past the inline limit: the notice carries the size and no value.
    QCOMPARE(s.announced[1], (QJsonObject{{"key", "over"}, {"size", 65537}, {"seq", 2}, {"writeId", "w1"}}));
    QCOMPARE(s.announced[2], (QJsonObject{{"key", "gone"}, {"value", QJsonValue()}, {"seq", 3}, {"writeId", "w1"}}));
    // Large values stay in the snapshot; a window reads a single one with get().
    QCOMPARE(s.snapshot().value("entries").toObject().value("over").toString(), over);
    // get answers for several keys at once with the current seq; a missing key maps to null.
    const auto got = s.service.get({"over", "gone", "edge"});
    QVERIFY(got.ok);
    QCOMPARE(got.value.toObject(),
             (QJsonObject{{"seq", 3}, {"values", QJsonObject{{"over", over}, {"gone", QJsonValue()}, {"edge", edge}}}}));
}

void TestStore::coldKeysStayOutOfSnapshotAndAnnouncements()
{
    // ruvo.chat_log_v2.0001 is cold but ruvo.chat_log_v2 itself is not, while
    // ruvo.chat_sessions_v2 is cold as a whole name.
    QVERIFY(store::isColdKey("ruvo.chat_log_v2.0001"));
    QVERIFY(store::isColdKey("ruvo.chat_sessions_v2"));
    QVERIFY(!store::isColdKey("ruvo.chat_log_v2"));
    QVERIFY(!store::isColdKey("ruvo.todos"));
    const QString log = "ruvo.chat_log_v2.0001";
    {
        Service s;
        // Before and after the snapshot is first built: both paths leave cold keys out.
        QVERIFY(s.service.apply({{log, QString("[1]")}, {"ruvo.todos", QString("[]")}}).ok);
        QCOMPARE(s.snapshot().value("entries").toObject(), (QJsonObject{{"ruvo.todos", "[]"}}));
        QVERIFY(s.service.apply({{log, QString("[1,2]")}, {"ruvo.chat_sessions_v2", QString("{}")}}).ok);
        const QJsonObject snap = s.snapshot();
        QCOMPARE(snap.value("entries").toObject(), (QJsonObject{{"ruvo.todos", "[]"}}));
        // The snapshot lists the cold prefixes so a reader knows which keys it left out.
        QCOMPARE(snap.value("cold").toArray(), QJsonArray::fromStringList(store::coldPrefixes()));
        // Third change overall: the cold key's second write is announced by size only, 5 bytes for
        // [1,2], however small.
        QCOMPARE(s.announced[2], (QJsonObject{{"key", log}, {"size", 5}, {"seq", 3}}));
        // get still returns the cold value itself.
        QCOMPARE(s.service.get({log}).value.toObject().value("values").toObject().value(log).toString(), "[1,2]");
    }
    // Read back from the file after a restart, cold keys still stay out of the snapshot.
    QTemporaryDir dir;
    {
        // Writes through one service that is destroyed at the end of its scope, so the next one
        // must rebuild its snapshot from the file.
        store::StoreService first([&] { return Result<QString>(dir.path()); }, [](const QJsonObject &) {});
        QVERIFY(first.apply({{log, QString("[1]")}, {"ruvo.todos", QString("[]")}}).ok);
    }
    store::StoreService again([&] { return Result<QString>(dir.path()); }, [](const QJsonObject &) {});
    const QJsonObject entries = QJsonDocument::fromJson(again.snapshotJson()).object().value("entries").toObject();
    QCOMPARE(entries, (QJsonObject{{"ruvo.todos", "[]"}}));
    // The cold value is still stored and readable with get after the restart.
    QCOMPARE(again.get({log}).value.toObject().value("values").toObject().value(log).toString(), "[1]");
}

void TestStore::valueInParts()
{
    Service s;
    // A pair across the first boundary, and a pair right after the second.
    const QString value = "ab" + QString::fromUtf16(u"🐕") + "cd" + QString::fromUtf16(u"字🐈");
    QVERIFY(s.service.apply({{"k", value}}).ok);
    QString joined;
    QList<int> lengths;
    for (qint64 offset = 0; offset < value.size();) {
        // Asks for 3 UTF-16 units from offset; version is 1 after the single write and length is
        // the value's total size in units.
        const QJsonObject part = s.service.getPart("k", offset, 3).value.toObject();
        QCOMPARE(part.value("version").toInt(), 1);
        QCOMPARE(part.value("length").toInt(), value.size());
        const QString text = part.value("part").toString();
        QVERIFY(!text.isEmpty());
        QVERIFY2(QJsonDocument(QJsonArray{text}).toJson().contains(text.toUtf8()), "a part holds a lone surrogate");
        lengths << int(text.size());
        joined += text;
        offset += text.size();
    }
    QCOMPARE(joined, value);
    // The value is 9 units: ab, a surrogate pair, cd, a single unit and another pair. From 0,
    // three units would split the first pair, so the part grows to 4; from 4, cd and the single
    // unit make 3; from 7, only the last pair remains, 2.
    QCOMPARE(lengths, (QList<int>{4, 3, 2}));
    // A change between two parts shows as a new version; a missing key has no parts.
    QVERIFY(s.service.apply({{"k", QString("new")}}).ok);
    const QJsonObject after = s.service.getPart("k", 3, 3).value.toObject();
    // The key was rewritten, so its version is 2; offset 3 is the end of new, so the part is
    // empty.
    QCOMPARE(after.value("version").toInt(), 2);
    QCOMPARE(after.value("part").toString(), QString(""));
    // A missing key has version 0, length 0 and a null part, with the current seq.
    QCOMPARE(s.service.getPart("missing", 0, 10).value.toObject(),
             (QJsonObject{{"seq", 2}, {"version", 0}, {"length", 0}, {"part", QJsonValue()}}));
}

void TestStore::refusedWrites_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // The two halves of one surrogate pair, used alone or swapped to make invalid text.
    const QChar high(char16_t(0xD83D)), low(char16_t(0xDC15));
    QTest::newRow("empty key") << QString() << "v" << "写入数据存储失败: 键不能为空";
    QTest::newRow("lone high surrogate in the key") << QString("a") + high << "v" << "写入数据存储失败: 键含有不成对的代理字符，不是有效的文本";
    QTest::newRow("lone low surrogate in the key") << QString(low) + "a" << "v" << "写入数据存储失败: 键含有不成对的代理字符，不是有效的文本";
    QTest::newRow("reversed pair in the value") << "k" << QString(low) + high << "写入数据存储失败: k 的值含有不成对的代理字符，不是有效的文本";
    // The message rounds the size to one decimal, so a value just past the limit still reads 64.0
    // MB.
    QTest::newRow("over 64 MB of UTF-8") << "k" << QString(kValueLimitChars, QChar(u'é'))
                                         << "写入数据存储失败: k 的值有 64.0 MB，超过单个值 64 MB 的上限";
}

void TestStore::refusedWrites()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, message);
    Service s;
    QVERIFY(s.service.apply({{"kept", QString("1")}}).ok);
    // A valid change in the same batch is not written either.
    const auto answer = s.service.apply({{"other", QString("2")}, {key, value}});
    QVERIFY(!answer.ok);
    QCOMPARE(answer.error, message);
    // Only the setup write was announced; the refused batch added no notice and kept other out of
    // the snapshot.
    QCOMPARE(s.announced.size(), 1);
    QCOMPARE(s.snapshot().value("entries").toObject(), (QJsonObject{{"kept", "1"}}));
    // A well-formed surrogate pair is text like any other.
    QVERIFY(s.service.apply({{QString::fromUtf16(u"🐕"), QString::fromUtf16(u"狗🐕")}}).ok);
}

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
