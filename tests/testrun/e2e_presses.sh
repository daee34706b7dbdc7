#!/usr/bin/env bash
# Presses that wait in the queue while a large picture loads, in the real
# program on a real X server: a bouncing double press on record 1 must not
# answer record 2, whose picture was not yet on screen; record 2's time is
# that of the press made after it appeared.
source "$(dirname "$0")/../support/e2e.sh"

# Noise: slow to decode, as a photograph is.
for p in 1 2 3; do
  gst-launch-1.0 -q videotestsrc num-buffers=1 pattern=snow ! video/x-raw,width=6000,height=4000 \
    ! jpegenc ! filesink location="$work/big$p.jpg"
done
start_program "$1"
add_images "$work" big1.jpg big2.jpg big3.jpg

# The image buffer off (a cancelled Options dialog keeps its edits for the
# run): each picture is decoded when its record comes up. Tab order from the
# delimiter: quoting, media, image buffer; then OK and Cancel.
xdotool windowfocus --sync "$main" key ctrl+alt+o
until_true "[[ -n \$(visible \"^Options\$\") ]]"
xdotool windowfocus --sync "$(visible "^Options$")" key Tab Tab Tab space Tab Tab space
until_true "[[ -z \$(visible \"^Options\$\") ]]"

xdotool windowfocus --sync "$main" key ctrl+Home F9
point_at_run_window
# The run decodes the next record's picture while the current one is shown;
# touching the file once that is done makes the prepared picture stale, so
# record 2 is decoded at the press, as when the subject answers before the
# work ahead is done.
sleep 3
touch "$work/big2.jpg"
# Two presses 10 ms apart: the second comes while record 2's picture is
# being decoded (a noisy 24-megapixel JPEG takes a good part of a second).
# Then the subject answers record 2 two seconds later, and record 3.
xdotool mousedown 1 mouseup 1 sleep 0.01 mousedown 1 mouseup 1 sleep 2 mousedown 1 mouseup 1 sleep 2 mousedown 1 mouseup 1
until_true "[[ -z \$(visible \"^Run Test\") ]]"

table_times big 3
ms=$(time_ms "${times[1]}")
((ms >= 300 && ms < 5000)) || fail "record 2 took ${times[1]}: the early press was taken as its response"
echo "the press made before record 2 appeared was not its response"
