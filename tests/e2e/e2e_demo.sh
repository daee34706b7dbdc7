#!/usr/bin/env bash
# The demo list end to end in the real program on a real X server, with real
# keys and pointer: open the list, run three records with presses on the
# picture, end the run, save the list under a new name, open it again and
# find the three times; then print the list to a PDF file.
# Usage: e2e_demo.sh PROGRAM EXAMPLES_FOLDER
source "$(dirname "$0")/../support/e2e.sh"

# Answers the options dialog with Enter (OK).
confirm_options() {
  until_true "[[ -n \$(visible \"^Options\$\") ]]"
  xdotool windowfocus --sync "$(visible "^Options$")" key Return
  until_true "[[ -z \$(visible \"^Options\$\") ]]"
}
# Opens a list: file, options, then Yes to the question about the current list.
open_list() {
  xdotool windowfocus --sync "$main" key ctrl+o
  until_true "[[ -n \$(visible \"^Open List\") ]]"
  xdotool windowfocus --sync "$(visible "^Open List")" type "$1"
  xdotool key Return
  confirm_options
  until_true "[[ -n \$(xdotool search --onlyvisible --class flickmarrow 2>/dev/null | grep -v \"^$main\$\") ]]"
  xdotool key Return
}

cp -r "$2" "$work/demo"
start_program "$1"
open_list "$work/demo/demo.csv"

# Run from record 1: three presses on the picture, then End.
xdotool windowfocus --sync "$main" key ctrl+Home F9
point_at_run_window
# Each press waits for its picture: one made before is not a response.
xdotool click 1 sleep 0.5 click 1 sleep 0.5 click 1 sleep 0.5
xdotool key ctrl+e
until_true "[[ -z \$(visible \"^Run Test\") ]]"

# Save under a new name, then open that file again.
xdotool windowfocus --sync "$main" key ctrl+alt+s
until_true "[[ -n \$(visible \"^Save List As\") ]]"
xdotool windowfocus --sync "$(visible "^Save List As")" type "$work/demo/timed.csv"
xdotool key Return
confirm_options
until_true "[[ -s $work/demo/timed.csv ]]"
open_list "$work/demo/timed.csv"

copy_table
until_true "[[ \$(clipboard | grep -c pictures/) -eq 12 ]]"
table=$(clipboard)
echo "$table"
mapfile -t times < <(echo "$table" | awk -F"\t" '/pictures\// { print $4 }')
for i in 0 1 2; do
  is_reaction_time "${times[$i]}" || fail "record $((i + 1)) has no reaction time: \"${times[$i]}\""
done
[[ -z ${times[5]} ]] || fail "record 6 was never shown but has \"${times[5]}\""
echo "three reaction times written, saved and read back"

# Print through the real print dialog: without a printer it prints to
# print.pdf in the home folder.
xdotool windowfocus --sync "$main" key ctrl+p
until_true "[[ -n \$(visible \"^Print\") ]]"
xdotool windowfocus --sync "$(visible "^Print")" key Return
until_true "[[ -n \$(find $work -name \"*.pdf\") ]]"
pdf=$(find "$work" -name "*.pdf" | head -1)
until_true "pdftotext \"$pdf\" - 2>/dev/null | grep -q \"Reaction time\""
echo "printed to $pdf"
