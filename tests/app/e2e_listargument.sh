#!/usr/bin/env bash
# The real program started with a list on its command line, as a file
# manager's "Open With" starts it: the list is shown at once, relative
# picture names resolve against the list's folder; a list that cannot be
# read leaves the empty list. --help and --version answer without a display.
# Usage: e2e_listargument.sh PROGRAM EXAMPLES_FOLDER
source "$(dirname "$0")/../support/e2e.sh"
program=$1

usage=$(env -u DISPLAY "$program" --help) || fail "--help failed"
[[ $usage == Usage:*LIST* ]] || fail "--help printed: $usage"
version=$(env -u DISPLAY "$program" --version) || fail "--version failed"
[[ $version == "Flickmarrow 1.0.3.0" ]] || fail "--version printed: $version"
if QT_QPA_PLATFORM=xcb "$program" --no-such-option 2>"$work/err"; then fail "an unknown option was accepted"; fi
grep -q "unknown option" "$work/err" || fail "no message for an unknown option"
echo "--help and --version answered on the terminal"

cp -r "$2" "$work/demo"
# A relative name, taken from the folder the program is started in.
cd "$work/demo"
start_program "$program" demo.csv
copy_table
until_true "[[ \$(clipboard | grep -c pictures/) -eq 12 ]]"
clipboard | head -2
[[ $(clipboard | head -1) == $'1\thills\tpictures/01-hills.jpg\t' ]] || fail "first record: $(clipboard | head -1)"
echo "the list named on the command line is shown"

# F9 runs it: the pictures are found beside the list.
xdotool windowfocus --sync "$main" key ctrl+Home F9
point_at_run_window
xdotool click 1
xdotool key ctrl+e
until_true "[[ -z \$(visible \"^Run Test\") ]]"
copy_table
until_true "[[ -n \$(clipboard | head -1 | cut -f4) ]]"
is_reaction_time "$(clipboard | head -1 | cut -f4)" || fail "no time: $(clipboard | head -1)"
echo "a run over that list found its pictures"
kill "$pid"; wait "$pid" 2>/dev/null || true

# A folder is no list: the empty list stays.
start_program "$program" "$work/demo/pictures"
printf 'untouched' | xclip -selection clipboard
copy_table
xdotool windowfocus --sync "$main" key ctrl+c
[[ $(clipboard) == untouched ]] || fail "an unreadable list put rows into the table: $(clipboard)"
echo "an unreadable list leaves the empty list"
