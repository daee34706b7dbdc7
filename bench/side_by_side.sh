#!/bin/sh
# Each figure of a run next to its plain-Qt floor, every case in a process of
# its own (peak memory is the process's high-water mark), printed as one
# table with the ratios. Usage: bench/side_by_side.sh BUILD_BENCH_DIR
set -eu
dir=${1:-build/bench/bench}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
run() { # name filter
    "$dir/bench_run" --benchmark_filter="^$2\$" --benchmark_format=csv >"$out/$1.csv" 2>/dev/null || true
}
field() { # file counter
    python3 - "$1" "$2" <<'PY'
import csv, sys
rows = [r for r in csv.reader(open(sys.argv[1])) if r]
head = next(i for i, r in enumerate(rows) if r and r[0] == "name")
names = rows[head]
for r in rows[head + 1:]:
    if sys.argv[2] in names:
        print(r[names.index(sys.argv[2])]); break
PY
}
printf '%-14s %8s %8s %7s %8s %8s %7s %8s %8s %7s %8s %8s %7s %8s %8s\n' case median floor ratio p99 floor ratio max floor ratio peakMB floor ratio startMB floor
# buffer:files; 120 files make the press at record 101 meet the next batch
# of 100 (with twenty a batch of 100 holds every file).
for case in 0:20 10:20 100:20 100:120; do
    b=${case%:*} files=${case#*:}
    run "run$b" "pacedRun/press_every_ms:150/buffer:$b/files:$files/iterations:200/manual_time"
    run "floor$b" "pacedFloor/press_every_ms:150/held:$b/iterations:200/manual_time"
    line="buffer_$b/$files"
    for c in median_ms p99_ms max_ms peak_rss_MB; do
        a=$(field "$out/run$b.csv" $c); f=$(field "$out/floor$b.csv" $c)
        line="$line $a $f $(awk -v a="$a" -v f="$f" 'BEGIN { if (f > 0) printf "%.2fx", a / f; else print "-" }')"
    done
    line="$line $(field "$out/run$b.csv" rss_before_MB) $(field "$out/floor$b.csv" rss_before_MB)"
    # shellcheck disable=SC2086
    printf '%-14s %8.2f %8.2f %7s %8.2f %8.2f %7s %8.2f %8.2f %7s %8.0f %8.0f %7s %8.0f %8.0f\n' $line
done
