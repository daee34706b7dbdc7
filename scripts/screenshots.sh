#!/usr/bin/env bash
# Takes the README's screenshots of the real windows on a virtual 1920x1080
# X server under a window manager (openbox), as a user's desktop shows them;
# then the guide's picture of two screens on one split into two monitors
# (tests/support/monitors.sh), the run's window on the second.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target flickmarrow_screenshots
if [[ -z ${FLICKMARROW_SCREENSHOT_XVFB:-} ]]; then
  exec env FLICKMARROW_SCREENSHOT_XVFB=1 xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null' EXIT
# The window manager is up once it names the current desktop.
for _ in $(seq 200); do
  xdotool get_desktop >/dev/null 2>&1 && break
  sleep 0.05
done
xdotool get_desktop >/dev/null 2>&1 || { echo "openbox did not start" >&2; exit 1; }
QT_QPA_PLATFORM=xcb build/release/tools/flickmarrow_screenshots examples docs/screenshots
FLICKMARROW_XVFB_SCREEN=3200x1080x24 tests/support/xvfb.sh tests/support/monitors.sh tests/support/openbox.sh \
  env QT_QPA_PLATFORM=xcb build/release/tools/flickmarrow_screenshots --screens examples docs/screenshots
