#!/usr/bin/env bash
# Runs a command on the current X display under a window manager (openbox),
# as a user's desktop has one: it decorates, places and maximises windows
# after they map.
set -euo pipefail
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null' EXIT
# The window manager is up once it names the current desktop.
for _ in $(seq 400); do
  xdotool get_desktop >/dev/null 2>&1 && break
  sleep 0.05
done
xdotool get_desktop >/dev/null 2>&1 || { echo "openbox did not start" >&2; exit 1; }
"$@"
