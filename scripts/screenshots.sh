#!/usr/bin/env bash
# Screenshots of the main window and of the Energy and Configuration screens
# in each of the five languages, as an operator sees them: the program runs in
# a virtual X server with a window manager (so the window titles show),
# connected to the bundled meter simulator, and the screens are opened by
# clicking their buttons. The language is chosen through a temporary settings
# folder, so the user's own settings are never touched.
#
#   scripts/screenshots.sh [BUILD_DIR] [OUT_DIR]
#
# BUILD_DIR defaults to build (its bin/ holds kavro, kavro-sim, KAVRO.uir and
# language.ini); OUT_DIR to docs/languages. Needs Xvfb, openbox, xdotool and
# ImageMagick's import (Debian: xvfb openbox xdotool imagemagick; trayer for
# the tray).
# Files: <es|en|de|pt|it>-<main|energy|configuration>.png; with
# KAVRO_ALL_SCREENS=1 also -maxmin, -temperature, -status, -capture, -demand.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-docs/languages}"
bin="$build/bin"
mkdir -p "$out"
. scripts/screenshot_env.sh
# Frozen measurements keep the pictures the same from one run to the next.
start_sim --frozen

# Language number and file prefix. Button geometry is that of KAVRO.uir.
for lang in "1 es" "2 en" "3 de" "4 pt" "5 it"; do
  set -- $lang
  n=$1 code=$2
  start_kavro "$n" --connect "tcp://127.0.0.1:$port" --unit 1
  sleep 1
  shot "$main" "$out/$code-main.png"

  # Screen file name, button on the main window, panel height, its Close button.
  screens=("energy 396 32 284 855 238 120 32" "configuration 396 208 546 870 500 120 34")
  if [ -n "${KAVRO_ALL_SCREENS:-}" ]; then
    screens+=("maxmin 396 76 400 855 356 120 32" "temperature 396 120 170 265 124 120 32"
              "status 396 164 500 560 456 120 34" "capture 396 252 262 855 216 120 32")
  fi
  for screen in "${screens[@]}"; do
    set -- $screen
    click "$main" 372 "$2" "$3" 212 34
    win="$(other_window "$main")"
    sleep 2.5                                 # a poll or two fills the values
    shot "$win" "$out/$code-$1.png"
    if [ "$1" = energy ] && [ -n "${KAVRO_ALL_SCREENS:-}" ]; then
      click "$win" 284 655 238 180 32         # the Demand screen, over the Energy screen
      demand="$(other_window "$win")"
      sleep 2.5
      shot "$demand" "$out/$code-demand.png"
      click "$demand" 218 855 172 120 32
      sleep 0.5
    fi
    click "$win" "$4" "$5" "$6" "$7" "$8"
    sleep 1.5                                 # the main window is back
  done

  stop_kavro
done
echo "screenshots in $out"
