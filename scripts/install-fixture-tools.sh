#!/usr/bin/env bash
# Installs the Debian tools that write the document-import fixtures (`make fixtures` only;
# building and testing never need them). Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

DEB_PACKAGES=(
  python3 python3-docx python3-openpyxl python3-reportlab
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui python3-uno
  qpdf fonts-noto-cjk
)

. scripts/apt-install-missing.sh
install_missing_debs "${DEB_PACKAGES[@]}"
