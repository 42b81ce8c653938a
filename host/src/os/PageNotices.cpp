#include "os/PageNotices.h"

#include <QWebEngineNotification>
#include <QWebEngineProfile>

#include <algorithm>

namespace ruvo::os {

PageNotices::PageNotices(std::unique_ptr<platform::DesktopNotifier> notifier, QObject *parent)
    : QObject(parent), m_notifier(std::move(notifier))
{
    connect(m_notifier.get(), &platform::DesktopNotifier::clicked, this, [this](quint32 id) {
        if (auto entry = find(id); entry != m_entries.end())
            entry->notice->clicked();
    });
    connect(m_notifier.get(), &platform::DesktopNotifier::closed, this, [this](quint32 id) {
        if (auto entry = find(id); entry != m_entries.end())
            drop(entry, true);
    });
}

PageNotices::~PageNotices() = default;

void PageNotices::attach(QWebEngineProfile *profile)
{
    profile->setNotificationPresenter([this](std::unique_ptr<QWebEngineNotification> notification) {
        present(engineNotice(std::move(notification)));
    });
}

void PageNotices::present(std::unique_ptr<PageNotice> notice)
{
    quint32 replaces = 0;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!notice->sameChain(*it->notice)) {
            ++it;
        } else if (it->id) {
            // The service swaps the new text in at the same place; the page is not told of
            // the old one's end, as browsers do.
            replaces = *it->id;
            drop(it++, false);
        } else {
            it->closeOnArrival = true;
            ++it;
        }
    }
    const PageNotice *key = notice.get();
    connect(key, &PageNotice::closedByPage, this, [this, key] { onClosedByPage(key); });
    const platform::DesktopNotice desktopNotice{key->title(), key->body(), replaces};
    m_entries.push_back(Entry{std::move(notice), std::nullopt, false});
    m_notifier->show(desktopNotice, [this, key](std::optional<quint32> id) { onShown(key, id); });
}

void PageNotices::onShown(const PageNotice *notice, std::optional<quint32> id)
{
    const auto entry = find(notice);
    if (entry == m_entries.end())
        return;
    if (!id) {
        // No notification service took it: the page hears that it is gone.
        drop(entry, true);
    } else if (entry->closeOnArrival) {
        m_notifier->close(*id);
        drop(entry, false);
    } else {
        entry->id = id;
        entry->notice->shown();
    }
}

void PageNotices::onClosedByPage(const PageNotice *notice)
{
    const auto entry = find(notice);
    if (entry == m_entries.end())
        return;
    if (!entry->id) {
        entry->closeOnArrival = true; // taken down as soon as the service answers
        return;
    }
    m_notifier->close(*entry->id);
    drop(entry, false);
}

std::list<PageNotices::Entry>::iterator PageNotices::find(const PageNotice *notice)
{
    return std::find_if(m_entries.begin(), m_entries.end(), [notice](const Entry &e) { return e.notice.get() == notice; });
}

std::list<PageNotices::Entry>::iterator PageNotices::find(quint32 id)
{
    return std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry &e) { return e.id == id; });
}

void PageNotices::drop(std::list<Entry>::iterator entry, bool tellPage)
{
    PageNotice *notice = entry->notice.release();
    m_entries.erase(entry);
    // Out of the list and unheard before the page is told, so nothing it says comes back here.
    notice->disconnect(this);
    if (tellPage)
        notice->closed();
    // Later: the notice may be in the middle of sending the signal that got us here.
    notice->deleteLater();
}

} // namespace ruvo::os
