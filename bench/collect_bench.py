#!/usr/bin/env python3
"""kavro-collect against kavro-sim on loopback: meters per link and links per
collector, with the meter's own pauses (no pause_ms, no timeout given).

Each link is one simulator serving units 1..M; its interval is short enough
that the link reads back to back, so its rate is bounded by the pauses: every
Modbus TCP transaction lasts at least 0.15 s after the request is written
plus 0.15 s at its end, every RTU-over-TCP transaction 0.15 s plus the
exchange. The floor per link is that bound for the transactions one meter
read needs (counted in the simulator's request log); the collector should
reach 95 % of it or better. CPU time and resident memory (sampled mid-run) of
the collector's one process are reported per meter; the goal is 1 MB per meter
or less with 3 and 8 links of 4 meters.

A last case puts a meter that never answers on a link of four (reply wait
0.5 s) beside a link of the same three meters alone, both read back to back
for three times SECONDS_PER_CASE: the three meters beside the silent one
should be read at 90 % of the rate of those alone or better, the silent one
being asked less and less often (after 1, 2, 4 ... s up to 5 minutes).

    bench/collect_bench.py [BUILD_DIR] [SECONDS_PER_CASE]
"""
import os
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import resource

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0
BIN = os.path.abspath(os.path.join(BUILD, "bin"))
FLOOR_PER_TRANSACTION = {"tcp": 0.30, "rtu": 0.15}  # s, the pauses alone


def start_sim(work, kind, units):
    log = os.path.join(work, f"sim-{len(os.listdir(work))}.log")
    flag = "--tcp" if kind == "tcp" else "--rtu-over-tcp"
    p = subprocess.Popen([os.path.join(BIN, "kavro-sim"), flag, "127.0.0.1:0", "--unit",
                          ",".join(str(u) for u in range(1, units + 1)), "--frozen", "--log", log],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = p.stdout.readline()
    port = int(line.rsplit(":", 1)[1])
    return p, port, log


def rss_kib(pid):
    total = 0
    pids = [pid]
    try:
        pids += [int(c) for c in open(f"/proc/{pid}/task/{pid}/children").read().split()]
    except OSError:
        pass
    for p in pids:
        try:
            for line in open(f"/proc/{p}/status"):
                if line.startswith("VmRSS:"):
                    total += int(line.split()[1])
        except OSError:
            pass
    return total


def run_case(kind, links, meters):
    with tempfile.TemporaryDirectory() as work:
        simdir = os.path.join(work, "sims")
        os.mkdir(simdir)
        sims = [start_sim(simdir, kind, meters) for _ in range(links)]
        conf = os.path.join(work, "c.conf")
        with open(conf, "w") as f:
            f.write(f"[collector]\nhistory = {work}/h.sqlite\nlog_level = warning\n")
            for i, (_, port, _) in enumerate(sims):
                f.write(f"[link l{i}]\ntcp = 127.0.0.1:{port}\nframing = {kind}\ninterval = 0.01\n"
                        "read = measurements energy\n")
                for u in range(1, meters + 1):
                    f.write(f"meter = {u} l{i}-m{u}\n")
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        t0 = time.time()
        c = subprocess.Popen([os.path.join(BIN, "kavro-collect"), "--duration", str(SECONDS), conf])
        time.sleep(SECONDS / 2)
        rss = rss_kib(c.pid)
        c.wait()
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        for p, _, _ in sims:
            p.send_signal(signal.SIGTERM)
            p.wait()
        # `after` was taken before the simulators were reaped: it holds the
        # collector only.
        db = sqlite3.connect(f"{work}/h.sqlite")
        rates = []
        for i in range(links):
            rows = db.execute("SELECT m.name, count(DISTINCT s.time_ms), min(s.time_ms), max(s.time_ms), "
                              "sum(s.value IS NULL) FROM samples s JOIN meters m ON m.id = s.meter "
                              "WHERE m.name LIKE ? AND s.quantity = 'voltage' GROUP BY m.name", (f"l{i}-%",)).fetchall()
            reads = sum(r[1] for r in rows)
            gaps = sum(r[4] for r in rows)
            first = min(r[2] for r in rows)
            last = max(r[3] for r in rows)
            # Reads started between the first and the last start: (reads - 1) intervals.
            rate = (reads - 1) / ((last - first) / 1000.0) if last > first else 0.0
            rates.append((rate, reads, gaps))
        requests = sum(sum(1 for _ in open(s[2])) for s in sims)
        total_reads = sum(r[1] for r in rates)
        per_read = requests / total_reads if total_reads else 0
        floor = 1.0 / (per_read * FLOOR_PER_TRANSACTION[kind]) if per_read else 0
        cpu = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
        return rates, per_read, floor, cpu, rss, time.time() - t0


def run_dead_meter_case(seconds):
    """Good reads of the three meters beside a silent fourth and of three alone,
    and the requests the silent unit got."""
    with tempfile.TemporaryDirectory() as work:
        simdir = os.path.join(work, "sims")
        os.mkdir(simdir)
        beside, alone = start_sim(simdir, "tcp", 3), start_sim(simdir, "tcp", 3)
        conf = os.path.join(work, "c.conf")
        with open(conf, "w") as f:
            f.write(f"[collector]\nhistory = {work}/h.sqlite\nlog_level = error\n")
            for name, (_, port, _), meters in (("dead", beside, 4), ("alone", alone, 3)):
                f.write(f"[link {name}]\ntcp = 127.0.0.1:{port}\nframing = tcp\ninterval = 0.01\ntimeout = 0.5\n"
                        "read = measurements energy\n")
                for u in range(1, meters + 1):
                    f.write(f"meter = {u} {name}-{u}\n")
        subprocess.run([os.path.join(BIN, "kavro-collect"), "--duration", str(seconds), conf], check=False)
        for p, _, _ in (beside, alone):
            p.send_signal(signal.SIGTERM)
            p.wait()
        db = sqlite3.connect(f"{work}/h.sqlite")

        def good(link):
            return db.execute("SELECT count(*) FROM samples s JOIN meters m ON m.id = s.meter WHERE m.name IN (?, ?, ?) "
                              "AND s.quantity = 'voltage' AND s.value IS NOT NULL",
                              tuple(f"{link}-{u}" for u in (1, 2, 3))).fetchone()[0]

        probes = sum(1 for line in open(beside[2]) if line.split("\t")[2] == "4")
        return good("dead"), good("alone"), probes


def main():
    print(f"kavro-collect, {SECONDS:g} s per case, reads of 'measurements energy', the meter's own pauses")
    print(f"{'framing':8} {'links':>5} {'meters':>6} {'tx/read':>7} {'floor/s':>8} {'reads/s per link':>18} "
          f"{'of floor':>9} {'gaps':>5} {'CPU ms/meter/s':>15} {'RSS KiB/meter':>14}")
    worst = 1.0
    worst_rss = 0.0
    for kind in ("tcp", "rtu"):
        for links, meters in ((1, 1), (1, 4), (3, 4), (8, 4)):
            rates, per_read, floor, cpu, rss, _ = run_case(kind, links, meters)
            if links > 1:
                worst_rss = max(worst_rss, rss / (links * meters))
            # A link reads its meters one after another: the floor is per link.
            link_rate = min(r[0] for r in rates)
            share = link_rate / floor if floor else 0
            worst = min(worst, share)
            n = links * meters
            print(f"{kind:8} {links:>5} {meters:>6} {per_read:>7.2f} {floor:>8.3f} {link_rate:>18.3f} "
                  f"{share * 100:>8.1f}% {sum(r[2] for r in rates):>5} {cpu * 1000 / n / SECONDS:>15.2f} {rss / n:>14.0f}")
    print(f"worst link: {worst * 100:.1f}% of the pauses' floor (target: 95% or better)")
    print(f"most memory per meter with several links: {worst_rss:.0f} KiB (goal: 1024 KiB or less)")
    print("CPU and RSS: the collector's process (a thread per link).")
    dead_seconds = 3 * SECONDS
    beside, alone, probes = run_dead_meter_case(dead_seconds)
    share = beside / alone if alone else 0
    print(f"a silent meter on a link of four, {dead_seconds:g} s: the other three read {beside} times, "
          f"{alone} alone: {share * 100:.1f}% (target: 90% or better); the silent one asked {probes} times")
    return 0 if worst >= 0.95 and worst_rss <= 1024 and share >= 0.9 else 1


if __name__ == "__main__":
    sys.exit(main())
