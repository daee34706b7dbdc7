#!/usr/bin/env bash
# Starts the real program on a fresh X server and waits for its main window.
source "$(dirname "$0")/../support/e2e.sh"
start_program "$1"
echo "main window found"
