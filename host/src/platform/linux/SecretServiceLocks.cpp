/*
 * Asks the Secret Service directly whether a matching entry sits in a locked collection, so a
 * locked keyring is not taken for a missing key. It searches by the same server and user
 * attributes the keychain library writes and calls done once the answer comes in, or at once with
 * false when there is no session bus.
 */
#include "platform/linux/SecretServiceLocks.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace ruvo::platform {

void findLockedSecret(const QString &service, const QString &key, std::function<void(bool locked)> done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done(false);
        return;
    }
    // The a{ss} map type has to be registered with Qt D-Bus before it can be marshalled; the
    // function-local static makes that happen once.
    static const QMetaType registered = qDBusRegisterMetaType<QMap<QString, QString>>(); // a{ss}
    Q_UNUSED(registered)
    // The attributes the credential library files its entries under.
    const QMap<QString, QString> attributes{{QStringLiteral("server"), service}, {QStringLiteral("user"), key}};
    QDBusMessage search = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                         QStringLiteral("/org/freedesktop/secrets"),
                                                         QStringLiteral("org.freedesktop.Secret.Service"),
                                                         QStringLiteral("SearchItems"));
    search << QVariant::fromValue(attributes);
    // The 5000 ms timeout keeps a hung service from stalling the read indefinitely. A timeout
    // arrives as an error and so reads as not locked.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(search, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [done = std::move(done)](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> reply = *w;
        // SearchItems answers with the unlocked paths first and the locked paths second. Only a
        // non-empty second list means locked, so an error or matches in unlocked collections alone
        // give false.
        done(!reply.isError() && !reply.argumentAt<1>().isEmpty());
    });
}

} // namespace ruvo::platform
