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
# ImageMagick's import (Debian: xvfb openbox xdotool imagemagick).
# Files: <es|en|de|pt|it>-<main|energy|configuration>.png; with
# KAVRO_ALL_SCREENS=1 also -maxmin, -temperature, -status, -capture, -demand.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-docs/languages}"
bin="$build/bin"
for tool in Xvfb openbox xdotool import; do
  command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$bin/kavro" ] && [ -x "$bin/kavro-sim" ] || { echo "build $bin/kavro and $bin/kavro-sim first" >&2; exit 1; }
bin="$(cd "$bin" && pwd)"
mkdir -p "$out"

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null && wait "$p" 2> /dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number and a free TCP port on the loopback address.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp > "$work/xvfb.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.05; done
openbox > "$work/openbox.out" 2>&1 &
pids+=($!)

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
# Frozen measurements keep the pictures the same from one run to the next.
"$bin/kavro-sim" --rtu-over-tcp "127.0.0.1:$port" --unit 1 --frozen > "$work/sim.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q "listening on" "$work/sim.out" && break; sleep 0.05; done
grep -q "listening on" "$work/sim.out" || { cat "$work/sim.out" >&2; exit 1; }
sleep 0.5  # the window manager takes over the screen

# Waits until a visible window of the program other than $1 is mapped; prints its id.
other_window() {
  for _ in $(seq 100); do
    for w in $(xdotool search --onlyvisible --pid "$kavro_pid" 2> /dev/null); do
      [ "$w" != "$1" ] && [ "$(xdotool getwindowname "$w")" != "" ] && { echo "$w"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# Clicks the centre of a control: window, panel height, left, top, width, height.
# Whatever the window shows above the panel (the menu bar) shifts the controls.
click() {
  local w=$1 panel_h=$2 left=$3 top=$4 width=$5 height=$6 h
  h="$(xdotool getwindowgeometry --shell "$w" | sed -n 's/^HEIGHT=//p')"
  xdotool mousemove --window "$w" $((left + width / 2)) $((top + height / 2 + h - panel_h)) click 1
}

shot() {  # window, file: the window with its frame and title bar
  import -frame -window "$1" "$2"
}

# Language number and file prefix. Button geometry is that of KAVRO.uir.
for lang in "1 es" "2 en" "3 de" "4 pt" "5 it"; do
  set -- $lang
  n=$1 code=$2
  config="$work/config-$code"
  mkdir -p "$config/KAVRO"
  printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\KAVRO\\Language]\nLanguage=%s\n' "$n" > "$config/KAVRO/registry.ini"
  (cd "$work" && XDG_CONFIG_HOME="$config" exec "$bin/kavro" --connect "tcp://127.0.0.1:$port" --unit 1) \
    > "$work/kavro-$code.out" 2>&1 &
  kavro_pid=$!
  pids+=($kavro_pid)
  main="$(xdotool search --sync --onlyvisible --pid "$kavro_pid" | head -1)"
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
    sleep 0.5
  done

  kill "$kavro_pid" 2> /dev/null && wait "$kavro_pid" 2> /dev/null || true
done
echo "screenshots in $out"
