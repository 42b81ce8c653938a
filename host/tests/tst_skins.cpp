// The skin store's rules, package reading, listing, deletion and its bridge handlers.
#include "skins/SkinCommands.h"
#include "skins/SkinPackage.h"
#include "skins/SkinPaths.h"
#include "skins/SkinStore.h"
#include "skin_helpers/SkinFixtures.h"
#include "skin_helpers/ZipBuilder.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace ruvo;
using namespace ruvo::skins;
using namespace ruvo::test;

class TestSkins : public QObject {
    Q_OBJECT

private slots:
    void init();

    void safeRelativePath_data();
    void safeRelativePath();

    void readPackage_data();
    void readPackage();
    void sharedPictureIsReadOnce();

    void listingKeepsGoodSkinsOnly();

    void deleteSkin_data();
    void deleteSkin();

    void commandsAnnounceOnlySuccess();
    void importPathChoosesByKind_data();
    void importPathChoosesByKind();
    void dataDirectoryErrorIsAnswered();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString dataDir() const { return m_dir->filePath("data"); }
    QString store() const { return dataDir() + "/skins"; }
};

void TestSkins::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("RUVO_DATA_DIR", dataDir().toUtf8());
}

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
    QTest::addColumn<QByteArray>("manifestText");
    QTest::addColumn<QStringList>("pictures"); // files laid beside the manifest
    QTest::addColumn<QString>("error");
    QTest::addColumn<QJsonObject>("assetTypes"); // asset key -> data type, on success

    const QStringList idle{"idle.png"};
    QTest::newRow("letters, digits, hyphen and underscore")
        << manifest("Ab-9_z") << idle << "" << QJsonObject{{"idle.png", "image/png"}};
    QTest::newRow("extension in capitals") << manifest("maid", {{"idle", "idle.PNG"}}) << QStringList{"idle.PNG"} << ""
                                           << QJsonObject{{"idle.PNG", "image/png"}};
    QTest::newRow("every picture type")
        << manifest("maid", {{"idle", "a.webp"}, {"working", "b.GIF"}, {"lunch", "c.apng"}, {"off", "d.jpg"}, {"poke", "e.JPEG"}})
        << QStringList{"a.webp", "b.GIF", "c.apng", "d.jpg", "e.JPEG"} << ""
        << QJsonObject{{"a.webp", "image/webp"}, {"b.GIF", "image/gif"}, {"c.apng", "image/apng"}, {"d.jpg", "image/jpeg"}, {"e.JPEG", "image/jpeg"}};
    QTest::newRow("picture in a sub-folder named with a backslash")
        << manifest("maid", {{"idle", "poses\\idle.png"}}) << QStringList{"poses/idle.png"} << ""
        << QJsonObject{{"poses\\idle.png", "image/png"}};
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

    QTest::newRow("blank in id") << manifest("my skin") << idle << "skin.json 缺少合法的 id" << QJsonObject{};
    QTest::newRow("non-ASCII letter in id") << manifest("café") << idle << "skin.json 缺少合法的 id" << QJsonObject{};
    QTest::newRow("CJK id") << manifest("猫娘") << idle << "skin.json 缺少合法的 id" << QJsonObject{};
    QTest::newRow("empty id") << manifest("") << idle << "skin.json 缺少合法的 id" << QJsonObject{};
    QTest::newRow("id not a text") << QByteArray(R"({"id":7})") << idle << "skin.json 缺少合法的 id" << QJsonObject{};
    QTest::newRow("manifest not an object") << QByteArray(R"(["maid"])") << idle << "skin.json 缺少合法的 id" << QJsonObject{};
    QTest::newRow("broken JSON") << QByteArray(R"({"id":"maid",)") << idle << "解析 skin.json 失败: " << QJsonObject{};
    QTest::newRow("not UTF-8") << QByteArray("{\"id\":\"m\xff\"}") << idle << "读取 skin.json 失败: " << QJsonObject{};
}

void TestSkins::readPackage()
{
    QFETCH(QByteArray, manifestText);
    QFETCH(QStringList, pictures);
    QFETCH(QString, error);
    QFETCH(QJsonObject, assetTypes);

    const QString folder = m_dir->filePath("skin");
    putFile(folder + "/skin.json", manifestText);
    for (const QString &file : pictures)
        putFile(folder + "/" + file, picture(file.toUtf8()));

    const auto package = readSkinPackage(folder);
    if (!error.isEmpty()) {
        QVERIFY(!package);
        QVERIFY2(matchesError(package.error(), error), qPrintable(package.error()));
        return;
    }
    QVERIFY2(package, package ? "" : qPrintable(package.error()));
    QCOMPARE(package->manifest, QJsonDocument::fromJson(manifestText).object());
    QCOMPARE(package->id, package->manifest.value("id").toString());
    QCOMPARE(package->assets.keys(), assetTypes.keys());
    for (auto it = assetTypes.begin(); it != assetTypes.end(); ++it) {
        const QString onDisk = QString(it.key()).replace('\\', '/');
        QCOMPARE(package->assets.value(it.key()).toString(),
                 dataAddress(it.value().toString(), fileBytes(folder + "/" + onDisk)));
    }
}

void TestSkins::sharedPictureIsReadOnce()
{
    const QString folder = m_dir->filePath("skin");
    putFile(folder + "/skin.json", manifest("maid", {{"idle", "idle.png"}, {"talk", "idle.png"}}));
    putFile(folder + "/idle.png", picture());
    const auto package = readSkinPackage(folder);
    QVERIFY(package);
    QCOMPARE(package->assets.size(), 1);
    QCOMPARE(package->assets.value("idle.png").toString(), "data:image/png;base64," + picture().toBase64());
}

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
    QCOMPARE(listed->at(0).assets.value("idle.png").toString(), dataAddress("image/png", picture("alpha")));
}

void TestSkins::deleteSkin_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("storeAfter");

    QTest::newRow("installed skin") << "maid" << "" << QStringList{"keep", "link"};
    QTest::newRow("no such skin, still announced") << "nobody" << "" << QStringList{"keep", "link", "maid"};
    QTest::newRow("link in the store is removed, not followed") << "link" << "" << QStringList{"keep", "maid"};
    QTest::newRow("nothing is deleted through a link") << "link/victim" << "" << QStringList{"keep", "link", "maid"};
    QTest::newRow("parent component") << "../outside" << "无效的皮肤 id" << QStringList{"keep", "link", "maid"};
    QTest::newRow("absolute") << QString("/outside") << "无效的皮肤 id" << QStringList{"keep", "link", "maid"};
    QTest::newRow("empty") << "" << "无效的皮肤 id" << QStringList{"keep", "link", "maid"};
}

void TestSkins::deleteSkin()
{
    QFETCH(QString, id);
    QFETCH(QString, error);
    QFETCH(QStringList, storeAfter);

    const QString outside = m_dir->filePath("data/outside");
    putSkin(outside + "/victim", "victim");
    putSkin(store() + "/maid", "maid");
    putSkin(store() + "/keep", "keep");
    QVERIFY(QFile::link(outside, store() + "/link"));

    int announced = 0;
    const bridge::Answer answer = deleteCustomSkin(bridge::Call{"delete_custom_skin", "settings", {{"id", id}}}, [&] { ++announced; });
    QCOMPARE(answer.ok, error.isEmpty());
    QCOMPARE(answer.error, error);
    QCOMPARE(announced, error.isEmpty() ? 1 : 0);
    if (answer.ok)
        QVERIFY(answer.value.isNull());
    QCOMPARE(entriesOf(store()), storeAfter);
    QCOMPARE(filesBelow(outside), (QStringList{"victim/idle.png", "victim/skin.json"}));
}

void TestSkins::commandsAnnounceOnlySuccess()
{
    int announced = 0;
    const auto changed = [&] { ++announced; };
    const auto bytesArg = [](const QByteArray &bytes) {
        QJsonArray values;
        for (char c : bytes)
            values.append(int(quint8(c)));
        return QJsonObject{{"bytes", values}};
    };

    const QByteArray good = buildZip({{"skin.json", manifest("maid")}, {"idle.png", picture()}});
    const bridge::Answer imported = importSkinZipBytes(bridge::Call{"import_skin_zip_bytes", "settings", bytesArg(good)}, changed);
    QVERIFY2(imported.ok, qPrintable(imported.error));
    QCOMPARE(announced, 1);

    const QByteArray reserved = buildZip({{"skin.json", manifest("shiba")}, {"idle.png", picture()}});
    const bridge::Answer refused = importSkinZipBytes(bridge::Call{"import_skin_zip_bytes", "settings", bytesArg(reserved)}, changed);
    QCOMPARE(refused.error, "皮肤 id `shiba` 为内置保留名，请更换其他 id");
    QCOMPARE(announced, 1);

    const bridge::Answer listed = listCustomSkins(bridge::Call{"list_custom_skins", "pet", {}});
    QVERIFY(listed.ok);
    QCOMPARE(listed.value.toArray(), QJsonArray{imported.value});
    const QJsonObject package = imported.value.toObject();
    QCOMPARE(package.keys(), (QStringList{"assets", "id", "manifest"}));
    QCOMPARE(package.value("assets").toObject(), (QJsonObject{{"idle.png", dataAddress("image/png", picture())}}));
}

void TestSkins::importPathChoosesByKind_data()
{
    QTest::addColumn<QString>("name"); // what sits at the path, inside the temporary folder
    QTest::addColumn<QString>("error");

    QTest::newRow("archive with a capital extension") << "maid.ZIP" << "";
    QTest::newRow("folder") << "maid-folder" << "";
    QTest::newRow("other file") << "maid.txt" << "仅支持拖入文件夹或 .zip 压缩包";
    QTest::newRow("nothing there") << "absent" << "找不到指定的皮肤文件或目录";
    QTest::newRow("empty path") << "" << "找不到指定的皮肤文件或目录";
    QTest::newRow("folder without manifest") << "empty-folder" << "目录中缺少 skin.json";
    QTest::newRow("archive that is not one") << "fake.zip" << "无法打开 zip 文件: ";
}

void TestSkins::importPathChoosesByKind()
{
    QFETCH(QString, name);
    QFETCH(QString, error);

    const QByteArray archive = buildZip({{"skin.json", manifest("maid")}, {"idle.png", picture()}});
    putFile(m_dir->filePath("maid.ZIP"), archive);
    putFile(m_dir->filePath("maid.txt"), archive);
    putFile(m_dir->filePath("fake.zip"), "PK but not really");
    putSkin(m_dir->filePath("maid-folder"), "maid");
    QDir().mkpath(m_dir->filePath("empty-folder"));

    int announced = 0;
    const QString path = name.isEmpty() ? QString() : m_dir->filePath(name);
    const bridge::Answer answer = importSkinPath(bridge::Call{"import_skin_path", "settings", {{"path", path}}}, [&] { ++announced; });
    QVERIFY2(matchesError(answer.error, error), qPrintable(answer.error));
    QCOMPARE(announced, error.isEmpty() ? 1 : 0);
    QCOMPARE(entriesOf(store()), error.isEmpty() ? QStringList{"maid"} : QStringList{});
    if (error.isEmpty())
        QCOMPARE(answer.value.toObject().value("id").toString(), "maid");
}

void TestSkins::dataDirectoryErrorIsAnswered()
{
    putFile(m_dir->filePath("plain-file"), "x");
    qputenv("RUVO_DATA_DIR", m_dir->filePath("plain-file/data").toUtf8());
    const bridge::Answer listed = listCustomSkins(bridge::Call{"list_custom_skins", "pet", {}});
    QVERIFY(!listed.ok);
    QVERIFY2(listed.error.startsWith("创建数据目录失败: "), qPrintable(listed.error));

    // The data directory is there but the store folder cannot be made.
    qputenv("RUVO_DATA_DIR", dataDir().toUtf8());
    putFile(store(), "a file where the store folder belongs");
    const bridge::Answer blocked = listCustomSkins(bridge::Call{"list_custom_skins", "pet", {}});
    QVERIFY2(blocked.error.startsWith("创建皮肤目录失败: "), qPrintable(blocked.error));
}

QTEST_GUILESS_MAIN(TestSkins)
#include "tst_skins.moc"
