#pragma once
// Autostart through the XDG autostart folder, which every freedesktop session reads at log-in.
#include "platform/Autostart.h"

#include <QString>
#include <functional>

namespace ruvo::platform {

class XdgAutostart final : public Autostart {
public:
    // `programPath` is asked for when autostart is turned on; empty means it is unknown.
    XdgAutostart(QString entryPath, std::function<QString()> programPath);

    Result<bool> setEnabled(bool enabled) override;
    bool isEnabled() const override;

private:
    QString m_entryPath;
    std::function<QString()> m_programPath;
};

} // namespace ruvo::platform
