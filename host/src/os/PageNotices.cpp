#include "os/PageNotices.h"

#include <QWebEngineNotification>
#include <QWebEngineProfile>

namespace ruvo::os {

PageNotices::PageNotices(std::unique_ptr<platform::DesktopNotifier> notifier, QObject *parent)
    : QObject(parent), m_notifier(std::move(notifier))
{
    connect(m_notifier.get(), &platform::DesktopNotifier::clicked, this, [this](quint32 id) {
        if (QWebEngineNotification *n = m_shown.value(id))
            n->click();
    });
    connect(m_notifier.get(), &platform::DesktopNotifier::closed, this, [this](quint32 id) {
        QPointer<QWebEngineNotification> n = m_shown.take(id);
        if (n) {
            n->close(); // tells the page; the engine is done with it after that
            n->deleteLater();
        }
    });
}

PageNotices::~PageNotices() = default;

void PageNotices::attach(QWebEngineProfile *profile)
{
    profile->setNotificationPresenter(
        [this](std::unique_ptr<QWebEngineNotification> notification) { present(std::move(notification)); });
}

void PageNotices::present(std::unique_ptr<QWebEngineNotification> notification)
{
    QPointer<QWebEngineNotification> n = notification.release();
    n->setParent(this);
    m_notifier->show({n->title(), n->message()}, [this, n](std::optional<quint32> id) {
        if (!n)
            return;
        if (!id) {
            // No notification service took it: dropped, as a desktop that hides notices would.
            n->deleteLater();
            return;
        }
        m_shown.insert(*id, n);
        n->show();
        // The page closed it, or a notice with the same tag replaced it.
        connect(n, &QWebEngineNotification::closed, this, [this, id = *id] { forget(id); });
    });
}

void PageNotices::forget(quint32 id)
{
    QPointer<QWebEngineNotification> n = m_shown.take(id);
    if (!n)
        return;
    m_notifier->close(id);
    n->deleteLater();
}

} // namespace ruvo::os
