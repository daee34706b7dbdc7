#!/usr/bin/env bash
# The real program on a fresh X server: adds two pictures through the picture
# dialog and the label dialog (one label typed, one cancelled), then Select
# All and Copy, and checks the clipboard byte for byte.
set -euo pipefail
program="$1"
exec xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -euo pipefail
  program="$1"
  home=$(mktemp -d); trap "kill \$pid 2>/dev/null || true; rm -rf $home" EXIT
  pics="$home/pictures"; mkdir -p "$pics"
  # A 1x1 red bitmap, enough for the preview pane to show something.
  printf "BM\x3a\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x04\0\0\0\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0\0\0\xff\0" > "$pics/a.bmp"
  cp "$pics/a.bmp" "$pics/b b.bmp"

  # Polls until a condition holds, for at most 20 seconds.
  until_true() {
    for _ in $(seq 200); do
      if eval "$1"; then return 0; fi
      sleep 0.1
    done
    echo "gave up waiting for: $1"; exit 1
  }
  # X11 titles carry the program name after each window title.
  focused_name() { xdotool getwindowfocus getwindowname 2>/dev/null || true; }
  visible() { xdotool search --onlyvisible --name "^$1" >/dev/null 2>&1; }

  HOME=$home QT_QPA_PLATFORM=xcb "$program" &
  pid=$!
  main=$(timeout 30 xdotool search --sync --onlyvisible --name "^Flickmarrow\$")

  add_picture() { # path, keys for the label dialog
    xdotool windowfocus --sync "$main"
    xdotool key ctrl+a
    until_true "[[ \$(focused_name) == \"Add New Images\"* ]]"
    xdotool type --delay 5 "$1"
    xdotool key Return
    until_true "[[ \$(focused_name) == \"Edit Label\"* ]]"
    shift
    "$@"
    until_true "! visible \"Edit Label\""
  }
  typed_label() { xdotool type --delay 5 " first label "; xdotool key Return; }
  cancelled_label() { xdotool type --delay 5 "dropped"; xdotool key Tab Tab space; }
  add_picture "$pics/a.bmp" typed_label
  add_picture "$pics/b b.bmp" cancelled_label

  expected=$(printf "1\t first label \t%s\t\r\n2\t\t%s\t\r\n\t\t\t" "$pics/a.bmp" "$pics/b b.bmp" | od -An -c)
  copied() {
    xdotool windowfocus --sync "$main"
    xdotool key ctrl+alt+a ctrl+c
    [[ $(xclip -o -selection clipboard 2>/dev/null | od -An -c) == "$expected" ]]
  }
  if ! (until_true copied); then
    echo "clipboard holds:"; xclip -o -selection clipboard | od -c; exit 1
  fi
  echo "two pictures added, labelled and copied"
' _ "$program"
