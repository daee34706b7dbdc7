#!/usr/bin/env bash
# The lab's chain in the real program on a real X server, from the marker
# port to the files the statistics tools read:
#  1. a pseudo-terminal pair stands in for the trigger box: a helper reads
#     its master and notes each byte with the monotonic µs it arrived at;
#  2. a list of 6 pictures labelled cat/dog, with a protocol file beside it
#     that sends each label's code at its onset, a 0 after 20 ms and 99 at
#     each response, with blank gaps between the pictures;
#  3. two runs answered with clicks: the bytes are the codes in the run's
#     order, each reset no earlier than 20 ms after it and a 99 after each
#     response; each line's marker_us comes just after its onset_us, and the
#     spacing of the bytes' arrivals is that of marker_us;
#  4. a marker port that does not exist: the run is refused, no window and
#     no log line;
#  5. the two logs as BIDS events and merged, by the batch commands with no
#     display, and a batch command that fails says so on standard error.
source "$(dirname "$0")/../support/e2e.sh"

results=$work/home/.local/share/Flickmarrow/results
pics=$work/pics
mkdir -p "$pics"
labels=(cat dog dog cat cat dog)
for n in $(seq 1 6); do
  gst-launch-1.0 -q videotestsrc num-buffers=1 pattern=$((n % 20)) ! video/x-raw,width=640,height=480 \
    ! jpegenc ! filesink location="$pics/p$n.jpg"
done

# 1. The trigger box: a pty pair, both sides raw; every byte from the
# master goes into `bytes` as "<byte> <monotonic µs>" until `stop` appears.
# The helper keeps the slave open, so the program's closing it is no hang-up.
/usr/bin/python3 - "$work/pty" "$work/bytes" "$work/stop" <<'PY' &
import os, select, sys, time, tty
master, slave = os.openpty()
tty.setraw(master)
tty.setraw(slave)
out = open(sys.argv[2], "w")
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(os.ttyname(slave) + "\n")
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
while not os.path.exists(sys.argv[3]):
    if not select.select([master], [], [], 0.05)[0]:
        continue
    data = os.read(master, 4096)
    us = time.clock_gettime_ns(time.CLOCK_MONOTONIC) // 1000
    for b in data:
        out.write(f"{b} {us}\n")
    out.flush()
PY
box=$!
stop_box() { touch "$work/stop"; wait "$box" 2>/dev/null || true; }
trap 'stop_box; e2e_cleanup' EXIT
until_true "[[ -s $work/pty ]]"
port=$(cat "$work/pty")
[[ -c $port ]] || fail "no pty slave: $port"

make_list() {
  local name=$1 i
  printf '"Image";"Label";"Filename";"Reaction time"\r\n' >"$work/$name.csv"
  for i in $(seq 1 6); do
    printf '%d;"%s";"%s";""\r\n' "$i" "${labels[i - 1]}" "$pics/p$i.jpg" >>"$work/$name.csv"
  done
  printf '[run]\ngap=blank\ngap_min_ms=300\ngap_max_ms=300\nmarker_port=%s\nmarker_code=label\nmarker_codes=cat=10;dog=20\nmarker_reset_ms=20\nmarker_response_code=99\n' \
    "$2" >"$work/$name.run"
}
# Lines ended in the logs of a list so far (headers too).
logged() { cat "$results/$1"_*.csv 2>/dev/null | grep -c $'\r$' || true; }
# Onset codes that have arrived.
codes() { awk '$1 == 10 || $1 == 20' "$work/bytes" 2>/dev/null | wc -l; }
# Responses whose 99 has arrived.
responses() { awk '$1 == 99' "$work/bytes" 2>/dev/null | wc -l; }

# 2./3. Two runs through the list, a click on each picture once its onset
# code has come in (so the picture is up, not its gap).
make_list chain "$port"
start_program "$1" "$work/chain.csv"
for run in 1 2; do
  before=$(codes)
  xdotool windowfocus --sync "$main" key ctrl+Home F9
  point_at_run_window
  for n in $(seq 1 6); do
    until_true "(( \$(codes) >= before + n ))"
    xdotool sleep 0.2 click 1
    until_true "(( \$(responses) >= before + n ))"
  done
  until_true "[[ -z \$(visible \"^Run Test\") ]]"
  until_true "(( \$(logged chain) == run * 7 ))"
done
# The reset after the last response goes out when the run ends.
until_true "(( \$(wc -l <\"$work/bytes\") == 48 ))"
logs=("$results"/chain_*.csv)
((${#logs[@]} == 2)) || fail "logs: ${logs[*]}"
# Each log's sidecar names the markers it was run with.
for log in "${logs[@]}"; do
  /usr/bin/python3 - "${log%.csv}.json" "$port" <<'PY' || fail "sidecar: $(cat "${log%.csv}.json")"
import json, sys
p = json.load(open(sys.argv[1], encoding="utf-8"))["protocol"]
assert (p["marker_port"], p["marker_code"], p["marker_codes"], p["marker_reset_ms"], p["marker_response_code"]) \
    == (sys.argv[2], "label", {"cat": 10, "dog": 20}, 20, 99), p
PY
done
/usr/bin/python3 - "$work/bytes" "${labels[*]}" "${logs[@]}" <<'PY' || fail "markers: $(tr '\n' ' ' <"$work/bytes")"
import csv, statistics, sys
bytes_ = [tuple(map(int, l.split())) for l in open(sys.argv[1])]
labels = sys.argv[2].split()
want = {"cat": 10, "dog": 20}
lat, spacing, reset, answer = [], [], [], []
for run, path in enumerate(sys.argv[3:]):
    rows = list(csv.DictReader(open(path, newline="", encoding="utf-8")))
    assert [r["record"] for r in rows] == [str(n) for n in range(1, 7)], [r["record"] for r in rows]
    got = bytes_[run * 24:(run + 1) * 24]
    # Per record: its code, the code's reset, the response's code and its reset.
    seq = [b for b, _ in got]
    expect = []
    for r, label in zip(rows, labels):
        assert r["label"] == label and r["shown"] == "yes" and r["response"] == "press", r
        expect += [want[label], 0, 99, 0]
    assert seq == expect, (run + 1, seq, expect)
    for r in rows:
        assert r["marker_us"], ("no marker_us", r)
        d = int(r["marker_us"]) - int(r["onset_us"])
        assert d >= 0, ("marker before onset", r["record"], d)
        lat.append(d)
    # The run's start on the monotonic clock: the earliest arrival less its
    # marker_us (arrivals never precede the write).
    code_at = [got[i * 4][1] for i in range(6)]
    start = min(a - int(r["marker_us"]) for a, r in zip(code_at, rows))
    for i, r in enumerate(rows):
        m = int(r["marker_us"])
        zero_at, ninety_nine_at = got[i * 4 + 1][1] - start, got[i * 4 + 2][1] - start
        reset.append(zero_at - m)
        # The 99 goes out when the response is handled, after it was made.
        answer.append(ninety_nine_at - int(r["response_us"]))
    for (a, ra), (b, rb) in zip(zip(code_at, rows), zip(code_at[1:], rows[1:])):
        spacing.append((b - a) - (int(rb["marker_us"]) - int(ra["marker_us"])))
print("marker_us - onset_us (us): median %d, max %d, min %d" % (statistics.median(lat), max(lat), min(lat)))
print("arrival spacing - marker spacing (us): median %d, max |%d|" % (statistics.median(spacing), max(map(abs, spacing))))
print("reset after code (us): min %d; 99 after response (us): min %d, max %d" % (min(reset), min(answer), max(answer)))
# A marker within two frames of the onset it marks.
assert max(lat) < 40_000, lat
# The spacing matches marker_us's (a wrong clock or unit would shift every
# step by far more); the reader of the pseudo-terminal, woken late on a busy
# machine, may see one byte some ms late.
assert abs(statistics.median(spacing)) <= 2_000 and max(map(abs, spacing)) <= 50_000, spacing
# Not before the 20 ms; the arrival estimate is good to a fraction of a ms.
assert min(reset) >= 19_500, reset
assert min(answer) > -1_000, answer
PY
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""

# 4. A marker port that does not exist: F9 is refused. The Add New Images
# dialog asked for next opens only once F9 has been handled with no run
# window holding the program.
make_list missing /dev/does-not-exist
start_program "$1" "$work/missing.csv"
xdotool windowfocus --sync "$main" key ctrl+Home F9 ctrl+a
until_true "[[ -n \$(visible \"^Add New Images\") ]]"
for _ in $(seq 20); do
  [[ -z $(visible "^Run Test") ]] || fail "the run window opened with no marker port"
  sleep 0.05
done
[[ -z $(compgen -G "$results/missing_*") ]] || fail "a log was written: $(ls "$results")"
xdotool key Escape
until_true "[[ -z \$(visible \"^Add New Images\") ]]"
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
stop_box

# 5. The batch commands, with no display at all.
batch() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" "$1" "${@:2}"; }
batch "$1" --bids "${logs[0]}" -o "$work/bids" --stimuli "$pics" >"$work/out" 2>"$work/err" \
  || fail "--bids: $(cat "$work/out" "$work/err")"
events=$work/bids/$(basename "${logs[0]}" .csv)_events.tsv
[[ -f $events && -f ${events%.tsv}.json ]] || fail "no events: $(ls "$work/bids")"
/usr/bin/python3 - "$events" "${logs[0]}" <<'PY' || fail "events: $(cat "$events")"
import csv, json, re, sys
lines = open(sys.argv[1], encoding="utf-8", newline="").read().split("\n")
assert lines[-1] == "", "no line end at the end"
table = [l.split("\t") for l in lines[:-1]]
head, rows = table[0], table[1:]
assert head[:5] == ["onset", "duration", "trial_type", "response_time", "stim_file"], head
assert all(len(r) == len(head) for r in rows), "cells"
assert all(c != "" and "\r" not in c for r in rows for c in r), "an empty cell"
log = {r["record"]: r for r in csv.DictReader(open(sys.argv[2], newline="", encoding="utf-8"))}
assert len(rows) == 6 == len(log), len(rows)
number = re.compile(r"^\d+\.\d+$")
ev = [dict(zip(head, r)) for r in rows]
onsets = [float(e["onset"]) for e in ev]
assert onsets == sorted(onsets), onsets
for e in ev:
    r = log[e["record"]]
    assert number.match(e["onset"]) and number.match(e["response_time"]), e
    assert e["duration"] == "n/a" or number.match(e["duration"]), e
    assert abs(float(e["onset"]) - int(r["onset_us"]) / 1e6) < 1e-6, (e, r["onset_us"])
    assert abs(float(e["response_time"]) * 1000 - int(r["reaction_ms"])) < 1.5, (e, r["reaction_ms"])
    assert e["trial_type"] == r["label"] and e["trial_type"] in ("cat", "dog"), e
    assert e["stim_file"] == "p%s.jpg" % e["record"], e
    assert e["correct"] == "n/a" and e["offset_us"] == "n/a", e
    assert e["marker_us"] == r["marker_us"], e
assert ev[-1]["duration"] == "n/a" and all(e["duration"] != "n/a" for e in ev[:-1]), [e["duration"] for e in ev]
levels = json.load(open(sys.argv[1][:-4] + ".json", encoding="utf-8"))["trial_type"]["Levels"]
assert sorted(levels) == ["cat", "dog"], levels
print("events:", " ".join("%s@%s" % (e["trial_type"], e["onset"]) for e in ev))
PY
batch "$1" --merge "${logs[0]}" "${logs[1]}" -o "$work/merged.csv" >"$work/out" 2>"$work/err" \
  || fail "--merge: $(cat "$work/out" "$work/err")"
/usr/bin/python3 - "$work/merged.csv" "${logs[@]}" <<'PY' || fail "merged: $(cat "$work/merged.csv")"
import csv, os, sys
merged = list(csv.DictReader(open(sys.argv[1], newline="", encoding="utf-8")))
want = []
for path in sys.argv[2:]:
    for r in csv.DictReader(open(path, newline="", encoding="utf-8")):
        want.append((os.path.basename(path), r["run_start"], r["record"], r["label"], r["onset_us"], r["marker_us"]))
got = [(r["log_file"], r["run_start"], r["record"], r["label"], r["onset_us"], r["marker_us"]) for r in merged]
assert sorted(got) == sorted(want), (got, want)
PY
# A log that is not there: a failure, told on standard error.
status=0
batch "$1" --merge "${logs[0]}" "$work/nothing.csv" -o "$work/merged2.csv" >"$work/out" 2>"$work/err" || status=$?
((status != 0)) || fail "--merge of a missing log exited 0"
grep -q "nothing.csv" "$work/err" || fail "--merge of a missing log: \"$(cat "$work/err")\" on standard error"
[[ ! -e $work/merged2.csv ]] || fail "--merge of a missing log wrote a table"
echo "a missing log: $(cat "$work/err")"
status=0
batch "$1" --bids "$work/nothing.csv" -o "$work/bids2" >"$work/out" 2>"$work/err" || status=$?
((status != 0)) && grep -q "nothing.csv" "$work/err" || fail "--bids of a missing log: status $status, $(cat "$work/err")"
echo "markers, their logs, BIDS events and the merge hold in the real program"
