#!/usr/bin/env bash
# Builds Flickmarrow with its tests and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
# Each test sets its own platform: offscreen, or a real X server under Xvfb.
ctest --test-dir build/release --output-on-failure -j "$(nproc)"
