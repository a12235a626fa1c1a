#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with, when missing.
# With the argument "fuzz", also clang and its fuzzer runtime.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-translations-l10n
  libsqlite3-dev libicu-dev zlib1g-dev libdeflate-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 xvfb xauth poppler-utils qpdf imagemagick ccache tzdata
  cups printer-driver-cups-pdf xdg-utils
  libxlsxwriter-dev libcurl4-openssl-dev python3-aiosmtpd python3-openpyxl
  libpq-dev postgresql-15 postgresql-15-orafce)
# "fuzz": also what the libFuzzer targets are built with (scripts/fuzz.sh).
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]} (run this script as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
