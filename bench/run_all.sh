#!/usr/bin/env bash
# One run of the link and window benchmarks, one after the other, with the
# figures they report: the pauses' overshoot and the cost above their floor
# (kavro-timing-bench), memory after opening and closing every screen
# (kavro-screens-memory-bench), CPU at rest with every window open and
# Trends showing a day (kavro-trends-idle-bench) and kavro-cli's `read
# energy` beside mbpoll (cli_read_bench.sh), and how fast Ctrl-C ends kavro-cli in a reply wait
# (cli_ctrl_c_bench.sh). Exits non-zero when a benchmark fails or misses its
# target. Run on a quiet machine: a build or a test run beside it shows in
# the timings.
#
#   bench/run_all.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
echo "== pauses and the cost above them"
missed=0
"$build/bin/kavro-timing-bench" || missed=1
echo
echo "== memory of opening and closing screens"
"$build/bin/kavro-screens-memory-bench" 200 || missed=1
echo
echo "== CPU at rest, every window open, Trends showing a day of 34 series"
"$build/bin/kavro-trends-idle-bench" 10 || missed=1
echo
echo "== kavro-cli read energy beside mbpoll"
if command -v mbpoll > /dev/null; then
  bench/cli_read_bench.sh "$build" || missed=1
else
  echo "skipped: mbpoll is not installed (Debian: mbpoll)"
fi
echo
echo "== Ctrl-C ending kavro-cli in a reply wait"
bench/cli_ctrl_c_bench.sh "$build" || missed=1
exit "$missed"
