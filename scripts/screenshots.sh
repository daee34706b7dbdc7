#!/usr/bin/env bash
# Takes the README's screenshots of the real windows on a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target flickmarrow_screenshots
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x800x24" \
  build/release/tools/flickmarrow_screenshots examples docs/screenshots
