#!/usr/bin/env bash
# The OS-integration suite talks to a file manager over D-Bus: give it a private session bus
# on which nothing answers but what the test registers, and a temporary HOME.
set -u
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home
unset XDG_CONFIG_HOME XDG_DOWNLOAD_DIR DBUS_SESSION_BUS_ADDRESS
dbus-run-session --config-file="$here/bare-session-bus.conf" -- "$1" </dev/null
