#pragma once
// The desktop's notification service: notices outside the program's own windows.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace ruvo::platform {

struct DesktopNotice {
    QString title;
    QString body;
    quint32 replaces = 0; // the id of a shown notice this one takes the place of; 0: none
};

class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    using Shown = std::function<void(std::optional<quint32> id)>;

    // Hands the notice to the service; `shown` gets the service's id for it, or nothing when
    // no service took it. Answers later, on the event thread.
    virtual void show(const DesktopNotice &notice, Shown shown) = 0;
    // Takes a notice down; an id the service no longer knows is ignored.
    virtual void close(quint32 id) = 0;

signals:
    void clicked(quint32 id);
    // The notice went away: the user dismissed it, it expired, or close() took it down.
    void closed(quint32 id);
};

// Notices signed with `appName`.
std::unique_ptr<DesktopNotifier> createDesktopNotifier(const QString &appName);

} // namespace ruvo::platform
