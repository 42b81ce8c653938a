/*
 * Bridge handlers for the OS commands. Each reads its named arguments from the Call, delegates to
 * a service reached through DesktopIntegration, and turns the outcome into an Answer. The secret
 * commands instead pass their Reply on to the secret functions.
 */
#include "os/OsCommands.h"

#include "os/DesktopIntegration.h"
#include "os/Exports.h"
#include "os/ExternalUrl.h"
#include "os/Secrets.h"
#include "platform/Autostart.h"
#include "platform/FileReveal.h"
#include "platform/UrlOpener.h"
#include "shortcuts/GlobalShortcuts.h"
#include "sound/ClipPlayer.h"

namespace ruvo::os {

using bridge::Answer;
using bridge::Call;

Answer updateGlobalShortcuts(DesktopIntegration &desktop, const Call &call)
{
    // Both keys go to update together; a failure's text goes back to the page unchanged.
    auto updated = desktop.shortcuts().update(call.text("bossKey"), call.text("quickKey"));
    return updated ? Answer::result() : Answer::failure(updated.error());
}

Answer setAutostart(DesktopIntegration &desktop, const Call &call)
{
    auto changed = desktop.autostart().setEnabled(call.flag("enabled"));
    // The answer carries the value setEnabled returned, not the flag that was asked for.
    return changed ? Answer::result(*changed) : Answer::failure(changed.error());
}

Answer isAutostartEnabled(DesktopIntegration &desktop, const Call &)
{
    return Answer::result(desktop.autostart().isEnabled());
}

void saveSecretCommand(DesktopIntegration &desktop, const Call &call, bridge::Reply reply)
{
    saveSecret(desktop.secrets(), call.text("key"), call.text("value"), std::move(reply));
}

void getSecretCommand(DesktopIntegration &desktop, const Call &call, bridge::Reply reply)
{
    getSecret(desktop.secrets(), call.text("key"), std::move(reply));
}

void removeSecretCommand(DesktopIntegration &desktop, const Call &call, bridge::Reply reply)
{
    removeSecret(desktop.secrets(), call.text("key"), std::move(reply));
}

// Shared by both save commands. The file is revealed only after a successful write, and the answer
// is the absolute path written.
static Answer saveAndReveal(DesktopIntegration &desktop, const QString &filename, const QByteArray &bytes)
{
    auto saved = saveExport(exportFolder(), filename, bytes);
    if (!saved)
        return Answer::failure(saved.error());
    desktop.fileReveal().reveal(*saved);
    return Answer::result(*saved);
}

Answer saveReportDocument(DesktopIntegration &desktop, const Call &call)
{
    // Text content is stored as its UTF-8 bytes.
    return saveAndReveal(desktop, call.text("filename"), call.text("content").toUtf8());
}

Answer saveReportBinary(DesktopIntegration &desktop, const Call &call)
{
    auto bytes = decodeBase64(call.text("base64Data"));
    // The decoder's message gets its own prefix, so the page can tell a decoding error from a
    // write error.
    if (!bytes)
        return Answer::failure(QStringLiteral("Base64 解码失败: %1").arg(bytes.error()));
    return saveAndReveal(desktop, call.text("filename"), *bytes);
}

Answer openExternalUrl(DesktopIntegration &desktop, const Call &call)
{
    // Never an error, also for an address we refuse: the pages then open nothing themselves.
    if (auto url = openableUrl(call.text("url")))
        desktop.urls().open(*url);
    return Answer::result();
}

Answer playAwakeningAudio(DesktopIntegration &desktop, const Call &)
{
    // Plays without checking the mute callback, unlike startup and replay, which do check it.
    desktop.sound().play();
    return Answer::result();
}

Answer stopAwakeningAudio(DesktopIntegration &desktop, const Call &)
{
    desktop.sound().stop();
    return Answer::result();
}

Answer replayAwakeningCommand(DesktopIntegration &desktop, const Call &)
{
    desktop.replayAwakening();
    return Answer::result();
}

Answer closeAwakeningCommand(DesktopIntegration &desktop, const Call &)
{
    desktop.closeAwakening();
    return Answer::result();
}

} // namespace ruvo::os
