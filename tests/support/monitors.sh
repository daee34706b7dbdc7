#!/usr/bin/env bash
# Runs a command on the current X display split into two monitors side by
# side: LEFT 1280x1024 at 0,0 and RIGHT 1920x1080 at 1280,0 (start the
# server with FLICKMARROW_XVFB_SCREEN=3200x1080x24). Of other sizes, so
# that a window sized for the wrong one shows. LEFT takes over the server's
# own output, so that Qt lists exactly these two screens.
set -euo pipefail
output=$(xrandr --query | awk '/ connected/ { print $1; exit }')
# Sizes in millimetres for 96 dots per inch.
xrandr --setmonitor LEFT 1280/339x1024/271+0+0 "$output" >/dev/null
xrandr --setmonitor RIGHT 1920/508x1080/286+1280+0 none >/dev/null
xrandr --listmonitors | grep -q " RIGHT " || { echo "could not split the screen into two monitors" >&2; exit 1; }
"$@"
