#pragma once
// One desktop notification a page asked for, as the side that shows it sees it: the engine's
// notification object behind a small surface, so that its lifetime rules can be tested.
#include <QObject>
#include <QString>
#include <memory>

class QWebEngineNotification;

namespace ruvo::os {

class PageNotice : public QObject {
    Q_OBJECT
public:
    virtual QString title() const = 0;
    virtual QString body() const = 0;
    // A notice of the same chain (same tag and origin) takes the place of an earlier one.
    virtual bool sameChain(const PageNotice &other) const = 0;

    // What the page hears: on screen, clicked, gone.
    virtual void shown() = 0;
    virtual void clicked() = 0;
    virtual void closed() = 0;

signals:
    // The page closed it, or no longer needs it.
    void closedByPage();
};

std::unique_ptr<PageNotice> engineNotice(std::unique_ptr<QWebEngineNotification> notification);

} // namespace ruvo::os
