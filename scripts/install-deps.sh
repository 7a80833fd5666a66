#!/usr/bin/env bash
# Installs the Debian packages needed to build, test and run the program, and any further packages
# named as arguments (scripts/fuzz.sh names what the fuzz build needs). The tests of the login
# autostart entry check it with desktop-file-validate (desktop-file-utils) and start it as a
# desktop does with gio launch (libglib2.0-bin).
# Only what is missing is installed; run as root (or through sudo).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    qt6-base-dev libgl-dev libsqlite3-dev libzip-dev libzstd-dev libxcb1-dev libnlopt-dev
    qt6-speech-dev qt6-declarative-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdg-utils fonts-dejavu-core dbus-daemon
    desktop-file-utils libglib2.0-bin
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
