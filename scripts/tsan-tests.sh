#!/usr/bin/env bash
# Builds the named test binaries under ThreadSanitizer (the `tsan` preset)
# and runs them: a single report not in scripts/tsan.supp ends the test with
# a failure. Usage: tsan-tests.sh JOBS TEST...
set -euo pipefail
cd "$(dirname "$0")/.."
# Memory that Qt (not instrumented) allocates and frees on its own threads is
# not watched; the program's hand-offs through Qt are marked in its code.
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp:ignore_noninstrumented_modules=1:halt_on_error=1:exitcode=66:second_deadlock_stack=1"
jobs="$1"
shift
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target "$@"
pattern="^($(IFS='|'; echo "$*"))\$"
ctest --test-dir build/tsan --output-on-failure -j "$jobs" -R "$pattern"
