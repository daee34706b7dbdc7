#!/usr/bin/env bash
# The batch commands of the real program with no display at all: --merge
# joins two run logs into one table as Merge Results does, --bids writes each
# log's events pair; a log that cannot be read, an output that cannot be
# written and a wrong command line each end with a message on standard error
# and an exit status that says so.
# Usage: e2e_batch.sh PROGRAM
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# No window system of any kind.
batch() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" "$program" "$@"; }

header=run_start,record,label,file,shown,response,reaction_text,reaction_ms,onset_ms,response_ms,buffer_hit,onset_mode,frame,frames_missed,refresh_ms,vsync,onset_us,response_us,host,position,order_seed,participant,media_failed,ready_ahead,gap_ms,early_presses,response_key,correct,offset_us,marker_us
# A run log of the given start, its visits "record,label,picture,shown,onset_us,reaction_ms".
write_log() {
  local path=$1 start=$2 v record label picture shown onset ms
  shift 2
  printf '%s\r\n' "$header" >"$path"
  for v in "$@"; do
    IFS=, read -r record label picture shown onset ms <<<"$v"
    if [[ $shown == yes ]]; then
      printf '%s,%s,%s,%s,yes,press,0.%03d,%d,%d,%d,no,paint,,0,,unknown,%d,%d,lab-pc1,%s,,,no,yes,,0,left,,,\r\n' \
        "$start" "$record" "$label" "$picture" "$ms" "$ms" $((onset / 1000)) $((onset / 1000 + ms)) "$onset" $((onset + ms * 1000)) "$record" >>"$path"
    else
      printf '%s,%s,%s,%s,no,none,,,,,no,,,,,,,,lab-pc1,%s,,,no,no,,0,,,,\r\n' "$start" "$record" "$label" "$picture" "$record" >>"$path"
    fi
  done
}
mkdir -p "$work/pics" "$work/logs"
write_log "$work/logs/demo_lab-pc1_2026-12-16_101502.csv" 2026-12-16T10:15:02.120+01:00 \
  "1,cat,$work/pics/a.jpg,yes,1000000,412" "2,dog,$work/pics/b.jpg,no,," "3,cat,/elsewhere/c.jpg,yes,2500000,305"
write_log "$work/logs/demo_lab-pc1_2026-12-16_110000.csv" 2026-12-16T11:00:00.000+01:00 \
  "1,cat,$work/pics/a.jpg,yes,800000,250"

usage=$(batch --help) || fail "--help failed"
for line in "--merge LOG... -o OUT.csv" "--bids LOG... -o DIR [--stimuli DIR]" "--version"; do
  [[ $usage == *"$line"* ]] || fail "--help does not list $line: $usage"
done

said=$(batch --merge "$work/logs/demo_lab-pc1_2026-12-16_101502.csv" "$work/logs/demo_lab-pc1_2026-12-16_110000.csv" -o "$work/merged.csv") ||
  fail "--merge failed"
[[ $said == "4 lines of 2 run logs merged into $work/merged.csv." ]] || fail "--merge said: $said"
mapfile -t merged < <(tr -d '\r' <"$work/merged.csv")
((${#merged[@]} == 5)) || fail "the table has ${#merged[@]} lines"
[[ ${merged[0]} == "log_file,$header" ]] || fail "the table's header: ${merged[0]}"
[[ ${merged[4]} == demo_lab-pc1_2026-12-16_110000.csv,2026-12-16T11:00:00.000+01:00,1,cat,* ]] || fail "last line: ${merged[4]}"
# A folder stands for its logs, as in Merge Results.
said=$(batch --merge "$work/logs" -o "$work/folder.csv") || fail "--merge of a folder failed"
cmp -s "$work/merged.csv" "$work/folder.csv" || fail "the folder's table differs from the two logs'"
echo "--merge wrote the table"

said=$(batch --bids "$work/logs/demo_lab-pc1_2026-12-16_101502.csv" "$work/merged.csv" -o "$work/bids/new" --stimuli "$work/pics") ||
  fail "--bids failed"
[[ $said == "5 events of 2 run logs written to $work/bids/new. 2 visits not shown left out." ]] || fail "--bids said: $said"
events=$work/bids/new/demo_lab-pc1_2026-12-16_101502_events.tsv
[[ -f $work/bids/new/demo_lab-pc1_2026-12-16_101502_events.json && -f $work/bids/new/merged_events.tsv ]] ||
  fail "files written: $(ls "$work/bids/new")"
! grep -q $'\r' "$events" || fail "CR in $events"
mapfile -t rows <"$events"
[[ ${rows[0]} == onset$'\t'duration$'\t'trial_type$'\t'response_time$'\t'stim_file$'\t'run$'\t'record* ]] || fail "header: ${rows[0]}"
[[ ${rows[1]} == 1.000000$'\t'1.500000$'\t'cat$'\t'0.412000$'\t'a.jpg$'\t'1$'\t'1$'\t'* ]] || fail "first event: ${rows[1]}"
[[ ${rows[2]} == 2.500000$'\t'n/a$'\t'cat$'\t'0.305000$'\t'/elsewhere/c.jpg$'\t'1$'\t'3$'\t'* ]] || fail "second event: ${rows[2]}"
((${#rows[@]} == 3)) || fail "${#rows[@]} lines in $events"
# The merged table's two runs, numbered.
[[ $(cut -f6 "$work/bids/new/merged_events.tsv" | tail -n +2 | tr '\n' ' ') == "1 1 2 " ]] || fail "runs: $(cat "$work/bids/new/merged_events.tsv")"
if /usr/bin/python3 -c "import pandas" 2>/dev/null; then
  /usr/bin/python3 - "$events" "${events%.tsv}.json" <<'PY' || fail "pandas did not read the events as expected"
import json, sys
import pandas as pd
ev = pd.read_csv(sys.argv[1], sep="\t", na_values="n/a", keep_default_na=False)
assert list(ev["onset"]) == [1.0, 2.5], ev["onset"]
assert ev["duration"].isna().tolist() == [False, True]
assert set(json.load(open(sys.argv[2]))) == set(ev.columns)
PY
fi
echo "--bids wrote the events"

# Failures: the message on standard error, the exit status 1 (work) or 2 (line).
expect() {
  local status=$1 message=$2 got=0
  shift 2
  batch "$@" >"$work/out" 2>"$work/err" || got=$?
  ((got == status)) || fail "$* ended with $got, not $status: $(cat "$work/err")"
  grep -qF -- "$message" "$work/err" || fail "$* said: $(cat "$work/err")"
  [[ ! -s $work/out ]] || fail "$* printed: $(cat "$work/out")"
}
expect 1 "flickmarrow: Error reading $work/logs/none.csv!" --merge "$work/logs/none.csv" -o "$work/m2.csv"
expect 1 "flickmarrow: Error reading $work/logs/none.csv!" --bids "$work/logs/none.csv" -o "$work/bids2"
expect 1 "flickmarrow: Error saving merged results to $work/merged.csv/inside.csv!" --merge "$work/logs" -o "$work/merged.csv/inside.csv"
expect 1 "flickmarrow: Error saving BIDS events to $work/merged.csv/inside!" --bids "$work/merged.csv" -o "$work/merged.csv/inside"
expect 2 "flickmarrow: --merge needs -o OUT.csv" --merge "$work/logs"
# The table never goes in place of a log it reads: the log stays as it was.
cp "$work/logs/demo_lab-pc1_2026-12-16_101502.csv" "$work/kept.csv"
expect 1 "flickmarrow: Error: the merged table would replace the run log $work/logs/demo_lab-pc1_2026-12-16_101502.csv!" \
  --merge "$work/logs" -o "$work/logs/demo_lab-pc1_2026-12-16_101502.csv"
cmp -s "$work/kept.csv" "$work/logs/demo_lab-pc1_2026-12-16_101502.csv" || fail "--merge replaced a log it read"
expect 2 "flickmarrow: unknown option '--frobnicate'" --bids "$work/merged.csv" --frobnicate -o x
[[ ! -e $work/m2.csv && ! -e $work/bids2 ]] || fail "a failed command wrote files"
echo "failures are told and leave nothing behind"
