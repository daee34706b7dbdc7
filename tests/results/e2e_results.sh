#!/usr/bin/env bash
# The results of a real run: three pictures answered with real presses; the
# results window never opens by itself, Run > Show Results opens it, and its
# table saved as CSV holds the figures that the log's own times give. Then
# a results folder as it comes to be: a second run, a display check's timing
# and a merged table saved among the logs; merging the folder takes each
# run's lines once.
source "$(dirname "$0")/../support/e2e.sh"

for p in 1 2 3; do
  gst-launch-1.0 -q videotestsrc num-buffers=1 pattern=$p ! video/x-raw,width=640,height=480 \
    ! jpegenc ! filesink location="$work/pic$p.jpg"
done
start_program "$1"
add_images "$work" pic1.jpg pic2.jpg pic3.jpg

results=$work/home/.local/share/Flickmarrow/results
xdotool windowfocus --sync "$main" key ctrl+Home F9
point_at_run_window
# Each press leaves the picture time to appear first; the last ends the run.
xdotool sleep 1 click 1 sleep 1 click 1 sleep 1 click 1
until_true "[[ -z \$(visible \"^Run Test\") ]]"
log=$(compgen -G "$results/untitled_*.csv")
cat "$log"
[[ -z $(visible "^Results") ]] || fail "the results window opened by itself"

# Run > Show Results from the keyboard; the menu may open late on a busy
# machine, so the keys go again until the window is there (a second Show
# Results brings the same window forward).
for attempt in 1 2 3 4 5; do
  xdotool windowfocus --sync "$main" key alt+r sleep 0.5 key r
  for _ in $(seq 60); do
    [[ -n $(visible "^Results - untitled_") ]] && break 2
    sleep 0.05
  done
done
until_true "[[ -n \$(visible \"^Results - untitled_\") ]]"
window=$(visible "^Results - untitled_")
xdotool windowfocus --sync "$window" key alt+t
until_true "[[ -n \$(visible \"^Save Table as CSV\") ]]"
xdotool windowfocus --sync "$(visible "^Save Table as CSV")" type "$work/summary"
xdotool key Return
until_true "[[ -f $work/summary.csv ]]"
cat "$work/summary.csv"

# The log's times, worked out here: n, mean, min and max of reaction_ms.
expected=$(tr -d '\r' <"$log" | awk -F, 'NR > 1 && $5 == "yes" && $6 == "press" {
    n++; sum += $8; if (n == 1 || $8 < min) min = $8; if ($8 > max) max = $8 }
  END { printf "%d,%.3f,%d,%d", n, sum / n, min, max }')
got=$(tr -d '\r' <"$work/summary.csv" | awk -F, '$1 == "(all)" { printf "%d,%.3f,%d,%d", $2, $3, $6, $7 }')
[[ $got == "$expected" ]] || fail "the table says $got, the log gives $expected"
[[ $expected == 3,* ]] || fail "three responses expected: $expected"
echo "the results window shows the run's figures"

# A second run, and a display check, which writes into the results folder.
xdotool windowfocus --sync "$main" key ctrl+Home F9
point_at_run_window
xdotool sleep 1 click 1 sleep 1 click 1 sleep 1 click 1
until_true "[[ -z \$(visible \"^Run Test\") ]]"
until_true "[[ \$(compgen -G \"$results/untitled_*.csv\" | wc -l) -eq 2 ]]"
xdotool windowfocus --sync "$main" key alt+r sleep 0.5 key c
until_true "[[ -n \$(visible \"^Check Display Timing\") ]]"
until_true "compgen -G \"$results/display-timing-*.csv\" >/dev/null"
xdotool windowfocus --sync "$(visible "^Check Display Timing")" key Escape
until_true "[[ -z \$(visible \"^Check Display Timing\") ]]"

# File > Merge Results... > Whole Folder, the table saved where the dialog
# offers it (first time) or among the logs (the mistake that used to double
# every line when the folder was merged again).
merge_folder() {
  xdotool windowfocus --sync "$main" key alt+f sleep 0.5 key m
  until_true "[[ -n \$(visible \"^Merge Results\") ]]"
  xdotool windowfocus --sync "$(visible "^Merge Results")" key alt+f
  until_true "[[ -n \$(visible \"^Save Merged Results\") ]]"
  if [[ -n $1 ]]; then
    xdotool windowfocus --sync "$(visible "^Save Merged Results")" key ctrl+a type "$1"
  fi
  xdotool windowfocus --sync "$(visible "^Save Merged Results")" key Return
}
merge_folder "$results/merged_results.csv"
until_true "[[ -f $results/merged_results.csv ]]"
merge_folder ""
# Without a documents folder the dialog offers the home folder.
until_true "[[ -f $work/home/merged_results.csv ]]"
expected=$(for f in "$results"/untitled_*.csv; do tail -n +2 "$f"; done | tr -d '\r' | sort)
for table in "$results/merged_results.csv" "$work/home/merged_results.csv"; do
  cat "$table"
  got=$(tail -n +2 "$table" | tr -d '\r' | cut -d, -f2- | sort)
  [[ $got == "$expected" ]] || fail "$table does not hold each run's lines once"
  tail -n +2 "$table" | cut -d, -f1 | grep -qv '^untitled_' && fail "$table took in a file that is not a run log"
done
echo "merging the results folder takes each run's lines once"
