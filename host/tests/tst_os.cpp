// Exports into Downloads, web addresses, the XDG autostart entry and revealing a file.
#include "os/AwakeningWindow.h"
#include "os/Exports.h"
#include "os/ExternalUrl.h"
#include "platform/linux/DesktopEntry.h"
#include "platform/linux/FreedesktopFileReveal.h"
#include "platform/linux/XdgAutostart.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace ruvo;

namespace {

// Returns the marker text "<missing>" when the file cannot be opened, so a comparison can tell a
// missing file from one that exists but is empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Test helper that plants a file at any path, including one where the code under test expects a
// folder, as the failure tests do with Downloads and config/autostart.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are created first. For example, root/config/autostart as a file needs
    // root/config to exist before the open can succeed.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Stands in for Nautilus & co. on the test's private session bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Each ShowItems call appends its whole URI list as one entry, so size() counts calls rather
    // than files.
    QList<QStringList> shown;
public slots:
    // Exported through ExportAllSlots, this slot answers the ShowItems method of the FileManager1
    // interface. The startup id is ignored because the tests only check which URIs arrive.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId);
        shown << uris;
    }
};

// Each slot ending in _data fills rows for the slot of the same name without the suffix, and
// QtTest runs that slot once per row.
class TestOs : public QObject {
    Q_OBJECT
private slots:
    void exportKeepsOnlyTheLastComponent_data();
    void exportKeepsOnlyTheLastComponent();
    void exportWritesIntoDownloads();
    void exportReplacesAnExistingFile();
    void exportFailureNamesTheWrite();
    void exportRefusesNamesWithoutAFile_data();
    void exportRefusesNamesWithoutAFile();
    void base64NeedsTheStandardAlphabetAndPadding_data();
    void base64NeedsTheStandardAlphabetAndPadding();

    void onlyWebAndMailAddressesOpen_data();
    void onlyWebAndMailAddressesOpen();

    void autostartEntryPathFollowsXdg_data();
    void autostartEntryPathFollowsXdg();
    void execArgumentIsQuotedAndEscaped_data();
    void execArgumentIsQuotedAndEscaped();
    void hiddenEntries_data();
    void hiddenEntries();
    void autostartTurnsOnAndOff();
    void autostartReportsWhatCouldNotBeDone();

    void revealAsksTheFileManager();
    void revealFallsBackToTheFolder();

    void awakeningSoundMutedOnlyByOne_data();
    void awakeningSoundMutedOnlyByOne();
};

// Both '/' and '\' count as separators, and a leading drive letter with its colon is dropped. So
// "D:notes.txt" gives "notes.txt", while a colon after other text, as in the last row, stays part
// of the name.
void TestOs::exportKeepsOnlyTheLastComponent_data()
{
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "周报 第3周.txt" << "周报 第3周.txt";
    QTest::newRow("relative folders") << "a/b/report.html" << "report.html";
    QTest::newRow("climbing out") << "../../.bashrc" << ".bashrc";
    QTest::newRow("absolute") << "/etc/cron.d/job" << "job";
    QTest::newRow("windows folders") << R"(..\..\Startup\run.bat)" << "run.bat";
    QTest::newRow("windows drive and folders") << R"(C:\Users\me\deck.pptx)" << "deck.pptx";
    QTest::newRow("drive without folder") << "D:notes.txt" << "notes.txt";
    QTest::newRow("mixed separators") << R"(a\b/c\d.json)" << "d.json";
    QTest::newRow("a colon later is kept") << "会议: 纪要.txt" << "会议: 纪要.txt";
}

void TestOs::exportKeepsOnlyTheLastComponent()
{
    QFETCH(QString, filename);
    QFETCH(QString, name);
    QCOMPARE(os::exportFileName(filename), name);
}

void TestOs::exportWritesIntoDownloads()
{
    // The launcher gives us a fresh HOME without a user-dirs file: Downloads is ~/Downloads,
    // created on the first export.
    const QString downloads = QDir(qEnvironmentVariable("HOME")).filePath("Downloads");
    // The folder must equal HOME/Downloads and must not exist yet, so the later checks prove that
    // saveExport creates it.
    QCOMPARE(os::exportFolder(), downloads);
    QVERIFY(!QFileInfo::exists(downloads));

    // The name climbs two levels out of Downloads. Only its last component may be used, so the
    // file lands in Downloads and no "outside" folder appears under HOME.
    auto saved = os::saveExport(os::exportFolder(), "../../outside/简历.html", QByteArray("<p>你好</p>"));
    // error() is only read when the result failed, so the message argument never asks a successful
    // result for its error.
    QVERIFY2(saved.ok(), qPrintable(saved.ok() ? QString() : saved.error()));
    QCOMPARE(*saved, QDir(downloads).filePath("简历.html"));
    QCOMPARE(readAll(*saved), QByteArray("<p>你好</p>"));
    QVERIFY(!QFileInfo::exists(QDir(qEnvironmentVariable("HOME")).filePath("outside")));
}

void TestOs::exportReplacesAnExistingFile()
{
    QTemporaryDir root;
    const QString folder = root.filePath("Downloads");
    auto first = os::saveExport(folder, "deck.pptx", QByteArray("old content"));
    QVERIFY(first.ok());
    // The second save must return the same path as the first and replace the content. The shorter
    // "new" over "old content" shows that no old bytes are left behind.
    auto second = os::saveExport(folder, "deck.pptx", QByteArray("new"));
    QVERIFY(second.ok());
    QCOMPARE(*second, *first);
    QCOMPARE(readAll(*second), QByteArray("new"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"deck.pptx"}); // no temporary left
}

// A plain file occupies the Downloads path, so the write cannot succeed. The error must start with
// the fixed write-failure prefix, and the size check requires the underlying reason to follow it.
void TestOs::exportFailureNamesTheWrite()
{
    QTemporaryDir root;
    writeFile(root.filePath("Downloads"), "a file where the folder should be");
    auto saved = os::saveExport(root.filePath("Downloads"), "deck.pptx", QByteArray("x"));
    QVERIFY(!saved.ok());
    QVERIFY2(saved.error().startsWith("写入文件失败: "), qPrintable(saved.error()));
    QVERIFY(saved.error().size() > QString("写入文件失败: ").size());
}

// Each row reduces to no file name at all: empty, a trailing slash, a parent step or a bare dot.
void TestOs::exportRefusesNamesWithoutAFile_data()
{
    QTest::addColumn<QString>("filename");
    QTest::newRow("empty") << "";
    QTest::newRow("folder only") << "reports/";
    QTest::newRow("parent") << "a/..";
    QTest::newRow("dot") << ".";
}

void TestOs::exportRefusesNamesWithoutAFile()
{
    QFETCH(QString, filename);
    QTemporaryDir root;
    auto saved = os::saveExport(root.path(), filename, QByteArray("x"));
    QVERIFY(!saved.ok());
    QVERIFY2(saved.error().startsWith("写入文件失败: "), qPrintable(saved.error()));
    // Besides returning an error, a refused name must leave the target folder without any new
    // entry.
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// The rows require the standard alphabet with '+' and '/', '=' padding only at the end and a
// length that is a multiple of 4. Error positions are 1-based: in "aGVs!G8=" the '!' is character
// 5. In "a===" the first '=' at position 2 is rejected, because padding may not start there.
void TestOs::base64NeedsTheStandardAlphabetAndPadding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes"); // empty with an error
    QTest::addColumn<QString>("error");
    QTest::newRow("padded") << "aGVsbG8=" << QByteArray("hello") << "";
    QTest::newRow("two pad") << "aGk=" << QByteArray("hi") << "";
    QTest::newRow("no pad needed") << "YWJj" << QByteArray("abc") << "";
    QTest::newRow("empty") << "" << QByteArray() << "";
    QTest::newRow("plus and slash") << "+/8=" << QByteArray("\xfb\xff", 2) << "";
    QTest::newRow("missing padding") << "aGVsbG8" << QByteArray() << "长度 7 不是 4 的倍数（缺少填充）";
    QTest::newRow("url-safe alphabet") << "-_8=" << QByteArray() << "第 1 个字符 '-' 不是 Base64 字符";
    QTest::newRow("character outside") << "aGVs!G8=" << QByteArray() << "第 5 个字符 '!' 不是 Base64 字符";
    QTest::newRow("line break") << "aGVs\nbG8=" << QByteArray() << "第 5 个字符 '\n' 不是 Base64 字符";
    QTest::newRow("pad in the middle") << "aG=sbG8=" << QByteArray() << "第 3 个字符 '=' 不是 Base64 字符";
    QTest::newRow("three pads") << "a===" << QByteArray() << "第 2 个字符 '=' 不是 Base64 字符";
}

void TestOs::base64NeedsTheStandardAlphabetAndPadding()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    auto decoded = os::decodeBase64(text);
    // An empty error column selects the success branch. Otherwise the message must match the
    // expected text exactly.
    if (error.isEmpty()) {
        QVERIFY2(decoded.ok(), qPrintable(decoded.ok() ? QString() : decoded.error()));
        QCOMPARE(*decoded, bytes);
    } else {
        QVERIFY(!decoded.ok());
        QCOMPARE(decoded.error(), error);
    }
}

void TestOs::onlyWebAndMailAddressesOpen_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << "https://example.com/jobs?id=1" << true;
    QTest::newRow("http upper case") << "HTTP://EXAMPLE.COM" << true;
    QTest::newRow("quotes and ampersand") << R"(https://example.com/s?q="a'b"&x=1;echo)" << true;
    QTest::newRow("mailto") << "mailto:hr@example.com?subject=面试" << true;
    QTest::newRow("blanks around") << "  https://example.com  " << true;
    QTest::newRow("file") << "file:///usr/bin/xterm" << false;
    QTest::newRow("desktop file path") << "/usr/share/applications/xterm.desktop" << false;
    QTest::newRow("relative path") << "evil.desktop" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("custom handler") << "steam://run/1" << false;
    QTest::newRow("smb") << "smb://host/share" << false;
    QTest::newRow("http without host") << "http:///etc/passwd" << false;
    QTest::newRow("empty mailto") << "mailto:" << false;
    QTest::newRow("empty") << "" << false;
}

void TestOs::onlyWebAndMailAddressesOpen()
{
    QFETCH(QString, text);
    QFETCH(bool, opens);
    const auto url = os::openableUrl(text);
    QCOMPARE(url.has_value(), opens);
    // When a URL is returned, it must also be a valid QUrl, not just present.
    if (opens)
        QVERIFY(url->isValid());
}

// XDG_CONFIG_HOME is used only when it is absolute; otherwise the path falls back to HOME/.config.
// When both are empty, the result is an empty path rather than a guess.
void TestOs::autostartEntryPathFollowsXdg_data()
{
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("path");
    QTest::newRow("XDG_CONFIG_HOME") << "/cfg" << "/home/me" << "/cfg/autostart/com.ruvo.pet.desktop";
    QTest::newRow("unset") << "" << "/home/me" << "/home/me/.config/autostart/com.ruvo.pet.desktop";
    QTest::newRow("relative is ignored") << "cfg" << "/home/me" << "/home/me/.config/autostart/com.ruvo.pet.desktop";
    QTest::newRow("nothing known") << "" << "" << "";
}

void TestOs::autostartEntryPathFollowsXdg()
{
    QFETCH(QString, xdg);
    QFETCH(QString, home);
    QFETCH(QString, path);
    QCOMPARE(platform::xdg::autostartEntryPath(xdg, home), path);
}

void TestOs::execArgumentIsQuotedAndEscaped_data()
{
    // The right column is the text as it stands in the file: Exec quoting first, then the
    // key file's own escapes (so a backslash of the quoting is written twice).
    QTest::addColumn<QString>("path");
    // Worked example for the backslash row: Exec quoting turns one backslash into two, and
    // key-file escaping doubles each of those, which gives four. '$' and '`' get one backslash
    // from Exec quoting, which the key file then doubles. '%' is doubled as a field-code escape,
    // and a newline becomes the key file's \n escape.
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "/opt/ruvo/ruvo-pet" << R"("/opt/ruvo/ruvo-pet")";
    QTest::newRow("spaces") << "/home/me/My Apps/ruvo pet" << R"("/home/me/My Apps/ruvo pet")";
    QTest::newRow("double quote") << R"(/opt/a"b/ruvo)" << R"("/opt/a\\"b/ruvo")";
    QTest::newRow("single quote") << "/opt/it's/ruvo" << R"("/opt/it's/ruvo")";
    QTest::newRow("dollar") << "/opt/$HOME/ruvo" << R"("/opt/\\$HOME/ruvo")";
    QTest::newRow("backtick") << "/opt/`id`/ruvo" << R"("/opt/\\`id\\`/ruvo")";
    QTest::newRow("backslash") << R"(/opt/back\slash)" << R"("/opt/back\\\\slash")";
    QTest::newRow("percent") << "/opt/100%u/ruvo" << R"("/opt/100%%u/ruvo")";
    QTest::newRow("line break") << "/opt/two\nlines" << R"("/opt/two\nlines")";
    QTest::newRow("chinese") << "/opt/砚川工伴/ruvo-pet" << R"("/opt/砚川工伴/ruvo-pet")";
}

void TestOs::execArgumentIsQuotedAndEscaped()
{
    QFETCH(QString, path);
    QFETCH(QString, value);
    QCOMPARE(platform::xdg::execArgument(path), value);
}

// The rows append lines to the generated entry, so the appended lines fall into the entry's last
// group. Hidden=true counts only in the main group, with blanks around '=' allowed and comment
// lines ignored. The unchanged entry must itself not be hidden.
void TestOs::hiddenEntries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hidden");
    const QString entry = platform::xdg::autostartEntry("/opt/ruvo-pet");
    QTest::newRow("ours") << entry << false;
    QTest::newRow("hidden by the session") << entry + "Hidden=true\n" << true;
    QTest::newRow("blanks around =") << entry + "Hidden = true\n" << true;
    QTest::newRow("hidden false") << entry + "Hidden=false\n" << false;
    QTest::newRow("in another group") << entry + "[Desktop Action x]\nHidden=true\n" << false;
    QTest::newRow("commented out") << entry + "# Hidden=true\n" << false;
}

void TestOs::hiddenEntries()
{
    QFETCH(QString, text);
    QFETCH(bool, hidden);
    QCOMPARE(platform::xdg::isHiddenEntry(text), hidden);
}

void TestOs::autostartTurnsOnAndOff()
{
    QTemporaryDir root;
    const QString entry = root.filePath("config/autostart/com.ruvo.pet.desktop");
    // The lambda supplies the executable path when it is needed. Its space must come out quoted in
    // Exec, followed by --silent.
    platform::XdgAutostart autostart(entry, [] { return QStringLiteral("/opt/My Apps/ruvo-pet"); });

    QVERIFY(!autostart.isEnabled());
    // The bool reports whether the file was actually written or removed. With no file present,
    // turning autostart off succeeds and reports false.
    auto off = autostart.setEnabled(false); // nothing to remove
    QVERIFY(off.ok() && !*off);

    auto on = autostart.setEnabled(true);
    QVERIFY(on.ok() && *on);
    QVERIFY(autostart.isEnabled());
    const QString text = QString::fromUtf8(readAll(entry));
    QVERIFY2(text.startsWith("[Desktop Entry]\n"), qPrintable(text));
    QVERIFY2(text.contains("\nExec=\"/opt/My Apps/ruvo-pet\" --silent\n"), qPrintable(text));
    QVERIFY(text.contains("\nType=Application\n"));

    // The desktop's own switch for autostart entries.
    writeFile(entry, (text + "Hidden=true\n").toUtf8());
    // A Hidden=true entry counts as disabled even though the file exists. setEnabled(true) must
    // rewrite it so that isEnabled is true again.
    QVERIFY(!autostart.isEnabled());
    QVERIFY(autostart.setEnabled(true).ok());
    QVERIFY(autostart.isEnabled());

    off = autostart.setEnabled(false);
    QVERIFY(off.ok() && *off);
    QVERIFY(!QFileInfo::exists(entry));
    QVERIFY(!autostart.isEnabled());
}

// Two failure kinds are expected. A blocked folder gives a successful result holding false. An
// empty executable path gives an error, and in that case nothing is created on disk.
void TestOs::autostartReportsWhatCouldNotBeDone()
{
    QTemporaryDir root;
    writeFile(root.filePath("config/autostart"), "a file where the folder should be");
    platform::XdgAutostart blocked(root.filePath("config/autostart/com.ruvo.pet.desktop"),
                                   [] { return QStringLiteral("/opt/ruvo-pet"); });
    auto on = blocked.setEnabled(true);
    QVERIFY(on.ok());
    QVERIFY(!*on);
    QVERIFY(!blocked.isEnabled());

    platform::XdgAutostart nowhere(root.filePath("autostart/x.desktop"), [] { return QString(); });
    auto unknown = nowhere.setEnabled(true);
    QVERIFY(!unknown.ok());
    QVERIFY(!unknown.error().isEmpty());
    QVERIFY(!QFileInfo::exists(root.filePath("autostart")));
}

void TestOs::revealAsksTheFileManager()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY2(bus.isConnected(), "needs the private session bus of tst_os.sh");
    FakeFileManager manager;
    // The object is registered before the service name, so the path already answers once the name
    // becomes visible on the bus.
    QVERIFY(bus.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService("org.freedesktop.FileManager1"));

    QList<QUrl> fallback;
    // The bus comes from a factory and the folder opener is a callback, so the test can record
    // fallbacks without launching anything.
    platform::FreedesktopFileReveal reveal([&] { return bus; }, [&](const QUrl &folder) { fallback << folder; });
    reveal.reveal("/tmp/下载/周报 1.html");
    // The D-Bus call is asynchronous, so the test waits with QTRY. The URI must be the file URL
    // string of the path, including its space and non-ASCII characters.
    QTRY_COMPARE(manager.shown.size(), 1);
    QCOMPARE(manager.shown.at(0), QStringList{QUrl::fromLocalFile("/tmp/下载/周报 1.html").toString()});
    // The pause gives a fallback that must not happen the chance to show up.
    QTest::qWait(100);
    QVERIFY(fallback.isEmpty());

    // Unregistering here matters because the next test checks that no FileManager1 service is on
    // the bus.
    bus.unregisterService("org.freedesktop.FileManager1");
    bus.unregisterObject("/org/freedesktop/FileManager1");
}

void TestOs::revealFallsBackToTheFolder()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY2(bus.isConnected(), "needs the private session bus of tst_os.sh");
    QVERIFY(!bus.interface()->isServiceRegistered("org.freedesktop.FileManager1"));

    QList<QUrl> fallback;
    platform::FreedesktopFileReveal reveal([&] { return bus; }, [&](const QUrl &folder) { fallback << folder; });
    reveal.reveal("/tmp/exports/deck.pptx");
    // With no file manager on the bus, the fallback arrives asynchronously and receives the parent
    // folder, not the file.
    QTRY_COMPARE(fallback.size(), 1);
    QCOMPARE(fallback.at(0), QUrl::fromLocalFile("/tmp/exports"));

    // Without any session bus the folder opens at once.
    platform::FreedesktopFileReveal offline([] { return QDBusConnection(QStringLiteral("not connected")); },
                                            [&](const QUrl &folder) { fallback << folder; });
    offline.reveal("/tmp/exports/deck.pptx");
    // A connection that is not connected triggers the fallback synchronously, so the count is
    // compared without waiting.
    QCOMPARE(fallback.size(), 2);
}

// The games' mute flag silences the start-up and replay sounds only when it is exactly "1".
void TestOs::awakeningSoundMutedOnlyByOne_data()
{
    // The optional separates an absent value from an empty string. Only the exact text "1" mutes:
    // no trimming, unquoting or boolean parsing is expected.
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<bool>("muted");
    QTest::newRow("1") << std::optional<QString>(QStringLiteral("1")) << true;
    QTest::newRow("absent") << std::optional<QString>() << false;
    QTest::newRow("0") << std::optional<QString>(QStringLiteral("0")) << false;
    QTest::newRow("true") << std::optional<QString>(QStringLiteral("true")) << false;
    QTest::newRow("quoted 1") << std::optional<QString>(QStringLiteral("\"1\"")) << false;
    QTest::newRow("blank around") << std::optional<QString>(QStringLiteral(" 1")) << false;
    QTest::newRow("empty") << std::optional<QString>(QString()) << false;
}

void TestOs::awakeningSoundMutedOnlyByOne()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(bool, muted);
    QCOMPARE(os::soundMutedBy(stored), muted);
}

// QTEST_GUILESS_MAIN uses QCoreApplication, which gives the event loop and D-Bus without a
// display. The moc include that follows is needed because both Q_OBJECT classes are declared in
// this .cpp.
QTEST_GUILESS_MAIN(TestOs)
#include "tst_os.moc"
