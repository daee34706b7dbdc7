#!/usr/bin/env bash
# Runs a command on a virtual X server of its own (1280x1024, 24 bits).
# xvfb-run -a takes the first free display from its start number, and two
# tests that start at once can both take the same one: each starts its
# search at a number of its own (given before -a, which searches from it).
# -noreset: by default the server resets whenever its last client leaves,
# and a client that connects during the reset is refused ("could not
# connect to display"); the end-to-end tests connect and leave all the time
# (each xdotool call is a client of its own), so the program starting, or
# the next call, could land in such a reset.
exec xvfb-run -n $((100 + $$ % 800)) -a -s "-screen 0 ${FLICKMARROW_XVFB_SCREEN:-1280x1024x24} -noreset" "$@"
