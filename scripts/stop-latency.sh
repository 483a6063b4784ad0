#!/usr/bin/env bash
# How fast a searching engine answers: the time from an isready line to its
# readyok, and from a stop line to the bestmove, each during a go infinite,
# over many tries; prints the median and the maximum in milliseconds.
#   stop-latency.sh [VARNOCK [TRIES [CPU]]]   (default build/varnock, 100 tries, CPU 2)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_packages python3
VARNOCK="${1:-$VARNOCK_ROOT/build/varnock}"
TRIES="${2:-100}"
CPU="${3:-2}"
exec python3 - "$VARNOCK" "$TRIES" "$CPU" <<'PY'
import os, statistics, subprocess, sys, time

engine, tries, cpu = sys.argv[1], int(sys.argv[2]), sys.argv[3]
p = subprocess.Popen(["taskset", "-c", cpu, engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                     bufsize=0)
out = p.stdout

def send(line):
    p.stdin.write((line + "\n").encode())
    p.stdin.flush()

def until(prefix):
    while True:
        line = out.readline().decode()
        if not line:
            sys.exit("the engine ended")
        if line.startswith(prefix):
            return time.perf_counter()

positions = ["startpos", "startpos moves e2e4 e7e5 g1f3 b8c6",
             "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"]
ready, stop = [], []
send("uci")
until("uciok")
for i in range(tries):
    send("position " + positions[i % len(positions)])
    send("go infinite")
    until("info depth 6 ")
    # Somewhere inside an iteration, not at its edge.
    time.sleep(0.005 + (i % 10) * 0.003)
    start = time.perf_counter()
    send("isready")
    ready.append((until("readyok") - start) * 1000)
    start = time.perf_counter()
    send("stop")
    stop.append((until("bestmove") - start) * 1000)
send("quit")
p.wait()
for name, values in (("isready -> readyok", ready), ("stop -> bestmove", stop)):
    print(f"{name}: median {statistics.median(values):.3f} ms, max {max(values):.3f} ms over {len(values)} tries")
PY
