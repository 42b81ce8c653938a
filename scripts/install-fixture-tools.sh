#!/usr/bin/env bash
# Installs the Debian tools that write the document-import fixtures (`make fixtures` only;
# building and testing never need them). Safe to run again.
set -euo pipefail

DEB_PACKAGES=(
  python3 python3-docx python3-openpyxl python3-reportlab
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui python3-uno
  qpdf fonts-noto-cjk
)

missing=()
for p in "${DEB_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "installing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -o DPkg::Lock::Timeout=600 -y -q --no-install-recommends "${missing[@]}" </dev/null
fi
