// Where the data directory is found, and how "state.json" is read and replaced.
#include "datadir/DataDir.h"
#include "datadir/StateFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace ruvo;

namespace {

// Creates the parent folders first, then writes content into a new or emptied file. On an open
// failure, QVERIFY records a test failure and returns from the helper.
void touch(const QString &path, const QByteArray &content = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestDataDir : public QObject {
    Q_OBJECT
private slots:
    void resolvesByRule_data();
    void resolvesByRule();
    void defaultNeedsAHome();
    void createsMissingParentsAndReportsFailure();

    void stateLoadsDefaultWithoutFileAndCreatesNothing();
    void stateRoundTrips_data();
    void stateRoundTrips();
    void stateWritesTwoSpacePrettyJson();
    void stateRejectsMalformed_data();
    void stateRejectsMalformed();
    void stateSaveReplacesWholeFileAndLeavesNoTemp();
    void stateFailedWriteKeepsPreviousFile();
};

void TestDataDir::resolvesByRule_data()
{
    // Each row lays out a program folder (relative to a temp root) and the environment.
    QTest::addColumn<QString>("layout"); // ';'-separated files to create under the root
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<QVariant>("variable"); // RUVO_DATA_DIR, null when unset
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<QString>("expected"); // relative to the root; "@var" = the trimmed variable

    // The variable wins over every other rule once blanks at both ends are cut away; inner spaces
    // are kept.
    QTest::newRow("variable trimmed") << "" << "app/bin" << QVariant("  /srv/ruvo data \t") << "" << "@/srv/ruvo data";
    // A variable made only of blanks counts as unset.
    QTest::newRow("blank variable falls through to default") << "" << "app/bin" << QVariant("   ") << "" << "home/.local/share/com.ruvo.pet";
    // A checkout is a folder holding package.json and host/CMakeLists.txt, searched upward from
    // the program folder. Here it is three levels up, and the data folder is data inside it.
    QTest::newRow("checkout several levels up") << "repo/package.json;repo/host/CMakeLists.txt" << "repo/build/host/bin" << QVariant() << "" << "repo/data";
    // top/repo has package.json but no host/CMakeLists.txt, so the search climbs on to top.
    QTest::newRow("package.json alone is passed over") << "top/repo/package.json;top/package.json;top/host/CMakeLists.txt" << "top/repo/build" << QVariant() << "" << "top/data";
    // A checkout found above the program folder takes precedence over a portable flag inside it.
    QTest::newRow("checkout wins over portable") << "repo/package.json;repo/host/CMakeLists.txt;repo/bin/portable.flag" << "repo/bin" << QVariant() << "" << "repo/data";
    // A portable.flag file in the program folder puts data next to it, even before the data folder
    // exists.
    QTest::newRow("portable flag without data folder") << "app/portable.flag" << "app" << QVariant() << "" << "app/data";
    // An existing data folder in the program folder is enough on its own.
    QTest::newRow("portable data folder") << "app/data/keep" << "app" << QVariant() << "" << "app/data";
    QTest::newRow("flag that is a folder is not a flag") << "app/portable.flag/x" << "app" << QVariant() << "" << "home/.local/share/com.ruvo.pet";
    // An absolute XDG_DATA_HOME gets com.ruvo.pet appended.
    QTest::newRow("XDG_DATA_HOME") << "" << "app" << QVariant() << "@root/xdg" << "xdg/com.ruvo.pet";
    // A relative XDG_DATA_HOME is ignored, and the home default is used.
    QTest::newRow("relative XDG_DATA_HOME ignored") << "" << "app" << QVariant() << "rel/xdg" << "home/.local/share/com.ruvo.pet";
}

void TestDataDir::resolvesByRule()
{
    QFETCH(QString, layout);
    QFETCH(QString, programDir);
    QFETCH(QVariant, variable);
    QFETCH(QString, xdg);
    QFETCH(QString, expected);

    QTemporaryDir root;
    // SkipEmptyParts makes an empty layout create nothing.
    for (const QString &file : layout.split(';', Qt::SkipEmptyParts))
        touch(root.filePath(file));
    QDir().mkpath(root.filePath(programDir));

    datadir::Environment env;
    // A null QVariant leaves the variable unset, which differs from the blank text of the second
    // row.
    if (!variable.isNull())
        env.dataDirVariable = variable.toString();
    env.programDir = root.filePath(programDir);
    // "@root/" is six characters, so mid(6) keeps the rest as a path under the temporary root.
    env.xdgDataHome = xdg.startsWith("@root/") ? root.filePath(xdg.mid(6)) : xdg;
    env.home = root.filePath("home");

    const auto resolved = datadir::resolve(env);
    QVERIFY2(resolved.ok(), qPrintable(resolved.ok() ? QString() : resolved.error()));
    // "@" rows compare against the literal path after the sign, and other rows against a path
    // under the root. Both sides are cleaned so that separators and dots do not matter.
    const QString want = expected.startsWith('@') ? expected.mid(1) : QDir::cleanPath(root.filePath(expected));
    QCOMPARE(QDir::cleanPath(*resolved), QDir::cleanPath(want));
}

void TestDataDir::defaultNeedsAHome()
{
    datadir::Environment env;
    // An empty environment has no variable, program folder or home, so no rule applies and resolve
    // reports an error with a fixed prefix.
    const auto resolved = datadir::resolve(env);
    QVERIFY(!resolved.ok());
    QVERIFY(resolved.error().startsWith("获取应用数据目录失败: "));
}

void TestDataDir::createsMissingParentsAndReportsFailure()
{
    QTemporaryDir root;
    datadir::Environment env;
    env.dataDirVariable = root.filePath("a/b/c");
    const auto made = datadir::resolveAndCreate(env);
    QVERIFY(made.ok());
    QVERIFY(QFileInfo(root.filePath("a/b/c")).isDir());
    QVERIFY(datadir::resolveAndCreate(env).ok()); // an existing folder is fine

    touch(root.filePath("file"));
    // A path below a regular file cannot be created, and this must come back as an error result.
    env.dataDirVariable = root.filePath("file/sub");
    const auto blocked = datadir::resolveAndCreate(env);
    QVERIFY(!blocked.ok());
    QVERIFY(blocked.error().startsWith("创建数据目录失败: "));
}

void TestDataDir::stateLoadsDefaultWithoutFileAndCreatesNothing()
{
    QTemporaryDir dir;
    // With no state.json, the default value is returned and loading writes nothing to disk.
    const auto loaded = state::load(dir.path());
    QVERIFY(loaded.ok());
    QCOMPARE(loaded->version, 1u);
    QCOMPARE(loaded->kv, QJsonValue(QJsonObject{}));
    QVERIFY(!QFile::exists(dir.filePath("state.json")));
}

void TestDataDir::stateRoundTrips_data()
{
    QTest::addColumn<QJsonValue>("kv");
    QTest::newRow("number") << QJsonValue(5);
    // A null kv must round-trip as null, not as the empty object used when no file exists.
    QTest::newRow("null") << QJsonValue();
    QTest::newRow("text with quotes and breaks") << QJsonValue("a \"b\"\n  c");
    // Nested arrays and objects, non-ASCII text and an empty object must all come back equal.
    QTest::newRow("nested") << QJsonValue(QJsonObject{{"ruvo.todos", QJsonArray{1, "二", QJsonObject{{"k", true}}}}, {"x", QJsonObject{}}});
}

void TestDataDir::stateRoundTrips()
{
    QFETCH(QJsonValue, kv);
    QTemporaryDir dir;
    QVERIFY(state::save(dir.path(), kv).ok());
    const auto loaded = state::load(dir.path());
    QVERIFY2(loaded.ok(), qPrintable(loaded.ok() ? QString() : loaded.error()));
    QCOMPARE(loaded->version, 1u);
    QCOMPARE(loaded->kv, kv);
}

void TestDataDir::stateWritesTwoSpacePrettyJson()
{
    QTemporaryDir dir;
    QVERIFY(state::save(dir.path(), QJsonObject{{"a", QJsonArray{1}}}).ok());
    // version is written before kv, with two-space indents and no trailing newline.
    QCOMPARE(readAll(dir.filePath("state.json")), QByteArray("{\n  \"version\": 1,\n  \"kv\": {\n    \"a\": [\n      1\n    ]\n  }\n}"));
    QVERIFY(state::save(dir.path(), 5).ok());
    QCOMPARE(readAll(dir.filePath("state.json")), QByteArray("{\n  \"version\": 1,\n  \"kv\": 5\n}"));
}

void TestDataDir::stateRejectsMalformed_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("mentions");
    QTest::addColumn<QString>("prefix");
    const QString parsing = QStringLiteral("解析配置 JSON 失败: ");
    // Every parse error starts with the same prefix and names the field at fault in backticks.
    QTest::newRow("missing kv") << QByteArray(R"({"version": 1})") << "`kv`" << parsing;
    QTest::newRow("missing version") << QByteArray(R"({"kv": {}})") << "`version`" << parsing;
    QTest::newRow("version as text") << QByteArray(R"({"version": "1", "kv": {}})") << "`version`" << parsing;
    // version must be a whole, non-negative number, so text, −1 and 1.5 are all refused.
    QTest::newRow("negative version") << QByteArray(R"({"version": -1, "kv": {}})") << "`version`" << parsing;
    QTest::newRow("fractional version") << QByteArray(R"({"version": 1.5, "kv": {}})") << "`version`" << parsing;
    QTest::newRow("duplicate kv") << QByteArray(R"({"version": 1, "kv": {}, "kv": 2})") << "duplicate field `kv`" << parsing;
    QTest::newRow("duplicate via escape") << QByteArray(R"({"version": 1, "\u0076ersion": 2, "kv": 0})") << "duplicate field `version`" << parsing;
    QTest::newRow("not an object") << QByteArray("[1]") << "object" << parsing;
    // The empty mention matches any error text, so only the prefix is checked.
    QTest::newRow("truncated") << QByteArray(R"({"version": 1, "kv": {)") << "" << parsing;
    // Invalid UTF-8 fails at reading, under a different prefix from parse errors.
    QTest::newRow("not UTF-8") << QByteArray("{\"version\": 1, \"kv\": \"\xff\xfe\"}") << "UTF-8" << QStringLiteral("读取配置失败: ");
    // The file ends inside a multi-byte character, which counts as invalid UTF-8 even though the
    // JSON before it is complete.
    QTest::newRow("cut off inside a character") << QByteArray("{\"version\": 1, \"kv\": 0}\xe4\xb8") << "UTF-8"
                                                << QStringLiteral("读取配置失败: ");
}

void TestDataDir::stateRejectsMalformed()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, mentions);
    QFETCH(QString, prefix);
    QTemporaryDir dir;
    touch(dir.filePath("state.json"), text);
    const auto loaded = state::load(dir.path());
    QVERIFY(!loaded.ok());
    QVERIFY2(loaded.error().startsWith(prefix), qPrintable(loaded.error()));
    QVERIFY2(loaded.error().contains(mentions), qPrintable(loaded.error()));
}

void TestDataDir::stateSaveReplacesWholeFileAndLeavesNoTemp()
{
    QTemporaryDir dir;
    touch(dir.filePath("state.json"), "garbage");
    // The garbage cannot be loaded, yet saving does not depend on reading it.
    QVERIFY(!state::load(dir.path()).ok());
    QVERIFY(state::save(dir.path(), QJsonObject{{"only", 1}}).ok());
    // Saving goes through state.json.tmp, and no trace of it may remain.
    QVERIFY(!QFile::exists(dir.filePath("state.json.tmp")));
    const auto loaded = state::load(dir.path());
    QVERIFY(loaded.ok());
    QCOMPARE(loaded->kv, QJsonValue(QJsonObject{{"only", 1}}));
    // Extra fields written by someone else are ignored on reading.
    touch(dir.filePath("state.json"), R"({"version": 7, "kv": [], "note": "x"})");
    // version 7 is read as it is, not forced to 1.
    QCOMPARE(state::load(dir.path())->version, 7u);
}

void TestDataDir::stateFailedWriteKeepsPreviousFile()
{
    QTemporaryDir dir;
    QVERIFY(state::save(dir.path(), QJsonValue(1)).ok());
    // A folder in the way of the temporary file makes the write fail before any rename.
    QVERIFY(QDir().mkpath(dir.filePath("state.json.tmp")));
    const auto saved = state::save(dir.path(), QJsonValue(2));
    QVERIFY(!saved.ok());
    QVERIFY(saved.error().startsWith("写入临时文件失败: "));
    // The first save's value is still there.
    QCOMPARE(state::load(dir.path())->kv, QJsonValue(1));
}

QTEST_GUILESS_MAIN(TestDataDir)
#include "tst_datadir.moc"
