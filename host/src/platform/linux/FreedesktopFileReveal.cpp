/*
 * Reveals a file by asking the FileManager1 service on the bus to show it. When there is no bus
 * connection, or the call ends in an error, it opens the containing folder instead. The bus and
 * the fallback are passed in, so a test can supply a disconnected bus or record which folder was
 * opened.
 */
#include "platform/linux/FreedesktopFileReveal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace ruvo::platform {

FreedesktopFileReveal::FreedesktopFileReveal(std::function<QDBusConnection()> bus, std::function<void(const QUrl &)> openFolder)
    : m_bus(std::move(bus)), m_openFolder(std::move(openFolder))
{
}

void FreedesktopFileReveal::reveal(const QString &path)
{
    // Worked out up front because both the immediate fallback and the late one need it.
    // absolutePath resolves a relative path against the current directory.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    QDBusConnection bus = m_bus();
    if (!bus.isConnected()) {
        m_openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id; the id is sent empty.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // The answer is awaited by the event loop, not by us: the caller has its result already.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The lambda captures its own copy of the fallback function rather than this. The watcher has
    // no parent and deletes itself once the answer is handled.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, folder, open = m_openFolder] {
        if (watcher->isError())
            open(folder);
        watcher->deleteLater();
    });
}

std::unique_ptr<FileReveal> createFileReveal()
{
    return std::make_unique<FreedesktopFileReveal>([] { return QDBusConnection::sessionBus(); },
                                                   [](const QUrl &folder) { QDesktopServices::openUrl(folder); });
}

} // namespace ruvo::platform
