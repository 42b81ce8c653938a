#pragma once
// What the boss key, the quick-input key and the tray do to the rest of the program.
#include <QJsonValue>
#include <QString>

namespace ruvo::tray {

class DesktopPort {
public:
    virtual ~DesktopPort() = default;
    virtual void show(const QString &label) = 0;
    virtual void unminimize(const QString &label) = 0;
    virtual void focus(const QString &label) = 0;
    virtual void hideCompletely(const QString &label) = 0;
    virtual void stopAwakeningSound() = 0;
    virtual void emitAll(const QString &event, const QJsonValue &payload = QJsonValue()) = 0;
};

} // namespace ruvo::tray
