#!/usr/bin/env bash
# Screenshots of what the operator sees of the link, in English, with the
# real time-outs: the Energy screen and the tray while the program waits for
# a reply the meter withholds, the screen after that read has failed, and
# the screen opened with the link off. A click on Close during the wait shows
# that it acts only once the wait is over.
#
#   scripts/screenshots_link.sh [BUILD_DIR] [OUT_DIR]
#
# BUILD_DIR defaults to build; OUT_DIR to docs/link-state. Needs what
# scripts/screenshot_env.sh needs. Takes about 40 s.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-docs/link-state}"
bin="$build/bin"
mkdir -p "$out"
. scripts/screenshot_env.sh

# Energy is two requests a read: two reads answered, then no reply at all.
start_sim --frozen --no-reply-after 4
sim_pid=${pids[-1]}
start_kavro 2 --connect "tcp://127.0.0.1:$port" --unit 1
sleep 1
shot "$main" "$out/main-connected.png"
click "$main" 372 396 32 212 34              # Energy
win="$(other_window "$main")"
sleep 5                                       # two reads, then the third one waits (15 s)
shot "$win" "$out/energy-waiting.png"
shot_tray "$out/tray-waiting.png"
click "$win" 284 855 238 120 32               # Close, in the middle of the wait
sleep 1
shot "$win" "$out/energy-close-clicked-while-waiting.png"
sleep 16                                      # the wait ends, the read fails, then the click acts
xdotool search --onlyvisible --pid "$kavro_pid" > "$work/windows"
grep -qx "$win" "$work/windows" && echo "the Energy screen is still open after the wait" >&2
stop_kavro

# Again without the click: the stopped screen with its last values.
kill "$sim_pid"
start_sim --frozen --no-reply-after 4
start_kavro 2 --connect "tcp://127.0.0.1:$port" --unit 1
sleep 1
click "$main" 372 396 32 212 34
win="$(other_window "$main")"
sleep 22                                      # two reads, the third one's 15 s wait, and its failure
shot "$win" "$out/energy-stopped.png"
click "$win" 284 855 238 120 32               # Close: the main window is back
sleep 1
shot "$main" "$out/main-failed.png"
stop_kavro

# The link off: nothing read, nothing that looks like a reading.
start_kavro 2
sleep 1
click "$main" 372 396 32 212 34
win="$(other_window "$main")"
sleep 2
shot "$win" "$out/energy-link-off.png"
stop_kavro
echo "screenshots in $out"
