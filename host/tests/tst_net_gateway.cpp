// The model gateway's commands against the stand-in model service (e2e/fixtures/model-server.mjs)
// on the loopback, with time limits shrunk to fractions of a second. tst_net_gateway.sh starts
// it with every proxy variable pointing at a tripwire, so that nothing here leaves the machine.
#include "bridge/CommandTable.h"
#include "net/LlmGateway.h"
#include "support/ModelStandIn.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QtTest>

using namespace ruvo;
using bridge::Answer;
using net::GatewayLimits;
using net::LlmGateway;

namespace {

struct Event {
    QString label, name;
    QJsonObject payload;
};

// The stand-in service, started once for the suite.
struct StandIn : testing::ModelStandIn {
    int silentPort = 0, proxyPort = 0;

    bool start()
    {
        if (!ModelStandIn::start())
            return false;
        silentPort = portOf("silentPort");
        proxyPort = portOf("proxyPort");
        return true;
    }
    QJsonArray log() { return QJsonDocument::fromJson(control(QStringLiteral("/__log"))).array(); }
    void reset() { control(QStringLiteral("/__reset")); }
};

GatewayLimits shrunk()
{
    GatewayLimits limits;
    limits.chat = {300, 600, 3000};
    limits.legacy = {300, 600, 0};
    limits.models = {300, 600, 1500};
    return limits;
}

QString bigContent(int bytes)
{
    QString text;
    for (int n = 0; text.toUtf8().size() < bytes; ++n)
        text += QStringLiteral("第%1段：打工人的一天😀。").arg(n);
    return text;
}

} // namespace

class TestNetGateway : public QObject {
    Q_OBJECT
public:
    // What one window sees of one call: its events and its one answer, in the order they came.
    struct Outcome {
        Answer answer{false, {}, QStringLiteral("<no answer>")};
        int answers = 0;
        QList<Event> events;
        QStringList order; // event names and "answer"
        QString text() const
        {
            QString all;
            for (const Event &e : events)
                if (e.name.endsWith(u"llm-delta"))
                    all += e.payload.value("text").toString();
            return all;
        }
        QString describe() const { return answer.ok ? QStringLiteral("ok: ") + answer.value.toVariant().toString() : QStringLiteral("error: ") + answer.error; }
    };

private:
    StandIn m_server;
    std::unique_ptr<LlmGateway> m_gateway;
    bridge::CommandTable m_table;
    QList<Event> m_events;
    QList<std::pair<QString, QString>> m_sequence; // (label, event name or "answer:‹id›")

    std::unique_ptr<LlmGateway> makeGateway(GatewayLimits limits, net::ProxyRules proxies = {})
    {
        auto gateway = std::make_unique<LlmGateway>(
            [this](const QString &label, const QString &name, const QJsonValue &payload) {
                m_events.append({label, name, payload.toObject()});
                m_sequence.append({label, name});
            },
            limits, std::move(proxies));
        return gateway;
    }

    // Starts a command; the returned outcome fills in as events and the answer arrive.
    std::shared_ptr<Outcome> start(const QString &command, QJsonObject args, const QString &label = QStringLiteral("settings"),
                                   bridge::CommandTable *table = nullptr)
    {
        auto outcome = std::make_shared<Outcome>();
        const qsizetype firstEvent = m_events.size();
        const QString id = args.value("requestId").toString();
        Q_UNUSED(firstEvent);
        (table ? *table : m_table).dispatch(bridge::Call{command, label, args}, [this, outcome, label, id](Answer a) {
            outcome->answer = std::move(a);
            ++outcome->answers;
            m_sequence.append({label, QStringLiteral("answer:") + id});
        });
        return outcome;
    }

    static bool settled(const Outcome &o) { return o.answers > 0; }

    void waitFor(const std::function<bool()> &done, int ms = 15000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QTest::qWait(5);
    }

    // Runs one call to its answer and gathers the events addressed to it.
    Outcome run(const QString &command, QJsonObject args, const QString &label = QStringLiteral("settings"),
                bridge::CommandTable *table = nullptr)
    {
        const qsizetype from = m_events.size();
        auto outcome = start(command, args, label, table);
        waitFor([&] { return settled(*outcome); });
        QTest::qWait(30); // a second answer or a late event would show up here
        const QString id = args.value("requestId").toString();
        for (qsizetype i = from; i < m_events.size(); ++i) {
            if (m_events[i].label == label && m_events[i].payload.value("requestId").toString() == id) {
                outcome->events.append(m_events[i]);
                outcome->order.append(m_events[i].name);
            }
        }
        return *outcome;
    }

    QJsonObject chat(const QString &model, const QString &base = {}, const QString &key = QStringLiteral("sk-test"),
                     const QString &id = QStringLiteral("r1"))
    {
        return QJsonObject{{"requestId", id}, {"baseUrl", base.isNull() ? m_server.base() : base}, {"apiKey", key},
                           {"model", model}, {"prompt", QStringLiteral("你好")}};
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void chatScenarios_data();
    void chatScenarios();
    void notFoundDiagnostics();
    void legacyCommand();
    void badInputNeverConnects_data();
    void badInputNeverConnects();
    void authorizationHeader();
    void keyMaskedInErrors();
    void eventsGoToTheCallerOnlyAndEndBeforeTheAnswer();
    void eightInterleavedStreams();
    void cancel();
    void requestIds();
    void tls();
    void proxy();
    void redirects();
    void models_data();
    void models();
    void modelsRequest();
};

void TestNetGateway::initTestCase()
{
    if (!m_server.start())
        QFAIL("the stand-in model service did not start (run through tst_net_gateway.sh)");
    m_gateway = makeGateway(shrunk());
    m_gateway->declare(m_table);
}

void TestNetGateway::cleanupTestCase()
{
    m_gateway.reset();
    m_server.stop();
}

void TestNetGateway::init()
{
    m_server.reset();
    m_events.clear();
    m_sequence.clear();
}

void TestNetGateway::chatScenarios_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected"); // the reply, or the error text

    const QString details = QString(400, QChar(u'详'));
    QTest::newRow("stream") << "stream" << true << "你好，打工人！今天也要开心😀。";
    QTest::newRow("plain JSON over 32 KB, 1-byte writes") << "json:big:100000" << true << bigContent(100000);
    QTest::newRow("plain JSON") << "json" << true << "这是一次性返回的完整回答。";
    QTest::newRow("plain JSON without text") << "json-empty-content" << true << "";
    QTest::newRow("JSON error with 200") << "json-error:200" << false << "模型服务报错: Model Not Exist";
    QTest::newRow("JSON error with 400") << "json-error:400" << false
        << R"(服务返回 400 Bad Request: {"error":{"message":"Model Not Exist","type":"invalid_request_error","code":"model_not_found"}})";
    QTest::newRow("error object in the stream") << "sse-error" << false << "模型服务报错: 额度不足";
    QTest::newRow("error text in the stream") << "sse-error:text" << false << "模型服务报错: 上游繁忙";
    QTest::newRow("HTML with 200") << "html" << false
        << "模型服务返回了无法识别的内容: <!doctype html><html><head><title>登录</title></head><body>请先登录代理门户</body></html>";
    QTest::newRow("empty 200") << "empty" << false << "模型服务返回了无法识别的内容: (空响应)";
    QTest::newRow("JSON without choices") << "no-choices" << false << R"(模型服务返回了无法识别的内容: {"object":"list","data":[]})";
    QTest::newRow("only [DONE]") << "done-only" << true << "";
    QTest::newRow("only data:[DONE]") << "done-only:tight" << true << "";
    QTest::newRow("clean close without [DONE]") << "no-done" << true << "没有结束标记的回答";
    QTest::newRow("nothing read after [DONE]") << "after-done" << true << "到此为止";
    QTest::newRow("lone CR line ends") << "cr-lines" << true << "你好，打工人！今天也要开心😀。";
    QTest::newRow("odd content skipped") << "odd-content" << true << "唯一的文字";
    QTest::newRow("body cut short, FIN") << "cut" << false << "读取流失败: 响应未完成，连接已被服务端断开";
    QTest::newRow("body cut short, RST") << "reset" << false << "读取流失败: 响应未完成，连接已被服务端断开";
    QTest::newRow("line over 4 MiB") << "long-line" << false << "读取流失败: 单行数据过长";
    QTest::newRow("silence mid-stream") << "stall-body" << false << "模型响应超时，请检查网络或精简素材后重试";
    QTest::newRow("streaming past the total limit") << "forever:50" << false << "模型响应超时，请检查网络或精简素材后重试";
    QTest::newRow("no answer at all") << "stall-headers" << false << "请求失败: 等待响应超时（0.6 秒无应答）";
    QTest::newRow("401") << "status:401" << false << "服务返回 401 Unauthorized: 错误401：" + details.left(294);
    QTest::newRow("599") << "status:599" << false << "服务返回 599 <unknown status code>: 错误599：" + details.left(294);
    QTest::newRow("4 MiB error page read to 1 MiB") << "big-error" << false << "服务返回 500 Internal Server Error: " + QString(300, u'x');
}

void TestNetGateway::chatScenarios()
{
    QFETCH(QString, model);
    QFETCH(bool, ok);
    QFETCH(QString, expected);
    const Outcome o = run("llm_stream", chat(model));
    QCOMPARE(o.answers, 1);
    if (ok) {
        QVERIFY2(o.answer.ok, qPrintable(o.describe()));
        QCOMPARE(o.answer.value.toString(), expected);
        QCOMPARE(o.text(), expected);
        QCOMPARE(o.order.last(), "ruvo:llm-done");
    } else {
        QVERIFY2(!o.answer.ok, qPrintable(o.describe()));
        QCOMPARE(o.answer.error, expected);
        QCOMPARE(o.order.last(), "ruvo:llm-error");
        QCOMPARE(o.events.last().payload.value("error").toString(), expected);
    }
    const QJsonArray log = m_server.log();
    QCOMPARE(log.size(), 1);
    const QJsonObject request = log.at(0).toObject();
    QCOMPARE(request.value("method").toString(), "POST");
    QCOMPARE(request.value("path").toString(), "/v1/chat/completions");
    const QJsonObject body = request.value("body").toObject();
    QCOMPARE(body, (QJsonObject{{"model", model}, {"stream", true},
                                {"messages", QJsonArray{QJsonObject{{"role", "user"}, {"content", QStringLiteral("你好")}}}}}));
}

void TestNetGateway::notFoundDiagnostics()
{
    // A bare host answered 404 under /v1 is tried once more without it, and streams there.
    Outcome o = run("llm_stream", chat("404:v1"));
    QVERIFY2(o.answer.ok, qPrintable(o.describe()));
    QCOMPARE(o.answer.value.toString(), "你好，打工人！今天也要开心😀。");
    QCOMPARE(m_server.log().size(), 2);

    const QString base = m_server.base();
    m_server.reset();
    o = run("llm_stream", chat("404:all"));
    QCOMPARE(o.answer.error, QStringList({
        "服务返回 404 Not Found。",
        "已尝试请求端点: " + base + "/v1/chat/completions 与 " + base + "/chat/completions",
        "可能原因：",
        "1. 本地/中转服务尚未启动或端口填写有误 (当前为: " + base + ")",
        "2. 服务端 API 路由不匹配 (需确认是否需要特定前缀如 /v1 或自定义路径)",
        "3. 远端响应详情: no route for /chat/completions",
    }).join(u'\n'));

    // An address ending in /v1 retries the same address; an empty body says so; the untrimmed
    // address is quoted without its user-info.
    const QString withUser = QStringLiteral(" http://me:secret@127.0.0.1:%1/v1/ ").arg(m_server.port);
    o = run("llm_stream", chat("404:empty", withUser));
    const QString endpoint = base + "/v1/chat/completions";
    QCOMPARE(o.answer.error.split(u'\n').at(1), "已尝试请求端点: " + endpoint + " 与 " + endpoint);
    QCOMPARE(o.answer.error.split(u'\n').at(3),
             QStringLiteral("1. 本地/中转服务尚未启动或端口填写有误 (当前为:  http://***@127.0.0.1:%1/v1/ )").arg(m_server.port));
    QCOMPARE(o.answer.error.split(u'\n').at(5), "3. 远端响应详情: (服务端未返回错误详情)");
    QVERIFY(!o.answer.error.contains("secret"));

    // A retry that cannot be sent keeps the first 404.
    GatewayLimits limits = shrunk();
    bridge::CommandTable table;
    auto gateway = makeGateway(limits);
    gateway->declare(table);
    m_server.reset();
    o = run("llm_stream", chat("404:all", base + "/x/chat/completions"), "settings", &table);
    QVERIFY(o.answer.error.startsWith("服务返回 404 Not Found。\n已尝试请求端点: " + base + "/x/chat/completions\n"));
    QCOMPARE(m_server.log().size(), 1); // no "/v1/chat/completions" in it: no retry
}

void TestNetGateway::legacyCommand()
{
    // Same body and line rule; its own event; 404 is a plain status; no time-out text.
    Outcome o = run("p0_llm_stream", chat("stream", m_server.base() + "/v1/"));
    QVERIFY2(o.answer.ok, qPrintable(o.describe()));
    QCOMPARE(o.answer.value.toString(), "你好，打工人！今天也要开心😀。");
    QCOMPARE(o.order.first(), "p0:llm-delta");
    QCOMPARE(m_server.log().at(0).toObject().value("path").toString(), "/v1/chat/completions");

    o = run("p0_llm_stream", chat("404:all", m_server.base() + "/v1"));
    QCOMPARE(o.answer.error, "服务返回 404 Not Found: no route for /v1/chat/completions");
    o = run("p0_llm_stream", chat("stall-body", m_server.base() + "/v1"));
    QCOMPARE(o.answer.error, "读取流失败: 0.6 秒内未收到任何数据");
    o = run("p0_llm_stream", chat("no-done", m_server.base() + "/v1"));
    QCOMPARE(o.answer.value.toString(), "没有结束标记");
    o = run("p0_llm_stream", chat("json", m_server.base() + "/v1"));
    QVERIFY(o.answer.ok);
    QCOMPARE(o.answer.value.toString(), "");
}

void TestNetGateway::badInputNeverConnects_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("error");
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(m_server.port);
    QTest::newRow("key with LF") << base << "sk-abc\n" << "请求失败: API Key 中含有换行，请重新粘贴";
    QTest::newRow("key with NUL") << base << QString::fromUtf16(u"sk-\0", 4) << "请求失败: API Key 中含有控制字符，请重新粘贴";
    QTest::newRow("key with full-width letters") << base << "sk-ａｂ"
                                                 << "请求失败: API Key 中含有非 ASCII 字符（如全角或中文字符），请检查后重新填写";
    QTest::newRow("blank address") << "  " << "sk" << "请求失败: 尚未填写接口地址 (Base URL)";
    QTest::newRow("schemeless address") << QStringLiteral("127.0.0.1:%1").arg(m_server.port) << "sk"
                                        << "请求失败: 接口地址缺少 http:// 或 https:// 前缀";
    QTest::newRow("a local file") << "file:///etc/hostname" << "sk" << "请求失败: 接口地址只支持 http:// 或 https://";
}

void TestNetGateway::badInputNeverConnects()
{
    QFETCH(QString, base);
    QFETCH(QString, key);
    QFETCH(QString, error);
    for (const QString command : {"llm_stream", "p0_llm_stream"}) {
        const Outcome o = run(command, chat("stream", base, key));
        QCOMPARE(o.answer.error, error);
    }
    QCOMPARE(run("fetch_models", QJsonObject{{"baseUrl", base}, {"apiKey", key}}).answer.error, error);
    QCOMPARE(m_server.log().size(), 0);
}

void TestNetGateway::authorizationHeader()
{
    run("llm_stream", chat("stream", {}, QString()));
    run("llm_stream", chat("stream", {}, QStringLiteral("  sk-with blanks")));
    const QJsonArray log = m_server.log();
    QCOMPARE(log.size(), 2);
    QVERIFY(log.at(0).toObject().value("authorization").isNull());
    QCOMPARE(log.at(1).toObject().value("authorization").toString(), "Bearer   sk-with blanks");
}

void TestNetGateway::keyMaskedInErrors()
{
    const QString key = QStringLiteral("sk-live-0123456789abcdef");
    const Outcome o = run("llm_stream", chat("echo-key", {}, key));
    QVERIFY(!o.answer.ok);
    QVERIFY2(!o.answer.error.contains(key), qPrintable(o.answer.error));
    QVERIFY(o.answer.error.contains("sk-***cdef"));
    QVERIFY(!o.events.last().payload.value("error").toString().contains(key));
}

void TestNetGateway::eventsGoToTheCallerOnlyAndEndBeforeTheAnswer()
{
    const Outcome o = run("llm_stream", chat("stream"), "pet-hud");
    QVERIFY(o.answer.ok);
    for (const Event &e : m_events)
        QCOMPARE(e.label, "pet-hud");
    // Deltas, then "done", then the answer.
    QStringList names;
    for (const auto &[label, name] : m_sequence)
        names.append(name);
    QCOMPARE(names.last(), "answer:r1");
    QCOMPARE(names.at(names.size() - 2), "ruvo:llm-done");
    QVERIFY(names.count("ruvo:llm-delta") >= 1);
    QVERIFY(names.indexOf("ruvo:llm-done") > names.lastIndexOf("ruvo:llm-delta"));
}

void TestNetGateway::eightInterleavedStreams()
{
    // Qt opens six connections per host: two of the eight wait for a free one, longer than the
    // 0.3 s connect limit, which must not count that wait.
    QList<std::shared_ptr<Outcome>> outcomes;
    QList<std::pair<QString, QString>> callers;
    for (int i = 0; i < 8; ++i) {
        const QString label = i % 2 ? QStringLiteral("pet-hud") : QStringLiteral("settings");
        const QString id = QStringLiteral("s%1").arg(i);
        QJsonObject args = chat("slow:8:120", {}, QStringLiteral("sk"), id);
        args["prompt"] = QStringLiteral("P%1").arg(i);
        callers.append({label, id});
        outcomes.append(start("llm_stream", args, label));
    }
    waitFor([&] { return std::all_of(outcomes.begin(), outcomes.end(), [](auto &o) { return settled(*o); }); }, 20000);
    QSet<QString> deltaOwners;
    for (int i = 0; i < 8; ++i) {
        const Outcome &o = *outcomes[i];
        QVERIFY2(o.answer.ok, qPrintable(QStringLiteral("stream %1: %2").arg(i).arg(o.describe())));
        QString expected;
        for (int n = 0; n < 8; ++n)
            expected += QStringLiteral("P%1#%2;").arg(i).arg(n);
        QCOMPARE(o.answer.value.toString(), expected);
        QString received;
        for (const Event &e : std::as_const(m_events)) {
            if (e.name == u"ruvo:llm-delta" && e.label == callers[i].first && e.payload.value("requestId") == callers[i].second)
                received += e.payload.value("text").toString();
        }
        QCOMPARE(received, expected);
    }
    // They really ran side by side: their first pieces came before any of them ended.
    const qsizetype firstDone = std::find_if(m_sequence.begin(), m_sequence.end(), [](auto &s) { return s.second == u"ruvo:llm-done"; }) - m_sequence.begin();
    QSet<QString> startedBefore;
    for (qsizetype i = 0; i < firstDone; ++i)
        if (m_sequence[i].second == u"ruvo:llm-delta")
            startedBefore.insert(m_sequence[i].first);
    QCOMPARE(startedBefore.size(), 2);
}

void TestNetGateway::cancel()
{
    auto outcome = start("llm_stream", chat("forever:20", {}, "sk", "c1"), "pet-hud");
    waitFor([&] { return std::any_of(m_events.begin(), m_events.end(), [](auto &e) { return e.name == u"ruvo:llm-delta"; }); });
    // Another window cannot cancel it.
    QVERIFY(run("llm_cancel", QJsonObject{{"requestId", "c1"}}, "settings").answer.ok);
    QTest::qWait(60);
    QCOMPARE(outcome->answers, 0);
    const Outcome cancelled = run("llm_cancel", QJsonObject{{"requestId", "c1"}}, "pet-hud");
    QVERIFY(cancelled.answer.ok);
    QCOMPARE(outcome->answers, 1);
    QCOMPARE(outcome->answer.error, "__LLM_CANCELLED__");
    const qsizetype after = m_sequence.indexOf(std::pair<QString, QString>("pet-hud", "answer:"));
    QCOMPARE(after, -1); // llm_cancel answers without an id; the call's own answer came first
    const qsizetype seen = m_events.size();
    QTest::qWait(200);
    QCOMPARE(m_events.size(), seen); // no delta after the cancel
    QCOMPARE(m_events.last().name, "ruvo:llm-error");
    QCOMPARE(m_events.last().payload.value("error").toString(), "__LLM_CANCELLED__");
    QCOMPARE(m_gateway->liveCalls(), 0);
}

void TestNetGateway::requestIds()
{
    auto first = start("llm_stream", chat("slow:3:100", {}, "sk", "same"), "settings");
    // The same id in another window is fine; in the same window while live it is not.
    auto other = start("llm_stream", chat("slow:3:100", {}, "sk", "same"), "pet-hud");
    const Outcome twice = run("llm_stream", chat("stream", {}, "sk", "same"), "settings");
    QCOMPARE(twice.answer.error, "命令 llm_stream 的参数 requestId 重复: 本窗口已有同一 ID 的调用在进行");
    waitFor([&] { return settled(*first) && settled(*other); });
    QVERIFY(first->answer.ok && other->answer.ok);
    QVERIFY(run("llm_stream", chat("stream", {}, "sk", "same"), "settings").answer.ok); // free again
    QCOMPARE(run("llm_stream", chat("stream", {}, "sk", "bad id")).answer.error,
             "命令 llm_stream 的参数 requestId 无效: 应为 1 到 64 个字母、数字、_ 或 -");
    QJsonObject noId = chat("stream");
    noId.remove("requestId");
    QCOMPARE(run("llm_stream", noId).answer.error, "命令 llm_stream 缺少参数 requestId");
}

void TestNetGateway::tls()
{
    const QString https = m_server.base("127.0.0.1", "https");
    // Without the test CA the certificate is refused, and nothing is sent.
    Outcome o = run("llm_stream", chat("stream", https));
    QVERIFY2(o.answer.error.startsWith("请求失败: TLS 证书校验失败: "), qPrintable(o.answer.error));
    QCOMPARE(m_server.log().size(), 0);

    bridge::CommandTable table;
    auto gateway = makeGateway(shrunk());
    gateway->network().addCaCertificates(QSslCertificate::fromPath(m_server.caFile));
    gateway->declare(table);
    o = run("llm_stream", chat("stream", https), "settings", &table);
    QVERIFY2(o.answer.ok, qPrintable(o.describe()));
    QVERIFY(m_server.log().at(0).toObject().value("tls").toBool());

    // A server that takes the connection but never answers the handshake hits the connect limit.
    o = run("llm_stream", chat("stream", QStringLiteral("https://127.0.0.1:%1").arg(m_server.silentPort)), "settings", &table);
    QCOMPARE(o.answer.error, "请求失败: 连接超时（0.3 秒内未能连上服务）");
    // Nothing listening.
    o = run("llm_stream", chat("stream", QStringLiteral("http://127.0.0.1:1")));
    QCOMPARE(o.answer.error, "请求失败: 连接被拒绝（127.0.0.1:1 上没有服务在监听）");
}

void TestNetGateway::proxy()
{
    QProcessEnvironment env;
    const QString proxyUrl = QStringLiteral("http://127.0.0.1:%1").arg(m_server.proxyPort);
    env.insert("HTTP_PROXY", proxyUrl);
    env.insert("https_proxy", proxyUrl);
    bridge::CommandTable table;
    auto gateway = makeGateway(shrunk(), net::ProxyRules::fromEnvironment(env));
    gateway->network().addCaCertificates(QSslCertificate::fromPath(m_server.caFile));
    gateway->declare(table);

    // model.invalid never resolves: only the proxy can have answered.
    Outcome o = run("llm_stream", chat("stream", "http://model.invalid"), "settings", &table);
    QVERIFY2(o.answer.ok, qPrintable(o.describe()));
    QJsonObject request = m_server.log().at(0).toObject();
    QCOMPARE(request.value("via").toString(), "proxy");
    QCOMPARE(request.value("host").toString(), "model.invalid");

    m_server.reset();
    o = run("llm_stream", chat("stream", "https://model.invalid/v1"), "settings", &table);
    QVERIFY2(o.answer.ok, qPrintable(o.describe()));
    request = m_server.log().at(0).toObject();
    QVERIFY(request.value("tls").toBool()); // through a CONNECT tunnel
    QCOMPARE(request.value("host").toString(), "model.invalid");

    // The loopback goes direct even with a proxy set.
    m_server.reset();
    o = run("llm_stream", chat("stream"), "settings", &table);
    QVERIFY(o.answer.ok);
    QCOMPARE(m_server.log().at(0).toObject().value("via").toString(), "direct");
}

void TestNetGateway::redirects()
{
    bridge::CommandTable table;
    auto gateway = makeGateway(shrunk());
    gateway->network().addCaCertificates(QSslCertificate::fromPath(m_server.caFile));
    gateway->declare(table);
    const auto runRedirect = [&](const QString &model, const QString &base = {}) {
        return run("llm_stream", chat(model, base, "sk-redirected"), "settings", &table);
    };

    // Same host and port: followed, 307 keeps method, body and key.
    Outcome o = runRedirect("redirect:307:same");
    QVERIFY2(o.answer.ok, qPrintable(o.describe()));
    QJsonArray log = m_server.log();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(1).toObject().value("method").toString(), "POST");
    QCOMPARE(log.at(1).toObject().value("body").toObject().value("model").toString(), "redirect:307:same");
    QCOMPARE(log.at(1).toObject().value("authorization").toString(), "Bearer sk-redirected");

    // Up from http to https on the same port: followed.
    m_server.reset();
    o = runRedirect("redirect:308:https");
    QVERIFY2(o.answer.ok, qPrintable(o.describe()));
    QVERIFY(m_server.log().at(1).toObject().value("tls").toBool());

    // Another host: refused, and that host never hears of it.
    m_server.reset();
    o = runRedirect("redirect:302:other-host");
    QCOMPARE(o.answer.error, "请求失败: 服务将请求重定向到 127.0.0.2，为保护 API Key 已拒绝");
    for (const QJsonValue &entry : m_server.log())
        QCOMPARE(entry.toObject().value("local").toString(), "127.0.0.1");
    QCOMPARE(m_server.log().size(), 1);

    // Down from https to http, to another port, or off the web: refused.
    o = runRedirect("redirect:307:http", m_server.base("127.0.0.1", "https"));
    QCOMPARE(o.answer.error, "请求失败: 服务将请求重定向到 127.0.0.1，为保护 API Key 已拒绝");
    o = runRedirect("redirect:301:other-port");
    QCOMPARE(o.answer.error, "请求失败: 服务将请求重定向到 127.0.0.1，为保护 API Key 已拒绝");
    o = runRedirect("redirect:307:file");
    QVERIFY2(o.answer.error.startsWith("请求失败: 服务将请求重定向到 "), qPrintable(o.answer.error));

    // At most five hops.
    m_server.reset();
    o = runRedirect("redirect:307:loop");
    QCOMPARE(o.answer.error, "请求失败: 重定向次数过多（超过 5 次）");
    QCOMPARE(m_server.log().size(), 6);
}

void TestNetGateway::models_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected"); // ids joined by "|", or the error
    QTest::newRow("data ids, sorted, without repeats") << "/s/models" << true << "Zeta|a-model|deepseek-chat|qwen-plus|é-model";
    QTest::newRow("models names") << "/s/models-names/v1" << true << "llama3:8b|qwen2.5:7b";
    QTest::newRow("empty list") << "/s/models-empty" << false << "端点返回成功，但未解析出任何可用模型 ID";
    QTest::newRow("not JSON") << "/s/models-bad" << false << "解析模型 JSON 失败: illegal value (位置 1)";
    QTest::newRow("404 then found") << "/s/models-404" << true << "found-on-retry";
    QTest::newRow("404 twice keeps the first") << "/s/models-404-both" << false << "服务返回 404 Not Found: first 404";
    QTest::newRow("error excerpt of 200") << "/s/status:503" << false
                                          << "服务返回 503 Service Unavailable: 错误：" + QString(197, QChar(u'详'));
    QTest::newRow("no answer") << "/s/stall-headers" << false << "请求失败: 等待响应超时（0.6 秒无应答）";
}

void TestNetGateway::models()
{
    QFETCH(QString, path);
    QFETCH(bool, ok);
    QFETCH(QString, expected);
    const Outcome o = run("fetch_models", QJsonObject{{"baseUrl", m_server.base() + path}, {"apiKey", QJsonValue::Null}});
    QCOMPARE(o.answers, 1);
    if (ok) {
        QVERIFY2(o.answer.ok, qPrintable(o.answer.error));
        QStringList ids;
        for (const QJsonValue &v : o.answer.value.toArray())
            ids.append(v.toString());
        QCOMPARE(ids.join(u'|'), expected);
    } else {
        QCOMPARE(o.answer.error, expected);
    }
    QVERIFY(o.events.isEmpty());
}

void TestNetGateway::modelsRequest()
{
    run("fetch_models", QJsonObject{{"baseUrl", m_server.base() + "/s/models/chat/completions/"}, {"apiKey", "sk-m"}});
    run("fetch_models", QJsonObject{{"baseUrl", m_server.base() + "/s/models/v1"}, {"apiKey", ""}});
    run("fetch_models", QJsonObject{{"baseUrl", m_server.base() + "/s/models/v1"}});
    const QJsonArray log = m_server.log();
    QCOMPARE(log.size(), 3);
    QCOMPARE(log.at(0).toObject().value("method").toString(), "GET");
    QCOMPARE(log.at(0).toObject().value("path").toString(), "/s/models/models");
    QCOMPARE(log.at(0).toObject().value("authorization").toString(), "Bearer sk-m");
    QCOMPARE(log.at(1).toObject().value("path").toString(), "/s/models/v1/models");
    QVERIFY(log.at(1).toObject().value("authorization").isNull());
    QVERIFY(log.at(2).toObject().value("authorization").isNull());
}

QTEST_GUILESS_MAIN(TestNetGateway)
#include "tst_net_gateway.moc"
