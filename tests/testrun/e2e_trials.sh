#!/usr/bin/env bash
# Trials in the real program on a real X server, the protocol in a file
# beside the list ($2 is the gap-drawing tool):
#  1. a fixation gap drawn from 400-800 ms before each of 10 pictures, with a
#     press 100 ms into every gap: each gap as measured lies within one frame
#     of the one drawn from the run's seed (counted in the server's frames
#     where onsets come from X11 Present), each gap's press is counted in its
#     record's line and never timed, and each onset comes after its gap;
#  2. a response window of 600 ms with record 3 left unanswered: its line
#     says timeout, its cell stays empty, the run goes on, and the status
#     line names it;
#  3. instructions before the first picture, taken away by a press, and a
#     picture duration of 300 ms: each picture leaves the screen 300 ms after
#     its onset (within a frame) while its response is still timed.
source "$(dirname "$0")/../support/e2e.sh"
gapdraws=$2

results=$work/home/.local/share/Flickmarrow/results
export FLICKMARROW_ORDER_SEED=777
for n in $(seq 1 10); do
  gst-launch-1.0 -q videotestsrc num-buffers=1 pattern=$((n % 20)) ! video/x-raw,width=640,height=480 \
    ! jpegenc ! filesink location="$work/p$n.jpg"
done
# A list of `n` records named `name`, with the protocol text given.
make_list() {
  local name=$1 n=$2 i
  printf '"Image";"Label";"Filename";"Reaction time"\r\n' >"$work/$name.csv"
  for i in $(seq 1 "$n"); do
    printf '%d;"p%d";"%s";""\r\n' "$i" "$i" "$work/p$i.jpg" >>"$work/$name.csv"
  done
  printf '%s\n' "$3" >"$work/$name.run"
}
logged() { local f; f=$(compgen -G "$results/$1_*.csv") || { echo 0; return; }; grep -c $'\r$' "$f" || true; }
run_list() {
  local name=$1
  shift
  start_program "$@" "$work/$name.csv"
  xdotool windowfocus --sync "$main" key ctrl+Home F9
  point_at_run_window
}
end_program() {
  until_true "[[ -z \$(visible \"^Run Test\") ]]"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
}

# 1. Gaps with a fixation cross.
make_list gaps 10 $'[run]\ngap=fixation\ngap_min_ms=400\ngap_max_ms=800'
run_list gaps "$1"
# The window shows the first gap now; 100 ms into each later gap (it begins
# at the press that answers the picture before) another press.
xdotool sleep 0.1 click 1
for n in $(seq 1 10); do
  until_true "(( \$(logged gaps) >= n ))"
  # The gap is at most 0.8 s: the picture is up after 1.1 s.
  xdotool sleep 1.1 click 1
  ((n == 10)) || xdotool sleep 0.1 click 1
done
end_program
"$gapdraws" 400 800 "$FLICKMARROW_ORDER_SEED" 10 >"$work/drawn"
/usr/bin/python3 - "$(compgen -G "$results/gaps_*.csv")" "$work/drawn" <<'PY' || fail "gaps"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], newline="", encoding="utf-8")))
drawn = [int(x) for x in open(sys.argv[2]).read().split()]
assert [r["record"] for r in rows] == [str(n) for n in range(1, 11)], [r["record"] for r in rows]
mode = rows[0]["onset_mode"]
print("gap_ms, frames missed:", [(r["gap_ms"], r["frames_missed"]) for r in rows], "drawn", drawn)
for r, want in zip(rows, drawn):
    assert r["shown"] == "yes" and r["response"] == "press", r
    gap = float(r["gap_ms"])
    period = float(r["refresh_ms"] or 16.7)
    # Within one frame of the gap drawn.
    assert abs(gap - want) <= period + 1, (r["record"], gap, want, period)
    if mode == "present":
        # Counted in the server's frames (a busy virtual server stamps its
        # frames several ms off its grid, so the count is the gap's nearest
        # whole number of periods, not the stamps' exact span).
        frames = gap / period
        # The period the gap was counted with was the one measured then.
        assert abs(round(frames) - want / period) <= 1, (r["record"], frames, want, period)
    # The press in the gap is counted, and the response timed is the later
    # one, made a second after the gap began.
    assert r["early_presses"] == "1", (r["record"], r["early_presses"])
    rt = int(r["reaction_ms"])
    assert 1100 - gap - 150 < rt < 1100 - gap + 1000, (r["record"], rt, gap)
for a, b in zip(rows, rows[1:]):
    # The next onset follows its gap, which began after the response.
    assert int(b["onset_us"]) - int(a["response_us"]) >= float(b["gap_ms"]) * 1000, (a["record"], b["record"])
print("gaps:", mode, [r["gap_ms"] for r in rows], "drawn", drawn)
PY

# 2. A response window: record 3 is not answered.
# Instructions first, so that the first picture comes at a known moment:
# the press that takes them away.
make_list window 5 $'[run]\nresponse_window_ms=600\ninstructions=Ready?'
run_list window "$1"
xdotool sleep 0.5 click 1
for n in 1 2 3 4 5; do
  until_true "(( \$(logged window) >= n ))"
  if ((n != 3)); then xdotool sleep 0.25 click 1; fi
done
end_program
/usr/bin/python3 - "$(compgen -G "$results/window_*.csv")" <<'PY' || fail "response window"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], newline="", encoding="utf-8")))
assert [r["record"] for r in rows] == ["1", "2", "3", "4", "5"], [r["record"] for r in rows]
for r in rows:
    assert r["shown"] == "yes", r
    if r["record"] == "3":
        assert r["response"] == "timeout" and r["reaction_text"] == "" and r["response_ms"] == "", r
    else:
        assert r["response"] == "press" and 150 < int(r["reaction_ms"]) < 600, r
# The next picture follows the window's end.
three, four = rows[2], rows[3]
assert int(four["onset_us"]) - int(three["onset_us"]) >= 600_000, (three["onset_us"], four["onset_us"])
print("window: record 3 timed out")
PY

# 3. Instructions, and a picture duration.
make_list brief 4 $'[run]\npicture_ms=300\ninstructions=Press on each picture as soon as you see it.'
run_list brief "$1"
# The instructions stay until a press; nothing is logged for them.
xdotool sleep 0.5
(( $(logged brief) == 1 )) || fail "a line logged before the instructions were taken away"
xdotool click 1
for n in 1 2 3 4; do
  until_true "(( \$(logged brief) >= n ))"
  xdotool sleep 0.6 click 1
done
end_program
/usr/bin/python3 - "$(compgen -G "$results/brief_*.csv")" <<'PY' || fail "picture duration"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], newline="", encoding="utf-8")))
assert [r["record"] for r in rows] == ["1", "2", "3", "4"], [r["record"] for r in rows]
for r in rows:
    assert r["response"] == "press" and r["shown"] == "yes", r
    period = float(r["refresh_ms"] or 16.7)
    on = int(r["offset_us"]) - int(r["onset_us"])
    assert abs(on / 1000 - 300) <= period + 1, (r["record"], on)
    # Timed from the onset, after the picture went.
    assert int(r["reaction_ms"]) > 550, r
print("brief: on screen", [(int(r["offset_us"]) - int(r["onset_us"])) / 1000 for r in rows])
PY
echo "gaps, response windows, instructions and picture durations hold in the real program"
