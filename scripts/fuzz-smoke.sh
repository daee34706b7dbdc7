#!/usr/bin/env bash
# Runs every fuzz target for a short, fixed number of executions: a smoke run
# that catches crashes on the readers' main paths. Seeds come from
# fuzz/corpus/<target>/ where present. Usage: fuzz-smoke.sh BUILD_DIR [RUNS]
set -euo pipefail
build="$1"
runs="${2:-20000}"
root="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
passed=0
for target in "$build"/fuzz/fuzz_*; do
  [[ -f "$target" && -x "$target" ]] || continue
  name=$(basename "$target")
  corpus="$work/$name"
  mkdir -p "$corpus"
  [[ -d "$root/fuzz/corpus/$name" ]] && cp -r "$root/fuzz/corpus/$name/." "$corpus/"
  if "$target" -runs="$runs" -max_total_time=120 -rss_limit_mb=2048 "$corpus" >"$work/$name.log" 2>&1; then
    echo "fuzz $name: ok ($runs runs)"
    passed=$((passed + 1))
  else
    echo "fuzz $name: FAILED"; tail -40 "$work/$name.log"
    failed=$((failed + 1))
  fi
done
echo "fuzz smoke: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
