#pragma once
// Carries the pages' desktop notifications to the desktop's notification service, and clicks
// and dismissals back to the page that made them.
#include "os/PageNotice.h"
#include "platform/DesktopNotifier.h"

#include <QObject>
#include <list>
#include <memory>
#include <optional>

class QWebEngineProfile;

namespace ruvo::os {

class PageNotices : public QObject {
    Q_OBJECT
public:
    explicit PageNotices(std::unique_ptr<platform::DesktopNotifier> notifier, QObject *parent = nullptr);
    ~PageNotices() override;

    // Every notification of a page of this profile goes to the desktop from now on.
    void attach(QWebEngineProfile *profile);
    // Hands one notice to the desktop.
    void present(std::unique_ptr<PageNotice> notice);

private:
    struct Entry {
        std::unique_ptr<PageNotice> notice;
        std::optional<quint32> id; // set once the service has taken it
        bool closeOnArrival = false; // the page closed or replaced it before the service answered
    };

    std::list<Entry>::iterator find(const PageNotice *notice);
    std::list<Entry>::iterator find(quint32 id);
    // Forgets the entry; with `tellPage` the page hears that the notice is gone.
    void drop(std::list<Entry>::iterator entry, bool tellPage);
    void onShown(const PageNotice *notice, std::optional<quint32> id);
    void onClosedByPage(const PageNotice *notice);

    std::unique_ptr<platform::DesktopNotifier> m_notifier;
    std::list<Entry> m_entries;
};

} // namespace ruvo::os
