#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need (run as root);
# with package names as arguments, those instead. Installed ones are left alone.
set -euo pipefail
packages=("$@")
((${#packages[@]})) || packages=(
    g++ cmake ninja-build pkg-config
    clang libclang-rt-14-dev
    libxml2-dev libxml2-utils libgtest-dev
    qt6-base-dev
    fonts-liberation2 qt6-translations-l10n
    qpdf poppler-utils
    xvfb xauth x11-utils qt6ct fonts-dejavu-core acl
    locales
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
