#!/usr/bin/env bash
# Runs the desktop-notification suite on a private session bus where only the suite's own
# stand-in notification service answers.
set -u
here=$(cd "$(dirname "$0")" && pwd)
unset DBUS_SESSION_BUS_ADDRESS
exec dbus-run-session --config-file="$here/bare-session-bus.conf" -- "$1" </dev/null
