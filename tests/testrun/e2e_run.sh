#!/usr/bin/env bash
# A whole test run in the real program on a real X server, answered by a real
# pointer: three pictures are added through the file dialog, the run starts
# with F9 at record 1, and three presses on the picture write three times and
# end the run. The first press is held for a while before the button goes up:
# the next picture comes with the press, so the second time includes the hold.
source "$(dirname "$0")/../support/e2e.sh"

for p in 1 2 3; do
  gst-launch-1.0 -q videotestsrc num-buffers=1 pattern=$p ! video/x-raw,width=800,height=600 \
    ! jpegenc ! filesink location="$work/label$p.jpg"
done
start_program "$1"
add_images "$work" label1.jpg label2.jpg label3.jpg

# Start at record 1 and answer with the pointer.
xdotool windowfocus --sync "$main" key ctrl+Home F9
point_at_run_window
# A press made before a picture is on screen is not its response: every
# press, the first too (the window maps before its first picture is shown),
# leaves the picture time to appear, even on a busy machine.
xdotool sleep 1 mousedown 1 sleep 0.5 mouseup 1 sleep 1 click 1 sleep 1 click 1
until_true "[[ -z \$(visible \"^Run Test\") ]]"

table_times label 3
# Record 2 was on screen from the first press (less its loading) through the
# hold; had the release counted, it would have taken a few milliseconds.
ms=$(time_ms "${times[1]}")
((ms >= 300 && ms < 5000)) || fail "record 2 took ${times[1]}, expected about the 0.5 s hold"
echo "run completed with pointer presses"
