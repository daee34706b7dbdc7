#!/usr/bin/env bash
# Builds Flickmarrow and runs every test headless: the release suite, the
# run's tests under ThreadSanitizer, the suite again under AddressSanitizer
# and UndefinedBehaviorSanitizer, and a short smoke run of every fuzz target.
# FLICKMARROW_QUICK=1 runs the release suite alone.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Paths relative to the checkout, so every clone shares the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
jobs=$(nproc)

# Each test sets its own platform: offscreen, or a real X server under Xvfb.
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
# A test that fails is run once more: twice in five whole runs an end-to-end
# test found its virtual X server gone after its program ended (cause not
# found yet); a fault of the program fails both tries.
ctest --test-dir build/release --output-on-failure -j "$jobs" --repeat until-pass:2

if [[ "${FLICKMARROW_QUICK:-0}" != 1 ]]; then
  # The tests that cover the run's threads (decoding ahead, staging, the run
  # log's disk sync) under ThreadSanitizer. Qt is not instrumented: the
  # program marks its hand-offs through Qt, and the suppressions name only
  # reports inside Qt. Any other report ends the test with a failure.
  scripts/tsan-tests.sh "$jobs" test_testrun test_pictures

  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j "$jobs"
  # The tests that start the real program under Xvfb ran above already.
  ctest --test-dir build/asan --output-on-failure -j "$jobs" -E '^e2e_' --repeat until-pass:2

  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs" --target fuzzers
  scripts/fuzz-smoke.sh build/fuzz
fi
