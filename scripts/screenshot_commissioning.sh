#!/bin/sh
# The pictures of docs/commissioning: the Commissioning window of the
# program (Tools menu) over kavro-sim wired with one mistake of each kind and
# one read withheld, while it checks and once it is done; then kavro-cli
# commission writing a report, and headless Chromium taking its picture.
# Needs xvfb openbox xdotool imagemagick and chromium; kavro, kavro-sim and
# kavro-cli built in build/bin.
set -eu
cd "$(dirname "$0")/.."
bin=build/bin
out=docs/commissioning
mkdir -p "$out"
bash -c '
set -eu
bin='"$bin"'; out='"$out"'
. scripts/screenshot_env.sh
# Requests 1-6 read the configuration: request 13 is the second read'"'"'s power block.
start_sim --exception-at 74 --faults-from 13 --faults-until 13 \
    --wiring 3=reversed,5=other-phase,7=wrong-rating,9=open,11=unused,13=production,15=live-and-neutral
start_kavro 2 --connect "tcp://127.0.0.1:$port" --unit 1
sleep 1
xdotool windowactivate --sync "$main"
xdotool mousemove --window "$main" 100 12 click 1   # Tools
sleep 0.5
xdotool key Down Down Down Down Return   # Trends, Serial ports, Traffic monitor, Commissioning check
sleep 1
window="$(other_window "$main")"
xdotool windowmove --sync "$window" 0 0
sleep 0.5
xdotool windowactivate --sync "$window"
xdotool mousemove --window "$window" 200 43 click 1   # the Site field (Close has the focus)
xdotool type --delay 20 "Workshop B, panel 2"
xdotool mousemove --window "$window" 610 44 click 1   # Start
sleep 6
shot "$window" "$out/window-checking.png"
sleep 27
xdotool mousemove --window "$window" 40 200 click 1   # circuit 3 in the table
sleep 0.5
shot "$window" "$out/window-done.png"
'
work="$(mktemp -d)"
mkdir -p "$out"
"$bin/kavro-sim" --tcp 127.0.0.1:5020 --exception-at 74 --faults-from 13 --faults-until 13 \
    --wiring 3=reversed,5=other-phase,7=wrong-rating,9=open,11=unused,13=production,15=live-and-neutral \
    >"$work/sim.out" &
sim=$!
trap 'kill "$sim" 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
TZ=Europe/Madrid "$bin/kavro-cli" --tcp 127.0.0.1:5020 --framing tcp commission --duration 8 \
    --production 13 --unused 11 --site "Workshop B, panel 2" \
    --notes "CT 3 and 17 were fitted by the second crew; to be checked on Monday." \
    --report "$work/report.html" >/dev/null || true
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1100,2350 \
    --screenshot="$work/report.png" "file://$work/report.html" 2>/dev/null
cp "$work/report.png" "$out/report.png"
