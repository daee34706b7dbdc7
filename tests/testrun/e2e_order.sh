#!/usr/bin/env bash
# A study run in the real program: Random Order and the participant code
# turned on from the Run menu, the seed fixed by FLICKMARROW_ORDER_SEED. F9
# asks for the code, the subject presses through the demo list, and the log
# (named with the code) holds every record once, in the seed's order, each
# line with its position, the seed and the code. A second program with the
# same seed presents the same order.
source "$(dirname "$0")/../support/e2e.sh"

cp -r "$(dirname "$0")/../../examples" "$work/examples"
results=$work/home/.local/share/Flickmarrow/results
export FLICKMARROW_ORDER_SEED=20261216

# Lines ended so far in all the logs.
logged() { cat "$results"/*.csv 2>/dev/null | grep -c $'\r$' || true; }
# A run from record 1 to the end: F9, the code typed in place of the one
# offered (or the offered one kept when none is given) and OK, a press on
# each of the 12 pictures once its predecessor's line is logged (and so the
# picture is up).
study_run() {
  local before n
  before=$(logged)
  xdotool windowfocus --sync "$main" key ctrl+Home F9
  until_true "[[ -n \$(visible \"^Participant Code\") ]]"
  xdotool windowfocus --sync "$(visible "^Participant Code")"
  (($# == 0)) || xdotool key ctrl+a type "$1"
  xdotool key Return
  point_at_run_window
  for n in $(seq 12); do
    # The new log's header, then a line for each press so far.
    until_true "(( \$(logged) >= before + n ))"
    xdotool sleep 0.5 click 1
  done
  until_true "[[ -z \$(visible \"^Run Test\") ]]"
  until_true "(( \$(logged) == before + 13 ))"
}
# The records of a log in the order of its lines.
records() {
  python3 -c 'import csv, sys; print(" ".join(r["record"] for r in csv.DictReader(open(sys.argv[1], encoding="utf-8", newline=""))))' "$1"
}

start_program "$1" "$work/examples/demo.csv"
# The options dialog and the question of a list opened at start are not
# asked; turn both choices on through the Run menu (Alt+R, then the access letters).
xdotool windowfocus --sync "$main" key alt+r o
xdotool windowfocus --sync "$main" key alt+r p
until_true "grep -q randomOrder=true \"$work/home/.config/Flickmarrow/Flickmarrow.conf\" 2>/dev/null"
until_true "grep -q askParticipant=true \"$work/home/.config/Flickmarrow/Flickmarrow.conf\""

study_run 'P/07, "a"'
log=$(compgen -G "$results/demo_P_07, _a__*.csv") || fail "log name: $(ls "$results")"
python3 - "$log" <<'PY' >"$work/order1" || fail "first log: $(cat "$log")"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], encoding="utf-8", newline="")))
assert len(rows) == 12, len(rows)
assert [r["position"] for r in rows] == [str(i) for i in range(1, 13)], rows
assert {r["order_seed"] for r in rows} == {"20261216"}
assert {r["participant"] for r in rows} == {'P/07, "a"'}
records = [r["record"] for r in rows]
assert sorted(records, key=int) == [str(i) for i in range(1, 13)], records
assert records != sorted(records, key=int), records
assert all(r["shown"] == "yes" and r["response"] == "press" and r["reaction_ms"] for r in rows), rows
print(" ".join(records))
PY
echo "order: $(cat "$work/order1")"
# Its sidecar beside it: the seed, the order, the code and the real screen.
python3 - "${log%.csv}.json" "$log" <<'PY' || fail "sidecar: $(cat "${log%.csv}.json")"
import json, os, sys
s = json.load(open(sys.argv[1], encoding="utf-8"))
assert s["log_file"] == os.path.basename(sys.argv[2]), s["log_file"]
assert (s["program"], s["order"], s["seed"], s["participant"]) == ("Flickmarrow", "random", 20261216, 'P/07, "a"'), s
assert s["version"] and s["ended"] is True and s["records_shown"] == 12 and s["timed_out"] == 0, s
assert s["protocol"]["gap"] == "none" and s["settings"]["use_buffer"] in (True, False), s
screen = s["screen"]
assert screen["name"] and screen["width_px"] > 0 and screen["height_px"] > 0, screen
assert screen["onset_method"] in ("present", "wayland", "paint"), screen
PY
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""

# The same seed in a new program: the same order, the last code offered.
start_program "$1" "$work/examples/demo.csv"
study_run
second=$(ls -t "$results"/*.csv | head -1)
[[ $second != "$log" && $second == *"demo_P_07, _a__"* ]] || fail "second log: $second"
order2=$(records "$second")
[[ $order2 == "$(cat "$work/order1")" ]] || fail "second order $order2, first $(cat "$work/order1")"
echo "random order reproduced with its seed"
