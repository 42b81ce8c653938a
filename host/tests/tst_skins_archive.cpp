// Installing skins from ZIP archives: where the manifest may sit, the entry and size limits,
// unsafe entry names, and the staging folder that never outlives an import.
#include "skins/SkinArchive.h"
#include "skins/SkinLimits.h"
#include "skins/SkinPackage.h"
#include "skins/SkinStore.h"
#include "skin_helpers/SkinFixtures.h"
#include "skin_helpers/ZipBuilder.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace ruvo;
using namespace ruvo::skins;
using namespace ruvo::test;

using Entries = QList<ZipEntry>;
// Registers the entry list as a metatype so the data tables can carry it in a column and QFETCH
// can read it back.
Q_DECLARE_METATYPE(Entries)

namespace {

constexpr qint64 MiB = 1024 * 1024;

// Smallest skin that installs: a manifest at the archive root and the picture it names, idle.png.
// Success rows expect the id maid, so the default matters; other ids feed the id rows.
Entries rootSkin(const QString &id = "maid") { return {{"skin.json", manifest(id)}, {"idle.png", picture()}}; }

// Entries whose contents add up to exactly `total` bytes, manifest and picture included.
Entries skinTotalling(qint64 total)
{
    Entries entries = rootSkin();
    // Subtracts the two real entries first so the fillers make up the exact remainder; if those
    // two already reach total, no filler is added.
    qint64 left = total - entries[0].content.size() - entries[1].content.size();
    for (int i = 0; left > 0; ++i) {
        // Each filler stays within kMaxEntryBytes because a larger entry is cut to that size when
        // extracted, which would leave the extracted total short. With total 25 MiB and 8 MiB
        // entries this gives filler0 to filler2 at 8 MiB and filler3 at 1 MiB less the manifest
        // and picture.
        const qint64 size = qMin(left, kMaxEntryBytes);
        entries << ZipEntry{QByteArray("filler") + QByteArray::number(i), {}, size};
        left -= size;
    }
    return entries;
}

// Pads the root skin with one-byte files extra/2.txt, extra/3.txt and so on until the archive
// holds exactly count entries; no folder entry is added, so file count and entry count agree. A
// count of two or less returns the root skin unchanged.
Entries withCount(qint64 count)
{
    Entries entries = rootSkin();
    for (qint64 i = entries.size(); i < count; ++i)
        entries << ZipEntry{"extra/" + QByteArray::number(i) + ".txt", "x"};
    return entries;
}

} // namespace

class TestSkinsArchive : public QObject {
    Q_OBJECT

private slots:
    void init();

    void importArchive_data();
    void importArchive();
    void tooManyEntriesTouchesNothing();
    void oversizedArchiveIsNotOpened();
    void oversizedEntryIsTruncated();
    void replacesInstalledSkin();
    void failedImportKeepsInstalledSkin();
    void declaredSizesAreNotTrusted_data();
    void declaredSizesAreNotTrusted();

private:
    // Builds a new SkinStore over the same data folder on every call, so each check sees what is
    // on disk rather than state held in one object.
    SkinStore store() const { return SkinStore(m_dir->filePath("data"), 4242); }
    // Replaced in init before every test function and every data row; the old QTemporaryDir is
    // deleted with its contents, so each row starts from an empty folder, which the closing checks
    // of importArchive depend on.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSkinsArchive::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSkinsArchive::importArchive_data()
{
    QTest::addColumn<Entries>("entries");
    // An empty error means the import must succeed; otherwise the result's error must match this
    // text.
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("installed"); // files of skins/<id> on success

    const QStringList idleOnly{"idle.png", "skin.json"};

    // The same two entries written without compression, so both the stored and the deflate methods
    // get read.
    Entries stored = rootSkin();
    for (ZipEntry &entry : stored)
        entry.deflate = false;
    QTest::newRow("manifest at the root, stored entries") << stored << "" << idleOnly;
    QTest::newRow("manifest at the root, deflated entries") << rootSkin() << "" << idleOnly;
    // Entries outside the package folder (the __MACOSX tree and stray.txt) are not installed,
    // folder entries create no files, and backslashes act as separators, so
    // maid/anim\walk_sheet.webp lands at anim/walk_sheet.webp.
    QTest::newRow("manifest in one top folder, metadata folder ignored")
        << Entries{{"__MACOSX/"}, {"__MACOSX/maid/._skin.json", "apple"}, {"maid/"}, {"maid/skin.json", manifest("maid")},
                   {"maid/idle.png", picture()}, {"maid/anim\\walk_sheet.webp", "sheet"}, {"maid\\anim\\"}, {"stray.txt", "x"}}
        << "" << QStringList{"anim/walk_sheet.webp", "idle.png", "skin.json"};
    // The manifest under a/ comes first in the archive; the root skin.json is not valid JSON, so
    // success shows it was never parsed, and it is not copied because it sits outside a/.
    QTest::newRow("first manifest wins") << Entries{{"a/skin.json", manifest("maid")}, {"a/idle.png", picture()}, {"skin.json", "{"}}
                                         << "" << idleOnly;
    // The manifest is looked for only at the root or one folder down.
    QTest::newRow("manifest two folders deep")
        << Entries{{"a/b/skin.json", manifest("maid")}, {"a/b/idle.png", picture()}} << "zip 中未找到 skin.json" << QStringList{};
    QTest::newRow("no manifest") << Entries{{"idle.png", picture()}} << "zip 中未找到 skin.json" << QStringList{};
    // importArchive replaces an empty list with bytes that are not a ZIP file, to reach the open
    // failure.
    QTest::newRow("not an archive") << Entries{} << "无法打开 zip 文件: " << QStringList{};

    QStringList many = idleOnly;
    // idle.png and skin.json are the first two entries, so extra/2.txt to extra/127.txt bring the
    // count to 128; sorting matches the order of the other expected lists.
    for (int i = 2; i < 128; ++i)
        many << QString("extra/%1.txt").arg(i);
    many.sort();
    QTest::newRow("128 entries") << withCount(128) << "" << many;
    // One entry more than allowed refuses the whole archive; nothing is installed.
    QTest::newRow("129 entries") << withCount(129) << "zip 内文件数量过多（上限 128）" << QStringList{};

    QTest::newRow("parent component") << rootSkin() + Entries{{"../evil.png", "x"}} << "压缩包内包含不安全路径: ../evil.png"
                                      << QStringList{};
    // The top folder prefix does not hide a parent step: the name is checked as a whole.
    QTest::newRow("parent component below the top folder")
        << Entries{{"maid/skin.json", manifest("maid")}, {"maid/idle.png", picture()}, {"maid/../../evil.png", "x"}}
        << "压缩包内包含不安全路径: maid/../../evil.png" << QStringList{};
    // Reported with forward slashes: backslashes become separators before the check, so they
    // cannot carry a parent step past it.
    QTest::newRow("parent component with backslashes") << rootSkin() + Entries{{"..\\..\\evil.png", "x"}}
                                                       << "压缩包内包含不安全路径: ../../evil.png" << QStringList{};
    QTest::newRow("absolute name") << rootSkin() + Entries{{"/tmp/evil.png", "x"}} << "压缩包内包含不安全路径: /tmp/evil.png"
                                   << QStringList{};
    QTest::newRow("drive") << rootSkin() + Entries{{"C:\\evil.png", "x"}} << "压缩包内包含不安全路径: C:/evil.png" << QStringList{};
    // libzip hands a name over with its NUL turned into a blank; the stored bytes decide.
    QTest::newRow("NUL in a name") << rootSkin() + Entries{{QByteArray("extra\0.png", 10), "x"}}
                                   << "压缩包内包含不安全路径: extra\\0.png" << QStringList{};
    // Inside the package folder a NUL is refused and shown as \0 in the message.
    QTest::newRow("NUL in a folder below the top folder")
        << Entries{{"maid/skin.json", manifest("maid")}, {"maid/idle.png", picture()}, {QByteArray("maid/anim\0/walk.webp", 20), "x"}}
        << "压缩包内包含不安全路径: maid/anim\\0/walk.webp" << QStringList{};
    // Names outside the top folder are skipped before the NUL check, so this one neither fails the
    // import nor gets installed.
    QTest::newRow("NUL outside the package's folder is passed over")
        << Entries{{"maid/skin.json", manifest("maid")}, {"maid/idle.png", picture()}, {QByteArray("meta\0/x", 8), "x"}} << ""
        << idleOnly;
    // A blank stored as such is accepted; only a NUL in the stored bytes makes a name unsafe.
    QTest::newRow("a real blank is part of a name") << rootSkin() + Entries{{"extra .png", "x"}} << ""
                                                    << QStringList{"extra .png", "idle.png", "skin.json"};

    QTest::newRow("exactly 25 MiB extracted") << skinTotalling(25 * MiB) << ""
                                              << QStringList{"filler0", "filler1", "filler2", "filler3", "idle.png", "skin.json"};
    // The limit is on the sum of extracted bytes and is exact: one byte over fails.
    QTest::newRow("one byte over 25 MiB") << skinTotalling(25 * MiB + 1) << "皮肤包解压后体积超过 25MB 限制" << QStringList{};
    // 27 MiB declared, but each entry counts at most 8 MiB, so 24 MiB plus manifest and picture
    // stays under 25 MiB and all three are installed.
    QTest::newRow("only the first 8 MiB of an entry count")
        << rootSkin() + Entries{{"a", {}, 9 * MiB}, {"b", {}, 9 * MiB}, {"c", {}, 9 * MiB}} << ""
        << QStringList{"a", "b", "c", "idle.png", "skin.json"};

    // Picture extensions are matched without regard to case.
    QTest::newRow("picture extension in capitals")
        << Entries{{"skin.json", manifest("maid", {{"idle", "idle.PNG"}})}, {"idle.PNG", picture()}} << ""
        << QStringList{"idle.PNG", "skin.json"};
    // A manifest naming a bitmap is refused even though the file is present.
    QTest::newRow("bitmap picture") << Entries{{"skin.json", manifest("maid", {{"idle", "idle.bmp"}})}, {"idle.bmp", "BM"}}
                                    << "不支持的图片格式: idle.bmp" << QStringList{};
    // Ids with a blank or a letter outside ASCII are refused.
    QTest::newRow("blank in id") << rootSkin("my maid") << "skin.json 缺少合法的 id" << QStringList{};
    QTest::newRow("non-ASCII letter in id") << rootSkin("maïd") << "skin.json 缺少合法的 id" << QStringList{};
    // shiba and cat are reserved, whatever else the archive holds.
    QTest::newRow("reserved id shiba") << rootSkin("shiba") << "皮肤 id `shiba` 为内置保留名，请更换其他 id" << QStringList{};
    QTest::newRow("reserved id cat") << rootSkin("cat") << "皮肤 id `cat` 为内置保留名，请更换其他 id" << QStringList{};
    // The store's own work folders: the listing hides them and an import moves them about.
    QTest::newRow("id of a staging folder") << rootSkin("_importing_1") << "皮肤 id `_importing_1` 与皮肤库的临时目录重名，请更换" << QStringList{};
    QTest::newRow("id of a backup folder") << rootSkin("_replacing_7") << "皮肤 id `_replacing_7` 与皮肤库的临时目录重名，请更换" << QStringList{};
}

void TestSkinsArchive::importArchive()
{
    QFETCH(Entries, entries);
    QFETCH(QString, error);
    QFETCH(QStringList, installed);

    // An empty list selects raw text rather than a built archive.
    const QByteArray bytes = entries.isEmpty() ? QByteArray("not a zip at all") : buildZip(entries);
    const auto result = store().importZip(bytes);
    const QString skins = store().folder();
    if (error.isEmpty()) {
        // qPrintable is only evaluated when the result failed, so the error text is printed with
        // the failure.
        QVERIFY2(result, result ? "" : qPrintable(result.error()));
        QCOMPARE(result->id, "maid");
        // Exactly one skin folder: no staging or backup folder survives a successful import.
        QCOMPARE(entriesOf(skins), QStringList{"maid"});
        QCOMPARE(filesBelow(skins + "/maid"), installed);
        // Each success row's manifest names one picture; its asset URL is assetBase followed by
        // the file name.
        QCOMPARE(result->assets.size(), 1);
        QCOMPARE(result->assets.begin()->toString(), result->assetBase + result->assets.begin().key());
    } else {
        QVERIFY(!result);
        QVERIFY2(matchesError(result.error(), error), qPrintable(result.error()));
        // No staging folder and nothing else was left behind, inside the store or beside it.
        QCOMPARE(entriesOf(skins), QStringList{});
    }
    // The skins folder is expected to exist even after a failed import, and to be the only thing
    // under data; nothing is written beside data in the temporary folder.
    QCOMPARE(entriesOf(m_dir->filePath("data")), QStringList{"skins"});
    QCOMPARE(entriesOf(m_dir->path()), QStringList{"data"});
}

void TestSkinsArchive::tooManyEntriesTouchesNothing()
{
    // A marker in the staging folder survives only if the import stops before staging.
    putFile(store().stagingFolder() + "/marker", "untouched");
    const auto result = store().importZip(buildZip(withCount(129)));
    QCOMPARE(result.error(), "zip 内文件数量过多（上限 128）");
    // The marker keeps its bytes, so the staging folder was neither emptied nor recreated: the
    // count check runs before staging starts.
    QCOMPARE(fileBytes(store().stagingFolder() + "/marker"), "untouched");
}

void TestSkinsArchive::oversizedArchiveIsNotOpened()
{
    // A stored entry pads the archive to the size wanted; what is read of it stays in limits.
    const auto archiveOfSize = [](qint64 total) {
        // Size of the same archive with an empty stored pad; a stored entry's bytes are written as
        // they are, so adding total minus this overhead gives an archive of exactly total bytes,
        // as the next check confirms.
        const qint64 overhead = buildZip(rootSkin() + Entries{{"pad.bin", {}, 0, false}}).size();
        return buildZip(rootSkin() + Entries{{"pad.bin", {}, total - overhead, false}});
    };
    const QByteArray largest = archiveOfSize(kMaxArchiveBytes);
    QCOMPARE(largest.size(), kMaxArchiveBytes);
    const auto accepted = store().importZip(largest);
    // The archive size limit is inclusive: exactly kMaxArchiveBytes opens.
    QVERIFY2(accepted, accepted ? "" : qPrintable(accepted.error()));

    // One byte more is refused before the archive is opened.
    const auto refused = store().importZip(archiveOfSize(kMaxArchiveBytes + 1));
    QCOMPARE(refused.error(), "无法打开 zip 文件: 文件过大（上限 32 MB）");
}

void TestSkinsArchive::oversizedEntryIsTruncated()
{
    // The entry is 4096 bytes over the per-entry cap; the import still succeeds and keeps the
    // leading kMaxEntryBytes of it.
    const auto result = store().importZip(buildZip(rootSkin() + Entries{{"anim/big.bin", {}, kMaxEntryBytes + 4096}}));
    QVERIFY2(result, result ? "" : qPrintable(result.error()));
    const QByteArray written = fileBytes(store().folder() + "/maid/anim/big.bin");
    QCOMPARE(written.size(), kMaxEntryBytes);
    // The kept bytes are the entry's first bytes, compared with patternBytes of the same length.
    QVERIFY(written == patternBytes(kMaxEntryBytes));
}

void TestSkinsArchive::replacesInstalledSkin()
{
    putSkin(store().folder() + "/maid", "maid", picture("old"));
    putFile(store().folder() + "/maid/old-only.png", "old");
    const auto result = store().importZip(buildZip(rootSkin()));
    QVERIFY(result);
    // old-only.png is gone: the new package replaces the folder instead of merging into it.
    QCOMPARE(filesBelow(store().folder() + "/maid"), (QStringList{"idle.png", "skin.json"}));
    QCOMPARE(fileBytes(store().folder() + "/maid/idle.png"), picture());
    QCOMPARE(entriesOf(store().folder()), QStringList{"maid"});
}

void TestSkinsArchive::failedImportKeepsInstalledSkin()
{
    putSkin(store().folder() + "/maid", "maid", picture("old"));
    // The manifest names idle.png but the archive lacks it, so reading the asset fails after the
    // archive itself was accepted.
    const auto missingPicture = store().importZip(buildZip({{"skin.json", manifest("maid")}}));
    QVERIFY2(missingPicture.error().startsWith("读取素材 idle.png 失败: "), qPrintable(missingPicture.error()));
    // The installed skin keeps its old files and bytes, and no work folder remains beside it.
    QCOMPARE(filesBelow(store().folder() + "/maid"), (QStringList{"idle.png", "skin.json"}));
    QCOMPARE(fileBytes(store().folder() + "/maid/idle.png"), picture("old"));
    QCOMPARE(entriesOf(store().folder()), QStringList{"maid"});
}

void TestSkinsArchive::declaredSizesAreNotTrusted_data()
{
    QTest::addColumn<bool>("deflate");
    QTest::addColumn<QString>("error");

    // A deflated entry ends where its stream ends: the real bytes are read.
    QTest::newRow("deflated") << true << "";
    // A stored entry's end is only known from its header: libzip reports the mismatch.
    QTest::newRow("stored") << false << "解压文件 skin.json 失败: ";
}

void TestSkinsArchive::declaredSizesAreNotTrusted()
{
    QFETCH(bool, deflate);
    QFETCH(QString, error);

    // Every header claims an uncompressed size close to 4 GiB; the real entries are tiny.
    QByteArray bytes = buildZip({{"skin.json", manifest("maid"), -1, deflate}, {"idle.png", picture(), -1, deflate}});
    // Writes 0xfe over four bytes at sizeOffset from each occurrence of the signature, making the
    // uncompressed size 0xfefefefe, about 4.28 billion bytes; the search resumes past each match's
    // signature.
    const auto patch = [&bytes](const QByteArray &signature, int sizeOffset) {
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
            for (int k = 0; k < 4; ++k)
                bytes[at + sizeOffset + k] = char(0xfe);
        }
    };
    // In a local header the uncompressed size sits 22 bytes after the signature, in a central
    // directory record 24 bytes after; compressed sizes and CRCs are left intact.
    patch(QByteArray("PK\x03\x04", 4), 22); // local header
    patch(QByteArray("PK\x01\x02", 4), 24); // central directory
    const auto result = store().importZip(bytes);
    if (error.isEmpty()) {
        QVERIFY2(result, result ? "" : qPrintable(result.error()));
        // The deflated picture is written as it really is, not padded or cut to the declared size.
        QCOMPARE(fileBytes(store().folder() + "/maid/idle.png"), picture());
    } else {
        QVERIFY2(matchesError(result.error(), error), qPrintable(result.error()));
        // A failed entry leaves no skin and no work folder.
        QCOMPARE(entriesOf(store().folder()), QStringList{});
    }
}

QTEST_GUILESS_MAIN(TestSkinsArchive)
#include "tst_skins_archive.moc"
