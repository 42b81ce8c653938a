/*
 * Turns each event payload into compact JSON once, then hands it to every attached host object, or
 * only to those whose label matches. Calls made from another thread are queued onto the bus's own
 * thread, so delivery and the delivered signal always happen there. Endpoints are held as guarded
 * pointers, so a destroyed one is skipped.
 */
#include "bridge/EventBus.h"

#include "bridge/HostObject.h"
#include "common/Json.h"

#include <QThread>

namespace ruvo::bridge {

EventBus::EventBus(QObject *parent) : QObject(parent) {}

void EventBus::attach(HostObject *endpoint) { m_endpoints.append(endpoint); }

void EventBus::emitAll(const QString &name, const QJsonValue &payload)
{
    emitTo(QString(), name, payload);
}

void EventBus::emitTo(const QString &label, const QString &name, const QJsonValue &payload)
{
    const QString json = QString::fromUtf8(json::compact(payload));
    if (QThread::currentThread() == thread()) {
        deliver(label, name, json);
        return;
    }
    // Queued calls from one thread run in the order they were posted.
    QMetaObject::invokeMethod(this, [this, label, name, json] { deliver(label, name, json); }, Qt::QueuedConnection);
}

void EventBus::deliver(const QString &label, const QString &name, const QString &payloadJson)
{
    for (const auto &endpoint : std::as_const(m_endpoints)) {
        // An empty label matches every endpoint; a non-empty label matches every window that
        // carries it.
        if (endpoint && (label.isEmpty() || endpoint->label() == label))
            endpoint->deliverEvent(name, payloadJson);
    }
    emit delivered(label, name);
}

} // namespace ruvo::bridge
