#!/usr/bin/env bash
# Runs a command as a client of a headless weston of its own: a private
# runtime folder (0700), a socket named for this run, weston's log with its
# timeline (each repaint's presentation time) at $FLICKMARROW_WESTON_LOG,
# and weston stopped when the command ends, however it ends.
#   tests/support/weston.sh COMMAND [ARGS...]
# Without weston installed the command runs offscreen with
# FLICKMARROW_NO_WESTON=1, and its Wayland tests skip.
set -uo pipefail

if ! command -v weston >/dev/null 2>&1; then
  echo "weston is not installed: the tests that need a Wayland compositor skip"
  exec env FLICKMARROW_NO_WESTON=1 QT_QPA_PLATFORM=offscreen "$@"
fi

runtime=$(mktemp -d)
chmod 0700 "$runtime"
socket=flickmarrow-$$
log=$runtime/weston.log
weston_pid=""
stop_weston() {
  if [[ -n $weston_pid ]]; then
    kill "$weston_pid" 2>/dev/null
    wait "$weston_pid" 2>/dev/null
  fi
  rm -rf "$runtime"
}
trap stop_weston EXIT

XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --use-pixman \
  --socket="$socket" --idle-time=0 -l log,timeline --log="$log" >"$runtime/weston.out" 2>&1 &
weston_pid=$!

# Ready when the socket is there and the shell (which maps the client's
# windows) has been started; polled, for up to 20 s.
end=$((SECONDS + 20))
until [[ -S $runtime/$socket ]] && grep -q "weston-desktop-shell" "$log" 2>/dev/null; do
  if ! kill -0 "$weston_pid" 2>/dev/null; then
    echo "FAIL: weston did not start"; cat "$runtime/weston.out" "$log" 2>/dev/null; exit 1
  fi
  if ((SECONDS >= end)); then
    echo "FAIL: weston did not become ready"; cat "$log" 2>/dev/null; exit 1
  fi
  sleep 0.05
done

# Under the sanitizers: libwayland-client has no frame pointers, so a leak's
# stack is unwound the slow way, far enough to tell Qt's Wayland plugin's
# leftovers (suppressed) from the program's own.
if [[ -n ${ASAN_OPTIONS:-} ]]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
fi

XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland \
  FLICKMARROW_WESTON_LOG=$log "$@"
