#!/usr/bin/env bash
# The run log survives the program being killed mid-session: four pictures
# are added, the third file is removed before the run, the subject answers
# records 1 and 2 with real presses, and while the run waits on record 3
# (which could not be shown) the program is killed with SIGKILL. The log in
# the user's results folder holds exactly the three visits made, each line
# whole, the millisecond column agreeing with the table's text.
source "$(dirname "$0")/../support/e2e.sh"

for p in 1 2 3 4; do
  gst-launch-1.0 -q videotestsrc num-buffers=1 pattern=$p ! video/x-raw,width=640,height=480 \
    ! jpegenc ! filesink location="$work/pic$p.jpg"
done
start_program "$1"
add_images "$work" pic1.jpg pic2.jpg pic3.jpg pic4.jpg
rm "$work/pic3.jpg"

results=$work/home/.local/share/Flickmarrow/results
xdotool windowfocus --sync "$main" key ctrl+Home F9
point_at_run_window
until_true "compgen -G \"$results/untitled_*.csv\" >/dev/null"
log=$(compgen -G "$results/untitled_*.csv")
# Each press leaves the picture time to appear first.
xdotool sleep 1 click 1 sleep 1 click 1
# Lines ended and so complete.
complete_lines() { grep -c $'\r$' "$log" || true; }
until_true "(( \$(complete_lines) >= 4 ))"
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=""
cat "$log"

mapfile -t lines < <(tr -d '\r' <"$log")
((${#lines[@]} == 4)) || fail "expected a header and 3 visits, got ${#lines[@]} lines"
[[ $(tail -c 2 "$log" | od -An -c | tr -d ' ') == '\r\n' ]] || fail "the last line is not complete"
[[ ${lines[0]} == run_start,record,label,file,shown,response,reaction_text,reaction_ms,onset_ms,response_ms,buffer_hit,onset_mode,frame,frames_missed,refresh_ms,vsync,onset_us,response_us,host,position,order_seed,participant,media_failed,ready_ahead,gap_ms,early_presses,response_key,correct,offset_us,marker_us ]] ||
  fail "header: ${lines[0]}"

# Milliseconds of a reaction-time text: the digits after the point count
# milliseconds.
text_ms() {
  local whole=${1%%.*} frac=0 h=0 m=0 s
  [[ $1 == *.* ]] && frac=${1#*.}
  IFS=: read -r -a parts <<<"$whole"
  s=${parts[-1]}
  ((${#parts[@]} > 1)) && m=${parts[-2]}
  ((${#parts[@]} > 2)) && h=${parts[-3]}
  echo $(((10#$h * 60 + 10#$m) * 60000 + 10#$s * 1000 + 10#$frac))
}

for n in 1 2; do
  IFS=, read -r start record label file shown response text ms onset response_ms hit _mode _frame _missed _refresh _vsync _onset_us _response_us host position _seed _participant _media <<<"${lines[$n]}"
  [[ $record == "$n" && $label == "pic$n" && $file == "$work/pic$n.jpg" && $position == "$n" ]] || fail "visit $n: ${lines[$n]}"
  [[ $shown == yes && $response == press ]] || fail "visit $n: ${lines[$n]}"
  is_reaction_time "$text" || fail "visit $n has no reaction time: ${lines[$n]}"
  [[ $ms == "$(text_ms "$text")" ]] || fail "visit $n: $text is not $ms ms"
  span=$((response_ms - onset))
  ((span >= ms && span <= ms + 1)) || fail "visit $n: onset $onset, response $response_ms, time $ms"
  [[ -n $host && $log == *"_${host}_"* ]] || fail "visit $n: host $host, log $log"
  [[ $start =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}[+-][0-9]{2}:[0-9]{2}$ ]] ||
    fail "run start: $start"
done
[[ ${lines[3]} == *",3,pic3,$work/pic3.jpg,no,none,,,,,"* ]] || fail "visit 3: ${lines[3]}"

if /usr/bin/python3 -c "import pandas" 2>/dev/null; then
  /usr/bin/python3 - "$log" <<'EOF' || fail "pandas did not read the log as expected"
import sys
import pandas as pd
log = pd.read_csv(sys.argv[1])
assert len(log) == 3, log
assert str(log["record"].dtype) == "int64", log.dtypes
assert log["reaction_ms"].iloc[:2].apply(float.is_integer).all(), log["reaction_ms"]
assert list(log["response"]) == ["press", "press", "none"], log["response"]
EOF
fi
echo "the killed session's log holds every visit made"
