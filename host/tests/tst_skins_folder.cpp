// Installing skins from folders: the copy, replacement of the same id, symbolic links and
// other odd entries in the source, and what a failed import leaves.
#include "skins/SkinLimits.h"
#include "skins/SkinStore.h"
#include "skin_helpers/SkinFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace ruvo;
using namespace ruvo::skins;
using namespace ruvo::test;

// Each test function and data row gets a new temporary folder from init; source and outside are
// siblings in it, and the store keeps its data in a third sibling.
class TestSkinsFolder : public QObject {
    Q_OBJECT

private slots:
    void init();

    void copiesTheWholeTree();
    void replacesInstalledSkin();
    void reservedIdIsRefused();

    void oddSourceEntries_data();
    void oddSourceEntries();

    void packageLimits_data();
    void packageLimits();

    void reimportFromTheStoreKeepsTheSkin();
    void failedCopyKeepsInstalledSkin();

private:
    QString source() const { return m_dir->filePath("source"); }
    // Lies beside the source, so any link into it leads out of the tree being imported.
    QString outside() const { return m_dir->filePath("outside"); }
    SkinStore store() const { return SkinStore(m_dir->filePath("data"), 4242); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSkinsFolder::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSkinsFolder::copiesTheWholeTree()
{
    // The manifest names two pictures, one in a subfolder; the deep sheet and README are not named
    // but must still be copied.
    putFile(source() + "/skin.json", manifest("maid", {{"idle", "idle.png"}, {"talk", "poses/talk.webp"}}));
    putFile(source() + "/idle.png", picture());
    putFile(source() + "/poses/talk.webp", picture("talk"));
    // A 300 KiB file checks that larger contents are copied byte for byte.
    putFile(source() + "/anim/deep/idle_sheet.webp", patternBytes(300 * 1024));
    putFile(source() + "/README", "not named by the manifest, copied all the same");

    const auto result = store().importPath(source());
    QVERIFY2(result, result ? "" : qPrintable(result.error()));
    const QString installed = store().folder() + "/maid";
    // The installed tree matches the source path for path, with no extra or missing files.
    QCOMPARE(filesBelow(installed), filesBelow(source()));
    for (const QString &file : filesBelow(source()))
        QVERIFY2(fileBytes(installed + "/" + file) == fileBytes(source() + "/" + file), qPrintable(file));
    // Only files the manifest names become assets, listed by their path relative to the skin.
    QCOMPARE(result->assets.keys(), (QStringList{"idle.png", "poses/talk.webp"}));
    QCOMPARE(entriesOf(store().folder()), QStringList{"maid"});
}

void TestSkinsFolder::replacesInstalledSkin()
{
    putSkin(store().folder() + "/maid", "maid", picture("old"));
    // A file only the old install has, in a subfolder, must disappear when the new one lands.
    putFile(store().folder() + "/maid/anim/old_sheet.webp", "old");
    putSkin(source(), "maid", picture("new"));

    const auto result = store().importPath(source());
    QVERIFY(result);
    QCOMPARE(filesBelow(store().folder() + "/maid"), (QStringList{"idle.png", "skin.json"}));
    QCOMPARE(fileBytes(store().folder() + "/maid/idle.png"), picture("new"));
    QCOMPARE(entriesOf(store().folder()), QStringList{"maid"});
}

void TestSkinsFolder::reservedIdIsRefused()
{
    putSkin(source(), "shiba");
    // A reserved id is refused before anything is copied, leaving the skins folder empty.
    QCOMPARE(store().importPath(source()).error(), "皮肤 id `shiba` 为内置保留名，请更换");
    QCOMPARE(entriesOf(store().folder()), QStringList{});
}

void TestSkinsFolder::oddSourceEntries_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("installed");

    const QStringList plain{"idle.png", "skin.json"};
    // Links resolving inside the source are followed and copied as their target's contents;
    // oddSourceEntries checks that none lands as a link.
    QTest::newRow("link to a file inside the source is copied as a file")
        << "inner-file-link" << "" << QStringList{"copy.png", "idle.png", "skin.json"};
    QTest::newRow("link to a folder inside the source is copied as a folder")
        << "inner-folder-link" << "" << QStringList{"alias/sheet.webp", "anim/sheet.webp", "idle.png", "skin.json"};
    // Links leading outside, loops, dangling links and pipes are skipped without failing the
    // import, so only the plain skin is installed.
    QTest::newRow("link to a file outside is left out") << "outer-file-link" << "" << plain;
    QTest::newRow("link to a folder outside is left out") << "outer-folder-link" << "" << plain;
    QTest::newRow("link cycle ends") << "cycle" << "" << plain;
    QTest::newRow("dangling link is left out") << "dangling" << "" << plain;
    // Opening a pipe for reading blocks until a writer appears, so the copy has to judge the entry
    // by its type without opening it.
    QTest::newRow("pipe is left out, not waited on") << "fifo" << "" << plain;
    // A skipped entry is fatal only when the manifest needs it: a named picture or the manifest
    // itself.
    QTest::newRow("named picture through a link out of the source")
        << "outer-picture" << "读取素材 idle.png 失败: 符号链接指向目录之外" << QStringList{};
    QTest::newRow("manifest through a link out of the source")
        << "outer-manifest" << "读取 skin.json 失败: 符号链接指向目录之外" << QStringList{};
    QTest::newRow("manifest that is a pipe") << "fifo-manifest" << "读取 skin.json 失败: 不是普通文件" << QStringList{};
}

void TestSkinsFolder::oddSourceEntries()
{
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QFETCH(QStringList, installed);

    // outside holds a private picture and a complete maid skin as link targets; the source starts
    // as a plain maid skin and each kind adds or replaces one entry.
    putFile(outside() + "/secret.png", "private bytes");
    putSkin(outside() + "/skin", "maid");
    putSkin(source(), "maid");
    // mkfifo takes a path in the file system's encoding, hence encodeName rather than toUtf8.
    const QByteArray src = QFile::encodeName(source());
    if (kind == "inner-file-link") {
        QVERIFY(QFile::link(source() + "/idle.png", source() + "/copy.png"));
    } else if (kind == "inner-folder-link") {
        putFile(source() + "/anim/sheet.webp", "sheet");
        QVERIFY(QFile::link(source() + "/anim", source() + "/alias"));
    } else if (kind == "outer-file-link") {
        QVERIFY(QFile::link(outside() + "/secret.png", source() + "/secret.png"));
    } else if (kind == "outer-folder-link") {
        QVERIFY(QFile::link(outside(), source() + "/outside"));
    } else if (kind == "cycle") {
        // The link points back at the source itself; following it would recurse without end, and
        // it is expected to be left out.
        QVERIFY(QFile::link(source(), source() + "/loop"));
    } else if (kind == "dangling") {
        // The target never exists.
        QVERIFY(QFile::link(source() + "/gone.png", source() + "/dangling.png"));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo((src + "/pipe.png").constData(), 0644), 0);
    } else if (kind == "outer-picture") {
        // The existing idle.png is removed first, since QFile::link does not replace an existing
        // file.
        QFile::remove(source() + "/idle.png");
        QVERIFY(QFile::link(outside() + "/secret.png", source() + "/idle.png"));
    } else if (kind == "outer-manifest") {
        QFile::remove(source() + "/skin.json");
        QVERIFY(QFile::link(outside() + "/skin/skin.json", source() + "/skin.json"));
    } else if (kind == "fifo-manifest") {
        QFile::remove(source() + "/skin.json");
        QCOMPARE(::mkfifo((src + "/skin.json").constData(), 0644), 0);
    }

    const auto result = store().importPath(source());
    if (!error.isEmpty()) {
        QCOMPARE(result.error(), error);
        QCOMPARE(entriesOf(store().folder()), QStringList{});
        // On failure nothing at all may be left in the skins folder.
        return;
    }
    QVERIFY2(result, result ? "" : qPrintable(result.error()));
    const QString target = store().folder() + "/maid";
    QCOMPARE(filesBelow(target), installed);
    for (const QString &file : installed)
        QVERIFY2(!QFileInfo(target + "/" + file).isSymLink(), qPrintable(file));
    QCOMPARE(entriesOf(store().folder()), QStringList{"maid"});
}

namespace {

constexpr qint64 MiB = 1024 * 1024;

// A file of `size` bytes that takes no room: only sizes matter to the limits.
void putSparse(const QString &path, qint64 size)
{
    // An empty file is made first so its parent folders exist; resize then sets the length.
    putFile(path, {});
    QFile file(path);
    // qFatal ends the whole run: a file of the wrong size would make the limit rows meaningless.
    if (!file.resize(size))
        qFatal("cannot size %s", qPrintable(path));
}

} // namespace

void TestSkinsFolder::packageLimits_data()
{
    // A folder gets the limits of an archive: 128 entries, 8 MiB a file, 25 MiB in all.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("error");

    // 125 files plus skin.json, idle.png and the folder extra make exactly 128 entries, so folders
    // count toward the limit.
    QTest::newRow("128 entries, the folder among them") << "files:125" << "";
    // 126 files push the count to 129.
    QTest::newRow("129 entries") << "files:126" << "目录内文件数量过多（上限 128）";
    QTest::newRow("a file of 8 MiB") << "big:0" << "";
    // Unlike an archive entry, which is cut to the cap, a folder file over 8 MiB refuses the
    // import.
    QTest::newRow("a file one byte over 8 MiB") << "big:1" << "皮肤文件 anim/big.bin 超过 8MB 限制";
    QTest::newRow("25 MiB in all") << "total:0" << "";
    QTest::newRow("one byte over 25 MiB in all") << "total:1" << "皮肤包体积超过 25MB 限制";
    // The manifest has its own cap; exceeding it is reported as a read failure, not as a parse
    // error.
    QTest::newRow("manifest over 8 MiB") << "manifest:1" << "读取 skin.json 失败: 文件过大（上限 8 MB）";
}

void TestSkinsFolder::packageLimits()
{
    QFETCH(QString, layout);
    QFETCH(QString, error);
    // A layout is kind:n, with n the count of extra files or the bytes added beyond a limit.
    const QString kind = layout.section(':', 0, 0);
    const qint64 n = layout.section(':', 1).toLongLong();

    putSkin(source(), "maid");
    if (kind == "files") {
        // skin.json, idle.png, the folder "extra" and its files.
        for (qint64 i = 0; i < n; ++i)
            putFile(source() + QString("/extra/%1.txt").arg(i), "x");
    } else if (kind == "big") {
        putSparse(source() + "/anim/big.bin", kMaxEntryBytes + n);
    } else if (kind == "total") {
        // Bytes left for fillers once the manifest and picture are counted, so the package totals
        // exactly kMaxExtractedBytes plus n.
        qint64 left = kMaxExtractedBytes + n - QFileInfo(source() + "/skin.json").size() - QFileInfo(source() + "/idle.png").size();
        for (int i = 0; left > 0; ++i) {
            putSparse(source() + QString("/filler%1").arg(i), qMin(left, kMaxEntryBytes));
            // Subtracts a full cap even after a smaller last filler; the loop only needs left to
            // reach zero or below. For total:1 the last filler is one byte longer than for
            // total:0.
            left -= kMaxEntryBytes;
        }
    } else if (kind == "manifest") {
        QFile manifestFile(source() + "/skin.json");
        // resize pads the existing manifest with zero bytes until it is n bytes past
        // kMaxManifestBytes.
        QVERIFY(manifestFile.resize(kMaxManifestBytes + n));
    }

    const auto result = store().importPath(source());
    if (error.isEmpty()) {
        QVERIFY2(result, result ? "" : qPrintable(result.error()));
        QCOMPARE(filesBelow(store().folder() + "/maid"), filesBelow(source()));
        QCOMPARE(entriesOf(store().folder()), QStringList{"maid"});
    } else {
        QCOMPARE(result.error(), error);
        QCOMPARE(entriesOf(store().folder()), QStringList{}); // nor a staging folder
    }
}

void TestSkinsFolder::reimportFromTheStoreKeepsTheSkin()
{
    putSkin(store().folder() + "/maid", "maid");
    // Source and destination are the same folder: the import must not remove the installed copy
    // before reading it, and the skin stays as it was.
    const auto result = store().importPath(store().folder() + "/maid");
    QVERIFY2(result, result ? "" : qPrintable(result.error()));
    QCOMPARE(filesBelow(store().folder() + "/maid"), (QStringList{"idle.png", "skin.json"}));
    QCOMPARE(entriesOf(store().folder()), QStringList{"maid"});
}

void TestSkinsFolder::failedCopyKeepsInstalledSkin()
{
    putSkin(store().folder() + "/maid", "maid", picture("old"));
    putSkin(source(), "maid", picture("new"));

    // A file whose path fits the system's limit under the source but not under the longer
    // staging path: the copy fails part-way, whoever runs the test.
    const qsizetype limit = 4095;
    const qsizetype staged = store().stagingFolder().toUtf8().size();
    // The test needs the staging path to be longer than the source path; otherwise it fails here
    // instead of passing without testing anything.
    QVERIFY(staged > source().toUtf8().size());
    QString deep = source();
    // Adds 200-character folders, 201 bytes with their slash, while another fits; with a 40-byte
    // source that is 20 folders, reaching 4060 bytes.
    while (deep.toUtf8().size() + 201 < limit)
        deep += "/" + QString(200, 'd');
    // A final file name fills the path to exactly the limit; in the example, a slash and 34
    // letters bring 4060 to 4095.
    deep += "/" + QString(limit - deep.toUtf8().size() - 1, 'f');
    QCOMPARE(deep.toUtf8().size(), limit);
    // Under the staging folder the same relative path is longer by the difference between staged
    // and source lengths, so it passes the limit.
    QVERIFY(deep.toUtf8().size() - source().toUtf8().size() + staged > limit);
    putFile(deep, "deep");

    const auto result = store().importPath(source());
    QVERIFY(!result);
    // Which step fails depends on whether the folders or only the file name cross the limit.
    QVERIFY2(result.error().startsWith("创建目标目录失败: ") || result.error().startsWith("复制文件失败: "), qPrintable(result.error()));
    // The old skin is untouched and no staging folder remains.
    QCOMPARE(filesBelow(store().folder() + "/maid"), (QStringList{"idle.png", "skin.json"}));
    QCOMPARE(fileBytes(store().folder() + "/maid/idle.png"), picture("old"));
    QCOMPARE(entriesOf(store().folder()), QStringList{"maid"});
}

QTEST_GUILESS_MAIN(TestSkinsFolder)
#include "tst_skins_folder.moc"
