#!/usr/bin/env bash
# Starts the real program on a fresh X server and waits for its main window.
set -euo pipefail
program="$1"
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  home=$(mktemp -d); trap "rm -rf $home" EXIT
  HOME=$home QT_QPA_PLATFORM=xcb "$1" &
  pid=$!
  if timeout 30 xdotool search --sync --name "^Flickmarrow$" >/dev/null; then
    kill $pid; wait $pid 2>/dev/null || true
    echo "main window found"
  else
    echo "no window named Flickmarrow appeared"; kill $pid 2>/dev/null; exit 1
  fi
' _ "$program"
