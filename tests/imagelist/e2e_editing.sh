#!/usr/bin/env bash
# The real program on a fresh X server: adds two pictures through the picture
# dialog and the label dialog (one label typed, one cancelled), then Select
# All and Copy, and checks the clipboard byte for byte.
source "$(dirname "$0")/../support/e2e.sh"

pics="$work/pictures"
mkdir -p "$pics"
# A 1x1 red bitmap, enough for the preview pane to show something.
printf "BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x04\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0\0\0\xff\0" > "$pics/a.bmp"
cp "$pics/a.bmp" "$pics/b b.bmp"
focused_name() { xdotool getwindowfocus getwindowname 2>/dev/null || true; }

start_program "$1"

add_picture() { # path, keys for the label dialog
  xdotool windowfocus --sync "$main" key ctrl+a
  until_true "[[ \$(focused_name) == \"Add New Images\"* ]]"
  xdotool type --delay 5 "$1"
  xdotool key Return
  until_true "[[ \$(focused_name) == \"Edit Label\"* ]]"
  shift
  "$@"
  until_true "[[ -z \$(visible \"^Edit Label\") ]]"
}
typed_label() { xdotool type --delay 5 " first label "; xdotool key Return; }
cancelled_label() { xdotool type --delay 5 "dropped"; xdotool key Tab Tab space; }
add_picture "$pics/a.bmp" typed_label
add_picture "$pics/b b.bmp" cancelled_label

# Byte for byte: tabs between cells, CR LF between rows, nothing after the last.
expected=$(printf "1\t first label \t%s\t\r\n2\t\t%s\t\r\n\t\t\t" "$pics/a.bmp" "$pics/b b.bmp" | od -An -c)
copied() { copy_table; [[ $(xclip -o -selection clipboard 2>/dev/null | od -An -c) == "$expected" ]]; }
if ! (until_true copied); then
  echo "clipboard holds:"; xclip -o -selection clipboard | od -c; exit 1
fi
echo "two pictures added, labelled and copied"
