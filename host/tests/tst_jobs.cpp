// The job list command: argument checks, the request body, the platform's wait, and the
// answer's decoding; then whole calls against a loopback server that misbehaves on purpose.
#include "net/JobList.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace ruvo;
using namespace ruvo::net;

// Each *_data slot fills a table whose rows QtTest runs one by one through the slot of the same
// name, while splitAnswerDecodesTheSame and bodyCap run once.
class TstJobs : public QObject {
    Q_OBJECT
private slots:
    void countRanges_data();
    void countRanges();
    void keywordBodies_data();
    void keywordBodies();
    void retryAfter_data();
    void retryAfter();
    void splitAnswerDecodesTheSame();
    void bodyCap();
    void loopback_data();
    void loopback();
};

void TstJobs::countRanges_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("one") << QJsonValue(1) << true << qint64(1);
    QTest::newRow("nine") << QJsonValue(9) << true << qint64(9);
    // 4294967295 is the largest accepted count and the next integer up is already rejected, so the
    // upper bound is inclusive at exactly that value.
    QTest::newRow("u32 max") << QJsonValue(4294967295.0) << true << qint64(4294967295LL);
    QTest::newRow("u32 max + 1") << QJsonValue(4294967296.0) << false << qint64(0);
    QTest::newRow("zero") << QJsonValue(0) << false << qint64(0);
    QTest::newRow("minus one") << QJsonValue(-1) << false << qint64(0);
    // 2^53 is a whole number that a double holds exactly, so this row shows rejection comes from
    // the range, not from a fractional part.
    QTest::newRow("2^53") << QJsonValue(9007199254740992.0) << false << qint64(0);
    QTest::newRow("1e300") << QJsonValue(1e300) << false << qint64(0);
    QTest::newRow("fraction") << QJsonValue(1.5) << false << qint64(0);
    QTest::newRow("text") << QJsonValue("1") << false << qint64(0);
    QTest::newRow("null") << QJsonValue() << false << qint64(0);
}

void TstJobs::countRanges()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, accepted);
    QFETCH(qint64, expected);
    // Every rejected row, whether zero, a fraction, text or null, expects the same range message
    // naming the command and parameter passed here.
    const CountCheck c = checkCount(QStringLiteral("fetch_remote_job_list"), QStringLiteral("pageSize"), value);
    // Acceptance is read only from the absence of an error; c.value is compared only on accepted
    // rows.
    QCOMPARE(!c.error.has_value(), accepted);
    if (accepted)
        QCOMPARE(qint64(c.value), expected);
    else
        QCOMPARE(*c.error, QStringLiteral("命令 fetch_remote_job_list 的参数 pageSize 超出范围: 应为 1 到 4294967295 的整数"));
}

void TstJobs::keywordBodies_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("onWire");
    QTest::newRow("empty stays empty") << QString() << QString();
    QTest::newRow("quotes and backslash") << QStringLiteral("a\"b\\c'") << QStringLiteral("a\"b\\c'");
    QTest::newRow("control characters") << QStringLiteral("\t\n\r\x01\x1f") << QStringLiteral("\t\n\r\x01\x1f");
    QTest::newRow("nul") << QString(QChar(0)) + QStringLiteral("x") << QString(QChar(0)) + QStringLiteral("x");
    QTest::newRow("city and emoji") << QStringLiteral("上海 机械 😀") << QStringLiteral("上海 机械 😀");
    // Lone surrogates cannot be encoded as UTF-8 and come back as U+FFFD, while paired ones such
    // as the emoji row survive unchanged.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) + QStringLiteral("a") << QStringLiteral("\uFFFDa");
    QTest::newRow("lone low surrogate at end") << QStringLiteral("a") + QString(QChar(0xDE00)) << QStringLiteral("a\uFFFD");
    QTest::newRow("ten thousand characters") << QString(10000, u'字') << QString(10000, u'字');
}

void TstJobs::keywordBodies()
{
    QFETCH(QString, keyword);
    QFETCH(QString, onWire);
    // Page is given the maximum count so that any output of the number in floating-point form
    // would fail the contains checks below.
    const QByteArray body = jobListBody(4294967295u, 9, keyword);
    QJsonParseError error{};
    const QJsonObject parsed = QJsonDocument::fromJson(body, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    // QJsonObject::keys() returns sorted keys, so this proves exactly these three fields exist,
    // not their order in the body.
    QCOMPARE(parsed.keys(), (QStringList{"keyword", "page", "page_size"}));
    QVERIFY(parsed.value("keyword").isString());
    QCOMPARE(parsed.value("keyword").toString(), onWire);
    // Integers on the wire, not 4.294967295e9.
    QVERIFY(body.contains("\"page\":4294967295"));
    QVERIFY(body.contains("\"page_size\":9"));
}

void TstJobs::retryAfter_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("seconds");
    // A missing, negative, fractional or unreadable value falls back to 10 seconds.
    QTest::newRow("absent") << QByteArray() << 10;
    QTest::newRow("seconds") << QByteArray("30") << 30;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("blanks around") << QByteArray(" 7 ") << 7;
    // Numbers over 300 are clamped to 300, even one too long for any integer type, instead of
    // falling back to 10.
    QTest::newRow("over the cap") << QByteArray("301") << 300;
    QTest::newRow("huge") << QByteArray("99999999999999999999") << 300;
    QTest::newRow("negative") << QByteArray("-5") << 10;
    QTest::newRow("fraction") << QByteArray("1.5") << 10;
    QTest::newRow("garbage") << QByteArray("soon") << 10;
    // With now at 01:00:00.500, a date at 01:02:00 is 119.5 seconds ahead, and rounding up gives
    // 120.
    QTest::newRow("date 2 min ahead") << QByteArray("Mon, 14 Dec 2026 01:02:00 GMT") << 120;
    QTest::newRow("date 1.5 s ahead rounds up") << QByteArray("Mon, 14 Dec 2026 01:00:02 GMT") << 2;
    QTest::newRow("date an hour ahead") << QByteArray("Mon, 14 Dec 2026 02:00:00 GMT") << 300;
    // A date already past gives 0, so no wait, rather than a negative number.
    QTest::newRow("date passed") << QByteArray("Mon, 14 Dec 2026 00:59:00 GMT") << 0;
}

void TstJobs::retryAfter()
{
    QFETCH(QByteArray, value);
    QFETCH(int, seconds);
    // The half-second in now is what makes every date row fall between two whole seconds and
    // exercises the rounding.
    const QDateTime now(QDate(2026, 12, 14), QTime(1, 0, 0, 500), Qt::UTC);
    QCOMPARE(retryAfterSeconds(value, now), seconds);
}

void TstJobs::splitAnswerDecodesTheSame()
{
    // BOM, CJK, emoji, HTML in a field, and one invalid byte.
    const QByteArray answer = QByteArray("\xEF\xBB\xBF")
                              + QStringLiteral(R"({"code":200,"data":{"total":23,"list":[{"job_name":"机械工程师 😀","contents":"<b>五险一金</b>"}]}})").toUtf8()
                              + QByteArray("\xFF");
    const QString expected = QStringLiteral(R"({"code":200,"data":{"total":23,"list":[{"job_name":"机械工程师 😀","contents":"<b>五险一金</b>"}]}})")
                             + QChar(QChar::ReplacementCharacter);
    // Cutting at every offset, 0 and the full size included, splits the mark, each multi-byte
    // character and the final byte, so the decoder has to keep partial sequences across appends.
    for (qsizetype cut = 0; cut <= answer.size(); ++cut) {
        JobBody body(1024);
        // The cap of 1024 is above the answer's size, so both appends must succeed.
        QVERIFY(body.append(answer.first(cut)));
        QVERIFY(body.append(answer.sliced(cut)));
        QCOMPARE(body.text(), expected);
    }
    // Only one mark is dropped: a second one is the text's own.
    JobBody twice(64);
    // Two marks back to back: the first is stripped and the second is decoded as U+FEFF.
    twice.append("\xEF\xBB\xBF\xEF\xBB\xBF{}");
    QCOMPARE(twice.text(), QString(QChar(0xFEFF)) + QStringLiteral("{}"));
}

void TstJobs::bodyCap()
{
    // A cap of 8 lets exactly 8 bytes in: the two 4-byte appends fill it, and the ninth byte is
    // refused.
    JobBody body(8);
    QVERIFY(body.append("1234"));
    QVERIFY(body.append("5678"));
    QVERIFY(!body.overCap());
    QVERIFY(!body.append("9"));
    QVERIFY(body.overCap());
    // Once over the cap the body stays refused, even for an empty append.
    QVERIFY(!body.append(""));
}

namespace {

// Answers every connection with one canned response, keeping the request it read.
struct CannedServer {
    QTcpServer server;
    QByteArray response;
    QByteArray request;
    CannedServer()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket *socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                request += socket->readAll();
                // Waits until the header end is seen and at least one byte follows it, then
                // answers once with the canned bytes and closes.
                if (!request.contains("\r\n\r\n") || request.endsWith("\r\n\r\n"))
                    return; // the body is still to come
                socket->write(response);
                socket->flush();
                socket->disconnectFromHost();
            });
        });
    }
};

// fetch answers through a callback, so the event loop is pumped in 10 ms steps until the callback
// runs or 5 seconds pass.
bridge::Answer run(JobList &jobs, const QJsonObject &args)
{
    std::optional<bridge::Answer> answer;
    jobs.fetch(bridge::Call{"fetch_remote_job_list", "main", args}, [&](bridge::Answer a) { answer = a; });
    QDeadlineTimer deadline(5000);
    while (!answer && !deadline.hasExpired())
        QTest::qWait(10);
    // A call that never answers turns into a failure that the test's comparisons report instead of
    // hanging.
    return answer.value_or(bridge::Answer::failure(QStringLiteral("(no answer)")));
}

} // namespace

void TstJobs::loopback_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::newRow("404 html is returned")
        << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 11\r\n\r\n<html></ht>") << true << QStringLiteral("<html></ht>");
    // Content-Length promises 20 bytes, but the server sends 11 and closes, which must be reported
    // as cut off.
    QTest::newRow("cut body")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n{\"code\":200") << false
        << QStringLiteral("解析岗位响应失败: 响应未完成，连接已被服务端断开");
    // The announced 64 bytes exceed the maxBody of 32 set below, so reading stops before the body
    // arrives.
    QTest::newRow("announced too large")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 64\r\n\r\n{}") << false
        << QStringLiteral("解析岗位响应失败: 响应超过 4 MiB，已停止读取");
    QTest::newRow("429 returns its body")
        << QByteArray("HTTP/1.1 429 Too Many Requests\r\nRetry-After: 30\r\nContent-Length: 2\r\n\r\n{}") << true
        << QStringLiteral("{}");
}

void TstJobs::loopback()
{
    QFETCH(QByteArray, response);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    CannedServer server;
    server.response = response;
    JobListOptions options;
    // The port is chosen when the server starts listening, so the origin is built only after the
    // CannedServer exists.
    options.origin = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.server.serverPort()));
    options.maxBody = 32;
    // An empty environment gives ProxyRules no proxy variables to read, so the request goes
    // straight to the loopback server.
    JobList jobs(options, ProxyRules::fromEnvironment(QProcessEnvironment()));
    const QJsonObject args{{"page", 2}, {"pageSize", 9}, {"keyword", "上海"}};
    const bridge::Answer answer = run(jobs, args);
    QCOMPARE(answer.ok, ok);
    QCOMPARE(ok ? answer.value.toString() : answer.error, text);
    // Only the header part is lowercased, so the checks below ignore the case of header names and
    // values.
    const QByteArray head = server.request.left(server.request.indexOf("\r\n\r\n")).toLower();
    QVERIFY(head.startsWith("post /api/jobs/v1/list http/1.1"));
    QVERIFY(head.contains("\r\naccept-language: zh-cn"));
    QVERIFY(head.contains("\r\ndevice: pc"));
    QVERIFY(head.contains("\r\nsubsite: cujiuye"));
    QVERIFY(head.contains("chrome/120.0.0.0 safari/537.36"));
    // A plain substring check, so either word anywhere in the headers fails the row.
    QVERIFY(!head.contains("cookie") && !head.contains("referer"));
    // The body on the wire must match the same builder that keywordBodies tests, byte for byte.
    QVERIFY(server.request.endsWith(jobListBody(2, 9, QStringLiteral("上海"))));
    if (QTest::currentDataTag() == QByteArray("429 returns its body")) {
        // The platform asked us to wait: the next call sends nothing.
        server.request.clear();
        // After the 429 with Retry-After: 30, the same JobList refuses the next call by itself,
        // and the cleared request buffer shows that nothing reached the server.
        const bridge::Answer next = run(jobs, args);
        QCOMPARE(next.error, QStringLiteral("招聘平台网络请求失败: 平台请求过于频繁，请 30 秒后重试"));
        QVERIFY(server.request.isEmpty());
    }
}

QTEST_MAIN(TstJobs)
#include "tst_jobs.moc"
