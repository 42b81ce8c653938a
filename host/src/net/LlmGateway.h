#pragma once
// The model gateway's commands: llm_stream, p0_llm_stream, fetch_models and llm_cancel.
//
// Every streaming call carries a request id chosen by the page; its events go to the calling
// window only, so two windows streaming at once never see each other's text.
#include "bridge/CommandTable.h"
#include "bridge/EventNames.h"
#include "net/HttpClient.h"

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <functional>
#include <memory>

namespace ruvo::net {

inline const QString Cancelled = QStringLiteral("__LLM_CANCELLED__");

struct GatewayLimits {
    Limits chat{10'000, 45'000, 120'000};
    Limits legacy{10'000, 45'000, 0};
    Limits models{8'000, 45'000, 60'000};
    qsizetype maxErrorBody = 1024 * 1024;
    qsizetype maxModelsBody = 16 * 1024 * 1024;
};

class ChatCall;

class LlmGateway : public QObject {
    Q_OBJECT
public:
    // Sends an event to the windows of one label.
    using EmitTo = std::function<void(const QString &label, const QString &name, const QJsonValue &payload)>;

    LlmGateway(EmitTo emitTo, GatewayLimits limits = {}, ProxyRules proxies = ProxyRules::fromEnvironment(),
               QObject *parent = nullptr);
    ~LlmGateway() override;

    void declare(bridge::CommandTable &table);

    void stream(const bridge::Call &call, bridge::Reply reply);       // llm_stream
    void legacyStream(const bridge::Call &call, bridge::Reply reply); // p0_llm_stream
    void fetchModels(const bridge::Call &call, bridge::Reply reply);
    bridge::Answer cancel(const bridge::Call &call);

    Network &network() { return m_network; }
    int liveCalls() const { return int(m_calls.size()); }

private:
    friend class ChatCall;
    void startChat(const bridge::Call &call, bridge::Reply reply, bool legacy);
    void settled(ChatCall *call);

    EmitTo m_emitTo;
    GatewayLimits m_limits;
    Network m_network;
    QHash<QString, ChatCall *> m_calls; // "‹label›\n‹requestId›"
};

// Whether a request id is 1 to 64 of [A-Za-z0-9_-].
bool validRequestId(const QString &id);

// Model ids sorted by their UTF-8 bytes, without repeats.
QStringList sortedModelIds(const QStringList &ids);

} // namespace ruvo::net
