#!/usr/bin/env python3
"""Times commands round by round: every command once per round, so that a
changing load on a shared machine weighs on all of them alike (hyperfine
runs all runs of one command before the next). Prints the median wall time
and the median CPU time (user and system) of each.

    bench/interleaved.py FOLDER ROUNDS NAME=COMMAND...

The commands run in FOLDER with drive C: mapped onto it, output to
/dev/null; words are split at blanks (no shell). Three warm-up rounds are
not counted.
"""
import os
import resource
import statistics
import subprocess
import sys
import time

folder, rounds = sys.argv[1], int(sys.argv[2])
commands = [arg.split("=", 1) for arg in sys.argv[3:]]
env = dict(os.environ, PELMORA_DRIVES="C=" + folder)
wall = {name: [] for name, _ in commands}
cpu = {name: [] for name, _ in commands}
for round_number in range(rounds + 3):
    for name, command in commands:
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run(command.split(), cwd=folder, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        elapsed = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if round_number >= 3:
            wall[name].append(elapsed * 1000)
            cpu[name].append((after.ru_utime - before.ru_utime +
                              after.ru_stime - before.ru_stime) * 1000)
for name, _ in commands:
    print("%-12s wall median %7.1f ms   CPU median %6.1f ms" %
          (name, statistics.median(wall[name]), statistics.median(cpu[name])))
