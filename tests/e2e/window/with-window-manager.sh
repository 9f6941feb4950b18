#!/usr/bin/env bash
# Runs a command on a display of its own with a window manager, as on a desktop: a virtual X server (Xvfb) of the
# given screen size and openbox, whose title bars and borders frame the windows. A panel of PANEL pixels along the
# top of the screen is left out of the area windows may use, as a desktop's task bar is.
#
#   with-window-manager.sh WIDTHxHEIGHT PANEL COMMAND [ARGS...]
#
# Exits with the command's status; the X server and the window manager end with it.
set -euo pipefail

if (($# < 3)); then
    echo "usage: $0 WIDTHxHEIGHT PANEL COMMAND [ARGS...]" >&2
    exit 2
fi
screen=$1
panel=$2
shift 2

work=$(mktemp -d)
xvfb_pid=""
openbox_pid=""
cleanup() {
    [[ -n "$openbox_pid" ]] && kill "$openbox_pid" 2>/dev/null && wait "$openbox_pid" 2>/dev/null
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

cat > "$work/rc.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout></theme>
  <placement><policy>Smart</policy></placement>
  <margins><top>${panel}</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <desktops><number>1</number></desktops>
</openbox_config>
XML

# The X server picks a free display number itself and writes it to the file descriptor given.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
number=""
for _ in $(seq 1 100); do
    number=$(tr -dc '0-9' <"$work/display")
    [[ -n "$number" ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 2; }
    sleep 0.1
done
[[ -n "$number" ]] || { echo "$0: the X server did not start" >&2; exit 2; }
export DISPLAY=":$number"
unset WAYLAND_DISPLAY

XDG_CACHE_HOME="$work" XDG_CONFIG_HOME="$work" openbox --config-file "$work/rc.xml" --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!
# The window manager is up once it names itself on the root window.
for _ in $(seq 1 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        break
    fi
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    { echo "$0: the window manager did not start" >&2; cat "$work/openbox.log" >&2; exit 2; }

status=0
"$@" || status=$?
exit "$status"
