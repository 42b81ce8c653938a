// The secret commands against a real Secret Service (GNOME Keyring on a private session bus)
// and against a session where no Secret Service answers. tst_secrets.sh runs this twice and
// says which of the two it is in RUVO_SECRET_SERVICE.
#include "os/Secrets.h"
#include "platform/SecretStore.h"

#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>
#include <QtTest>

using namespace ruvo;
using bridge::Answer;

namespace {

// Runs one command and waits for its single answer.
template <typename Start>
Answer answerOf(Start start)
{
    Answer answer{false, {}, QStringLiteral("<no answer>")};
    int replies = 0;
    QEventLoop loop;
    start([&](Answer a) {
        answer = std::move(a);
        ++replies;
        loop.quit();
    });
    if (replies == 0) {
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QTest::qWait(20); // a second answer would show up here
    if (replies != 1)
        return Answer{false, {}, QStringLiteral("<%1 answers>").arg(replies)};
    return answer;
}

QString describe(const Answer &a)
{
    if (!a.ok)
        return "error: " + a.error;
    return a.value.isNull() ? QStringLiteral("null") : "text: " + a.value.toString();
}

} // namespace

class TestSecrets : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    // With the Secret Service
    void saveReadOverwriteRemove();
    void neverSavedKeyIsNull();
    void keysAreSeparateAndTextSurvivesIntact();
    void answersComeInCallOrder();
    void lockedStoreIsAnErrorNotAMissingKey(); // locks the keyring: keep it last of this run

    // Without any Secret Service
    void unreadableStoreIsAnErrorNotAMissingKey();

private:
    Answer save(const QString &key, const QString &value)
    {
        return answerOf([&](bridge::Reply r) { os::saveSecret(*m_store, key, value, r); });
    }
    Answer get(const QString &key)
    {
        return answerOf([&](bridge::Reply r) { os::getSecret(*m_store, key, r); });
    }
    Answer remove(const QString &key)
    {
        return answerOf([&](bridge::Reply r) { os::removeSecret(*m_store, key, r); });
    }

    QString m_mode;
    std::unique_ptr<platform::SecretStore> m_store;
};

void TestSecrets::initTestCase()
{
    m_mode = qEnvironmentVariable("RUVO_SECRET_SERVICE");
    QVERIFY2(m_mode == "keyring" || m_mode == "none", "run through tst_secrets.sh, which starts the D-Bus sessions");
    m_store = platform::createSecretStore(os::SecretService);
}

// Each run covers the cases of its own session and skips the others.
#define REQUIRE_STORE(available)                                                                    \
    if ((m_mode == "keyring") != (available))                                                       \
        QSKIP((available) ? "needs the Secret Service (the other run has it)"                       \
                          : "needs a session without a Secret Service (the other run has it)");

void TestSecrets::saveReadOverwriteRemove()
{
    REQUIRE_STORE(true)
    QCOMPARE(describe(save("llm_api_key", "sk-first")), QStringLiteral("null"));
    QCOMPARE(describe(get("llm_api_key")), QStringLiteral("text: sk-first"));
    QCOMPARE(describe(save("llm_api_key", "sk-second")), QStringLiteral("null"));
    QCOMPARE(describe(get("llm_api_key")), QStringLiteral("text: sk-second"));
    QCOMPARE(describe(remove("llm_api_key")), QStringLiteral("null"));
    QCOMPARE(describe(get("llm_api_key")), QStringLiteral("null"));
    QCOMPARE(describe(remove("llm_api_key")), QStringLiteral("null")); // nothing left: still null
}

void TestSecrets::neverSavedKeyIsNull()
{
    REQUIRE_STORE(true)
    QCOMPARE(describe(get("vault_master_key_v1")), QStringLiteral("null"));
}

void TestSecrets::keysAreSeparateAndTextSurvivesIntact()
{
    REQUIRE_STORE(true)
    const QString unicode = QStringLiteral("钥匙🔑 with spaces, \"quotes\" and\nnew lines");
    QCOMPARE(describe(save("a", unicode)), QStringLiteral("null"));
    QCOMPARE(describe(save("b", "")), QStringLiteral("null"));
    QCOMPARE(describe(get("a")), "text: " + unicode);
    QCOMPARE(describe(get("b")), QStringLiteral("text: "));
    QVERIFY(remove("a").ok && remove("b").ok);
}

void TestSecrets::answersComeInCallOrder()
{
    REQUIRE_STORE(true)
    // A page may save and read back without waiting in between: the read must see the save.
    QStringList answers;
    QEventLoop loop;
    os::saveSecret(*m_store, "order", "v1", [&](Answer a) { answers << "save " + describe(a); });
    os::getSecret(*m_store, "order", [&](Answer a) { answers << "get " + describe(a); });
    os::removeSecret(*m_store, "order", [&](Answer a) { answers << "remove " + describe(a); });
    os::getSecret(*m_store, "order", [&](Answer a) {
        answers << "get " + describe(a);
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    QCOMPARE(answers, (QStringList{"save null", "get text: v1", "remove null", "get null"}));
}

void TestSecrets::lockedStoreIsAnErrorNotAMissingKey()
{
    REQUIRE_STORE(true)
    QCOMPARE(describe(save("vault_master_key_v1", "k1")), QStringLiteral("null"));
    // Lock every collection, as a screen lock or the user's "lock keyring" does.
    QDBusInterface service("org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service");
    const QVariant collections = QDBusInterface("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                "org.freedesktop.DBus.Properties")
                                     .call("Get", "org.freedesktop.Secret.Service", "Collections")
                                     .arguments()
                                     .value(0);
    const auto paths = qdbus_cast<QList<QDBusObjectPath>>(collections.value<QDBusVariant>().variant());
    QVERIFY(!paths.isEmpty());
    const QDBusMessage locked = service.call("Lock", QVariant::fromValue(paths));
    QVERIFY2(locked.type() == QDBusMessage::ReplyMessage, qPrintable(locked.errorMessage()));

    // The keyring hides the locked entry, so the store's own lookup finds nothing; the answer
    // must say why instead.
    QCOMPARE(describe(get("vault_master_key_v1")), QStringLiteral("error: 读取系统凭据库失败: 凭据库已锁定，请先解锁"));
    QCOMPARE(describe(get("never_saved")), QStringLiteral("null"));
}

void TestSecrets::unreadableStoreIsAnErrorNotAMissingKey()
{
    REQUIRE_STORE(false)
    const Answer read = get("vault_master_key_v1");
    QVERIFY2(!read.ok, qPrintable(describe(read)));
    QVERIFY2(read.error.startsWith("读取系统凭据库失败: "), qPrintable(read.error));
    QVERIFY2(read.error.size() > QString("读取系统凭据库失败: ").size(), "the store's own message is missing");

    QCOMPARE(describe(save("llm_api_key", "sk-x")), QStringLiteral("error: 写入系统凭据库失败"));
    QCOMPARE(describe(remove("llm_api_key")), QStringLiteral("null"));
}

QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"
