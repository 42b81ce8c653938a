#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12: the Debian packages
# that are missing (apt-get, through sudo when not root) and the npm packages from the
# committed lockfile. Safe to run again; does nothing when everything is there.
set -euo pipefail
cd "$(dirname "$0")/.."

DEB_PACKAGES=(
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev
  qt6-multimedia-dev libqt6sql6-sqlite qtkeychain-qt6-dev
  libzip-dev zlib1g-dev libx11-dev libxss-dev libxext-dev libxtst-dev libxcb1-dev
  fonts-noto-cjk fonts-noto-color-emoji
  xvfb xauth openbox xcompmgr xdotool x11-utils x11-xserver-utils imagemagick procps
  dbus dbus-x11 gnome-keyring libsecret-tools trayer
  openssl libssl3
  clang libclang-rt-14-dev
  librsvg2-bin webp
  pulseaudio pulseaudio-utils
)

# Debian's nodejs and npm only when they are missing (a NodeSource node brings its own npm).
command -v node >/dev/null 2>&1 || DEB_PACKAGES+=(nodejs)
command -v npm >/dev/null 2>&1 || DEB_PACKAGES+=(npm)

. scripts/apt-install-missing.sh
install_missing_debs "${DEB_PACKAGES[@]}"

# The page tools need Node.js 18 or later (Debian 12 ships 18).
node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 18 ]; then
  echo "Node.js $(node --version) is too old: 18 or later is needed" >&2
  exit 1
fi

# node itself may come from elsewhere on a developer machine; only npm packages are ours.
stamp=node_modules/.ruvo-lock-stamp
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund </dev/null
  cp package-lock.json "$stamp"
fi
