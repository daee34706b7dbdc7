#!/usr/bin/env bash
# Onsets in the real program on a real X server: a run of 20 records answered
# by real presses at irregular moments. From the run log: every record was
# shown, its onset taken by one method (FLICKMARROW_EXPECT_ONSET, or
# FLICKMARROW_ONSET when it forces one, or else whichever method the first
# record names), and each reaction time is the press moment less the onset
# (reaction_ms is response_ms - onset_ms, each whole-ms time its µs time
# rounded down, the µs span rounded up to whole ms). Onsets taken from X11
# Present are judged by the frame counters the server reported with them:
# each a later frame than the one before, and each inside the refresh
# period of the frame it names.
source "$(dirname "$0")/../support/e2e.sh"

list=$work/twenty.csv
printf '"Image";"Label";"Filename";"Reaction time"\r\n' >"$list"
for n in $(seq 1 20); do
  gst-launch-1.0 -q videotestsrc num-buffers=1 pattern=$((n % 20)) ! video/x-raw,width=640,height=480 \
    ! jpegenc ! filesink location="$work/p$n.jpg"
  printf '%d;"p%d";"%s";""\r\n' "$n" "$n" "$work/p$n.jpg" >>"$list"
done
start_program "$1" "$list"

results=$work/home/.local/share/Flickmarrow/results
xdotool windowfocus --sync "$main" key ctrl+Home F9
point_at_run_window
until_true "compgen -G \"$results/twenty_*.csv\" >/dev/null"
log=$(compgen -G "$results/twenty_*.csv")
# Irregular gaps, none a whole number of refresh periods.
for gap in 0.43 0.27 0.61 0.35 0.52 0.29 0.71 0.38 0.44 0.26 0.57 0.33 0.66 0.41 0.28 0.49 0.37 0.59 0.31 0.46; do
  xdotool sleep "$gap" click 1
done
until_true "[[ -z \$(visible \"^Run Test\") ]]"
until_true "(( \$(grep -c \$'\\r\$' \"$log\") == 21 ))"
cat "$log"

expect=${FLICKMARROW_EXPECT_ONSET:-}
if [[ -z $expect && ${FLICKMARROW_ONSET:-} =~ ^(paint|present|wayland)$ ]]; then
  expect=$FLICKMARROW_ONSET
fi
/usr/bin/python3 - "$log" "$expect" <<'PY' || fail "the log's onsets do not hold"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], newline="", encoding="utf-8")))
expect = sys.argv[2] or rows[0]["onset_mode"]
assert len(rows) == 20, len(rows)
assert [r["record"] for r in rows] == [str(n) for n in range(1, 21)], [r["record"] for r in rows]
for r in rows:
    assert r["shown"] == "yes" and r["response"] == "press", r
    assert r["onset_mode"] == expect, (r["onset_mode"], expect)
    assert r["vsync"] in ("yes", "no", "unknown"), r
    onset_us, response_us = int(r["onset_us"]), int(r["response_us"])
    assert int(r["reaction_ms"]) == int(r["response_ms"]) - int(r["onset_ms"]), r
    assert int(r["onset_ms"]) == onset_us // 1000 and int(r["response_ms"]) == response_us // 1000, r
    assert int(r["reaction_ms"]) == -((onset_us - response_us) // 1000), r
    assert 100 < int(r["reaction_ms"]) < 5000, r
if expect == "present":
    # Each picture at a later frame than the one before it.
    frames = [int(r["frame"]) for r in rows]
    onsets = [int(r["onset_us"]) for r in rows]
    for r, a, b in zip(rows[1:], frames, frames[1:]):
        assert b > a, ("frame", a, "then", b, r)
    assert all(int(r["frames_missed"]) >= 0 for r in rows), [r["frames_missed"] for r in rows]
    # Each onset inside its own frame: on a grid of one refresh period, every
    # onset_us lies within the period its frame counter names. A busy server
    # stamps a frame late but counts it by that same stamp, so this holds on
    # any machine; an onset stamped a frame early or late, or taken from
    # another frame's report, falls outside unless its stamp happens to sit at
    # the edge of the others' spread. The period is the median of the steps
    # between onsets far apart, which one wrong frame cannot move (the
    # refresh the program reported is a first estimate, from one step, at the
    # first onsets).
    span = frames[-1] - frames[0]
    steps = sorted((onsets[j] - onsets[i]) / (frames[j] - frames[i])
                   for i in range(len(rows)) for j in range(i + 1, len(rows)) if 4 * (frames[j] - frames[i]) >= span)
    period = steps[len(steps) // 2]
    slots = [u - f * period for u, f in zip(onsets, frames)]
    assert max(slots) - min(slots) < period, ("onsets outside their frames", period, [round(s - min(slots)) for s in slots])
print("onsets:", expect, "for", len(rows), "records")
PY
echo "every onset in the log is how it says it was taken, and every time runs from it"
