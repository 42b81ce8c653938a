#include "net/LlmGateway.h"

#include "net/Endpoints.h"
#include "net/NetText.h"
#include "net/StreamReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>

namespace ruvo::net {

using bridge::Answer;
using bridge::ArgSpec;
using bridge::ArgType;
using bridge::Call;
using bridge::Reply;

bool validRequestId(const QString &id)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return shape.match(id).hasMatch();
}

QStringList sortedModelIds(const QStringList &ids)
{
    std::vector<QByteArray> bytes;
    bytes.reserve(ids.size());
    for (const QString &id : ids)
        bytes.push_back(id.toUtf8());
    std::sort(bytes.begin(), bytes.end());
    bytes.erase(std::unique(bytes.begin(), bytes.end()), bytes.end());
    QStringList out;
    for (const QByteArray &b : bytes)
        out.append(QString::fromUtf8(b));
    return out;
}

static QString callKey(const QString &label, const QString &requestId) { return label + u'\n' + requestId; }

static QList<std::pair<QByteArray, QByteArray>> authHeaders(const QString &apiKey)
{
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Sent as typed, blanks included: some relays expect exactly what they issued.
    if (!apiKey.isEmpty())
        headers.append(std::pair<QByteArray, QByteArray>("Authorization", "Bearer " + apiKey.toLatin1()));
    return headers;
}

// One streaming call from a page, from its start to its one answer.
class ChatCall : public QObject {
public:
    ChatCall(LlmGateway &gateway, const Call &call, Reply reply, bool legacy)
        : m_gateway(gateway), m_label(call.sender), m_requestId(call.text("requestId")),
          m_baseUrl(call.text("baseUrl")), m_apiKey(call.text("apiKey")), m_legacy(legacy),
          m_reply(std::move(reply)),
          m_reader(legacy ? StreamReader::Mode::Legacy : StreamReader::Mode::Gateway)
    {
        const QJsonObject body{
            {"model", call.text("model")},
            {"stream", true},
            {"messages", QJsonArray{QJsonObject{{"role", "user"}, {"content", call.text("prompt")}}}},
        };
        m_body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }

    const QString &label() const { return m_label; }
    const QString &requestId() const { return m_requestId; }
    bool settled() const { return m_settled; }

    void start()
    {
        if (auto problem = keyProblem(m_apiKey))
            return failWith(QStringLiteral("请求失败: ") + *problem);
        auto endpoint = m_legacy ? legacyChatEndpoint(m_baseUrl) : chatEndpoint(m_baseUrl);
        if (!endpoint)
            return failWith(QStringLiteral("请求失败: ") + endpoint.error());
        send(*endpoint);
    }

    void cancel()
    {
        if (m_settled)
            return;
        failWith(Cancelled);
        if (m_exchange)
            m_exchange->stop(StopReason::Cancelled);
    }

private:
    void send(const QUrl &endpoint)
    {
        m_tried.append(displayUrl(endpoint));
        m_streaming = false;
        m_errorBody.clear();
        Request request;
        request.method = "POST";
        request.url = endpoint;
        request.headers = authHeaders(m_apiKey);
        request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
        request.body = m_body;
        request.limits = m_legacy ? m_gateway.m_limits.legacy : m_gateway.m_limits.chat;
        if (m_exchange)
            m_exchange.release()->deleteLater(); // we may be inside its `finished`
        m_exchange = m_gateway.m_network.start(request);
        Exchange *exchange = m_exchange.get();
        connect(exchange, &Exchange::responseStarted, this, [this](int status) {
            m_streaming = status >= 200 && status <= 299;
        });
        connect(exchange, &Exchange::bodyPiece, this, &ChatCall::onPiece);
        connect(exchange, &Exchange::finished, this, &ChatCall::onFinished);
        if (exchange->isFinished())
            onFinished();
    }

    void onPiece(const QByteArray &bytes)
    {
        if (m_settled)
            return;
        if (!m_streaming) {
            m_errorBody.append(bytes.first(std::min(bytes.size(), m_gateway.m_limits.maxErrorBody - m_errorBody.size())));
            if (m_errorBody.size() >= m_gateway.m_limits.maxErrorBody)
                m_exchange->stop(StopReason::Enough);
            return;
        }
        const StreamReader::Output out = m_reader.feed(bytes);
        emitDeltas(out.deltas);
        if (out.error)
            failWith(*out.error);
        else if (out.done)
            succeed();
        if (m_settled)
            m_exchange->stop(StopReason::Enough);
    }

    void onFinished()
    {
        if (m_settled)
            return;
        const std::optional<Failure> &failure = m_exchange->failure();
        if (failure && !failure->duringBody) {
            // A failed retry leaves the first 404 answer in place.
            if (m_first404)
                return notFound(*m_first404);
            return failWith(QStringLiteral("请求失败: ") + failure->description);
        }
        if (failure && m_streaming) {
            if (failure->timedOut && !m_legacy)
                return failWith(QStringLiteral("模型响应超时，请检查网络或精简素材后重试"));
            return failWith(QStringLiteral("读取流失败: ") + failure->description);
        }
        if (m_streaming) {
            const StreamReader::Output out = m_reader.finish();
            emitDeltas(out.deltas);
            return out.error ? failWith(*out.error) : succeed();
        }
        // An error answer: a body that could not be read counts as empty.
        const int status = m_exchange->status();
        const QByteArray body = failure ? QByteArray() : m_errorBody;
        if (!m_legacy && status == 404) {
            if (!m_first404 && m_tried.first().contains(QStringLiteral("/v1/chat/completions"))) {
                auto fallback = chatFallbackEndpoint(m_baseUrl);
                if (fallback) {
                    m_first404 = body;
                    return send(*fallback);
                }
            }
            return notFound(body);
        }
        failWith(QStringLiteral("服务返回 %1: %2").arg(statusText(status), excerpt(QString::fromUtf8(body), 300)));
    }

    void notFound(const QByteArray &body)
    {
        const QString detail = QString::fromUtf8(body);
        const QStringList lines{
            QStringLiteral("服务返回 404 Not Found。"),
            QStringLiteral("已尝试请求端点: ") + m_tried.join(QStringLiteral(" 与 ")),
            QStringLiteral("可能原因："),
            QStringLiteral("1. 本地/中转服务尚未启动或端口填写有误 (当前为: ") + maskUserInfo(m_baseUrl) + u')',
            QStringLiteral("2. 服务端 API 路由不匹配 (需确认是否需要特定前缀如 /v1 或自定义路径)"),
            QStringLiteral("3. 远端响应详情: ")
                + (detail.trimmed().isEmpty() ? QStringLiteral("(服务端未返回错误详情)") : detail),
        };
        failWith(lines.join(u'\n'));
    }

    void emitDeltas(const QStringList &deltas)
    {
        if (deltas.isEmpty())
            return;
        // The pieces of one read travel together: fewer events, the same text.
        m_gateway.m_emitTo(m_label, m_legacy ? events::P0LlmDelta : events::LlmDelta,
                           QJsonObject{{"requestId", m_requestId}, {"text", deltas.join(QString())}});
    }

    void succeed()
    {
        if (m_settled)
            return;
        m_settled = true;
        m_gateway.m_emitTo(m_label, events::LlmDone, QJsonObject{{"requestId", m_requestId}});
        m_reply(Answer::result(m_reader.reply()));
        m_gateway.settled(this);
    }

    void failWith(const QString &text)
    {
        if (m_settled)
            return;
        m_settled = true;
        const QString error = text == Cancelled ? text : maskSecrets(text, m_apiKey);
        m_gateway.m_emitTo(m_label, events::LlmError, QJsonObject{{"requestId", m_requestId}, {"error", error}});
        m_reply(Answer::failure(error));
        m_gateway.settled(this);
    }

    LlmGateway &m_gateway;
    QString m_label, m_requestId, m_baseUrl, m_apiKey;
    bool m_legacy;
    Reply m_reply;
    QByteArray m_body;
    StreamReader m_reader;
    std::unique_ptr<Exchange> m_exchange;
    QStringList m_tried;
    bool m_streaming = false;
    QByteArray m_errorBody;
    std::optional<QByteArray> m_first404;
    bool m_settled = false;
};

// One model listing, from its start to its one answer.
class ModelsCall : public QObject {
public:
    ModelsCall(LlmGateway::EmitTo, const GatewayLimits &limits, Network &network, const Call &call, Reply reply)
        : m_limits(limits), m_network(network), m_baseUrl(call.text("baseUrl")),
          m_apiKey(call.args.value("apiKey").toString()), m_reply(std::move(reply))
    {
    }

    void start()
    {
        if (auto problem = keyProblem(m_apiKey))
            return done(Answer::failure(QStringLiteral("请求失败: ") + *problem));
        auto endpoint = modelsEndpoint(m_baseUrl);
        if (!endpoint)
            return done(Answer::failure(QStringLiteral("请求失败: ") + endpoint.error()));
        send(*endpoint);
    }

private:
    void send(const QUrl &url)
    {
        m_url = url;
        m_bodyBytes.clear();
        Request request;
        request.url = url;
        request.headers = authHeaders(m_apiKey);
        request.limits = m_limits.models;
        if (m_exchange)
            m_exchange.release()->deleteLater();
        m_exchange = m_network.start(request);
        connect(m_exchange.get(), &Exchange::bodyPiece, this, [this](const QByteArray &bytes) {
            const bool ok = m_exchange->status() >= 200 && m_exchange->status() <= 299;
            const qsizetype cap = ok ? m_limits.maxModelsBody : m_limits.maxErrorBody;
            if (ok && m_bodyBytes.size() + bytes.size() > cap) {
                m_tooLarge = true;
                m_exchange->stop(StopReason::Enough);
                return;
            }
            m_bodyBytes.append(bytes.first(std::min(bytes.size(), cap - m_bodyBytes.size())));
            if (m_bodyBytes.size() >= cap)
                m_exchange->stop(StopReason::Enough);
        });
        connect(m_exchange.get(), &Exchange::finished, this, &ModelsCall::onFinished);
    }

    void onFinished()
    {
        const std::optional<Failure> &failure = m_exchange->failure();
        const int status = m_exchange->status();
        const bool success = status >= 200 && status <= 299;
        if (m_first) {
            // The retry counts only when it succeeded in full.
            if (failure || !success || m_tooLarge)
                return answerFor(m_first->first, m_first->second, std::nullopt);
            return answerFor(status, m_bodyBytes, std::nullopt);
        }
        if (!failure && status == 404 && displayUrl(m_url).contains(QStringLiteral("/v1/models"))) {
            if (auto fallback = modelsFallbackEndpoint(m_baseUrl)) {
                m_first = std::pair{status, m_bodyBytes};
                return send(*fallback);
            }
        }
        answerFor(status, m_bodyBytes, failure);
    }

    void answerFor(int status, const QByteArray &body, const std::optional<Failure> &failure)
    {
        if (failure)
            return done(Answer::failure(QStringLiteral("请求失败: ") + failure->description));
        if (m_tooLarge)
            return done(Answer::failure(QStringLiteral("请求失败: 模型列表过大（超过 16 MiB）")));
        if (status < 200 || status > 299)
            return done(Answer::failure(
                QStringLiteral("服务返回 %1: %2").arg(statusText(status), excerpt(QString::fromUtf8(body), 200))));
        QJsonParseError parseError{};
        const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            return done(Answer::failure(QStringLiteral("解析模型 JSON 失败: ") + parseError.errorString()
                                        + QStringLiteral(" (位置 %1)").arg(parseError.offset)));
        const QJsonObject object = doc.object();
        QStringList ids;
        if (object.value("data").isArray()) {
            for (const QJsonValue &item : object.value("data").toArray()) {
                if (item.toObject().value("id").isString())
                    ids.append(item.toObject().value("id").toString());
            }
        } else if (object.value("models").isArray()) {
            for (const QJsonValue &item : object.value("models").toArray()) {
                if (item.toObject().value("name").isString())
                    ids.append(item.toObject().value("name").toString());
            }
        }
        ids = sortedModelIds(ids);
        if (ids.isEmpty())
            return done(Answer::failure(QStringLiteral("端点返回成功，但未解析出任何可用模型 ID")));
        done(Answer::result(QJsonArray::fromStringList(ids)));
    }

    void done(Answer answer)
    {
        if (!answer.ok)
            answer.error = maskSecrets(answer.error, m_apiKey);
        m_reply(std::move(answer));
        deleteLater();
    }

    const GatewayLimits &m_limits;
    Network &m_network;
    QString m_baseUrl, m_apiKey;
    Reply m_reply;
    QUrl m_url;
    std::unique_ptr<Exchange> m_exchange;
    QByteArray m_bodyBytes;
    bool m_tooLarge = false;
    std::optional<std::pair<int, QByteArray>> m_first;
};

LlmGateway::LlmGateway(EmitTo emitTo, GatewayLimits limits, ProxyRules proxies, QObject *parent)
    : QObject(parent), m_emitTo(std::move(emitTo)), m_limits(limits), m_network(std::move(proxies))
{
}

LlmGateway::~LlmGateway()
{
    const auto calls = m_calls.values();
    m_calls.clear();
    qDeleteAll(calls);
}

void LlmGateway::startChat(const Call &call, Reply reply, bool legacy)
{
    const QString requestId = call.text("requestId");
    if (!validRequestId(requestId)) {
        reply(Answer::failure(QStringLiteral("命令 %1 的参数 requestId 无效: 应为 1 到 64 个字母、数字、_ 或 -").arg(call.command)));
        return;
    }
    const QString key = callKey(call.sender, requestId);
    if (m_calls.contains(key)) {
        reply(Answer::failure(QStringLiteral("命令 %1 的参数 requestId 重复: 本窗口已有同一 ID 的调用在进行").arg(call.command)));
        return;
    }
    auto *chat = new ChatCall(*this, call, std::move(reply), legacy);
    m_calls.insert(key, chat);
    chat->start();
}

void LlmGateway::settled(ChatCall *call)
{
    const QString key = callKey(call->label(), call->requestId());
    if (m_calls.value(key) == call)
        m_calls.remove(key);
    call->deleteLater();
}

void LlmGateway::stream(const Call &call, Reply reply) { startChat(call, std::move(reply), false); }

void LlmGateway::legacyStream(const Call &call, Reply reply) { startChat(call, std::move(reply), true); }

void LlmGateway::fetchModels(const Call &call, Reply reply)
{
    auto *models = new ModelsCall(m_emitTo, m_limits, m_network, call, std::move(reply));
    models->setParent(this);
    models->start();
}

Answer LlmGateway::cancel(const Call &call)
{
    if (ChatCall *chat = m_calls.value(callKey(call.sender, call.text("requestId"))))
        chat->cancel();
    return Answer::result();
}

void LlmGateway::declare(bridge::CommandTable &table)
{
    const QList<ArgSpec> chatArgs{{"requestId", ArgType::Text}, {"baseUrl", ArgType::Text}, {"apiKey", ArgType::Text},
                                  {"model", ArgType::Text},     {"prompt", ArgType::Text}};
    table.add(bridge::Command{QStringLiteral("llm_stream"), chatArgs, {},
                              [this](const Call &call, Reply reply) { stream(call, std::move(reply)); }, {}});
    table.add(bridge::Command{QStringLiteral("p0_llm_stream"), chatArgs, {},
                              [this](const Call &call, Reply reply) { legacyStream(call, std::move(reply)); }, {}});
    table.add(bridge::Command{QStringLiteral("fetch_models"),
                              {{"baseUrl", ArgType::Text}, {"apiKey", ArgType::Text, true}}, {},
                              [this](const Call &call, Reply reply) { fetchModels(call, std::move(reply)); }, {}});
    table.add(bridge::Command{QStringLiteral("llm_cancel"), {{"requestId", ArgType::Text}},
                              [this](const Call &call) { return cancel(call); }, {}, {}});
}

} // namespace ruvo::net
