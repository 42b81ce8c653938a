// The skin store's rules, package reading, listing, deletion and its bridge handlers.
#include "skins/SkinCommands.h"
#include "skins/SkinLimits.h"
#include "skins/SkinPackage.h"
#include "skins/SkinPaths.h"
#include "skins/SkinStore.h"
#include "skin_helpers/SkinFixtures.h"
#include "skin_helpers/ZipBuilder.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace ruvo;
using namespace ruvo::skins;
using namespace ruvo::test;

// QtTest calls init before each test function and before each data row, so every case starts from
// a fresh temporary folder and a fresh data directory variable.
class TestSkins : public QObject {
    Q_OBJECT

private slots:
    void init();

    void safeRelativePath_data();
    void safeRelativePath();

    void readPackage_data();
    void readPackage();
    void sharedPictureIsListedOnce();
    void addressesAreEncoded();
    void servedPictures_data();
    void servedPictures();
    void reinstallChangesAddresses();

    void listingKeepsGoodSkinsOnly();

    void deleteSkin_data();
    void deleteSkin();

    void commandsAnnounceOnlySuccess();
    void noPictureRidesTheAnswer();
    void importPathChoosesByKind_data();
    void importPathChoosesByKind();
    void dataDirectoryErrorIsAnswered();

private:
    // Replaced in init. Resetting it destroys the previous QTemporaryDir, which removes that
    // folder by default.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString dataDir() const { return m_dir->filePath("data"); }
    // The store sits at "skins" under the data directory. Several tests lay files there directly
    // and then read them through the store's functions.
    QString store() const { return dataDir() + "/skins"; }
};

void TestSkins::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The command handlers take no directory argument. They find the data directory through this
    // variable, as dataDirectoryErrorIsAnswered shows by pointing it somewhere unusable.
    qputenv("RUVO_DATA_DIR", dataDir().toUtf8());
}

// Backslashes count as separators, doubled separators are accepted, and "..." is an ordinary name.
// Any "." or ".." component, any root, and any drive prefix are refused. The 200 limit is in UTF-8
// bytes: 67 copies of U+76AE at 3 bytes each make 201, so that row fails.
void TestSkins::safeRelativePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("safe");

    QTest::newRow("plain name") << "idle.png" << true;
    QTest::newRow("sub-folder") << "anim/idle_sheet.webp" << true;
    QTest::newRow("backslash separator") << "anim\\idle.png" << true;
    QTest::newRow("doubled separator") << "anim//idle.png" << true;
    QTest::newRow("three dots is a name") << "..." << true;
    QTest::newRow("200 bytes") << QString(200, 'a') << true;
    QTest::newRow("201 bytes") << QString(201, 'a') << false;
    QTest::newRow("67 CJK letters are 201 bytes") << QString(67, QChar(0x76AE)) << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("separators only") << "//" << false;
    QTest::newRow("NUL") << QString("a") + QChar(0) + "b.png" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("backslash root") << "\\evil.png" << false;
    QTest::newRow("drive with slash") << "C:/evil.png" << false;
    QTest::newRow("drive-relative") << "c:evil.png" << false;
    QTest::newRow("parent") << "../evil.png" << false;
    QTest::newRow("parent in the middle") << "anim/../../evil.png" << false;
    QTest::newRow("parent after backslash") << "anim\\..\\evil.png" << false;
    QTest::newRow("current folder") << "./idle.png" << false;
    QTest::newRow("trailing current folder") << "anim/." << false;
}

void TestSkins::safeRelativePath()
{
    QFETCH(QString, path);
    QFETCH(bool, safe);
    QCOMPARE(isSafeRelativePath(path), safe);
}

void TestSkins::readPackage_data()
{
    // An empty error column means success. assetTypes maps each asset key, as written in the
    // manifest, to the data type it must be served with.
    QTest::addColumn<QByteArray>("manifestText");
    QTest::addColumn<QStringList>("pictures"); // files laid beside the manifest
    QTest::addColumn<QString>("error");
    QTest::addColumn<QJsonObject>("assetTypes"); // asset key -> data type, on success

    const QStringList idle{"idle.png"};
    // manifest("maid") with no states still names idle.png, as the "missing picture" row shows by
    // failing on that file.
    QTest::newRow("letters, digits, hyphen and underscore")
        << manifest("Ab-9_z") << idle << "" << QJsonObject{{"idle.png", "image/png"}};
    // The extension is matched without regard to case, and the asset key keeps the original
    // spelling.
    QTest::newRow("extension in capitals") << manifest("maid", {{"idle", "idle.PNG"}}) << QStringList{"idle.PNG"} << ""
                                           << QJsonObject{{"idle.PNG", "image/png"}};
    QTest::newRow("every picture type")
        << manifest("maid", {{"idle", "a.webp"}, {"working", "b.GIF"}, {"lunch", "c.apng"}, {"off", "d.jpg"}, {"poke", "e.JPEG"}})
        << QStringList{"a.webp", "b.GIF", "c.apng", "d.jpg", "e.JPEG"} << ""
        << QJsonObject{{"a.webp", "image/webp"}, {"b.GIF", "image/gif"}, {"c.apng", "image/apng"}, {"d.jpg", "image/jpeg"}, {"e.JPEG", "image/jpeg"}};
    // The key keeps the backslash exactly as the manifest wrote it, while the file is found under
    // the forward-slash path.
    QTest::newRow("picture in a sub-folder named with a backslash")
        << manifest("maid", {{"idle", "poses\\idle.png"}}) << QStringList{"poses/idle.png"} << ""
        << QJsonObject{{"poses\\idle.png", "image/png"}};
    // States whose value is not an object, or whose file is not a string, are passed over. A
    // states value that is not an object gives an empty asset list, not an error.
    QTest::newRow("states that are not objects are passed over")
        << QByteArray(R"({"id":"maid","states":{"idle":"idle.png","talk":{"file":3},"poke":{"effect":"shake"}}})") << QStringList{}
        << "" << QJsonObject{};
    QTest::newRow("states not an object") << QByteArray(R"({"id":"maid","states":[{"file":"x.bmp"}]})") << QStringList{} << ""
                                          << QJsonObject{};

    QTest::newRow("bitmap") << manifest("maid", {{"idle", "idle.bmp"}}) << QStringList{"idle.bmp"} << "不支持的图片格式: idle.bmp"
                            << QJsonObject{};
    QTest::newRow("no extension") << manifest("maid", {{"idle", "idle"}}) << QStringList{"idle"} << "不支持的图片格式: idle"
                                  << QJsonObject{};
    QTest::newRow("picture outside the folder") << manifest("maid", {{"idle", "../idle.png"}}) << QStringList{}
                                                << "皮肤路径不安全: ../idle.png" << QJsonObject{};
    QTest::newRow("absolute picture") << manifest("maid", {{"idle", "/etc/hostname.png"}}) << QStringList{}
                                      << "皮肤路径不安全: /etc/hostname.png" << QJsonObject{};
    QTest::newRow("missing picture") << manifest("maid") << QStringList{} << "读取素材 idle.png 失败: " << QJsonObject{};
    // Two faulty pictures: the first in the manifest's own order is named, not the first by name.
    QTest::newRow("first faulty picture as written")
        << QByteArray(R"({"id":"maid","states":{"working":{"file":"w.bmp"},"idle":{"file":"i.gif"}}})") << QStringList{}
        << "不支持的图片格式: w.bmp" << QJsonObject{};
    QTest::newRow("first faulty picture as written, the other way round")
        << QByteArray(R"({"id":"maid","states":{"idle":{"file":"i.gif"},"working":{"file":"w.bmp"}}})") << QStringList{}
        << "读取素材 i.gif 失败: " << QJsonObject{};

    // An id must be a non-empty string of ASCII letters, digits, hyphens and underscores, inside a
    // manifest that is a JSON object. Every failure here gives the same message.
    QTest::newRow("blank in id") << manifest("my skin") << idle << "skin.json 缺少合法的 id" << QJsonObject{};
    QTest::newRow("non-ASCII letter in id") << manifest("café") << idle << "skin.json 缺少合法的 id" << QJsonObject{};
    QTest::newRow("CJK id") << manifest("猫娘") << idle << "skin.json 缺少合法的 id" << QJsonObject{};
    QTest::newRow("empty id") << manifest("") << idle << "skin.json 缺少合法的 id" << QJsonObject{};
    QTest::newRow("id not a text") << QByteArray(R"({"id":7})") << idle << "skin.json 缺少合法的 id" << QJsonObject{};
    QTest::newRow("manifest not an object") << QByteArray(R"(["maid"])") << idle << "skin.json 缺少合法的 id" << QJsonObject{};
    QTest::newRow("broken JSON") << QByteArray(R"({"id":"maid",)") << idle << "解析 skin.json 失败: " << QJsonObject{};
    // Bytes that are not UTF-8 fail while the file is read, under a different message from JSON
    // that merely fails to parse.
    QTest::newRow("not UTF-8") << QByteArray("{\"id\":\"m\xff\"}") << idle << "读取 skin.json 失败: " << QJsonObject{};
}

void TestSkins::readPackage()
{
    QFETCH(QByteArray, manifestText);
    QFETCH(QStringList, pictures);
    QFETCH(QString, error);
    QFETCH(QJsonObject, assetTypes);

    // The folder is named "skin" under the temporary root. Passing that root to readPictureAt
    // later makes "skin/s1/..." resolve here, with "s1" in the stamp position between id and file.
    const QString folder = m_dir->filePath("skin");
    putFile(folder + "/skin.json", manifestText);
    for (const QString &file : pictures)
        putFile(folder + "/" + file, picture(file.toUtf8()));

    // Without an address base only the asset keys are checked. The second read, with a base,
    // checks the addresses and the pictures served from them.
    const auto package = readSkinPackage(folder);
    if (!error.isEmpty()) {
        QVERIFY(!package);
        QVERIFY2(matchesError(package.error(), error), qPrintable(package.error()));
        return;
    }
    QVERIFY2(package, package ? "" : qPrintable(package.error()));
    // The manifest is kept whole, as parsed, and the id is taken from its "id" field.
    QCOMPARE(package->manifest, QJsonDocument::fromJson(manifestText).object());
    QCOMPARE(package->id, package->manifest.value("id").toString());
    QCOMPARE(package->assets.keys(), assetTypes.keys());
    // Each picture by address, and served from there with its type and its bytes.
    const auto served = readSkinPackage(folder, "ruvo://app/__skins/skin/s1/");
    QVERIFY(served);
    QCOMPARE(served->assetBase, "ruvo://app/__skins/skin/s1/");
    for (auto it = assetTypes.begin(); it != assetTypes.end(); ++it) {
        // Addresses and paths on disk both use forward slashes, so a backslash key must be turned
        // into its served form before comparing.
        const QString onDisk = QString(it.key()).replace('\\', '/');
        QCOMPARE(served->assets.value(it.key()).toString(), "ruvo://app/__skins/skin/s1/" + onDisk);
        const auto picture = readPictureAt(m_dir->path(), "skin/s1/" + onDisk);
        QVERIFY2(picture, picture ? "" : qPrintable(picture.error()));
        QCOMPARE(picture->dataType, it.value().toString());
        QCOMPARE(picture->bytes, fileBytes(folder + "/" + onDisk));
    }
}

// Two states naming the same file give one asset entry, not two.
void TestSkins::sharedPictureIsListedOnce()
{
    const QString folder = m_dir->filePath("skin");
    putFile(folder + "/skin.json", manifest("maid", {{"idle", "idle.png"}, {"talk", "idle.png"}}));
    putFile(folder + "/idle.png", picture());
    const auto package = readSkinPackage(folder, "ruvo://app/__skins/maid/s/");
    QVERIFY(package);
    QCOMPARE(package->assets, (QJsonObject{{"idle.png", "ruvo://app/__skins/maid/s/idle.png"}}));
}

void TestSkins::addressesAreEncoded()
{
    // Each path segment is percent-encoded as UTF-8 while "/" stays a separator. A space becomes
    // %20, "#" becomes %23 and "?" becomes %3F, so the file name cannot be read as a fragment or a
    // query. A backslash is turned into "/".
    QCOMPARE(pictureAddress("ruvo://app/__skins/maid/s/", "姿势 1/a#b?.png"),
             "ruvo://app/__skins/maid/s/%E5%A7%BF%E5%8A%BF%201/a%23b%3F.png");
    QCOMPARE(pictureAddress("ruvo://app/__skins/maid/s/", "anim\\walk.webp"), "ruvo://app/__skins/maid/s/anim/walk.webp");
}

void TestSkins::servedPictures_data()
{
    // The relative address is the skin id, a stamp, and then the file's path inside that skin.
    QTest::addColumn<QString>("relative"); // the address after "/__skins/"
    QTest::addColumn<QString>("error");    // empty: served

    QTest::newRow("state picture") << "maid/any/idle.png" << "";
    QTest::newRow("sprite sheet in a sub-folder") << "maid/any/anim/walk.webp" << "";
    // Without a stamp segment the address is refused as unsafe before any file is looked at.
    QTest::newRow("stamp missing") << "maid/idle.png" << "皮肤路径不安全: maid/idle.png";
    // skin.json exists but is not served, because only picture extensions are accepted.
    QTest::newRow("not a picture") << "maid/any/skin.json" << "不支持的图片格式: skin.json";
    QTest::newRow("no such skin") << "nobody/any/idle.png" << "找不到皮肤 nobody";
    QTest::newRow("no such picture") << "maid/any/talk.png" << "读取素材 talk.png 失败: ";
    // A climbing file part is named in the error as the part after the stamp. A climbing skin id
    // is named as the whole address.
    QTest::newRow("parent component") << "maid/any/../../outside/secret.png" << "皮肤路径不安全: ../../outside/secret.png";
    QTest::newRow("skin id that climbs") << "../any/outside/secret.png" << "皮肤路径不安全: ../any/outside/secret.png";
    // leak.png is a symbolic link out of the skin folder. It is refused when read, even though its
    // name passes every path check.
    QTest::newRow("link out of the skin") << "maid/any/leak.png" << "读取素材 leak.png 失败: 符号链接指向目录之外";
    // "." as the skin id is refused, so the store folder itself is never treated as a skin.
    QTest::newRow("the store is no skin") << "./any/maid/idle.png" << "皮肤路径不安全: ./any/maid/idle.png";
}

void TestSkins::servedPictures()
{
    QFETCH(QString, relative);
    QFETCH(QString, error);
    // putSkin writes a skin.json for the id plus idle.png with the given bytes, the two files that
    // filesBelow expects in deleteSkin.
    putSkin(store() + "/maid", "maid", picture("maid"));
    putFile(store() + "/maid/anim/walk.webp", "sheet");
    putFile(m_dir->filePath("outside/secret.png"), "secret");
    QVERIFY(QFile::link(m_dir->filePath("outside/secret.png"), store() + "/maid/leak.png"));

    const auto served = readPictureAt(store(), relative);
    if (error.isEmpty()) {
        QVERIFY2(served, served ? "" : qPrintable(served.error()));
        // section('/', 2) drops the id and the stamp, leaving the file path inside maid whose
        // bytes must come back.
        const QString file = relative.section('/', 2);
        QCOMPARE(served->bytes, fileBytes(store() + "/maid/" + file));
    } else {
        QVERIFY(!served);
        QVERIFY2(matchesError(served.error(), error), qPrintable(served.error()));
    }
}

// Only alpha and beta survive the listing. Broken JSON, a missing picture, a picture linked out of
// its skin, a folder linked in from outside, a stray file and an "_importing_" leftover are all
// skipped without failing the list. Alpha comes first although beta was written first.
void TestSkins::listingKeepsGoodSkinsOnly()
{
    const QString outside = m_dir->filePath("outside");
    putSkin(outside + "/elsewhere", "elsewhere");
    putFile(outside + "/secret.png", "not for the pages");

    putSkin(store() + "/beta", "beta", picture("beta"));
    putSkin(store() + "/alpha", "alpha", picture("alpha"));
    putFile(store() + "/broken/skin.json", "{\"id\": ");
    putFile(store() + "/missing/skin.json", manifest("missing"));
    putFile(store() + "/leaky/skin.json", manifest("leaky"));
    QVERIFY(QFile::link(outside + "/secret.png", store() + "/leaky/idle.png"));
    QVERIFY(QFile::link(outside + "/elsewhere", store() + "/linked"));
    putFile(store() + "/stray.txt", "a file, not a skin");
    putSkin(store() + "/_importing_4242", "leftover"); // what a crash in mid-import leaves

    const auto listed = SkinStore(dataDir(), 1).list();
    QVERIFY(listed);
    QStringList ids;
    for (const CustomSkinPackage &package : *listed)
        ids << package.id;
    QCOMPARE(ids, (QStringList{"alpha", "beta"}));
    // The address leads to alpha's own picture.
    const QString address = listed->at(0).assets.value("idle.png").toString();
    QVERIFY2(address.startsWith("ruvo://app/__skins/alpha/") && address.endsWith("/idle.png"), qPrintable(address));
    // assetBase is exactly the address with the file name cut off.
    QCOMPARE(listed->at(0).assetBase, address.chopped(int(strlen("idle.png"))));
    // Cutting the scheme prefix off an address gives the relative form that readPictureAt takes.
    const auto served = readPictureAt(store(), address.mid(int(strlen("ruvo://app/__skins/"))));
    QVERIFY(served);
    QCOMPARE(served->bytes, picture("alpha"));
}

void TestSkins::reinstallChangesAddresses()
{
    // A page that drew the old skin must not get its picture from a cache for the new one.
    const SkinStore skins(dataDir(), 1);
    putSkin(m_dir->filePath("v1"), "maid", picture("one"));
    putSkin(m_dir->filePath("v2"), "maid", picture("two"));
    const auto first = skins.importPath(m_dir->filePath("v1"));
    const auto second = skins.importPath(m_dir->filePath("v2"));
    QVERIFY(first && second);
    // Importing the same id twice gives a different assetBase each time, so an address cached for
    // the old install cannot return the old bytes for the new one.
    QVERIFY(first->assetBase != second->assetBase);
    const auto listed = skins.list();
    QVERIFY(listed);
    // The listing reports the second install, and its address serves the new picture.
    QCOMPARE(listed->at(0).assets, second->assets);
    QCOMPARE(readPictureAt(store(), second->assets.value("idle.png").toString().mid(int(strlen("ruvo://app/__skins/"))))->bytes,
             picture("two"));
}

void TestSkins::deleteSkin_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("storeAfter");

    // storeAfter is the sorted list of store entries. Deleting an unknown id still succeeds and
    // announces. A link in the store is removed itself while its target is kept, which the check
    // on outside at the end confirms. Ids containing separators or blanks, a "..", a root, or
    // nothing at all are refused without any announcement.
    QTest::newRow("installed skin") << "maid" << "" << QStringList{"keep", "link"};
    QTest::newRow("no such skin, still announced") << "nobody" << "" << QStringList{"keep", "link", "maid"};
    QTest::newRow("link in the store is removed, not followed") << "link" << "" << QStringList{"keep", "maid"};
    QTest::newRow("a path through a link") << "link/victim" << "无效的皮肤 id" << QStringList{"keep", "link", "maid"};
    QTest::newRow("a file inside a skin") << "maid/idle.png" << "无效的皮肤 id" << QStringList{"keep", "link", "maid"};
    QTest::newRow("backslash path") << "maid\\idle.png" << "无效的皮肤 id" << QStringList{"keep", "link", "maid"};
    QTest::newRow("blank") << "ma id" << "无效的皮肤 id" << QStringList{"keep", "link", "maid"};
    QTest::newRow("parent component") << "../outside" << "无效的皮肤 id" << QStringList{"keep", "link", "maid"};
    QTest::newRow("absolute") << QString("/outside") << "无效的皮肤 id" << QStringList{"keep", "link", "maid"};
    QTest::newRow("empty") << "" << "无效的皮肤 id" << QStringList{"keep", "link", "maid"};
}

void TestSkins::deleteSkin()
{
    QFETCH(QString, id);
    QFETCH(QString, error);
    QFETCH(QStringList, storeAfter);

    // outside sits inside the data directory but next to the store, so a path that climbs one
    // level out of the store would reach it.
    const QString outside = m_dir->filePath("data/outside");
    putSkin(outside + "/victim", "victim");
    putSkin(store() + "/maid", "maid");
    putSkin(store() + "/keep", "keep");
    QVERIFY(QFile::link(outside, store() + "/link"));

    int announced = 0;
    // The callback stands in for the change announcement. Counting its calls shows it fires once
    // on success and never on error.
    const bridge::Answer answer = deleteCustomSkin(bridge::Call{"delete_custom_skin", "settings", {{"id", id}}}, [&] { ++announced; });
    QCOMPARE(answer.ok, error.isEmpty());
    QCOMPARE(answer.error, error);
    QCOMPARE(announced, error.isEmpty() ? 1 : 0);
    // A successful delete answers with a null value.
    if (answer.ok)
        QVERIFY(answer.value.isNull());
    QCOMPARE(entriesOf(store()), storeAfter);
    // Nothing inside a skin that stays was touched.
    for (const QString &skin : {"maid", "keep"}) {
        if (storeAfter.contains(skin))
            QCOMPARE(filesBelow(store() + "/" + skin), (QStringList{"idle.png", "skin.json"}));
    }
    QCOMPARE(filesBelow(outside), (QStringList{"victim/idle.png", "victim/skin.json"}));
}

void TestSkins::commandsAnnounceOnlySuccess()
{
    int announced = 0;
    const auto changed = [&] { ++announced; };
    // Bytes travel as a JSON array of numbers from 0 to 255. The quint8 cast keeps a high byte
    // positive where char is signed, so 0xFF is sent as 255 and not as -1.
    const auto bytesArg = [](const QByteArray &bytes) {
        QJsonArray values;
        for (char c : bytes)
            values.append(int(quint8(c)));
        return QJsonObject{{"bytes", values}};
    };

    // A valid archive imports and announces exactly once.
    const QByteArray good = buildZip({{"skin.json", manifest("maid")}, {"idle.png", picture()}});
    const bridge::Answer imported = importSkinZipBytes(bridge::Call{"import_skin_zip_bytes", "settings", bytesArg(good)}, changed);
    QVERIFY2(imported.ok, qPrintable(imported.error));
    QCOMPARE(announced, 1);

    const QByteArray reserved = buildZip({{"skin.json", manifest("shiba")}, {"idle.png", picture()}});
    // "shiba" is refused as a reserved built-in id, and the announcement count stays at 1.
    const bridge::Answer refused = importSkinZipBytes(bridge::Call{"import_skin_zip_bytes", "settings", bytesArg(reserved)}, changed);
    QCOMPARE(refused.error, "皮肤 id `shiba` 为内置保留名，请更换其他 id");
    QCOMPARE(announced, 1);

    const bridge::Answer listed = listCustomSkins(bridge::Call{"list_custom_skins", "pet", {}});
    QVERIFY(listed.ok);
    // The listing holds exactly the imported package. The package has four keys, and each asset
    // address is its base plus the file name.
    QCOMPARE(listed.value.toArray(), QJsonArray{imported.value});
    const QJsonObject package = imported.value.toObject();
    QCOMPARE(package.keys(), (QStringList{"assetBase", "assets", "id", "manifest"}));
    const QString base = package.value("assetBase").toString();
    QVERIFY2(base.startsWith("ruvo://app/__skins/maid/"), qPrintable(base));
    QCOMPARE(package.value("assets").toObject(), (QJsonObject{{"idle.png", base + "idle.png"}}));
}

void TestSkins::noPictureRidesTheAnswer()
{
    // 20 skins of 9 pictures of 200 KB, as the benchmark lays them out: the answer holds names
    // and addresses only.
    const QByteArray large = patternBytes(200 * 1024);
    // 20 skins of 9 pictures of 200 KB each make about 36 MB on disk. The compact listing must
    // stay under 64 KB and contain no "base64", so pictures travel by address only.
    for (int s = 0; s < 20; ++s) {
        QList<QPair<QString, QString>> states;
        for (int p = 0; p < 9; ++p)
            states << qMakePair(QString("pose%1").arg(p), QString("pose%1.webp").arg(p));
        const QString folder = store() + QString("/skin%1").arg(s);
        putFile(folder + "/skin.json", manifest(QString("skin%1").arg(s), states));
        for (const auto &state : states)
            putFile(folder + "/" + state.second, large);
    }
    const bridge::Answer listed = listCustomSkins(bridge::Call{"list_custom_skins", "pet", {}});
    QVERIFY(listed.ok);
    QCOMPARE(listed.value.toArray().size(), 20);
    const QByteArray text = QJsonDocument(listed.value.toArray()).toJson(QJsonDocument::Compact);
    QVERIFY2(text.size() < 64 * 1024, QByteArray::number(text.size()));
    QVERIFY(!text.contains("base64"));
}

void TestSkins::importPathChoosesByKind_data()
{
    QTest::addColumn<QString>("name"); // what sits at the path, inside the temporary folder
    QTest::addColumn<QString>("error");

    // The kind of thing at the path decides the route. A ".zip" name in any case is read as an
    // archive and a folder is read in place. Any other file, a missing or empty path, a folder
    // without skin.json, a file that is not a real archive, and an archive over the size limit are
    // all refused.
    QTest::newRow("archive with a capital extension") << "maid.ZIP" << "";
    QTest::newRow("folder") << "maid-folder" << "";
    QTest::newRow("other file") << "maid.txt" << "仅支持拖入文件夹或 .zip 压缩包";
    QTest::newRow("nothing there") << "absent" << "找不到指定的皮肤文件或目录";
    QTest::newRow("empty path") << "" << "找不到指定的皮肤文件或目录";
    QTest::newRow("folder without manifest") << "empty-folder" << "目录中缺少 skin.json";
    QTest::newRow("archive that is not one") << "fake.zip" << "无法打开 zip 文件: ";
    QTest::newRow("archive too large to be a package") << "huge.zip" << "读取 zip 文件失败: 文件过大（上限 32 MB）";
}

void TestSkins::importPathChoosesByKind()
{
    QFETCH(QString, name);
    QFETCH(QString, error);

    const QByteArray archive = buildZip({{"skin.json", manifest("maid")}, {"idle.png", picture()}});
    putFile(m_dir->filePath("maid.ZIP"), archive);
    putFile(m_dir->filePath("maid.txt"), archive);
    putFile(m_dir->filePath("fake.zip"), "PK but not really");
    {
        // Sparse: the size is what counts, and it is checked before anything is read.
        QFile huge(m_dir->filePath("huge.zip"));
        // resize extends the file past kMaxArchiveBytes after the real archive bytes. The expected
        // error shows the size is refused before the contents are looked at.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.write(archive) == archive.size() && huge.resize(kMaxArchiveBytes + 1));
    }
    putSkin(m_dir->filePath("maid-folder"), "maid");
    QDir().mkpath(m_dir->filePath("empty-folder"));

    int announced = 0;
    // An empty name gives an empty path, not the temporary folder itself.
    const QString path = name.isEmpty() ? QString() : m_dir->filePath(name);
    const bridge::Answer answer = importSkinPath(bridge::Call{"import_skin_path", "settings", {{"path", path}}}, [&] { ++announced; });
    QVERIFY2(matchesError(answer.error, error), qPrintable(answer.error));
    QCOMPARE(announced, error.isEmpty() ? 1 : 0);
    // After any failure the store is empty, so a refused import leaves no partial skin and no
    // leftover folder.
    QCOMPARE(entriesOf(store()), error.isEmpty() ? QStringList{"maid"} : QStringList{});
    if (error.isEmpty())
        QCOMPARE(answer.value.toObject().value("id").toString(), "maid");
}

void TestSkins::dataDirectoryErrorIsAnswered()
{
    putFile(m_dir->filePath("plain-file"), "x");
    // A data directory under a plain file cannot be created. The failure comes back as an answer
    // with its error, not as a crash.
    qputenv("RUVO_DATA_DIR", m_dir->filePath("plain-file/data").toUtf8());
    const bridge::Answer listed = listCustomSkins(bridge::Call{"list_custom_skins", "pet", {}});
    QVERIFY(!listed.ok);
    QVERIFY2(listed.error.startsWith("创建数据目录失败: "), qPrintable(listed.error));

    // The data directory is there but the store folder cannot be made.
    qputenv("RUVO_DATA_DIR", dataDir().toUtf8());
    // A file sitting where the store folder belongs gives a different error, raised when the store
    // folder is made.
    putFile(store(), "a file where the store folder belongs");
    const bridge::Answer blocked = listCustomSkins(bridge::Call{"list_custom_skins", "pet", {}});
    QVERIFY2(blocked.error.startsWith("创建皮肤目录失败: "), qPrintable(blocked.error));
}

QTEST_GUILESS_MAIN(TestSkins)
#include "tst_skins.moc"
