/*
 * Each handler takes the DesktopIntegration whose services it uses and the page's Call. Most
 * return their Answer directly; the three secret handlers return nothing and hand on the Reply
 * they are given.
 */
#pragma once
// The handlers of the tray, shortcut and OS integration commands.
#include "bridge/CommandTable.h"

namespace ruvo::os {

class DesktopIntegration;

bridge::Answer updateGlobalShortcuts(DesktopIntegration &desktop, const bridge::Call &call);
bridge::Answer setAutostart(DesktopIntegration &desktop, const bridge::Call &call);
bridge::Answer isAutostartEnabled(DesktopIntegration &desktop, const bridge::Call &call);
// The Reply is taken by value and moved into the matching secret function, which answers it.
void saveSecretCommand(DesktopIntegration &desktop, const bridge::Call &call, bridge::Reply reply);
void getSecretCommand(DesktopIntegration &desktop, const bridge::Call &call, bridge::Reply reply);
void removeSecretCommand(DesktopIntegration &desktop, const bridge::Call &call, bridge::Reply reply);
// Both save commands write into the export folder and reveal the file; the binary one expects
// Base64 text in "base64Data".
bridge::Answer saveReportDocument(DesktopIntegration &desktop, const bridge::Call &call);
bridge::Answer saveReportBinary(DesktopIntegration &desktop, const bridge::Call &call);
bridge::Answer openExternalUrl(DesktopIntegration &desktop, const bridge::Call &call);
bridge::Answer playAwakeningAudio(DesktopIntegration &desktop, const bridge::Call &call);
bridge::Answer stopAwakeningAudio(DesktopIntegration &desktop, const bridge::Call &call);
bridge::Answer replayAwakeningCommand(DesktopIntegration &desktop, const bridge::Call &call);
bridge::Answer closeAwakeningCommand(DesktopIntegration &desktop, const bridge::Call &call);

} // namespace ruvo::os
