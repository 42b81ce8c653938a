// The shortcut syntax, the boss and quick-input roles, and what a pressed key does.
#include "platform/fake/FakeGlobalHotKeys.h"
#include "shortcuts/GlobalShortcuts.h"
#include "shortcuts/ShortcutSyntax.h"
#include "tray/BossToggle.h"

#include <QtTest>

using namespace ruvo;

namespace {

// Parses fixture text with the real parser and stops the whole run through qFatal if it fails, so
// a mistyped fixture cannot quietly turn into some other combination. The result is the value the
// fake service compares on deliver, on registerKey and in heldElsewhere.
QKeyCombination key(const char *text)
{
    auto parsed = shortcuts::parseShortcut(QString::fromUtf8(text));
    if (!parsed)
        qFatal("fixture shortcut %s does not parse", text);
    return *parsed;
}

// Writes down every step the actions take, in order.
struct RecordingDesktop final : tray::DesktopPort {
    // Each override appends one line, and tests compare the whole list, so both which calls happen
    // and their order count: for example, the sound stops before any window is hidden.
    QStringList steps;
    void show(const QString &label) override { steps << "show " + label; }
    void unminimize(const QString &label) override { steps << "unminimize " + label; }
    void focus(const QString &label) override { steps << "focus " + label; }
    void hideCompletely(const QString &label) override { steps << "hide " + label; }
    void stopAwakeningSound() override { steps << "stop sound"; }
    void emitAll(const QString &event, const QJsonValue &payload) override
    {
        // Only a boolean payload is written out, as "event true" or "event false". Any other
        // payload records the bare event name, which is how "ruvo:quick-input" appears with no
        // value.
        steps << (payload.isBool() ? QStringLiteral("%1 %2").arg(event, payload.toBool() ? "true" : "false") : event);
    }
};

// The host's wiring in miniature: a fake hot-key service, the two roles and the real actions.
struct Fixture {
    // Shared by both sides: roles reads and writes state.shortcuts, and the boss action flips
    // state.boss. Assertions on state therefore see what a key press changed.
    app::ManagedState state;
    platform::FakeGlobalHotKeys hotKeys;
    RecordingDesktop desktop;
    // Declared after state, hotKeys and desktop on purpose, because members are built in
    // declaration order and roles binds references to the first two at construction. The lambdas
    // capture this and only touch state.boss and desktop when a key fires. The first callback
    // serves the boss role and the second serves quick input.
    shortcuts::GlobalShortcuts roles{state.shortcuts, hotKeys,
                                     {[this] { tray::bossToggle(state.boss, desktop); },
                                      [this] { tray::quickInput(desktop); }}};
    // Each line that registerDefaults reports for a refused role lands here. An empty list means
    // both defaults were registered.
    QStringList errorLines;

    void registerDefaults()
    {
        // Start-up returns no result. A role whose key is refused is reported line by line through
        // the callback, and the other role still registers.
        roles.registerDefaults([this](const QString &line) { errorLines << line; });
    }
    // Both helpers go through the fake service, with the pressed flag true or false. A combination
    // the fake does not hold produces nothing, as updateMovesBothRoles relies on.
    void press(const char *text) { hotKeys.deliver(key(text), true); }
    void release(const char *text) { hotKeys.deliver(key(text), false); }
    static QString text(const std::optional<QKeyCombination> &slot)
    {
        // "(empty)" stands for a role that holds no key, so slot comparisons read as plain text.
        return slot ? shortcuts::shortcutText(*slot) : QStringLiteral("(empty)");
    }
    QString bossSlot()
    {
        // Each slot is read under its own mutex from state.shortcuts: bossLock for the boss slot,
        // quickLock for the quick slot.
        QMutexLocker l(&state.shortcuts.bossLock);
        return text(state.shortcuts.boss);
    }
    QString quickSlot()
    {
        QMutexLocker l(&state.shortcuts.quickLock);
        return text(state.shortcuts.quick);
    }
    // Keeps the fake's registration order, so a comparison against {"Ctrl+Alt+H", "Ctrl+Alt+J"}
    // also checks that boss is registered before quick.
    QStringList registered() const
    {
        QStringList texts;
        for (QKeyCombination c : hotKeys.registered)
            texts << shortcuts::shortcutText(c);
        return texts;
    }
};

// The exact steps of a boss press that hides: the sound stops, four windows are hidden, then the
// boss event carries true. kShowPet is the second press, which shows only the pet window and sends
// false.
const QStringList kHideAll{"stop sound", "hide pet", "hide pet-hud", "hide settings", "hide awakening", "ruvo:boss true"};
const QStringList kShowPet{"show pet", "ruvo:boss false"};

} // namespace

// QtTest pairs each slot with the "_data" slot of the same name and runs it once per row. The
// groups cover the syntax, start-up registration, what presses do, and update.
class TestShortcuts : public QObject {
    Q_OBJECT
private slots:
    void parsesTheSyntax_data();
    void parsesTheSyntax();
    void rejectsWithAReason_data();
    void rejectsWithAReason();

    void defaultsAreRegisteredAtStartUp();
    void aRefusedDefaultLeavesItsRoleEmpty_data();
    void aRefusedDefaultLeavesItsRoleEmpty();

    void bossKeyTwiceHidesAllThenShowsThePet();
    void quickKeyBringsThePetWithFocus();
    void releasesAndUnknownKeysDoNothing();

    void updateMovesBothRoles();
    void updateWithTheSameKeysRegistersThemAgain();
    void parseFailureTouchesNothing_data();
    void parseFailureTouchesNothing();
    void aRefusedKeyKeepsTheOldPair_data();
    void aRefusedKeyKeepsTheOldPair();
    void theTwoKeysCanSwapRoles();
};

// Each row gives input text and the text shortcutText writes for it. For example, "alt+CONTROL+h"
// reads back as "Ctrl+Alt+H": names match in any case and modifiers are written in a fixed order.
// "Meta+Win+Super+D" collapses to a single Super.
void TestShortcuts::parsesTheSyntax_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical");

    QTest::newRow("default boss") << "Ctrl+Alt+H" << "Ctrl+Alt+H";
    QTest::newRow("presets") << "Ctrl+Shift+B" << "Ctrl+Shift+B";
    QTest::newRow("single modifier") << "Alt+Q" << "Alt+Q";
    QTest::newRow("names in any case, any order") << "alt+CONTROL+h" << "Ctrl+Alt+H";
    QTest::newRow("blanks around the parts") << "  Ctrl + Alt + J " << "Ctrl+Alt+J";
    QTest::newRow("super and its other names") << "Meta+Win+Super+D" << "Super+D";
    QTest::newRow("CmdOrCtrl means Ctrl here") << "CmdOrCtrl+Shift+K" << "Ctrl+Shift+K";
    QTest::newRow("digit") << "Ctrl+1" << "Ctrl+1";
    QTest::newRow("F24") << "Shift+F24" << "Shift+F24";
    QTest::newRow("F-key alone") << "F9" << "F9";
    QTest::newRow("Space") << "Ctrl+space" << "Ctrl+Space";
    QTest::newRow("Return is Enter") << "Alt+Return" << "Alt+Enter";
    QTest::newRow("Esc") << "Ctrl+Esc" << "Ctrl+Escape";
    QTest::newRow("arrow by either name") << "Ctrl+ArrowLeft" << "Ctrl+Left";
    QTest::newRow("punctuation") << "Ctrl+Alt+/" << "Ctrl+Alt+/";
    QTest::newRow("punctuation by name") << "Ctrl+Backquote" << "Ctrl+`";
}

void TestShortcuts::parsesTheSyntax()
{
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    auto parsed = shortcuts::parseShortcut(text);
    // error() is only called when parsing failed, so the message is built only where it exists.
    QVERIFY2(parsed.ok(), qPrintable(parsed.ok() ? QString() : parsed.error()));
    QCOMPARE(shortcuts::shortcutText(*parsed), canonical);
    // The canonical text reads back as the same combination.
    auto again = shortcuts::parseShortcut(canonical);
    QVERIFY(again.ok());
    QVERIFY(*again == *parsed);
}

void TestShortcuts::rejectsWithAReason_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    // Error texts are compared exactly. Among function keys only F1 to F24 without a leading zero
    // pass, so F0, F25 and F01 are all unknown names. A shifted symbol such as "!" and a non-ASCII
    // letter are refused too.
    QTest::newRow("empty") << "" << "快捷键为空";
    QTest::newRow("blank") << "   " << "快捷键为空";
    QTest::newRow("nothing after the last plus") << "Ctrl+Alt+" << "最后一个 \"+\" 后缺少按键";
    QTest::newRow("empty part") << "Ctrl++H" << "\"+\" 之间缺少名称";
    QTest::newRow("modifiers only") << "Ctrl+Alt" << "缺少按键（只有修饰键）";
    QTest::newRow("two keys") << "Ctrl+A+B" << "只能有一个按键，却有 A 和 B";
    QTest::newRow("unknown name") << "Ctrl+Hyper+H" << "无法识别的按键: Hyper";
    QTest::newRow("F0") << "Ctrl+F0" << "无法识别的按键: F0";
    QTest::newRow("F25") << "Ctrl+F25" << "无法识别的按键: F25";
    QTest::newRow("F01") << "Ctrl+F01" << "无法识别的按键: F01";
    QTest::newRow("shifted punctuation") << "Ctrl+!" << "无法识别的按键: !";
    QTest::newRow("non-ASCII letter") << "Ctrl+é" << "无法识别的按键: é";
}

void TestShortcuts::rejectsWithAReason()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    auto parsed = shortcuts::parseShortcut(text);
    QVERIFY(!parsed.ok());
    QCOMPARE(parsed.error(), error);
}

// With nothing blocked, no line is reported, and the boss default Ctrl+Alt+H is registered before
// the quick default Ctrl+Alt+J.
void TestShortcuts::defaultsAreRegisteredAtStartUp()
{
    Fixture f;
    f.registerDefaults();
    QVERIFY(f.errorLines.isEmpty());
    QCOMPARE(f.registered(), (QStringList{"Ctrl+Alt+H", "Ctrl+Alt+J"}));
    QCOMPARE(f.bossSlot(), QStringLiteral("Ctrl+Alt+H"));
    QCOMPARE(f.quickSlot(), QStringLiteral("Ctrl+Alt+J"));
}

void TestShortcuts::aRefusedDefaultLeavesItsRoleEmpty_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("line");
    // The reported line names the role and its key, followed by the reason the fake service gives
    // for the refusal.
    QTest::newRow("boss") << "Ctrl+Alt+H" << "老板键 Ctrl+Alt+H 注册失败: held by another program";
    QTest::newRow("quick") << "Ctrl+Alt+J" << "AI狗头军师快捷键 Ctrl+Alt+J 注册失败: held by another program";
}

void TestShortcuts::aRefusedDefaultLeavesItsRoleEmpty()
{
    QFETCH(QString, held);
    QFETCH(QString, line);
    Fixture f;
    // heldElsewhere makes the fake refuse just this one combination, as another program holding it
    // would.
    f.hotKeys.heldElsewhere << key(held.toUtf8().constData());
    f.registerDefaults();
    QCOMPARE(f.errorLines, QStringList{line});
    // Only one of the two rows blocks the boss key. bossHeld picks which slot must read "(empty)"
    // and which role still answers a press.
    const bool bossHeld = held == "Ctrl+Alt+H";
    QCOMPARE(f.bossSlot(), QString(bossHeld ? "(empty)" : "Ctrl+Alt+H"));
    QCOMPARE(f.quickSlot(), QString(bossHeld ? "Ctrl+Alt+J" : "(empty)"));
    // The other role works all the same.
    f.press(bossHeld ? "Ctrl+Alt+J" : "Ctrl+Alt+H");
    QVERIFY(!f.desktop.steps.isEmpty());
}

void TestShortcuts::bossKeyTwiceHidesAllThenShowsThePet()
{
    Fixture f;
    f.registerDefaults();
    // The first press hides everything and sets state.boss.hidden. The second press shows the pet
    // and clears it again, so the key toggles on that flag.
    f.press("Ctrl+Alt+H");
    QCOMPARE(f.desktop.steps, kHideAll);
    QVERIFY(f.state.boss.hidden.load());
    f.desktop.steps.clear();
    f.press("Ctrl+Alt+H");
    QCOMPARE(f.desktop.steps, kShowPet);
    QVERIFY(!f.state.boss.hidden.load());
}

void TestShortcuts::quickKeyBringsThePetWithFocus()
{
    Fixture f;
    f.registerDefaults();
    f.press("Ctrl+Alt+J");
    // Quick input shows, unminimizes and focuses the pet, in that order, and then sends its event
    // without a boolean. It leaves the boss flag alone.
    QCOMPARE(f.desktop.steps, (QStringList{"show pet", "unminimize pet", "focus pet", "ruvo:quick-input"}));
    QVERIFY(!f.state.boss.hidden.load());
}

void TestShortcuts::releasesAndUnknownKeysDoNothing()
{
    Fixture f;
    f.registerDefaults();
    // Releases arrive with pressed false and must trigger no action.
    f.release("Ctrl+Alt+H");
    f.release("Ctrl+Alt+J");
    // A key the service reports although no role holds it (e.g. left over from an update).
    QVERIFY(f.hotKeys.registerKey(key("Ctrl+Alt+K")).ok());
    f.press("Ctrl+Alt+K");
    QVERIFY(f.desktop.steps.isEmpty());
    QVERIFY(!f.state.boss.hidden.load());
}

void TestShortcuts::updateMovesBothRoles()
{
    Fixture f;
    f.registerDefaults();
    // update takes both keys as text and parses them itself. The boss slot and the quick slot are
    // then read back as canonical text.
    QVERIFY(f.roles.update("Ctrl+Shift+B", "Alt+W").ok());
    QCOMPARE(f.registered(), (QStringList{"Ctrl+Shift+B", "Alt+W"}));
    QCOMPARE(f.bossSlot(), QStringLiteral("Ctrl+Shift+B"));
    QCOMPARE(f.quickSlot(), QStringLiteral("Alt+W"));

    // After the move the old boss key is no longer held, so the fake drops its press.
    f.press("Ctrl+Alt+H"); // no longer registered: the service reports nothing
    QVERIFY(f.desktop.steps.isEmpty());
    f.press("Ctrl+Shift+B");
    QCOMPARE(f.desktop.steps, kHideAll);
}

void TestShortcuts::updateWithTheSameKeysRegistersThemAgain()
{
    Fixture f;
    f.registerDefaults();
    // Clearing the log isolates the calls that update makes: "-" unregisters and "+" registers.
    // Both old keys go before either new one is registered, so reusing a key never meets it still
    // held.
    f.hotKeys.log.clear();
    QVERIFY(f.roles.update("Ctrl+Alt+H", "Ctrl+Alt+J").ok());
    QCOMPARE(f.hotKeys.log, (QStringList{"-Ctrl+Alt+H", "-Ctrl+Alt+J", "+Ctrl+Alt+H", "+Ctrl+Alt+J"}));
    QCOMPARE(f.bossSlot(), QStringLiteral("Ctrl+Alt+H"));
    QCOMPARE(f.quickSlot(), QStringLiteral("Ctrl+Alt+J"));
}

void TestShortcuts::parseFailureTouchesNothing_data()
{
    QTest::addColumn<QString>("bossKey");
    QTest::addColumn<QString>("quickKey");
    QTest::addColumn<QString>("error");
    // The error is a prefix for the role, the input in brackets, and the parser's reason. When
    // both inputs are bad only boss is reported, because boss is parsed first.
    QTest::newRow("boss names no key") << "Ctrl+Alt+" << "Alt+W"
                                       << "解析老板键失败 [Ctrl+Alt+]: 最后一个 \"+\" 后缺少按键";
    QTest::newRow("quick unknown") << "Ctrl+Shift+B" << "Ctrl+Nope"
                                   << "解析快捷输入键失败 [Ctrl+Nope]: 无法识别的按键: Nope";
    QTest::newRow("both bad: boss reported") << "" << "" << "解析老板键失败 []: 快捷键为空";
}

void TestShortcuts::parseFailureTouchesNothing()
{
    QFETCH(QString, bossKey);
    QFETCH(QString, quickKey);
    QFETCH(QString, error);
    Fixture f;
    f.registerDefaults();
    f.hotKeys.log.clear();
    auto updated = f.roles.update(bossKey, quickKey);
    QVERIFY(!updated.ok());
    QCOMPARE(updated.error(), error);
    // An empty log shows that both keys are parsed before any key is unregistered. A parse failure
    // therefore leaves the old pair registered and working.
    QVERIFY(f.hotKeys.log.isEmpty());
    QCOMPARE(f.bossSlot(), QStringLiteral("Ctrl+Alt+H"));
    QCOMPARE(f.quickSlot(), QStringLiteral("Ctrl+Alt+J"));
    f.press("Ctrl+Alt+H");
    QCOMPARE(f.desktop.steps, kHideAll);
}

void TestShortcuts::aRefusedKeyKeepsTheOldPair_data()
{
    QTest::addColumn<QString>("bossKey");
    QTest::addColumn<QString>("quickKey");
    QTest::addColumn<QString>("heldElsewhere");
    QTest::addColumn<QString>("error");
    // In the third row nothing is blocked: boss registers Ctrl+Shift+B, then quick asks for the
    // same key, and the fake refuses it as already registered.
    QTest::newRow("boss held elsewhere") << "Super+D" << "Alt+W" << "Super+D"
                                         << "注册老板键失败 [Super+D]: held by another program";
    QTest::newRow("quick held elsewhere") << "Ctrl+Shift+B" << "Alt+W" << "Alt+W"
                                          << "注册快捷输入键失败 [Alt+W]: held by another program";
    QTest::newRow("both the same key") << "Ctrl+Shift+B" << "Ctrl+Shift+B" << ""
                                       << "注册快捷输入键失败 [Ctrl+Shift+B]: already registered";
}

void TestShortcuts::aRefusedKeyKeepsTheOldPair()
{
    QFETCH(QString, bossKey);
    QFETCH(QString, quickKey);
    QFETCH(QString, heldElsewhere);
    QFETCH(QString, error);
    Fixture f;
    f.registerDefaults();
    // An empty column means no combination is blocked for this row.
    if (!heldElsewhere.isEmpty())
        f.hotKeys.heldElsewhere << key(heldElsewhere.toUtf8().constData());
    auto updated = f.roles.update(bossKey, quickKey);
    QVERIFY(!updated.ok());
    QCOMPARE(updated.error(), error);
    // Nothing half-done: the old keys are registered again and still act, the new ones do not.
    QCOMPARE(f.registered(), (QStringList{"Ctrl+Alt+H", "Ctrl+Alt+J"}));
    QCOMPARE(f.bossSlot(), QStringLiteral("Ctrl+Alt+H"));
    QCOMPARE(f.quickSlot(), QStringLiteral("Ctrl+Alt+J"));
    f.press("Ctrl+Shift+B");
    QVERIFY(f.desktop.steps.isEmpty());
    f.press("Ctrl+Alt+H");
    QCOMPARE(f.desktop.steps, kHideAll);
    // The next update starts from there.
    QVERIFY(f.roles.update("Ctrl+Shift+B", "Alt+Q").ok());
    QCOMPARE(f.registered(), (QStringList{"Ctrl+Shift+B", "Alt+Q"}));
}

void TestShortcuts::theTwoKeysCanSwapRoles()
{
    Fixture f;
    f.registerDefaults();
    // Swapping works because both old keys are unregistered before either new one is registered,
    // as the log order in updateWithTheSameKeysRegistersThemAgain shows.
    QVERIFY(f.roles.update("Ctrl+Alt+J", "Ctrl+Alt+H").ok());
    QCOMPARE(f.bossSlot(), QStringLiteral("Ctrl+Alt+J"));
    QCOMPARE(f.quickSlot(), QStringLiteral("Ctrl+Alt+H"));
    f.press("Ctrl+Alt+J");
    QCOMPARE(f.desktop.steps, kHideAll);
}

// Runs the tests with a QCoreApplication and no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestShortcuts)
#include "tst_shortcuts.moc"
