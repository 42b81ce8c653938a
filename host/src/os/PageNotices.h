#pragma once
// Carries the pages' desktop notifications (the engine's Notification API) to the desktop's
// notification service, and clicks and dismissals back to the page that made them.
#include "platform/DesktopNotifier.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>

class QWebEngineNotification;
class QWebEngineProfile;

namespace ruvo::os {

class PageNotices : public QObject {
    Q_OBJECT
public:
    explicit PageNotices(std::unique_ptr<platform::DesktopNotifier> notifier, QObject *parent = nullptr);
    ~PageNotices() override;

    // Every notification of a page of this profile goes to the desktop from now on.
    void attach(QWebEngineProfile *profile);

private:
    void present(std::unique_ptr<QWebEngineNotification> notification);
    void forget(quint32 id);

    std::unique_ptr<platform::DesktopNotifier> m_notifier;
    QHash<quint32, QPointer<QWebEngineNotification>> m_shown;
};

} // namespace ruvo::os
