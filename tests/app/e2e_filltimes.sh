#!/usr/bin/env bash
# A run rebuilt from its log: the program is started on a saved list, the
# subject answers records 1 and 2 with real presses, and the program is
# killed with SIGKILL while record 3 is on screen, before the list was
# saved. Started again on the list, File > Fill Times from Run Log... takes
# the log, File > Save List saves, and the list file holds the log's times
# for records 1 and 2 and none for 3 and 4.
source "$(dirname "$0")/../support/e2e.sh"

mkdir -p "$work/pics"
for p in 1 2 3 4; do
  gst-launch-1.0 -q videotestsrc num-buffers=1 pattern=$p ! video/x-raw,width=640,height=480 \
    ! jpegenc ! filesink location="$work/pics/pic$p.jpg"
done
# Relative picture names, as the stored options (";" and '"') read them.
list=$work/list.csv
{
  printf '"Image";"Label";"Filename";"Reaction time"\r\n'
  for p in 1 2 3 4; do printf '%d;"pic%d";"pics/pic%d.jpg";""\r\n' "$p" "$p" "$p"; done
} >"$list"

results=$work/home/.local/share/Flickmarrow/results
start_program "$1" "$list"
xdotool windowfocus --sync "$main" key ctrl+Home F9
point_at_run_window
until_true "compgen -G \"$results/list_*.csv\" >/dev/null"
log=$(compgen -G "$results/list_*.csv")
xdotool sleep 1 click 1 sleep 1 click 1
complete_lines() { grep -c $'\r$' "$log" || true; }
until_true "(( \$(complete_lines) >= 3 ))"
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=""
cat "$log"
grep -q '^1;"pic1";"pics/pic1.jpg";""' "$list" || fail "the list was saved before the kill: $(cat "$list")"

start_program "$1" "$list"
# File > Fill Times from Run Log...; the menu may open late on a busy
# machine, so the keys go again until the dialog is there.
for attempt in 1 2 3 4 5; do
  xdotool windowfocus --sync "$main" key alt+f sleep 0.5 key t
  for _ in $(seq 60); do
    [[ -n $(visible "^Fill Times from Run Log") ]] && break 2
    sleep 0.05
  done
done
until_true "[[ -n \$(visible \"^Fill Times from Run Log\") ]]"
xdotool windowfocus --sync "$(visible "^Fill Times from Run Log")" type "$log"
xdotool key Return
until_true "[[ -z \$(visible \"^Fill Times from Run Log\") ]]"
table_times "pic[12]" 2
cp "$list" "$work/before.csv"
xdotool windowfocus --sync "$main" key ctrl+s
until_true "! cmp -s \"$list\" \"$work/before.csv\""
cat "$list"
# A cell as the list holds it, its quotes taken off.
cell() { tr -d '\r' <"$list" | awk -F';' -v n="$1" -v c="$2" '{ gsub(/"/, "") } $1 == n { print $c }'; }

# The log's times, record by record, against the saved list's.
for n in 1 2; do
  want=$(tr -d '\r' <"$log" | awk -F, -v n="$n" 'NR > 1 && $2 == n && $7 != "" { t = $7 } END { print t }')
  is_reaction_time "$want" || fail "the log has no time for record $n"
  got=$(cell "$n" 4)
  [[ $got == "$want" ]] || fail "record $n: the list has \"$got\", the log \"$want\""
  [[ ${times[n - 1]} == "$want" ]] || fail "record $n: the table showed \"${times[n - 1]}\""
done
for n in 3 4; do
  [[ $(cell "$n" 3) == "pics/pic$n.jpg" && -z $(cell "$n" 4) ]] || fail "record $n: $(cat "$list")"
done
echo "the killed run's times are back in the list"
