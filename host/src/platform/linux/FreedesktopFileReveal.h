#pragma once
// Reveals a file through the freedesktop FileManager1 service (Nautilus, Dolphin, Thunar,
// Nemo, ...); without it, opens the containing folder with the default handler.
#include "platform/FileReveal.h"

#include <QDBusConnection>
#include <QUrl>
#include <functional>

namespace ruvo::platform {

class FreedesktopFileReveal final : public FileReveal {
public:
    // `bus` is asked for at each reveal, so nothing connects to D-Bus before it is needed;
    // `openFolder` is the fallback for when no file manager answers the call.
    FreedesktopFileReveal(std::function<QDBusConnection()> bus, std::function<void(const QUrl &)> openFolder);

    void reveal(const QString &path) override;

private:
    std::function<QDBusConnection()> m_bus;
    std::function<void(const QUrl &)> m_openFolder;
};

} // namespace ruvo::platform
