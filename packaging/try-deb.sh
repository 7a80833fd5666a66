#!/usr/bin/env bash
# Tries the Debian package as a person would on Debian 12: builds the .deb, installs it with apt
# (so that its dependencies resolve), and starts `lexibell` under Xvfb beside a system-tray host,
# as a temporary normal user whose data folder is empty. It passes when the program keeps running,
# fills its data folder, embeds its icon in the tray, opens its menu on a right click, and writes
# nothing into its install. A screenshot of the screen is kept. Then everything stops and what the
# script installed (the package, its dependencies and the tools) is removed again, unless --keep.
#
# Usage, as root:  packaging/try-deb.sh [--keep] [build-folder]
#   build-folder  reused when it is already configured (only the program is built), otherwise
#                 configured as a Release build without tests; default: build-package
#   --keep        leave the package and every package installed on the way
# Environment: LEXIBELL_TRY_SHOT  where the screenshot goes (default /tmp/lexibell-try-deb.png)
set -euo pipefail

keep=0
build=
for arg in "$@"; do
    case "$arg" in
        --keep) keep=1 ;;
        -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
        -*) echo "unknown option: $arg" >&2; exit 2 ;;
        *) build=$arg ;;
    esac
done
if [ "$(id -u)" -ne 0 ]; then
    echo "try-deb: run as root (it installs packages and makes a temporary user)" >&2
    exit 2
fi
cd "$(dirname "$0")/.."
build=$(readlink -f "${build:-build-package}")
shot=${LEXIBELL_TRY_SHOT:-/tmp/lexibell-try-deb.png}

say() { printf '%s\n' "--- $*"; }
fail=0
check() { # check DESCRIPTION COMMAND...
    local what=$1; shift
    if "$@"; then echo "ok      $what"; else echo "FAILED  $what"; fail=1; fi
}

# Packages this script installs, to remove them again at the end. Each install is compared with
# the list of installed packages right before it, so packages that were there stay.
added=()
installed_packages() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort -u; }
tracked() { # tracked COMMAND...: runs an installing command and notes what it added
    local before after
    before=$(installed_packages)
    "$@"
    after=$(installed_packages)
    mapfile -t -O "${#added[@]}" added < <(comm -13 <(echo "$before") <(echo "$after"))
}
apt_install() {
    DEBIAN_FRONTEND=noninteractive DEBCONF_NOWARNINGS=yes apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

work=$(mktemp -d /tmp/lexibell-try.XXXXXX)
chmod 755 "$work"
user=
pids=()
cleanup() {
    set +e
    local pid i
    # The program first, the X server last.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; sleep 0.3; done
    sleep 1
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    pids=()
    if [ -n "$user" ]; then userdel --remove "$user" 2>/dev/null; user=; fi
    rm -rf "$work"
    if [ $keep -eq 0 ] && [ ${#added[@]} -gt 0 ]; then
        say "removing what this script installed: ${added[*]}"
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${added[@]}" >/dev/null 2>&1 \
            || echo "could not remove: ${added[*]}"
    fi
}
trap cleanup EXIT

# 1. The package.
say "building the .deb in $build"
apt-get update -qq
tracked bash scripts/install-deps.sh
for tool in dpkg-shlibdeps file; do
    command -v "$tool" >/dev/null || { tracked apt_install dpkg-dev file; break; }
done
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEXIBELL_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target lexibell >/dev/null
rm -f "$build"/lexibell_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/lexibell_*.deb)
echo "$deb"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"

was_installed=0
if installed_packages | grep -x lexibell >/dev/null; then
    was_installed=1
    echo "note: lexibell was installed already; this build replaces it and stays installed"
fi
say "installing it with apt"
tracked apt_install "$deb"

# 2. An X server, a tray host and the tools to look at them. Debian 12 has no stalonetray;
# trayer runs on a bare X server as well.
host=
for candidate in stalonetray trayer; do
    policy=$(apt-cache policy "$candidate" 2>/dev/null)
    if [[ $policy == *"Candidate: "[0-9]* ]]; then host=$candidate; break; fi
done
if [ -z "$host" ]; then echo "try-deb: no system-tray host package found (stalonetray, trayer)" >&2; exit 1; fi
say "installing Xvfb, the tray host $host and the X tools"
tracked apt_install xvfb xauth x11-utils xdotool "$host"
tracked apt_install imagemagick || echo "note: no ImageMagick, so no screenshot"

# 3. A normal user to run it, when one can be made.
home=$work/home
if command -v useradd >/dev/null && useradd --home-dir "$home" --create-home --shell /bin/sh \
    --comment "Lexibell package try" "lbtry$$" 2>/dev/null; then
    user=lbtry$$
    say "running as the temporary user $user"
else
    mkdir -p "$home"
    say "no user could be made: running as root"
fi
data=$home/data/lexibell

display=
for n in $(seq 90 199); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=:$n; break; fi
done
# Every X client runs as the same user as the server, with a clean environment.
as_user() {
    local env=(env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$display"
        XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run")
    if [ -n "$user" ]; then runuser -u "$user" -- "${env[@]}" "$@"; else "${env[@]}" "$@"; fi
}
# Starts a program in the background as the user; its pid (the program's own, after exec) goes to pids.
start() { # start NAME COMMAND...
    local name=$1; shift
    local pidfile=$home/run/$name.pid
    # shellcheck disable=SC2016 # expanded by the inner shell
    as_user sh -c 'echo $$ > "$0"; exec "$@"' "$pidfile" "$@" >"$work/$name.log" 2>&1 &
    local tries=0
    until [ -s "$pidfile" ] || [ $tries -ge 50 ]; do sleep 0.1; tries=$((tries + 1)); done
    [ -s "$pidfile" ] || { echo "could not start $name:"; cat "$work/$name.log"; exit 1; }
    pids+=("$(cat "$pidfile")")
}
wait_for() { # wait_for SECONDS COMMAND...: true as soon as the command succeeds
    local deadline=$((SECONDS + $1)); shift
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.3
    done
}
as_user mkdir -m 700 -p "$home/run"

say "starting Xvfb on $display, $host and lexibell"
start xvfb Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp
wait_for 10 as_user xwininfo -root >/dev/null 2>&1 || { echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1; }
case $host in
    trayer) start tray trayer --edge bottom --align right --widthtype request --height 32 \
                --transparent false --tint 0xdddddd --SetDockType true ;;
    stalonetray) start tray stalonetray --geometry 4x1-0-0 --icon-size 24 --kludges force_icons_size ;;
esac
# The tray comes first, as on a desktop at login.
tray_class=$host
tray_up() { as_user xwininfo -root -tree | grep "\"$tray_class\")" >/dev/null; }
wait_for 10 tray_up || { echo "the tray host did not start:"; cat "$work/tray.log"; exit 1; }
sleep 1
start lexibell lexibell
program=${pids[-1]}

# 4. The checks.
root_window=$(as_user xwininfo -root | awk '/Window id:/ { print $4 }')
# The top-level window that holds window $1 (the child of the root on its way up).
toplevel_of() {
    local w=$1 parent
    while :; do
        parent=$(as_user xwininfo -id "$w" -children | awk '/Parent window id:/ { print $4 }')
        [ -n "$parent" ] && [ "$parent" != 0x0 ] || return 1
        if [ "$parent" = "$root_window" ]; then echo "$w"; return 0; fi
        w=$parent
    done
}
# A lexibell window inside a window of the tray host: the embedded icon.
icon=
find_icon() {
    local w top
    for w in $(as_user xdotool search --class lexibell 2>/dev/null); do
        top=$(toplevel_of "$(printf '0x%x' "$w")") || continue
        if as_user xprop -id "$top" WM_CLASS 2>/dev/null | grep -i "\"$tray_class\"" >/dev/null; then icon=$w; return 0; fi
    done
    return 1
}
# The program itself, not the launcher that starts it.
alive() { [ "$(readlink "/proc/$program/exe" 2>/dev/null)" = /usr/lib/lexibell/lexibell ]; }
in_data() { [ -s "$data/$1" ]; }
visible_windows() { as_user xdotool search --onlyvisible --class lexibell 2>/dev/null | wc -l; }

wait_for 15 find_icon || true
sleep 3
check "lexibell is running (pid $program)" alive
for f in properties.ini Lang/English.lng WordsBase.dtb help.html starter-en-ru.csv; do
    check "the data folder $data has $f" in_data "$f"
done
if [ -n "$user" ]; then
    check "the data folder belongs to $user" test "$(stat -c %U "$data")" = "$user"
fi
check "the tray icon is embedded in $host" test -n "$icon"
more_windows_than() { [ "$(visible_windows)" -gt "$1" ]; }
menu_opens() {
    local before
    before=$(visible_windows)
    as_user xdotool mousemove --window "$icon" 8 8 click 3
    wait_for 5 more_windows_than "$before"
}
if [ -n "$icon" ]; then
    check "a right click on the icon opens the menu" menu_opens
fi
if command -v import >/dev/null; then
    as_user import -window root "$home/run/shot.png" && cp "$home/run/shot.png" "$shot" && echo "screenshot: $shot"
fi
as_user xdotool key Escape 2>/dev/null || true
check "lexibell is still running" alive
extra=$(comm -13 <(dpkg -L lexibell | sort) <(find /usr/lib/lexibell | sort))
check "nothing written into /usr/lib/lexibell${extra:+ ($extra)}" test -z "$extra"
check "the installed files are unchanged (dpkg --verify)" dpkg --verify lexibell

if [ $fail -ne 0 ]; then
    for log in lexibell tray; do echo "--- $log.log"; cat "$work/$log.log"; done
fi

# 5. Stop, and the verdict.
cleanup
trap - EXIT
if [ $keep -eq 1 ] || [ $was_installed -eq 1 ]; then
    state="the package lexibell stays installed (apt-get purge lexibell removes it)"
else
    state="the package and the tools it needed were removed again"
fi
if [ $fail -eq 0 ]; then echo "try-deb: PASSED; $state"; else echo "try-deb: FAILED; $state"; exit 1; fi
