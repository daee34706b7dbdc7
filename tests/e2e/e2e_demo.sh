#!/usr/bin/env bash
# The demo list end to end in the real program on a real X server, with real
# keys and pointer: open the list, run three records with presses on the
# picture, end the run, save the list under a new name, open it again and
# find the three times; then print the list to a PDF file.
set -euo pipefail
program="$1"
examples="$2"
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -euo pipefail
work=$(mktemp -d)
pid=""
cleanup() { [[ -n $pid ]] && kill $pid 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; [[ -f $work/log ]] && tail -20 "$work/log"; exit 1; }
# Polls a condition (never a fixed wait) for up to 20 s.
until_true() { local i; for ((i = 0; i < 400; i++)); do eval "$1" && return 0; sleep 0.05; done; fail "timed out: $1"; }
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
copy_table() {
  xdotool windowfocus --sync $main key ctrl+alt+a ctrl+c
}
# Answers the options dialog with OK.
confirm_options() {
  until_true "[[ -n \$(visible \"^Options\$\") ]]"
  xdotool windowfocus --sync $(visible "^Options$") key Return
  until_true "[[ -z \$(visible \"^Options\$\") ]]"
}

cp -r "$2" "$work/demo"
mkdir -p "$work/home"
HOME=$work/home QT_QPA_PLATFORM=xcb "$1" >"$work/log" 2>&1 &
pid=$!
until_true "[[ -n \$(visible \"^Flickmarrow\$\") ]]"
main=$(visible "^Flickmarrow$")

# Open the demo list: file, options, then the question about the current list.
xdotool windowfocus --sync $main key ctrl+o
until_true "[[ -n \$(visible \"^Open List\") ]]"
xdotool windowfocus --sync $(visible "^Open List") type "$work/demo/demo.csv"
xdotool key Return
confirm_options
until_true "[[ -n \$(xdotool search --onlyvisible --class flickmarrow 2>/dev/null | grep -v \"^$main\$\") ]]"
xdotool key Return

# Run from record 1: three presses on the picture, then End.
xdotool windowfocus --sync $main key ctrl+Home F9
until_true "[[ -n \$(visible \"^Run Test\") ]]"
run=$(visible "^Run Test")
eval "$(xdotool getwindowgeometry --shell $run)"
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
xdotool click 1 click 1 click 1
xdotool key ctrl+e
until_true "[[ -z \$(visible \"^Run Test\") ]]"

# Save under a new name, then open that file again.
xdotool windowfocus --sync $main key ctrl+alt+s
until_true "[[ -n \$(visible \"^Save List As\") ]]"
xdotool windowfocus --sync $(visible "^Save List As") type "$work/demo/timed.csv"
xdotool key Return
confirm_options
until_true "[[ -s $work/demo/timed.csv ]]"

xdotool windowfocus --sync $main key ctrl+o
until_true "[[ -n \$(visible \"^Open List\") ]]"
xdotool windowfocus --sync $(visible "^Open List") type "$work/demo/timed.csv"
xdotool key Return
confirm_options
until_true "[[ -n \$(xdotool search --onlyvisible --class flickmarrow 2>/dev/null | grep -v \"^$main\$\") ]]"
xdotool key Return

copy_table
until_true "[[ \$(xclip -o -selection clipboard 2>/dev/null | grep -c pictures/) -eq 12 ]]"
table=$(xclip -o -selection clipboard | tr -d "\r")
echo "$table"
mapfile -t times < <(echo "$table" | awk -F"\t" "/pictures\// { print \$4 }")
for i in 0 1 2; do
  [[ ${times[$i]} =~ ^([0-9]+:)?([0-9]+:)?[0-9]+(\.[0-9]+)?$ ]] || fail "record $((i + 1)) has no reaction time: \"${times[$i]}\""
done
[[ -z ${times[5]} ]] || fail "record 6 was never shown but has \"${times[5]}\""
echo "three reaction times written, saved and read back"

# Print the list to a PDF file through the real print dialog.
xdotool windowfocus --sync $main key ctrl+p
until_true "[[ -n \$(visible \"^Print\") ]]"
xdotool windowfocus --sync $(visible "^Print") key Return
# Without a printer the dialog prints to print.pdf in the home folder.
until_true "[[ -n \$(find $work -name \"*.pdf\") ]]"
pdf=$(find $work -name "*.pdf" | head -1)
until_true "pdftotext \"$pdf\" - 2>/dev/null | grep -q \"Reaction time\""
echo "printed to $pdf"
' _ "$program" "$examples"
