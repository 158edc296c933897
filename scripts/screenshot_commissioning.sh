#!/bin/sh
# The picture of a commissioning report for docs/commissioning: kavro-sim
# wired with one mistake of each kind, one read withheld, kavro-cli
# commission writing the report, and headless Chromium taking its picture.
# Needs chromium; kavro-sim and kavro-cli built in build/bin.
set -eu
cd "$(dirname "$0")/.."
bin=build/bin
out=docs/commissioning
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
