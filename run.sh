#!/usr/bin/env bash
# Builds Flickmarrow (release) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target flickmarrow
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: run Flickmarrow on a desktop, or headless with: xvfb-run -a ./run.sh" >&2
  exit 1
fi
exec build/release/src/flickmarrow "$@"
