/*
 * Receives calls from one page. Each call and each window action is first gated on the window's
 * trust check. Arguments are parsed from JSON text into an object, and the command table runs the
 * handler with this object's label as the sender. The answer becomes compact JSON or the error
 * text and goes back through the reply signal on this object's thread. Page events pass the same
 * trust check and a name filter before the event bus sends them to all windows.
 */
#include "bridge/HostObject.h"

#include "bridge/EventBus.h"
#include "bridge/EventNames.h"
#include "common/Json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPointer>
#include <QThread>

namespace ruvo::bridge {

static const QString kUntrusted = QStringLiteral("拒绝调用: 只接受本应用页面的请求");

HostObject::HostObject(QString label, const CommandTable &commands, EventBus &bus, WindowPort port, QObject *parent)
    : QObject(parent), m_label(std::move(label)), m_commands(commands), m_bus(bus), m_port(std::move(port))
{
}

// A port without a trust check counts as trusted; otherwise the page currently shown decides.
bool HostObject::trusted() const { return !m_port.callerIsTrusted || m_port.callerIsTrusted(); }

void HostObject::invoke(int callId, const QString &name, const QString &argsJson)
{
    if (!trusted()) {
        emit reply(callId, false, kUntrusted);
        return;
    }
    QJsonObject args;
    if (!argsJson.isEmpty()) {
        // Arguments are always an object; parse them in place (skin archives arrive here whole).
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(argsJson.toUtf8(), &error);
        // Text that fails to parse, or that is an array or a scalar, is refused with the call's
        // id. A null document passes and leaves args empty.
        if (error.error != QJsonParseError::NoError || !(doc.isObject() || doc.isNull())) {
            emit reply(callId, false, QStringLiteral("命令 %1 的参数不是 JSON 对象").arg(name));
            return;
        }
        args = doc.object();
    }
    // An asynchronous handler may answer after this object is gone, so the callback holds a
    // guarded pointer and drops the answer then.
    QPointer<HostObject> self(this);
    m_commands.dispatch(Call{name, m_label, args}, [self, callId](Answer answer) {
        if (!self)
            return;
        const bool ok = answer.ok;
        const QString text = ok ? QString::fromUtf8(json::compact(answer.value)) : answer.error;
        // Asynchronous commands may finish on another thread; the channel lives on ours.
        QMetaObject::invokeMethod(
            self.data(), [self, callId, ok, text] { if (self) emit self->reply(callId, ok, text); },
            QThread::currentThread() == self->thread() ? Qt::DirectConnection : Qt::QueuedConnection);
    });
}

void HostObject::emitEvent(const QString &name, const QString &payloadJson)
{
    if (!trusted() || !events::pageMayEmit(name))
        return;
    // Payload text that is not valid JSON is sent as null rather than refused.
    const auto payload = json::parse(payloadJson.toUtf8());
    m_bus.emitAll(name, payload ? *payload : QJsonValue());
}

void HostObject::startMove()
{
    if (trusted() && m_port.startMove)
        m_port.startMove();
}

void HostObject::hideWindow()
{
    if (trusted() && m_port.hide)
        m_port.hide();
}

void HostObject::minimizeWindow()
{
    if (trusted() && m_port.minimize)
        m_port.minimize();
}

} // namespace ruvo::bridge
