#!/usr/bin/env bash
# How fast Ctrl-C ends kavro-cli in the middle of a reply wait: `log` and
# `scan` against kavro-sim on loopback Modbus TCP, the simulator never
# answering, SIGINT sent well inside the wait. The time from the signal to
# the end of the process, summary written, is reported per round, with its
# median and largest (target: at most 0.2 s each).
#
#   bench/cli_ctrl_c_bench.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
rounds="${2:-5}"
bin="$(cd "$build/bin" && pwd)"
work="$(mktemp -d)"
trap 'kill "$sim" 2> /dev/null; wait "$sim" 2> /dev/null; rm -rf "$work"' EXIT

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
"$bin/kavro-sim" --tcp "127.0.0.1:$port" --frozen --no-reply-first 1000000 > "$work/sim.out" 2>&1 &
sim=$!
for _ in $(seq 100); do grep -q "listening on" "$work/sim.out" && break; sleep 0.05; done

cli=("$bin/kavro-cli" --tcp "127.0.0.1:$port" --framing tcp)
worst=0
times=""
for ((r = 0; r < rounds; r++)); do
  for c in log scan; do
    if [ "$c" = log ]; then
      "${cli[@]}" log --interval 1 --out "$work/meter.csv" 2> "$work/err" &
    else
      "${cli[@]}" scan --units 1-3 --timeout 20 > /dev/null 2> "$work/err" &
    fi
    p=$!
    sleep 0.8  # well inside the 10 s (log) or 20 s (scan) wait
    t0=$(date +%s%N)
    kill -INT "$p"
    wait "$p" || true
    t1=$(date +%s%N)
    grep -q "ended\|interrupted" "$work/err" || { echo "$c: no summary" >&2; exit 1; }
    us=$(((t1 - t0) / 1000))
    times+="$us "
    ((us > worst)) && worst=$us
  done
done
median=$(echo "$times" | tr ' ' '\n' | grep -v '^$' | sort -n | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}')
awk -v m="$median" -v w="$worst" 'BEGIN {printf "Ctrl-C to exit: median %.1f ms, largest %.1f ms (target 200 ms)\n", m / 1000, w / 1000}'
((worst <= 200000))
