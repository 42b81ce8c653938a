// The job list command against the platform's stand-in (e2e/fixtures/jobs-route.mjs, mounted
// by model-server.mjs) over HTTPS with our own test authority, on HTTP/1.1 and on HTTP/2, with
// the size and time limits shrunk. tst_jobs_standin.sh starts it behind the proxy tripwire.
#include "net/JobList.h"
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
#include <QTcpServer>
#include <QtTest>

using namespace ruvo;
using namespace ruvo::net;
using bridge::Answer;

namespace {

struct StandIn : testing::ModelStandIn {
    int h2Port = 0, silentPort = 0;

    bool start()
    {
        if (!ModelStandIn::start())
            return false;
        h2Port = portOf("h2Port");
        silentPort = portOf("silentPort");
        return h2Port > 0;
    }
    // One object per request the route saw since the last reset. Tests read httpVersion, method,
    // path, a base64 body, headers as name/value pairs, and the at, socketClosedAt, closedAt and
    // rstCode fields from it. A reply that is not a JSON array yields an empty array, so the
    // isEmpty checks fail loudly rather than crash.
    QJsonArray log() { return QJsonDocument::fromJson(control(QStringLiteral("/__jobs/log"))).array(); }
    // init() calls this before every row, so each log holds only that row's requests and index 0
    // is always the row's first request.
    void reset() { control(QStringLiteral("/__jobs/reset")); }
    // The exact body text the route serves for this page and size. Successful answers are compared
    // against it character for character, which also proves JobList hands the body back unparsed.
    QString expected(int page, int size)
    {
        return QString::fromUtf8(control(QStringLiteral("/__jobs/expected?page=%1&size=%2").arg(page).arg(size)));
    }
};

// The free helpers below need the ports and the CA file but cannot reach the test object. It is
// set in initTestCase, so makeJobs and origin work only after that point.
StandIn *g_server = nullptr;

// A call as the bridge would make it; its one answer lands in `answer`.
struct Pending {
    // Empty until the callback runs. The callback refuses a second answer, which is how "nothing
    // more arrives" is checked.
    std::optional<Answer> answer;
    QElapsedTimer clock;
    // Milliseconds from begin() to the answer, or -1 while unanswered.
    qint64 answeredAfterMs = -1;
};

// Starts a call and returns at once, so several calls can be in flight. The lambda captures the
// shared_ptr, which keeps Pending alive for a late answer even after the caller has dropped its
// copy. "settings" is the window label most tests use.
std::shared_ptr<Pending> begin(JobList &jobs, const QJsonObject &args, const QString &label = QStringLiteral("settings"))
{
    auto pending = std::make_shared<Pending>();
    pending->clock.start();
    jobs.fetch(bridge::Call{QStringLiteral("fetch_remote_job_list"), label, args}, [pending](Answer a) {
        QVERIFY2(!pending->answer, "answered twice");
        pending->answeredAfterMs = pending->clock.elapsed();
        pending->answer = std::move(a);
    });
    return pending;
}

// qWait spins the event loop between checks, which is what lets the network replies progress.
// done() is tested once more after the deadline, so a condition met on the last turn still counts.
// The 8 s default is well past the 1.5 s total limit most calls get.
bool waitFor(const std::function<bool()> &done, int ms = 8000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QTest::qWait(5);
    return done();
}

// A call that never answers becomes a failure reading "(no answer)". The comparisons then print a
// readable mismatch instead of dereferencing an empty optional.
Answer run(JobList &jobs, const QJsonObject &args)
{
    auto pending = begin(jobs, args);
    waitFor([&] { return pending->answer.has_value(); });
    return pending->answer.value_or(Answer::failure(QStringLiteral("(no answer)")));
}

// Folds status and text into one string, so a failed QCOMPARE shows both the kind of answer and
// what it said.
QString describe(const Answer &a) { return a.ok ? QStringLiteral("ok: ") + a.value.toString() : QStringLiteral("error: ") + a.error; }

QJsonObject args(const QString &keyword, int page = 2, int size = 9)
{
    return QJsonObject{{"page", page}, {"pageSize", size}, {"keyword", keyword}};
}

// The body cap every JobList here gets. "@big:65536" must pass exactly at it, and "@big:65537"
// must be refused one byte over.
constexpr qsizetype Cap = 64 * 1024;

// Proxy rules come from an empty environment, so no proxy variable of the test run reaches the
// client. trust=false leaves out the test authority, which gives the untrusted-certificate row.
// The 1500 ms total matches the "1.5 秒" in the expected timeout texts.
std::unique_ptr<JobList> makeJobs(const QString &origin, bool trust = true, int totalMs = 1500)
{
    JobListOptions options;
    options.origin = QUrl(origin);
    options.maxBody = Cap;
    options.totalMs = totalMs;
    auto jobs = std::make_unique<JobList>(options, ProxyRules::fromEnvironment(QProcessEnvironment()));
    if (trust)
        jobs->network().addCaCertificates(QSslCertificate::fromPath(g_server->caFile, QSsl::Pem));
    return jobs;
}

// "h2" picks the HTTP/2 port. Any other protocol uses the base harness port, which speaks
// HTTP/1.1.
QString origin(const QString &protocol)
{
    return QStringLiteral("https://127.0.0.1:%1").arg(protocol == u"h2" ? g_server->h2Port : g_server->port);
}

// The prefix for read failures. readFailed(QString()) is the bare prefix, which the HTTP/2 cut
// rows use to accept any read failure.
QString readFailed(const QString &why) { return QStringLiteral("解析岗位响应失败: ") + why; }
QString netFailed(const QString &why) { return QStringLiteral("招聘平台网络请求失败: ") + why; }

// A single text for every size refusal, whether the length was announced, the body was chunked, or
// the body only grew too large while being decompressed.
const QString TooLarge = readFailed(QStringLiteral("响应超过 4 MiB，已停止读取"));

} // namespace

class TstJobsStandin : public QObject {
    Q_OBJECT
    StandIn m_server;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_server.start(), "the stand-in did not start (node, RUVO_MODEL_SERVER)");
        g_server = &m_server;
    }
    void cleanupTestCase() { m_server.stop(); }
    void init() { m_server.reset(); }

    void scenarios_data();
    void scenarios();
    void transport_data();
    void transport();
    void exactRequest_data();
    void exactRequest();
    void eightAtOnce_data();
    void eightAtOnce();
    void cancel_data();
    void cancel();
    void backOff_data();
    void backOff();
};

void TstJobsStandin::scenarios_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("ok");
    // For a success: "=page,size" compares with the list's page; anything else is the text itself.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cutText"); // HTTP/2 has no FIN mid-body: a reset of the stream

    // A non-empty h2Text marks a row whose HTTP/2 run is checked only as some read failure. The
    // text itself is never compared.
    struct Row {
        const char *name;
        QString keyword;
        bool ok;
        QString text;
        QString h2Text = {};
    };
    // The HTTP/1.1 text for a body cut off before its end. All three cut rows expect it.
    const QString cutH1 = readFailed(QStringLiteral("响应未完成，连接已被服务端断开"));
    const QList<Row> rows = {
        {"the list", QStringLiteral("上海 机械"), true, QStringLiteral("=2,9")},
        {"404 html", QStringLiteral("@html-404"), true,
         QStringLiteral("<!DOCTYPE html><html><head><title>404 页面不存在</title></head><body><h1>页面走丢了 😢</h1></body></html>\n")},
        {"200 html", QStringLiteral("@html-200"), true, QStringLiteral("<html><body>请稍后再试 <a href=\"/\">首页</a></body></html>")},
        {"empty body", QStringLiteral("@empty"), true, QString()},
        {"code 500", QStringLiteral("@code-500"), true, QStringLiteral("{\"code\":500,\"msg\":\"系统繁忙，请稍后再试\",\"data\":null}")},
        {"list not an array", QStringLiteral("@list-not-array"), true,
         QStringLiteral("{\"code\":200,\"data\":{\"total\":\"23\",\"list\":{\"0\":{\"job_name\":\"不是数组\"}}}}")},
        {"invalid utf-8", QStringLiteral("@invalid-utf8"), true,
         QStringLiteral("{\"code\":200,\"msg\":\"坏\uFFFD\uFFFD\uFFFD字\uFFFD\uFFFD\"}")},
        {"one leading bom dropped", QStringLiteral("@bom"), true, QStringLiteral("=2,9")},
        {"cjk one byte per write", QStringLiteral("@bytewise"), true, QStringLiteral("=2,9")},
        {"gzip", QStringLiteral("@gzip"), true, QStringLiteral("=2,9")},
        {"x-gzip", QStringLiteral("@gzip:x"), true, QStringLiteral("=2,9")},
        {"deflate (zlib)", QStringLiteral("@deflate"), true, QStringLiteral("=2,9")},
        {"deflate (raw)", QStringLiteral("@deflate:raw"), true, QStringLiteral("=2,9")},
        {"broken gzip", QStringLiteral("@gzip-broken"), false, readFailed(QStringLiteral("压缩数据已损坏"))},
        {"an encoding we did not ask for", QStringLiteral("@br"), false, readFailed(QStringLiteral("不支持的内容编码 br"))},
        {"exactly the cap", QStringLiteral("@big:65536"), true, QStringLiteral("=pad")},
        {"announced over the cap", QStringLiteral("@big:65537"), false, TooLarge},
        {"chunked over the cap", QStringLiteral("@big-chunked:1048576"), false, TooLarge},
        {"gzip bomb", QStringLiteral("@gzip-bomb:16777216"), false, TooLarge},
        {"cut short of its length", QStringLiteral("@cut"), false, cutH1, QStringLiteral("h2 cut")},
        {"chunked without its last chunk", QStringLiteral("@cut:chunked"), false, cutH1, QStringLiteral("h2 cut")},
        {"reset mid-body", QStringLiteral("@reset"), false, cutH1, QStringLiteral("h2 cut")},
        {"a byte now and then", QStringLiteral("@drip:50"), false, netFailed(QStringLiteral("请求超时（1.5 秒内未完成）"))},
        {"headers never come", QStringLiteral("@stall"), false, netFailed(QStringLiteral("请求超时（1.5 秒内未完成）"))},
        {"302 continues as a GET", QStringLiteral("@redirect:302:same"), true, QStringLiteral("=1,9")},
        {"307 sends the body again", QStringLiteral("@redirect:307:same"), true, QStringLiteral("=2,9")},
        {"308 to another https host", QStringLiteral("@redirect:308:other-host"), true, QStringLiteral("=2,9")},
        {"redirect to http", QStringLiteral("@redirect:302:http"), false,
         netFailed(QStringLiteral("平台将请求重定向到非 HTTPS 地址，已拒绝"))},
        {"redirect to file", QStringLiteral("@redirect:302:file"), false,
         netFailed(QStringLiteral("平台将请求重定向到非 HTTPS 地址，已拒绝"))},
        {"redirect loop", QStringLiteral("@redirect:302:loop"), false, netFailed(QStringLiteral("重定向次数过多（超过 5 次）"))},
        {"429 returns its body", QStringLiteral("@busy:429:none"), true, QStringLiteral("{\"code\":429,\"msg\":\"请求过于频繁\"}")},
    };
    // Each row runs once per protocol, so the row names read "h1 …" and "h2 …".
    for (const char *protocol : {"h1", "h2"}) {
        for (const Row &row : rows)
            QTest::addRow("%s %s", protocol, row.name)
                << QString::fromLatin1(protocol) << row.keyword << row.ok << row.text << row.h2Text;
    }
}

void TstJobsStandin::scenarios()
{
    QFETCH(QString, protocol);
    QFETCH(QString, keyword);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QString, cutText);
    auto jobs = makeJobs(origin(protocol));
    const Answer answer = run(*jobs, args(keyword));
    QString expected = text;
    // Expands the "=" shorthands into the exact text expected.
    if (text.startsWith(u'=')) {
        if (text == u"=pad") {
            expected = QStringLiteral("{\"code\":200,\"data\":{\"total\":0,\"list\":[]},\"pad\":\"");
            // The prefix is 48 ASCII characters and the closing quote and brace add 2, so 65536 −
            // 48 − 2 = 65486 x's make a body of exactly Cap bytes.
            expected += QString(Cap - expected.size() - 2, u'x') + QStringLiteral("\"}");
        } else {
            const QStringList ps = text.mid(1).split(u',');
            expected = m_server.expected(ps[0].toInt(), ps[1].toInt());
        }
    }
    if (protocol == u"h2" && !cutText.isEmpty()) {
        // A stream reset mid-body: what Qt calls it is its own business, but it is a read failure.
        QVERIFY2(!answer.ok && answer.error.startsWith(readFailed(QString())), qPrintable(describe(answer)));
    } else {
        // Everything else must match exactly, with "ok: " or "error: " before the text.
        QCOMPARE(describe(answer), (ok ? QStringLiteral("ok: ") : QStringLiteral("error: ")) + expected);
    }
    const QJsonArray log = m_server.log();
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.first().toObject().value("httpVersion").toString(), protocol == u"h2" ? QStringLiteral("2.0") : QStringLiteral("1.1"));
    // A 307 must repeat the request with an identical body, so both logged bodies must be equal.
    if (keyword == u"@redirect:307:same") {
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.at(1).toObject().value("body"), log.at(0).toObject().value("body"));
    }
    if (keyword == u"@redirect:302:loop")
        QCOMPARE(log.size(), 6); // the first request and five hops
    if (keyword.startsWith(u"@drip") || keyword == u"@stall") {
        // An answer that never ends is stopped: over HTTP/1.1 the connection closes, over
        // HTTP/2 we cancel the stream. (A refused large answer may be all in Qt's buffers
        // before we refuse it, so there is nothing left to stop.)
        const auto entry = [&] { return m_server.log().first().toObject(); };
        if (protocol == u"h1") {
            // 3 s past the answer is the margin allowed for the client to drop the connection.
            QVERIFY(waitFor([&] { return !entry().value("socketClosedAt").isNull(); }, 3000));
        } else {
            QVERIFY(waitFor([&] { return !entry().value("closedAt").isNull(); }, 3000));
            QCOMPARE(entry().value("rstCode").toInt(), 8); // CANCEL
        }
    }
}

void TstJobsStandin::transport_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("trust");
    QTest::addColumn<QString>("text"); // the start of the error
    QTest::newRow("refused") << QStringLiteral("https://127.0.0.1:1") << true
                             << netFailed(QStringLiteral("连接被拒绝（127.0.0.1:1 上没有服务在监听）"));
    QTest::newRow("unknown name") << QStringLiteral("https://jobs.invalid") << true
                                  << netFailed(QStringLiteral("找不到主机 jobs.invalid"));
    // The real HTTP/2 port, with trust off, so the certificate chain is unknown to the client.
    QTest::newRow("untrusted certificate") << QStringLiteral("h2") << false << netFailed(QStringLiteral("TLS 证书校验失败: "));
    QTest::newRow("wrong name") << QStringLiteral("https://127.0.0.3:%1") << true << netFailed(QStringLiteral("TLS 证书校验失败: "));
    QTest::newRow("handshake never ends") << QStringLiteral("silent") << true
                                          << netFailed(QStringLiteral("请求超时（1.5 秒内未完成）"));
}

void TstJobsStandin::transport()
{
    QFETCH(QString, origin);
    QFETCH(bool, trust);
    QFETCH(QString, text);
    QString where = origin;
    if (origin == u"h2")
        where = ::origin(QStringLiteral("h2"));
    else if (origin == u"silent")
        where = QStringLiteral("https://127.0.0.1:%1").arg(m_server.silentPort);
    else if (origin.contains(u"%1")) {
        // 127.0.0.3 is not in the certificate; the h2 port listens on 127.0.0.1 only, so forward.
        QTcpServer forward;
        QVERIFY(forward.listen(QHostAddress(QStringLiteral("127.0.0.3"))));
        connect(&forward, &QTcpServer::newConnection, &forward, [&] {
            QTcpSocket *in = forward.nextPendingConnection();
            // Parenting out to in means both sockets go away with the server's pending connections
            // when forward leaves scope.
            auto *out = new QTcpSocket(in);
            out->connectToHost(QHostAddress::LocalHost, quint16(m_server.h2Port));
            connect(in, &QTcpSocket::readyRead, out, [in, out] { out->write(in->readAll()); });
            connect(out, &QTcpSocket::readyRead, in, [in, out] { in->write(out->readAll()); });
            connect(out, &QTcpSocket::disconnected, in, &QTcpSocket::disconnectFromHost);
        });
        auto jobs = makeJobs(origin.arg(forward.serverPort()), trust);
        const Answer answer = run(*jobs, args(QStringLiteral("x")));
        QVERIFY2(!answer.ok && answer.error.startsWith(text), qPrintable(describe(answer)));
        // The certificate error must name the host or the mismatch, not only the bare prefix.
        QVERIFY2(answer.error.contains(u"127.0.0.3") || answer.error.contains(u"host"), qPrintable(answer.error));
        return;
    }
    auto jobs = makeJobs(where, trust);
    const Answer answer = run(*jobs, args(QStringLiteral("x")));
    QVERIFY2(!answer.ok && answer.error.startsWith(text), qPrintable(describe(answer)));
    // Both certificate rows end in ": " and must carry a reason after it.
    if (text.endsWith(u": ")) // a certificate failure says why
        QVERIFY2(answer.error.size() > text.size(), qPrintable(answer.error));
    // None of these failures may get as far as an HTTP request.
    QVERIFY(m_server.log().isEmpty());
}

// The same two rows serve eightAtOnce and cancel as well.
void TstJobsStandin::exactRequest_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::newRow("h1") << QStringLiteral("h1");
    QTest::newRow("h2") << QStringLiteral("h2");
}

void TstJobsStandin::exactRequest()
{
    QFETCH(QString, protocol);
    auto jobs = makeJobs(origin(protocol));
    // The quote, backslash, space and emoji outside the BMP exercise JSON escaping and UTF-8
    // encoding. The logged base64 body is compared byte for byte with jobListBody.
    const QString keyword = QStringLiteral("上海 \"机械\"\\ 😀");
    QVERIFY(run(*jobs, args(keyword, 3, 9)).ok);
    const QJsonArray log = m_server.log();
    QCOMPARE(log.size(), 1);
    const QJsonObject entry = log.first().toObject();
    QCOMPARE(entry.value("method").toString(), QStringLiteral("POST"));
    QCOMPARE(entry.value("path").toString(), QStringLiteral("/api/jobs/v1/list"));
    QCOMPARE(QByteArray::fromBase64(entry.value("body").toString().toLatin1()), jobListBody(3, 9, keyword));
    // Names are lowercased because HTTP/1.1 keeps the sender's case while HTTP/2 sends lowercase.
    // A header sent twice fails the test.
    QMap<QString, QString> headers;
    for (const QJsonValue &pair : entry.value("headers").toArray()) {
        const QString name = pair.toArray().at(0).toString().toLower();
        QVERIFY2(!headers.contains(name), qPrintable(QStringLiteral("twice: ") + name));
        headers.insert(name, pair.toArray().at(1).toString());
    }
    const QString authority = QStringLiteral("127.0.0.1:%1").arg(protocol == u"h2" ? m_server.h2Port : m_server.port);
    QMap<QString, QString> expected{
        {"content-type", "application/json;charset=UTF-8"},
        {"device", "pc"},
        {"subsite", "cujiuye"},
        {"version", "5.0.0"},
        {"user-agent", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36"},
        {"accept-language", "zh-CN"},
        {"accept-encoding", "gzip, deflate"},
        {"content-length", QString::number(jobListBody(3, 9, keyword).size())},
    };
    // HTTP/2 carries method, path, scheme and authority as pseudo-headers, where HTTP/1.1 sends
    // host and connection instead.
    if (protocol == u"h2") {
        expected.insert(":method", "POST");
        expected.insert(":path", "/api/jobs/v1/list");
        expected.insert(":scheme", "https");
        expected.insert(":authority", authority);
    } else {
        expected.insert("host", authority);
        expected.insert("connection", "Keep-Alive");
    }
    QCOMPARE(headers, expected); // and so no Cookie, no Referer, nothing else
}

void TstJobsStandin::eightAtOnce_data() { exactRequest_data(); }

// The totalMs of 5000 leaves room for HTTP/1.1 calls that must queue behind a busy connection. Odd
// sizes use the "settings" label and even sizes "pet-hud", so calls from two windows share one
// JobList.
void TstJobsStandin::eightAtOnce()
{
    QFETCH(QString, protocol);
    auto jobs = makeJobs(origin(protocol), true, 5000);
    QList<std::shared_ptr<Pending>> calls;
    for (int size = 1; size <= 8; ++size)
        calls.append(begin(*jobs, args(QStringLiteral("@slow:300"), 1, size), size % 2 ? QStringLiteral("settings") : QStringLiteral("pet-hud")));
    QVERIFY(waitFor([&] { return std::all_of(calls.begin(), calls.end(), [](auto &c) { return c->answer.has_value(); }); }));
    for (int size = 1; size <= 8; ++size) {
        const Answer &a = *calls.at(size - 1)->answer;
        QVERIFY2(a.ok, qPrintable(describe(a)));
        // Each answer must match its own size, so replies never cross between calls.
        QCOMPARE(a.value.toString(), m_server.expected(1, size));
    }
    // They were in flight together: all eight on one HTTP/2 connection, six over HTTP/1.1 (Qt's
    // connections per host; the other two wait for a free one).
    const QJsonArray log = m_server.log();
    QCOMPARE(log.size(), 8);
    QList<qint64> at;
    for (const QJsonValue &e : log)
        at.append(qint64(e.toObject().value("at").toDouble()));
    // With the arrival times sorted, the first `together` requests must all land within 300 ms of
    // the earliest one. For HTTP/1.1 that compares at[5] with at[0].
    std::sort(at.begin(), at.end());
    const int together = protocol == u"h2" ? 8 : 6;
    QVERIFY2(at.at(together - 1) - at.first() < 300, qPrintable(QString::number(at.at(together - 1) - at.first())));
    // Every finished call must have left the JobList's bookkeeping.
    QCOMPARE(jobs->liveCalls(), 0);
}

void TstJobsStandin::cancel_data() { exactRequest_data(); }

void TstJobsStandin::cancel()
{
    QFETCH(QString, protocol);
    // 10 s keeps the stalled call from timing out while the cancels are tried.
    auto jobs = makeJobs(origin(protocol), true, 10000);
    QJsonObject a = args(QStringLiteral("@stall"));
    a.insert("requestId", "search-1");
    auto call = begin(*jobs, a, QStringLiteral("settings"));
    QVERIFY(waitFor([&] { return m_server.log().size() == 1; }));

    // Another window's cancel and an unknown id do nothing, and are no error.
    const auto cancelAs = [&](const QString &label, const QString &id) {
        return jobs->cancel(bridge::Call{QStringLiteral("cancel_remote_job_list"), label, QJsonObject{{"requestId", id}}});
    };
    QVERIFY(cancelAs(QStringLiteral("pet-hud"), QStringLiteral("search-1")).ok);
    QVERIFY(cancelAs(QStringLiteral("settings"), QStringLiteral("search-2")).ok);
    // Gives a wrongly accepted cancel time to deliver an answer before the check below.
    QTest::qWait(100);
    QVERIFY(!call->answer);

    // A second call with the same id in the same window is refused while the first runs.
    const Answer twice = run(*jobs, a);
    QCOMPARE(twice.error, QStringLiteral("命令 fetch_remote_job_list 的参数 requestId 重复: 本窗口已有同一 ID 的调用在进行"));

    const Answer cancelled = cancelAs(QStringLiteral("settings"), QStringLiteral("search-1"));
    // A cancel answers ok with a null value, and the cancelled call's own answer is already there.
    QVERIFY(cancelled.ok && cancelled.value.isNull());
    QVERIFY(call->answer.has_value()); // at once, not on the next turn of the loop
    QCOMPARE(describe(*call->answer), QStringLiteral("error: __JOBS_CANCELLED__"));
    // Its connection closes (HTTP/2: its stream is cancelled).
    const auto entry = [&] { return m_server.log().first().toObject(); };
    if (protocol == u"h1") {
        QVERIFY(waitFor([&] { return !entry().value("socketClosedAt").isNull(); }, 3000));
    } else {
        QVERIFY(waitFor([&] { return !entry().value("closedAt").isNull(); }, 3000));
        QCOMPARE(entry().value("rstCode").toInt(), 8);
    }
    // Cancelling also clears the call from the live count.
    QCOMPARE(jobs->liveCalls(), 0);

    // The id is free again, and nothing more arrives for the cancelled call.
    a.insert("keyword", QStringLiteral("上海"));
    QVERIFY(run(*jobs, a).ok);
}

// The number after "@busy:429:" is a wait in seconds; "date+3" asks for an HTTP date 3 s ahead.
// seconds is the wait each row expects to be told.
void TstJobsStandin::backOff_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("seconds");
    QTest::newRow("h1 429 seconds") << QStringLiteral("h1") << QStringLiteral("@busy:429:2") << 2;
    QTest::newRow("h2 429 seconds") << QStringLiteral("h2") << QStringLiteral("@busy:429:2") << 2;
    QTest::newRow("h1 503 date") << QStringLiteral("h1") << QStringLiteral("@busy:503:date+3") << 3;
    QTest::newRow("h2 503 date") << QStringLiteral("h2") << QStringLiteral("@busy:503:date+3") << 3;
}

void TstJobsStandin::backOff()
{
    QFETCH(QString, protocol);
    QFETCH(QString, keyword);
    QFETCH(int, seconds);
    auto jobs = makeJobs(origin(protocol), true, 5000);
    const Answer busy = run(*jobs, args(keyword));
    // The busy answer is still ok and carries its body. Both rows expect the same body text.
    QCOMPARE(describe(busy), QStringLiteral("ok: {\"code\":429,\"msg\":\"请求过于频繁\"}"));
    // Timing starts after the busy answer, so the wait below is measured from there.
    QElapsedTimer since;
    since.start();
    // Every call now answers at once without a request, another window's too.
    for (const QString &label : {QStringLiteral("settings"), QStringLiteral("pet-hud")}) {
        auto next = begin(*jobs, args(QStringLiteral("上海")), label);
        // Answered before begin() returns, with no request sent, for either window.
        QVERIFY(next->answer.has_value());
        // An HTTP date has whole seconds: it may come out a second short.
        const QRegularExpression text(QStringLiteral("^招聘平台网络请求失败: 平台请求过于频繁，请 (\\d+) 秒后重试$"));
        const QRegularExpressionMatch m = text.match(next->answer->error);
        QVERIFY2(m.hasMatch(), qPrintable(describe(*next->answer)));
        // A wait of 3 may come out as 2 or 3, and a wait of 2 as 1 or 2.
        QVERIFY(m.captured(1).toInt() <= seconds && m.captured(1).toInt() >= seconds - 1);
    }
    QCOMPARE(m_server.log().size(), 1);
    // Once the wait has passed, calls go out again.
    QTest::qWait(int(seconds * 1000 - since.elapsed() + 100));
    QVERIFY(run(*jobs, args(QStringLiteral("上海"))).ok);
    // The call after the wait really went out.
    QCOMPARE(m_server.log().size(), 2);
}

QTEST_MAIN(TstJobsStandin)
#include "tst_jobs_standin.moc"
