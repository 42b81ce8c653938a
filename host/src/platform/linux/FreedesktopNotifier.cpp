/*
 * Sends notices to the freedesktop notification service and turns the service's NotificationClosed
 * and ActionInvoked signals into closed and clicked. The first show asks the service for its
 * capabilities and caches whether it reads the body as markup, then hands the notice to notify.
 * Later shows go straight to notify. Without a connected bus, show answers with nothing at once
 * and close does nothing.
 */
#include "platform/linux/FreedesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace ruvo::platform {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action key sent with every notice; only ActionInvoked with this key counts as a click.
const QString kDefaultAction = QStringLiteral("default");
} // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, QString appName)
    : m_bus(std::move(bus)), m_appName(std::move(appName))
{
    // With a disconnected bus no signals are subscribed, so clicked and closed never fire.
    if (!m_bus.isConnected())
        return;
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(onAction(uint, QString)));
}

void FreedesktopNotifier::show(const DesktopNotice &notice, Shown shown)
{
    if (!m_bus.isConnected()) {
        shown(std::nullopt);
        return;
    }
    // While the first capabilities answer is pending, or after it failed, m_bodyMarkup stays empty
    // and each show asks again.
    if (m_bodyMarkup) {
        notify(notice, std::move(shown));
        return;
    }
    // Asked once: a service that reads markup in the body needs "&", "<" and ">" escaped.
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    // The notice is copied into the lambda because the caller's reference may be gone by the time
    // the answer arrives. The watcher is parented to this object, so the pending answer is dropped
    // along with the notifier.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notice, shown = std::move(shown)](QDBusPendingCallWatcher *w) mutable {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        if (!reply.isError())
            m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
        notify(notice, std::move(shown));
    });
}

void FreedesktopNotifier::notify(const DesktopNotice &notice, Shown shown)
{
    // An unknown answer counts as no markup, so the body is sent as is. With markup, "a < b" goes
    // out as "a &lt; b".
    const QString body = m_bodyMarkup.value_or(false) ? notice.body.toHtmlEscaped() : notice.body;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // app name, id to replace, icon, summary, body, actions (key, label pairs), hints, timeout
    // (-1: the service's default).
    call << m_appName << uint(notice.replaces) << QString() << notice.title << body
         << QStringList{kDefaultAction, QStringLiteral("查看")} << QVariantMap{} << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [shown = std::move(shown)](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        // On success this is the service's id, which close() and the closed and clicked signals
        // use.
        shown(reply.isError() ? std::nullopt : std::optional<quint32>(reply.value()));
    });
}

void FreedesktopNotifier::close(quint32 id)
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << uint(id);
    m_bus.asyncCall(call); // nothing to do with the answer
}

// The close reason is ignored; dismissal, expiry and close() all emit closed alike.
void FreedesktopNotifier::onClosed(uint id, uint) { emit closed(id); }

void FreedesktopNotifier::onAction(uint id, const QString &action)
{
    if (action == kDefaultAction)
        emit clicked(id);
}

std::unique_ptr<DesktopNotifier> createDesktopNotifier(const QString &appName)
{
    return std::make_unique<FreedesktopNotifier>(QDBusConnection::sessionBus(), appName);
}

} // namespace ruvo::platform
