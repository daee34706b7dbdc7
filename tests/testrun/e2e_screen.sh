#!/usr/bin/env bash
# The subject's screen in the real program, on an X server split into two
# monitors (LEFT 1280x1024, RIGHT 1920x1080 beside it) under a window
# manager (openbox). With the list's protocol naming RIGHT the run's window opens
# maximised on RIGHT and goes full screen there, while the main window stays
# on LEFT; real presses are timed, the log's onsets taken by Present or
# paint (FLICKMARROW_ONSET=paint: by paint). With a screen no monitor has, the run is shown on the main window's
# screen and is timed all the same.
if [[ -n ${FLICKMARROW_E2E_XVFB:-} && -z ${FLICKMARROW_E2E_MONITORS:-} ]]; then
  support=$(dirname "$0")/../support
  exec env FLICKMARROW_E2E_MONITORS=1 "$support/monitors.sh" "$support/openbox.sh" "$0" "$@"
fi
export FLICKMARROW_XVFB_SCREEN=3200x1080x24
source "$(dirname "$0")/../support/e2e.sh"

list=$work/screens.csv
printf '"Image";"Label";"Filename";"Reaction time"\r\n' >"$list"
for n in 1 2 3; do
  gst-launch-1.0 -q videotestsrc num-buffers=1 pattern=$n ! video/x-raw,width=640,height=480 \
    ! jpegenc ! filesink location="$work/p$n.jpg"
  printf '%d;"p%d";"%s";""\r\n' "$n" "$n" "$work/p$n.jpg" >>"$list"
done
results=$work/home/.local/share/Flickmarrow/results

# "X Y WIDTH HEIGHT" of a window (its inside, without the window manager's
# frame), in the root window's coordinates (xwininfo: xdotool counts a
# reparented window's offset twice).
geometry() {
  xwininfo -id "$1" | awk -F: '/Absolute upper-left X/ { x = $2 } /Absolute upper-left Y/ { y = $2 }
    /^ *Width/ { w = $2 } /^ *Height/ { h = $2 } END { printf "%d %d %d %d\n", x, y, w, h }'
}
# Whether window $1 lies inside the monitor at x $2 of width $3 and height $4.
inside() {
  local x y w h
  read -r x y w h < <(geometry "$1")
  ((x >= $2 && x + w <= $2 + $3 && y >= 0 && y + h <= $4))
}
# Whether window $1 fills most of that monitor: maximised (a title bar and
# borders at most besides) or, with $5 = full, exactly.
fills() {
  local x y w h
  read -r x y w h < <(geometry "$1")
  if [[ ${5:-} == full ]]; then
    [[ "$x $y $w $h" == "$2 0 $3 $4" ]]
  else
    inside "$1" "$2" "$3" "$4" && ((w >= $3 - 10 && h >= $4 - 60))
  fi
}
# Checks the newest run log: $1 visits answered by a press, then one ended
# by End, each shown and timed from an onset taken by Present or paint.
check_log() {
  local log
  log=$(ls -t "$results"/screens_*.csv | head -1)
  until_true "(( \$(grep -c \$'\\r\$' \"$log\") == $1 + 2 ))"
  cat "$log"
  /usr/bin/python3 - "$log" "$1" "${FLICKMARROW_ONSET:-}" <<'PY' || fail "the run's log is not as expected"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], newline="", encoding="utf-8")))
pressed = int(sys.argv[2])
methods = [sys.argv[3]] if sys.argv[3] else ["present", "paint"]
assert [r["response"] for r in rows] == ["press"] * pressed + ["end"], [r["response"] for r in rows]
for r in rows:
    assert r["shown"] == "yes", r
    assert r["onset_mode"] in methods, (r, methods)
    assert int(r["reaction_ms"]) > 0 and r["reaction_text"] and r["onset_us"], r
PY
}
ends_run() {
  xdotool key ctrl+e
  until_true "[[ -z \$(visible \"^Run Test\") ]]"
}

# The program on the list with its protocol naming screen $1, F9, and the
# run's window once it fills the area at x $2, width $3, height $4 (`run`).
start_run_on() {
  printf '[run]\nscreen=%s\n' "$1" >"${list%.csv}.run"
  start_program "$program" "$list"
  until_true "inside $main 0 1280 1024"
  home=$(geometry "$main")
  xdotool windowfocus --sync "$main" key ctrl+Home F9
  until_true "[[ -n \$(visible \"^Run Test\") ]]"
  run=$(visible "^Run Test")
  until_true "fills $run $2 $3 $4"
}
stays_home() { [[ $(geometry "$main") == "$home" ]] || fail "the main window moved: $home, now $(geometry "$main")"; }
program=$1

# The protocol names RIGHT.
start_run_on RIGHT 1280 1920 1080
echo "windowed on RIGHT: $(geometry "$run")"
point_at_run_window
# Each press waits for its picture: one made before is not a response.
xdotool sleep 0.5 click 1 sleep 0.5
xdotool key ctrl+f
until_true "fills $run 1280 1920 1080 full"
echo "full screen on RIGHT: $(geometry "$run")"
xdotool sleep 0.5 click 1 sleep 0.5
xdotool key Escape
until_true "fills $run 1280 1920 1080"
ends_run
stays_home
check_log 2

# A screen no monitor has: the run is shown on the main window's screen.
kill "$pid"
wait "$pid" 2>/dev/null || true
start_run_on HDMI-2 0 1280 1024
echo "HDMI-2 not attached, on LEFT: $(geometry "$run")"
point_at_run_window
xdotool sleep 0.5 click 1 sleep 0.5
ends_run
stays_home
check_log 1
echo "the run's window opened on the subject's screen, its pictures timed"
