#pragma once
// The XDG autostart entry: a desktop entry file in the user's autostart folder.
#include <QString>

namespace ruvo::platform::xdg {

// "$XDG_CONFIG_HOME/autostart/com.ruvo.pet.desktop"; without an absolute XDG_CONFIG_HOME,
// "$HOME/.config/autostart/com.ruvo.pet.desktop". Empty when neither is known.
QString autostartEntryPath(const QString &xdgConfigHome, const QString &home);

// One argument of an Exec line, quoted and escaped so that the launcher hands it over
// unchanged, written as the value text of the key file.
QString execArgument(const QString &argument);

// The whole entry that starts `programPath` with "--silent".
QString autostartEntry(const QString &programPath);

// Whether the entry's [Desktop Entry] group says Hidden=true (the user turned it off).
bool isHiddenEntry(const QString &entryText);

} // namespace ruvo::platform::xdg
