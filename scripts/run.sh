#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEXIBELL_TESTS=OFF
cmake --build build -j"$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting Lexibell under Xvfb (a virtual display)."
    exec xvfb-run -a ./build/src/lexibell "$@"
fi
if [ -n "${WAYLAND_DISPLAY:-}" ] && [ -n "${DISPLAY:-}" ]; then
    # On Wayland a client can neither place its window nor keep it on top: use XWayland.
    export QT_QPA_PLATFORM=xcb
fi
exec ./build/src/lexibell "$@"
