#!/usr/bin/env bash
# Starts WebPix. Without a display it says so and shows how to start it under a virtual one.
set -euo pipefail
program="$1"
shift || true

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    cat >&2 <<MSG
WebPix is a desktop program and needs a display, but neither DISPLAY nor WAYLAND_DISPLAY is set.
Start it under a virtual display instead:

    xvfb-run -a -s "-screen 0 1600x1000x24" $program

MSG
    exit 1
fi

# Chromium's sandbox cannot run as root; only then is it turned off.
if [[ $(id -u) -eq 0 && -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ]]; then
    echo "Running as root: starting the browser engine without its sandbox." >&2
    export QTWEBENGINE_DISABLE_SANDBOX=1
fi

exec "$program" "$@"
