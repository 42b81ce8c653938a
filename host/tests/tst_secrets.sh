#!/usr/bin/env bash
# Runs the credential-store suite twice, each time on a private D-Bus session: once with
# GNOME Keyring's Secret Service unlocked (a throw-away login keyring in a temporary HOME),
# once with no Secret Service at all. Works as root and without a terminal.
set -u
test_binary=$1
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/run
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS

status=0
# The keyring reads the new login keyring's password from stdin and creates it unlocked.
RUVO_SECRET_SERVICE=keyring dbus-run-session -- sh -c \
  'printf "ruvo-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$0"' \
  "$test_binary" </dev/null || status=1
RUVO_SECRET_SERVICE=none dbus-run-session --config-file="$here/bare-session-bus.conf" -- \
  "$test_binary" </dev/null || status=1
exit $status
