#!/usr/bin/env bash
# Installs Lexibell into a temporary prefix, checks the layout and the desktop entry, builds the
# .deb, and starts the installed launcher under Xvfb against an empty XDG_DATA_HOME: the data
# folder must be created and filled, WordsBase.dtb created there, and nothing written into the prefix;
# `lexibell --ask-now` beside it must hand its request over and end.
# Usage: packaging/check-install.sh [build-folder]   (run as root on Debian 12, or with sudo at hand)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}

bash scripts/install-deps.sh
command -v desktop-file-validate >/dev/null && command -v appstreamcli >/dev/null || {
    SUDO=; [ "$(id -u)" -ne 0 ] && SUDO=sudo
    $SUDO apt-get install -y -qq --no-install-recommends desktop-file-utils dpkg-dev file appstream
}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEXIBELL_TESTS=OFF
cmake --build "$build" -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
expect() { if [ -e "$prefix/$1" ]; then echo "ok   $1"; else echo "MISSING $1"; fail=1; fi; }
for f in bin/lexibell lib/lexibell/lexibell lib/lexibell/liblexibell-package.so \
         lib/lexibell/liblexibell-speech.so lib/lexibell/liblexibell-fit.so lib/lexibell/properties.ini \
         lib/lexibell/Lang/English.lng \
         lib/lexibell/help.html lib/lexibell/lexibell.svg lib/lexibell/starter-en-ru.csv \
         share/applications/lexibell.desktop share/metainfo/lexibell.metainfo.xml \
         share/icons/hicolor/scalable/apps/lexibell.svg \
         share/icons/hicolor/48x48/apps/lexibell.png share/doc/lexibell/copyright; do
    expect "$f"
done
desktop-file-validate "$prefix/share/applications/lexibell.desktop" && echo "ok   desktop entry is valid"
# The metainfo together with the desktop entry it launches. Its id is the desktop file's name,
# which is no reverse domain name: the project owns no domain to name it by, so that one notice
# counts as information; any other warning or error fails the check.
if appstreamcli validate-tree --no-net --override=cid-desktopapp-is-not-rdns=info "$prefix"; then
    echo "ok   metainfo is valid"
else
    echo "INVALID metainfo"; fail=1
fi

(cd "$build" && cpack -G DEB >/dev/null) && ls "$build"/lexibell_*.deb && \
    dpkg-deb -f "$build"/lexibell_*.deb Depends
# The package reader and the memory model's optimiser are modules the program loads when first
# needed: their libraries come into the dependencies through the modules themselves.
depends=$(dpkg-deb -f "$build"/lexibell_*.deb Depends 2>/dev/null || true)
case "$depends" in
    *libzip4*) echo "ok   depends on libzip4 (the package reader's module)" ;;
    *) echo "MISSING from Depends: libzip4"; fail=1 ;;
esac
case "$depends" in
    *libnlopt0*) echo "ok   depends on libnlopt0 (the optimiser's module)" ;;
    *) echo "MISSING from Depends: libnlopt0"; fail=1 ;;
esac
for module in liblexibell-package.so liblexibell-speech.so liblexibell-fit.so; do
    if ldd "$prefix/lib/lexibell/$module" | grep -q "not found"; then
        echo "UNRESOLVED libraries of $module"; fail=1
    fi
done
# No run path: each of its folders would be searched for every library at every start.
if readelf -d "$prefix/lib/lexibell/lexibell" | grep -q -E 'RPATH|RUNPATH'; then
    echo "RUN PATH set in the installed program"; fail=1
else
    echo "ok   the installed program has no run path"
fi
# Pronunciation works where the speech plug-in, speech-dispatcher and its voices are installed.
recommends=$(dpkg-deb -f "$build"/lexibell_*.deb Recommends 2>/dev/null || true)
case "$recommends" in
    *qt6-speech-speechd-plugin*speech-dispatcher*speech-dispatcher-espeak-ng*) echo "ok   recommends $recommends" ;;
    *) echo "MISSING from Recommends: the speech plug-in, speech-dispatcher, espeak-ng voices"; fail=1 ;;
esac

# Start the installed launcher against an empty data folder, with a read-only prefix snapshot to compare.
before=$(cd "$prefix" && find . -printf '%p %s %T@\n' | sort)
export XDG_DATA_HOME=$work/data
home=$XDG_DATA_HOME/lexibell
timeout 8 xvfb-run -a "$prefix/bin/lexibell" >/dev/null 2>&1 || true
after=$(cd "$prefix" && find . -printf '%p %s %T@\n' | sort)

# The launcher passes --ask-now on: beside the program it started, the request is handed over and
# the command ends at once (were it not, it would run as a program of its own until the timeout).
if timeout 30 xvfb-run -a sh -c '"$1/bin/lexibell" & pid=$!; sleep 3
    timeout 10 "$1/bin/lexibell" --ask-now; rc=$?; kill $pid; wait $pid; exit $rc' sh "$prefix" >/dev/null 2>&1
then echo "ok   lexibell --ask-now reaches the running program"; else echo "FAILED lexibell --ask-now"; fail=1; fi

for f in properties.ini Lang/English.lng WordsBase.dtb; do
    if [ -e "$home/$f" ]; then echo "ok   data folder has $f"; else echo "MISSING in data folder: $f"; fail=1; fi
done
if [ "$before" == "$after" ]; then echo "ok   nothing written into the prefix"; else
    echo "WRITTEN into the prefix:"; diff <(echo "$before") <(echo "$after") || true; fail=1; fi

if [ $fail -ne 0 ]; then echo "install check FAILED"; exit 1; fi
echo "install check passed"
