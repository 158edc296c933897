#!/usr/bin/env bash
# Screenshots of the Trends window, in English: live reading of voltage and
# the current of circuits 1-3 with one withheld reply (a gap, and the failure
# on the status line), and a day taken from a history file with a gap.
#
#   scripts/screenshots_trends.sh [BUILD_DIR] [OUT_DIR]
#
# BUILD_DIR defaults to build; OUT_DIR to docs/trends. Needs what
# scripts/screenshot_env.sh needs, and python3. Takes about a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
out="${2:-docs/trends}"
bin="$build/bin"
mkdir -p "$out"
. scripts/screenshot_env.sh

P=638  # the Trends panel's height
open_trends() {
  xdotool mousemove --window "$main" 100 12 click 1   # Tools
  sleep 0.5
  xdotool key Down Return                             # Trends
  win="$(other_window "$main")"
  sleep 0.5
}

# Live: every 30th request withheld (a read is four): about one read in eight fails, after a 15 s wait.
start_sim --no-reply-every 30 --speed 60 --log "$work/sim.log"
start_kavro 2 --connect "tcp://127.0.0.1:$port" --unit 1
sleep 1
open_trends
click "$win" $P 150 16 64 26       # Voltage
click "$win" $P 150 84 64 26       # Current
click "$win" $P 12 210 202 26      # Circuits
xdotool key ctrl+a type "1-3"
xdotool key Return
click "$win" $P 12 350 202 28      # Live reading
# The withheld request arrives; 15 s later the read fails and the status line says so.
for _ in $(seq 300); do grep -q no-reply "$work/sim.log" 2> /dev/null && break; sleep 0.1; done
sleep 15.25
shot "$win" "$out/trends-failed-read.png"
sleep 5
shot "$win" "$out/trends-live.png"
stop_kavro

# History: a day of one-minute reads of three circuits with an hour missing.
python3 - "$work/history.sqlite" << 'PY'
import math, sqlite3, struct, sys, time
db = sqlite3.connect(sys.argv[1])
db.executescript(open("docs/history-schema.md").read().split("```sql")[1].split("```")[0])
db.execute("INSERT INTO schema_version VALUES (2)")
db.execute("INSERT INTO meters (id, name, link, unit) VALUES (1, 'Board A', 'tcp 127.0.0.1:502', 1)")
db.execute("INSERT INTO layouts (id, series) VALUES (1, 'voltage 0;current 1;current 2;current 3')")
start = (int(time.time()) // 86400 - 1) * 86400 * 1000
rows = []
for k in range(24 * 60):
    t = start + k * 60000
    if 14 * 60 <= k < 15 * 60:  # a failed read: no values, each with the time-out's result
        rows.append((2**43 + t, 1, t, 1, b"", struct.pack("<ii", 4, -4)))
        continue
    values = [round(230 + 2 * math.sin(k / 200.0), 1)]
    for c in (1, 2, 3):
        values.append(round(4 + c + 3 * math.sin(k / (90.0 + 20 * c)) + (6 if 8 * 60 <= k < 17 * 60 and c == 2 else 0), 2))
    rows.append((2**43 + t, 1, t, 1, struct.pack("<4d", *values), None))
db.executemany("INSERT INTO reads (id, meter, time_ms, layout, vals, results) VALUES (?, ?, ?, ?, ?, ?)", rows)
db.commit()
PY
start_kavro 2
sleep 1
open_trends
click "$win" $P 150 84 64 26       # Current
click "$win" $P 12 210 202 26      # Circuits
xdotool key ctrl+a type "1-3"
xdotool key Return
click "$win" $P 12 398 202 30      # Open history...
sleep 1.5
xdotool type "$work/history.sqlite"
xdotool key Return
sleep 1
click "$win" $P 12 574 202 30      # Show period
sleep 1
# The pointer over the afternoon shows the values there.
xdotool mousemove --window "$win" 680 300
sleep 0.5
shot "$win" "$out/trends-history.png"
stop_kavro
