#!/usr/bin/env bash
# kavro-cli's `read energy` (two reads of 66 registers) beside mbpoll reading
# the same two blocks (one invocation per block: mbpoll reads one range per
# run), against kavro-sim on loopback Modbus TCP. Rounds alternate the order
# of the cases, so that a noisy moment cannot favour one; medians and their
# ratio to mbpoll are reported.
#
#   bench/cli_read_bench.sh [BUILD_DIR] [ROUNDS]
#
# Needs mbpoll (Debian: mbpoll).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
rounds="${2:-15}"
bin="$(cd "$build/bin" && pwd)"
command -v mbpoll > /dev/null || { echo "missing: mbpoll" >&2; exit 1; }
work="$(mktemp -d)"
trap 'kill "$sim" 2> /dev/null; wait "$sim" 2> /dev/null; rm -rf "$work"' EXIT

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
"$bin/kavro-sim" --tcp "127.0.0.1:$port" --frozen > "$work/sim.out" 2>&1 &
sim=$!
for _ in $(seq 100); do grep -q "listening on" "$work/sim.out" && break; sleep 0.05; done

cli=("$bin/kavro-cli" --tcp "127.0.0.1:$port" --framing tcp)
case_default() { "${cli[@]}" read energy > /dev/null; }
case_pause0() { "${cli[@]}" --pause 0 read energy > /dev/null; }
case_mbpoll() {
  mbpoll -m tcp -p "$port" -a 1 -t 4 -r 143 -c 66 -1 -q 127.0.0.1 > /dev/null
  mbpoll -m tcp -p "$port" -a 1 -t 4 -r 209 -c 66 -1 -q 127.0.0.1 > /dev/null
}
cases=(default pause0 mbpoll)
declare -A times
for ((r = 0; r < rounds; r++)); do
  for ((k = 0; k < 3; k++)); do
    c=${cases[$(((k + r) % 3))]}
    t0=$(date +%s%N)
    "case_$c"
    t1=$(date +%s%N)
    times[$c]+="$(((t1 - t0) / 1000)) "
  done
done
median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
m_mbpoll=$(echo "${times[mbpoll]}" | median)
echo "read energy, $rounds rounds, median wall time:"
for c in "${cases[@]}"; do
  m=$(echo "${times[$c]}" | median)
  awk -v c="$c" -v m="$m" -v b="$m_mbpoll" 'BEGIN {printf "  %-8s %8.1f ms   %5.2f x mbpoll\n", c, m / 1000, m / b}'
done
