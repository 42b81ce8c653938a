/*
 * Adapts a web engine notification to PageNotice. The adapter owns the engine object and relays
 * its closed signal as closedByPage. It also forwards shown, clicked and closed back to the
 * engine, so the page hears them.
 */
#include "os/PageNotice.h"

#include <QWebEngineNotification>

namespace ruvo::os {

namespace {

class EngineNotice final : public PageNotice {
public:
    explicit EngineNotice(std::unique_ptr<QWebEngineNotification> notification) : m_notification(std::move(notification))
    {
        connect(m_notification.get(), &QWebEngineNotification::closed, this, &PageNotice::closedByPage);
    }

    QString title() const override { return m_notification->title(); }
    QString body() const override { return m_notification->message(); }
    bool sameChain(const PageNotice &other) const override
    {
        // A notice of any other PageNotice kind never shares a chain. Two engine notices match by
        // the engine's own matches test.
        const auto *engine = dynamic_cast<const EngineNotice *>(&other);
        return engine && m_notification->matches(engine->m_notification.get());
    }
    void shown() override { m_notification->show(); }
    void clicked() override { m_notification->click(); }
    void closed() override { m_notification->close(); }

private:
    std::unique_ptr<QWebEngineNotification> m_notification;
};

} // namespace

std::unique_ptr<PageNotice> engineNotice(std::unique_ptr<QWebEngineNotification> notification)
{
    return std::make_unique<EngineNotice>(std::move(notification));
}

} // namespace ruvo::os
