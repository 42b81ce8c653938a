#pragma once
// Delivers host events to the pages, to all windows or to the windows of one label.
// Safe to call from any thread: events from one thread keep their order.
#include <QJsonValue>
#include <QMultiHash>
#include <QObject>
#include <QPointer>
#include <QString>

namespace ruvo::bridge {

class HostObject;

class EventBus : public QObject {
    Q_OBJECT
public:
    explicit EventBus(QObject *parent = nullptr);

    void attach(HostObject *endpoint);
    void emitAll(const QString &name, const QJsonValue &payload = QJsonValue());
    void emitTo(const QString &label, const QString &name, const QJsonValue &payload = QJsonValue());

signals:
    // Every delivery, for tests and benchmarks: label empty means all windows.
    void delivered(const QString &label, const QString &name);

private:
    void deliver(const QString &label, const QString &name, const QString &payloadJson);
    QList<QPointer<HostObject>> m_endpoints;
};

} // namespace ruvo::bridge
