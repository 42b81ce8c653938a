// The gateway's pure parts: where requests go, how a reply body is read, and the texts.
#include "net/Endpoints.h"
#include "net/HttpClient.h"
#include "net/LlmGateway.h"
#include "net/NetText.h"
#include "net/ProxyRules.h"
#include "net/StreamReader.h"

#include <QtTest>

using namespace ruvo::net;

namespace {

struct Read {
    QStringList deltas;
    QString reply;
    std::optional<QString> error;
    bool done = false;
};

// Feeds the pieces in order, then ends the body unless "[DONE]" or an error came first.
Read readAll(const QList<QByteArray> &pieces, StreamReader::Mode mode = StreamReader::Mode::Gateway)
{
    StreamReader reader(mode);
    Read r;
    for (const QByteArray &piece : pieces) {
        const auto out = reader.feed(piece);
        r.deltas += out.deltas;
        if (out.error || out.done) {
            r.error = out.error;
            r.done = out.done;
            r.reply = reader.reply();
            return r;
        }
    }
    const auto out = reader.finish();
    r.deltas += out.deltas;
    r.error = out.error;
    r.done = out.done;
    r.reply = reader.reply();
    return r;
}

QList<QByteArray> bytewise(const QByteArray &body)
{
    QList<QByteArray> pieces;
    for (char c : body)
        pieces.append(QByteArray(1, c));
    return pieces;
}

QByteArray delta(const QString &text)
{
    return "data: " + QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"content", text}}}}}}})
                          .toJson(QJsonDocument::Compact);
}

// The long non-streamed answer the stand-in sends too.
QString bigContent(int bytes)
{
    QString text;
    for (int n = 0; text.toUtf8().size() < bytes; ++n)
        text += QStringLiteral("第%1段：打工人的一天😀。").arg(n);
    return text;
}

} // namespace

class TestNetText : public QObject {
    Q_OBJECT
private slots:
    void endpoints_data();
    void endpoints();
    void refusedAddresses_data();
    void refusedAddresses();

    void streamCutAnywhere_data();
    void streamCutAnywhere();
    void bodies_data();
    void bodies();
    void limits();
    void legacyReadsLinesOnly();

    void statusTexts_data();
    void statusTexts();
    void excerptsCountCodePoints();
    void masking();
    void keyProblems_data();
    void keyProblems();
    void modelIdsSortByUtf8Bytes();
    void requestIds();

    void proxies_data();
    void proxies();
    void redirects_data();
    void redirects();
};

void TestNetText::endpoints_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("chat");
    QTest::addColumn<QString>("chatFallback");
    QTest::addColumn<QString>("models");
    QTest::addColumn<QString>("modelsFallback");

    QTest::newRow("bare host") << "https://api.example.com" << "https://api.example.com/v1/chat/completions"
                               << "https://api.example.com/chat/completions" << "https://api.example.com/v1/models"
                               << "https://api.example.com/models";
    QTest::newRow("ends in /v1/") << " https://h.example/v1/ " << "https://h.example/v1/chat/completions"
                                  << "https://h.example/v1/chat/completions" << "https://h.example/v1/models"
                                  << "https://h.example/v1/models";
    QTest::newRow("full endpoint") << "http://127.0.0.1:8000/x/chat/completions//"
                                   << "http://127.0.0.1:8000/x/chat/completions"
                                   << "http://127.0.0.1:8000/x/chat/completions/chat/completions"
                                   << "http://127.0.0.1:8000/x/models"
                                   << "http://127.0.0.1:8000/x/chat/completions/models";
    QTest::newRow("prefix path") << "https://h.example/compatible-mode/v1"
                                 << "https://h.example/compatible-mode/v1/chat/completions"
                                 << "https://h.example/compatible-mode/v1/chat/completions"
                                 << "https://h.example/compatible-mode/v1/models"
                                 << "https://h.example/compatible-mode/v1/models";
    QTest::newRow("case-sensitive suffix") << "https://h.example/V1" << "https://h.example/V1/v1/chat/completions"
                                           << "https://h.example/V1/chat/completions" << "https://h.example/V1/v1/models"
                                           << "https://h.example/V1/models";
    QTest::newRow("query kept at the end") << "https://h.example/openai/v1/?api-version=2024-06"
                                           << "https://h.example/openai/v1/chat/completions?api-version=2024-06"
                                           << "https://h.example/openai/v1/chat/completions?api-version=2024-06"
                                           << "https://h.example/openai/v1/models?api-version=2024-06"
                                           << "https://h.example/openai/v1/models?api-version=2024-06";
    QTest::newRow("fragment dropped, port kept") << "http://localhost:11434/v1#x"
                                                 << "http://localhost:11434/v1/chat/completions"
                                                 << "http://localhost:11434/v1/chat/completions"
                                                 << "http://localhost:11434/v1/models"
                                                 << "http://localhost:11434/v1/models";
}

void TestNetText::endpoints()
{
    QFETCH(QString, base);
    QFETCH(QString, chat);
    QFETCH(QString, chatFallback);
    QFETCH(QString, models);
    QFETCH(QString, modelsFallback);
    QCOMPARE(chatEndpoint(base)->toString(), chat);
    QCOMPARE(chatFallbackEndpoint(base)->toString(), chatFallback);
    QCOMPARE(modelsEndpoint(base)->toString(), models);
    QCOMPARE(modelsFallbackEndpoint(base)->toString(), modelsFallback);
}

void TestNetText::refusedAddresses_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("error");
    const QString blank = QStringLiteral("尚未填写接口地址 (Base URL)");
    const QString webOnly = QStringLiteral("接口地址只支持 http:// 或 https://");
    const QString noScheme = QStringLiteral("接口地址缺少 http:// 或 https:// 前缀");
    QTest::newRow("empty") << "" << blank;
    QTest::newRow("blanks") << " \t " << blank;
    QTest::newRow("schemeless host") << "api.deepseek.com" << noScheme;
    QTest::newRow("schemeless host and port") << "localhost:11434/v1" << noScheme;
    QTest::newRow("file") << "file:///home/someone/.ssh/id_rsa" << webOnly;
    QTest::newRow("qrc") << "qrc:/pages/index.html" << webOnly;
    QTest::newRow("data") << "data:text/plain,hello" << webOnly;
    QTest::newRow("ftp") << "ftp://files.example/v1" << webOnly;
    QTest::newRow("no host") << "http:///v1" << QStringLiteral("接口地址格式不正确，请检查主机名与端口");
}

void TestNetText::refusedAddresses()
{
    QFETCH(QString, base);
    QFETCH(QString, error);
    for (auto resolved : {chatEndpoint(base), modelsEndpoint(base), legacyChatEndpoint(base)}) {
        QVERIFY(!resolved);
        QCOMPARE(resolved.error(), error);
    }
}

void TestNetText::streamCutAnywhere_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("deltas");
    const QStringList pieces{QStringLiteral("你好"), QStringLiteral("，打工人😀"), QStringLiteral("\n第二行"),
                             QStringLiteral("🧧红包")};
    QByteArray lines;
    lines += ": keep-alive comment\r\n\r\n";
    lines += "event: message\r\n";
    lines += "data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}\r\n\r\n";
    lines += delta(pieces[0]) + "\r\n\r\n";
    lines += "   " + delta(pieces[1]) + "   \n\n"; // blanks around the line
    lines += delta(pieces[2]) + "\r\r";             // lone CR line ends
    lines += delta(pieces[3]) + "\n";
    QTest::newRow("data: [DONE]") << QByteArray(lines + "data: [DONE]\r\n\r\n" + delta("之后") + "\n") << pieces;
    QTest::newRow("data:[DONE]") << QByteArray(lines + "data:[DONE]\n" + delta("之后") + "\n") << pieces;
}

void TestNetText::streamCutAnywhere()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, deltas);
    const Read whole = readAll({body});
    QCOMPARE(whole.deltas, deltas);
    QVERIFY(whole.done && !whole.error);
    for (int cut = 0; cut <= body.size(); ++cut) {
        const Read split = readAll({body.left(cut), body.mid(cut)});
        if (split.deltas != deltas || !split.done || split.error)
            QFAIL(qPrintable(QStringLiteral("cut at byte %1: %2").arg(cut).arg(split.deltas.join(u'|'))));
    }
    const Read single = readAll(bytewise(body));
    QCOMPARE(single.deltas, deltas);
    QCOMPARE(single.reply, deltas.join(QString()));
}

void TestNetText::bodies_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("error");

    const QString big = bigContent(100'000);
    const QByteArray bigJson = QJsonDocument(QJsonObject{{"choices", QJsonArray{QJsonObject{
                                                             {"message", QJsonObject{{"content", big}}}}}}})
                                   .toJson();
    QTest::newRow("plain JSON over 32 KB in 1-byte pieces") << bytewise(bigJson) << big << QString();
    QTest::newRow("plain JSON with empty text") << QList<QByteArray>{R"({"choices":[{"message":{"content":""}}]})"}
                                                << QString() << QString();
    QTest::newRow("plain JSON without text") << QList<QByteArray>{R"({"choices":[{"message":{"content":null}}]})"}
                                             << QString() << QString();
    QTest::newRow("plain JSON error") << QList<QByteArray>{R"({"error":{"message":"Model Not Exist"}})"} << QString()
                                      << QStringLiteral("模型服务报错: Model Not Exist");
    QTest::newRow("plain JSON error as text") << QList<QByteArray>{R"({"error":"余额不足"})"} << QString()
                                              << QStringLiteral("模型服务报错: 余额不足");
    QTest::newRow("error object in the stream") << QList<QByteArray>{delta("先说") + "\n\n", "data: {\"error\":{\"message\":\"额度不足\"}}\n\n", "data: [DONE]\n"}
                                                << QStringLiteral("先说") << QStringLiteral("模型服务报错: 额度不足");
    QTest::newRow("error text in the stream") << QList<QByteArray>{"data: {\"error\":\"上游繁忙\"}\n\n"} << QString()
                                              << QStringLiteral("模型服务报错: 上游繁忙");
    QTest::newRow("HTML") << QList<QByteArray>{"<html><body>请先登录</body></html>\n"} << QString()
                          << QStringLiteral("模型服务返回了无法识别的内容: <html><body>请先登录</body></html>");
    QTest::newRow("empty body") << QList<QByteArray>{} << QString() << QStringLiteral("模型服务返回了无法识别的内容: (空响应)");
    QTest::newRow("JSON without choices") << QList<QByteArray>{R"({"object":"list"})"} << QString()
                                          << QStringLiteral("模型服务返回了无法识别的内容: {\"object\":\"list\"}");
    const QString longHtml = QStringLiteral("<p>") + QString(400, QChar(u'页')) + QStringLiteral("</p>");
    QTest::newRow("unrecognised, excerpt of 300") << QList<QByteArray>{longHtml.toUtf8()} << QString()
                                                  << QStringLiteral("模型服务返回了无法识别的内容: ") + longHtml.left(300);
    QTest::newRow("role chunks, clean close") << QList<QByteArray>{"data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}\n\n"}
                                              << QString()
                                              << QStringLiteral("模型服务返回了无法识别的内容: data: {\"choices\":[{\"delta\":{\"role\":\"assistant\"}}]}");
    QTest::newRow("only [DONE]") << QList<QByteArray>{"data: {\"choices\":[]}\n\ndata: [DONE]\n\n"} << QString() << QString();
    QTest::newRow("trailing line without line end") << QList<QByteArray>{delta("前") + "\n", delta("后")}
                                                    << QStringLiteral("前后") << QString();
    QTest::newRow("null, numbers, empty choices skipped")
        << QList<QByteArray>{"data: {\"choices\":[]}\n", "data: {\"choices\":[{\"delta\":{\"content\":null}}]}\n",
                             "data: {\"choices\":[{\"delta\":{\"content\":7}}]}\n", "data: not json\n", delta("字") + "\n"}
        << QStringLiteral("字") << QString();
}

void TestNetText::bodies()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QString, reply);
    QFETCH(QString, error);
    const Read r = readAll(pieces);
    QCOMPARE(r.error.value_or(QString()), error);
    QCOMPARE(r.reply, reply);
    if (error.isEmpty())
        QCOMPARE(r.deltas.join(QString()), reply);
}

void TestNetText::limits()
{
    // A data line may not grow past 4 MiB, whether it arrives whole or in pieces.
    const QByteArray longLine = "data: {\"choices\":[{\"delta\":{\"content\":\"" + QByteArray(5 * 1024 * 1024, 'a') + "\"}}]}\n";
    QCOMPARE(readAll({longLine}).error.value_or(QString()), QStringLiteral("读取流失败: 单行数据过长"));
    QCOMPARE(readAll({longLine.left(3 * 1024 * 1024), longLine.mid(3 * 1024 * 1024)}).error.value_or(QString()),
             QStringLiteral("读取流失败: 单行数据过长"));
    // A long line that is not a data line costs nothing and fails nothing.
    const QByteArray noise = ": " + QByteArray(6 * 1024 * 1024, 'x') + "\n" + delta("好") + "\ndata: [DONE]\n";
    QCOMPARE(readAll({noise.left(100), noise.mid(100)}).reply, QStringLiteral("好"));
    // Without any data line, the body is kept for a plain JSON answer up to 16 MiB.
    const QByteArray huge = "{\"pad\":\"" + QByteArray(17 * 1024 * 1024, 'x') + "\"}";
    QCOMPARE(readAll({huge.left(9 * 1024 * 1024), huge.mid(9 * 1024 * 1024)}).error.value_or(QString()),
             QStringLiteral("读取流失败: 响应内容过大（超过 16 MiB）"));
}

void TestNetText::legacyReadsLinesOnly()
{
    const Read trailing = readAll({delta("前") + "\n", delta("后")}, StreamReader::Mode::Legacy);
    QVERIFY(!trailing.error);
    QCOMPARE(trailing.reply, QStringLiteral("前"));
    const Read json = readAll({R"({"choices":[{"message":{"content":"整段"}}]})"}, StreamReader::Mode::Legacy);
    QVERIFY(!json.error);
    QCOMPARE(json.reply, QString());
}

void TestNetText::statusTexts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::newRow("401") << 401 << "401 Unauthorized";
    QTest::newRow("404") << 404 << "404 Not Found";
    QTest::newRow("429") << 429 << "429 Too Many Requests";
    QTest::newRow("502") << 502 << "502 Bad Gateway";
    QTest::newRow("599") << 599 << "599 <unknown status code>";
    QTest::newRow("299") << 299 << "299 <unknown status code>";
}

void TestNetText::statusTexts()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QCOMPARE(statusText(status), text);
}

void TestNetText::excerptsCountCodePoints()
{
    QCOMPARE(excerpt(QStringLiteral("😀😀😀"), 2), QStringLiteral("😀😀"));
    QCOMPARE(excerpt(QStringLiteral("ab😀c"), 3), QStringLiteral("ab😀"));
    QCOMPARE(excerpt(QStringLiteral("短"), 300), QStringLiteral("短"));
}

void TestNetText::masking()
{
    const QString key = QStringLiteral("sk-0123456789abcdef");
    const QString masked = maskSecrets(QStringLiteral("Incorrect API key provided: sk-0123456789abcdef."), key);
    QVERIFY(!masked.contains(key));
    QCOMPARE(masked, QStringLiteral("Incorrect API key provided: sk-***cdef."));
    // The server may have trimmed what we sent.
    QVERIFY(!maskSecrets(QStringLiteral("key sk-0123456789abcdef"), QStringLiteral("  ") + key + u' ').contains(key));
    QVERIFY(!maskSecrets(QStringLiteral("short abc!"), QStringLiteral("abc")).contains(QStringLiteral("abc")));
    QCOMPARE(maskSecrets(QStringLiteral("(当前为: https://me:pa55@relay.example/v1)"), QString()),
             QStringLiteral("(当前为: https://***@relay.example/v1)"));
}

void TestNetText::keyProblems_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain") << "sk-abc_DEF.123" << false;
    QTest::newRow("blanks around") << "  sk-abc \t" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("LF") << "sk-abc\n" << true;
    QTest::newRow("CR") << "sk-\rabc" << true;
    QTest::newRow("NUL") << QString::fromUtf16(u"sk-\0abc", 7) << true;
    QTest::newRow("escape") << "sk-\x1b[0m" << true;
    QTest::newRow("DEL") << "sk-\x7f" << true;
    QTest::newRow("full-width") << "sk-ａｂｃ" << true;
    QTest::newRow("non-breaking space") << QStringLiteral("sk-abc\u00a0") << true;
}

void TestNetText::keyProblems()
{
    QFETCH(QString, key);
    QFETCH(bool, refused);
    QCOMPARE(keyProblem(key).has_value(), refused);
}

void TestNetText::modelIdsSortByUtf8Bytes()
{
    // In UTF-16 the emoji's surrogate (D83D) sorts before U+FF21; in UTF-8 (F0…) after it (EF…).
    const QStringList ids{QStringLiteral("😀-model"), QStringLiteral("Ａ-model"), QStringLiteral("b"),
                          QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("é")};
    QCOMPARE(sortedModelIds(ids), (QStringList{QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("é"),
                                              QStringLiteral("Ａ-model"), QStringLiteral("😀-model")}));
}

void TestNetText::requestIds()
{
    QVERIFY(validRequestId(QStringLiteral("a")));
    QVERIFY(validRequestId(QString(64, u'Z')));
    QVERIFY(validRequestId(QStringLiteral("hud-1_x")));
    QVERIFY(!validRequestId(QString()));
    QVERIFY(!validRequestId(QString(65, u'a')));
    QVERIFY(!validRequestId(QStringLiteral("a b")));
    QVERIFY(!validRequestId(QStringLiteral("a\nb")));
    QVERIFY(!validRequestId(QStringLiteral("请求")));
}

void TestNetText::proxies_data()
{
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("proxy"); // "" = direct, else "type host:port"

    const QStringList all{"https_proxy=http://p.example:3128", "http_proxy=proxy.example:8080", "no_proxy=corp.example,.internal,api.local:8443"};
    QTest::newRow("https uses https_proxy") << all << "https://api.deepseek.com/v1" << "http p.example:3128";
    QTest::newRow("http uses http_proxy, schemeless") << all << "http://api.example/v1" << "http proxy.example:8080";
    QTest::newRow("loopback always direct") << all << "http://127.0.0.1:11434/v1" << "";
    QTest::newRow("loopback range direct") << all << "http://127.0.0.2:80/v1" << "";
    QTest::newRow("localhost direct") << all << "https://localhost/v1" << "";
    QTest::newRow("IPv6 loopback direct") << all << "http://[::1]:8000/v1" << "";
    QTest::newRow("no_proxy domain") << all << "https://llm.corp.example/v1" << "";
    QTest::newRow("no_proxy exact") << all << "https://corp.example/v1" << "";
    QTest::newRow("no_proxy does not match a suffix inside a name") << all << "https://notcorp.example/v1"
                                                                     << "http p.example:3128";
    QTest::newRow("no_proxy leading dot") << all << "https://x.internal/v1" << "";
    QTest::newRow("no_proxy with port matches") << all << "https://api.local:8443/v1" << "";
    QTest::newRow("no_proxy with port, other port") << all << "https://api.local/v1" << "http p.example:3128";
    QTest::newRow("upper case") << QStringList{"HTTPS_PROXY=http://up.example:1"} << "https://a.example" << "http up.example:1";
    QTest::newRow("lower case wins") << QStringList{"HTTPS_PROXY=http://up.example:1", "https_proxy=http://low.example:2"}
                                     << "https://a.example" << "http low.example:2";
    QTest::newRow("all_proxy socks") << QStringList{"ALL_PROXY=socks5h://s.example:1080"} << "https://a.example" << "socks s.example:1080";
    QTest::newRow("no_proxy star") << QStringList{"all_proxy=http://p.example:1", "NO_PROXY=*"} << "https://a.example" << "";
    QTest::newRow("nothing set") << QStringList{} << "https://a.example" << "";
}

void TestNetText::proxies()
{
    QFETCH(QStringList, env);
    QFETCH(QString, url);
    QFETCH(QString, proxy);
    QProcessEnvironment e;
    for (const QString &item : env)
        e.insert(item.section(u'=', 0, 0), item.section(u'=', 1));
    const QNetworkProxy chosen = ProxyRules::fromEnvironment(e).proxyFor(QUrl(url));
    QString got;
    if (chosen.type() == QNetworkProxy::HttpProxy)
        got = QStringLiteral("http %1:%2").arg(chosen.hostName()).arg(chosen.port());
    else if (chosen.type() == QNetworkProxy::Socks5Proxy)
        got = QStringLiteral("socks %1:%2").arg(chosen.hostName()).arg(chosen.port());
    else
        QCOMPARE(chosen.type(), QNetworkProxy::NoProxy);
    QCOMPARE(got, proxy);
}

void TestNetText::redirects_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("same host and port") << "http://127.0.0.1:8000/a" << "http://127.0.0.1:8000/b" << true;
    QTest::newRow("http up to https, same port") << "http://127.0.0.1:8000/a" << "https://127.0.0.1:8000/a" << true;
    QTest::newRow("http 80 up to https 443") << "http://api.example/a" << "https://api.example/a" << true;
    QTest::newRow("https down to http") << "https://127.0.0.1:8000/a" << "http://127.0.0.1:8000/a" << false;
    QTest::newRow("other host") << "http://127.0.0.1:8000/a" << "http://127.0.0.2:8000/a" << false;
    QTest::newRow("other port") << "https://api.example/a" << "https://api.example:8443/a" << false;
    QTest::newRow("host case") << "https://API.example/a" << "https://api.EXAMPLE/b" << true;
    QTest::newRow("not the web") << "http://127.0.0.1:8000/a" << "file:///etc/passwd" << false;
}

void TestNetText::redirects()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, allowed);
    QCOMPARE(redirectAllowed(QUrl(from), QUrl(to)), allowed);
}

QTEST_GUILESS_MAIN(TestNetText)
#include "tst_net_text.moc"
