#!/usr/bin/env bash
# Runs every fuzz target for a short, fixed number of executions: a smoke run
# that catches crashes on the readers' main paths. Seeds come from
# fuzz/corpus/<target>/ where present. Undefined behaviour fails a target at
# its first report, as a crash does; the input that failed is kept in
# BUILD_DIR/fuzz-smoke/. Usage: fuzz-smoke.sh BUILD_DIR [RUNS]
set -euo pipefail
build="$1"
runs="${2:-20000}"
root="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The targets are built not to go on past a report; these say so again for
# a build made without that, and give the report its stack.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
artifacts="$build/fuzz-smoke"
mkdir -p "$artifacts"
failed=0
passed=0
for target in "$build"/fuzz/fuzz_*; do
  [[ -f "$target" && -x "$target" ]] || continue
  name=$(basename "$target")
  corpus="$work/$name"
  mkdir -p "$corpus"
  [[ -d "$root/fuzz/corpus/$name" ]] && cp -r "$root/fuzz/corpus/$name/." "$corpus/"
  if "$target" -runs="$runs" -max_total_time=120 -rss_limit_mb=2048 -artifact_prefix="$artifacts/$name-" \
    "$corpus" >"$work/$name.log" 2>&1; then
    echo "fuzz $name: ok ($runs runs)"
    passed=$((passed + 1))
  else
    echo "fuzz $name: FAILED"; tail -40 "$work/$name.log"
    failed=$((failed + 1))
  fi
done
echo "fuzz smoke: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
