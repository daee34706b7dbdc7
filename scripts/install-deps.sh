#!/usr/bin/env bash
# Installs the Debian packages Flickmarrow needs to build, run and test.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  # build
  cmake ninja-build ccache g++ clang pkg-config libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev libgl-dev
  libjpeg62-turbo-dev libexif-dev
  # onset markers on a serial port (EEG amplifiers, eye trackers)
  qt6-serialport-dev
  # clang's sanitizer and fuzzing runtimes (fuzz targets, ThreadSanitizer)
  libclang-rt-14-dev
  # onsets stamped by the display system: X11 Present, Wayland presentation time
  libxcb1-dev libxcb-present-dev libxcb-shm0-dev qt6-base-private-dev libwayland-dev
  wayland-protocols libwayland-bin qt6-wayland
  # media playback through GStreamer
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
  gstreamer1.0-plugins-ugly gstreamer1.0-libav gstreamer1.0-tools
  # headless tests: X server, pointer and keys, clipboard, fonts, PDF text
  xvfb xauth xdotool xclip fonts-dejavu-core poppler-utils
  # the subject's screen: Xvfb split into two monitors (xrandr), windows' places (xwininfo)
  x11-xserver-utils x11-utils
  # the same tests on a Wayland compositor (headless, and nested in Xvfb)
  weston
  # the README's screenshots under a window manager (scripts/screenshots.sh)
  openbox
  # the list-file benchmark's reference figures (Python's csv module)
  python3
  # the run log test reads a log the way researchers do
  python3-pandas
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
SUDO=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "Please run as root or install sudo: missing packages ${missing[*]}" >&2; exit 1; }
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
