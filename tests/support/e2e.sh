# Shared steps of the end-to-end tests that drive the real program on a real
# X server with xdotool. Source it first thing from such a script: it runs
# the script again under its own xvfb-run, then provides a scratch folder
# `work` (removed at exit), the helpers below, and ends the program at exit.
# shellcheck shell=bash
set -euo pipefail
if [[ -z ${FLICKMARROW_E2E_XVFB:-} ]]; then
  exec env FLICKMARROW_E2E_XVFB=1 "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh" "$0" "$@"
fi

work=$(mktemp -d)
pid=""
e2e_cleanup() { [[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"; }
trap e2e_cleanup EXIT

fail() { echo "FAIL: $*"; [[ -f $work/log ]] && tail -20 "$work/log"; exit 1; }
# Polls a condition (never a fixed wait) for up to 20 s.
until_true() {
  local end=$((SECONDS + 20))
  until eval "$1"; do
    ((SECONDS < end)) || fail "timed out: $1"
    sleep 0.05
  done
}
# The first visible window whose title matches the pattern, if any.
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
# Starts the program (with any further arguments) with a fresh home folder
# and waits for its main window, whose id goes into `main`.
start_program() {
  mkdir -p "$work/home"
  HOME=$work/home QT_QPA_PLATFORM=xcb "$@" >"$work/log" 2>&1 &
  pid=$!
  until_true "[[ -n \$(visible \"^Flickmarrow\$\") ]]"
  main=$(visible "^Flickmarrow$")
}
# Adds pictures of folder $1 through "Add Images..." (Ctrl+A), answering each
# label dialog with the picture's name without its extension.
add_images() {
  local folder=$1 names="" last="" label i
  shift
  for i in "$@"; do names+="\"$i\" "; done
  xdotool windowfocus --sync "$main" key ctrl+a
  until_true "[[ -n \$(visible \"^Add New Images\") ]]"
  xdotool windowfocus --sync "$(visible "^Add New Images")" type "$folder/"
  xdotool key Return
  xdotool type "$names"
  xdotool key Return
  # One label dialog per picture, each a window of its own: the next one is
  # told from the last by its window id.
  for i in "$@"; do
    until_true "label=\$(visible \"^Edit Label\"); [[ -n \$label && \$label != \"$last\" ]]"
    last=$label
    xdotool windowfocus --sync "$label" type "${i%.*}"
    xdotool key Return
  done
  until_true "[[ -z \$(visible \"^Edit Label\") ]]"
}
# Select All and Copy in the main window: the table goes to the clipboard.
copy_table() { xdotool windowfocus --sync "$main" key ctrl+alt+a ctrl+c; }
# The clipboard's text, without the CRs of its line ends.
clipboard() { xclip -o -selection clipboard 2>/dev/null | tr -d "\r"; }
# Waits for the run window and puts the pointer in the middle of its picture.
point_at_run_window() {
  until_true "[[ -n \$(visible \"^Run Test\") ]]"
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$(visible "^Run Test")")"
  xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
}
# True for a reaction-time text: [hours:][minutes:]seconds[.milliseconds].
is_reaction_time() { [[ $1 =~ ^([0-9]+:)?([0-9]+:)?[0-9]+(\.[0-9]+)?$ ]]; }
# Copies the table and puts the reaction times of the `count` rows that
# match `pattern` into the array `times`, each checked to be one.
table_times() {
  local pattern=$1 count=$2 t
  copy_table
  until_true "[[ \$(clipboard | grep -c \"$pattern\") -eq $count ]]"
  clipboard
  mapfile -t times < <(clipboard | awk -F"\t" -v p="$pattern" '$0 ~ p { print $4 }')
  for t in "${times[@]}"; do
    is_reaction_time "$t" || fail "not a reaction time: \"$t\""
  done
}
# Milliseconds of a reaction time under a minute: the digits after the point
# count milliseconds (0.50 is 50 ms).
time_ms() {
  [[ $1 =~ ^([0-9]+)(\.([0-9]+))?$ ]] || fail "not a time under a minute: $1"
  echo $((BASH_REMATCH[1] * 1000 + 10#${BASH_REMATCH[3]:-0}))
}
