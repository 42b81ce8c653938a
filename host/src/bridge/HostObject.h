#pragma once
// The object each page sees over its web channel: commands in, answers and events out.
#include "bridge/CommandTable.h"

#include <QObject>
#include <QString>
#include <functional>

namespace ruvo::bridge {

class EventBus;

// What a host object needs from its window, kept abstract so the bridge stays testable.
struct WindowPort {
    std::function<bool()> callerIsTrusted; // the page currently shown is the app's own
    std::function<void()> startMove;
    std::function<void()> hide;
    std::function<void()> minimize;
};

class HostObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
public:
    HostObject(QString label, const CommandTable &commands, EventBus &bus, WindowPort port, QObject *parent = nullptr);

    QString label() const { return m_label; }

    // Called by the page. Each call gets exactly one `reply` with the same id.
    Q_INVOKABLE void invoke(int callId, const QString &name, const QString &argsJson);
    // A page event, delivered to every window (the sender's own included).
    Q_INVOKABLE void emitEvent(const QString &name, const QString &payloadJson);
    Q_INVOKABLE void startMove();
    Q_INVOKABLE void hideWindow();
    Q_INVOKABLE void minimizeWindow();

    void deliverEvent(const QString &name, const QString &payloadJson) { emit event(name, payloadJson); }
    void notifyMoved(int x, int y) { emit moved(x, y); }

signals:
    void reply(int callId, bool ok, const QString &json);
    void event(const QString &name, const QString &payloadJson);
    void moved(int x, int y);

private:
    bool trusted() const;

    QString m_label;
    const CommandTable &m_commands;
    EventBus &m_bus;
    WindowPort m_port;
};

} // namespace ruvo::bridge
