#!/usr/bin/env bash
# Run > Check Display Timing... in the real program on a real X server: the
# check presents its frames through X11 Present and writes its figures to
# the results folder.
source "$(dirname "$0")/../support/e2e.sh"
program=$1

start_program "$program"
xdotool windowfocus --sync "$main" key alt+r
xdotool key c
until_true "[[ -n \$(visible \"^Check Display Timing\") ]]"
results=$work/home/.local/share/Flickmarrow/results
until_true "ls \"$results\"/display-timing-*.csv >/dev/null 2>&1"
file=$(ls "$results"/display-timing-*.csv)
# A header and one line per counted frame.
[[ $(wc -l <"$file") -eq 301 ]] || fail "expected 300 frames in $file"
IFS=, read -r _ method compositor mean _ <<<"$(sed -n 2p "$file")"
[[ $method == present ]] || fail "method: $method"
[[ $compositor == no ]] || fail "compositor: $compositor"
# Xvfb's simulated 60 Hz.
awk -v m="$mean" 'BEGIN { exit !(m > 15.5 && m < 18.5) }' || fail "refresh period: $mean ms"
# Frame counters rise from line to line.
awk -F, 'NR > 2 && $11 <= prev { exit 1 } NR > 1 { prev = $11 }' "$file" || fail "frame counter not rising"
# Esc closes the check.
xdotool windowfocus --sync "$(visible "^Check Display Timing")" key Escape
until_true "[[ -z \$(visible \"^Check Display Timing\") ]]"
echo "display check: $(sed -n 2p "$file" | cut -d, -f2-7)"
