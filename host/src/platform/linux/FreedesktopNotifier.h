#pragma once
// Notices through the freedesktop notification service on the session bus.
#include "platform/DesktopNotifier.h"

#include <QDBusConnection>
#include <optional>

namespace ruvo::platform {

class FreedesktopNotifier final : public DesktopNotifier {
    Q_OBJECT
public:
    FreedesktopNotifier(QDBusConnection bus, QString appName);

    void show(const DesktopNotice &notice, Shown shown) override;
    void close(quint32 id) override;

private slots:
    void onClosed(uint id, uint reason);
    void onAction(uint id, const QString &action);

private:
    void notify(const DesktopNotice &notice, Shown shown);

    QDBusConnection m_bus;
    QString m_appName;
    std::optional<bool> m_bodyMarkup; // unknown until the service has said

};

} // namespace ruvo::platform
