#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need;
# does nothing when they are all present.
set -euo pipefail
pkgs=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
      libgl1-mesa-dev zlib1g-dev libjpeg62-turbo-dev libxlsxwriter-dev libsodium-dev libsqlite3-dev libpq-dev fonts-noto-cjk
      qt6-translations-l10n
      postgresql sqlite3)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
