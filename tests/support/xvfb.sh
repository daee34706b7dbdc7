#!/usr/bin/env bash
# Runs a command on a virtual X server of its own (1280x1024, 24 bits).
# xvfb-run -a takes the first free display from its start number, and two
# tests that start at once can both take the same one: each starts its
# search at a number of its own (given before -a, which searches from it).
exec xvfb-run -n $((100 + $$ % 800)) -a -s "-screen 0 ${FLICKMARROW_XVFB_SCREEN:-1280x1024x24}" "$@"
