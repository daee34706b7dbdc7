#!/usr/bin/env bash
# Keys as the responses in the real program: a list of four pictures with
# its protocol file beside it (responses keys, keys F and J, the correct
# key for pic1, pic2 and pic3, none for pic4), opened from the command line.
# On each picture the subject clicks (no response under this protocol) and
# then presses a key with xdotool: the run log's lines name the key pressed
# (response_key F or J) and whether it was the label's correct one.
#
# The protocol file is written by the program's own writer (protocolwriter);
# until its reader gives back what was written, the test is skipped (77).
# Usage: e2e_responses.sh PROGRAM PROTOCOLWRITER
source "$(dirname "$0")/../support/e2e.sh"
program=$1 writer=$2

rc=0
"$writer" "$work/list.run" keys "F J" "pic1=F pic2=J pic3=F" || rc=$?
if ((rc == 77)); then
  echo "SKIP: the protocol file is not read back yet"
  exit 77
fi
((rc == 0)) || fail "the protocol file could not be written"
for p in 1 2 3 4; do
  gst-launch-1.0 -q videotestsrc num-buffers=1 pattern=$p ! video/x-raw,width=640,height=480 \
    ! jpegenc ! filesink location="$work/pic$p.jpg"
done
{
  printf '"Image";"Label";"Filename";"Reaction time"\r\n'
  for p in 1 2 3 4; do printf '%d;"pic%d";"pic%d.jpg";""\r\n' $p $p $p; done
} >"$work/list.csv"

results=$work/home/.local/share/Flickmarrow/results
start_program "$program" "$work/list.csv"
xdotool windowfocus --sync "$main" key ctrl+Home F9
point_at_run_window
xdotool windowfocus --sync "$(visible "^Run Test")"
until_true "compgen -G \"$results/list_*.csv\" >/dev/null"
log=$(compgen -G "$results/list_*.csv")
# Lines ended so far: the header, then one per response.
complete_lines() { grep -c $'\r$' "$log" || true; }
n=0
for key in f j j f; do
  n=$((n + 1))
  until_true "(( \$(complete_lines) >= n ))"
  # The picture has time to appear; the click is no response, the key is.
  xdotool sleep 0.5 click 1 key "$key"
done
until_true "(( \$(complete_lines) >= 5 ))"
until_true "[[ -z \$(visible \"^Run Test\") ]]"
cat "$log"

python3 - "$log" <<'PY' || fail "the log's responses are not as pressed"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], encoding="utf-8", newline="")))
assert [r["label"] for r in rows] == ["pic1", "pic2", "pic3", "pic4"], rows
assert [r["response"] for r in rows] == ["press"] * 4, [r["response"] for r in rows]
assert [r["response_key"] for r in rows] == ["F", "J", "J", "F"], [r["response_key"] for r in rows]
assert [r["correct"] for r in rows] == ["yes", "yes", "no", ""], [r["correct"] for r in rows]
assert all(r["reaction_ms"] and int(r["reaction_ms"]) > 0 for r in rows), [r["reaction_ms"] for r in rows]
PY
echo "keys answered the pictures, clicks did not, and the log says which key and whether it was correct"
