#!/usr/bin/env python3
"""The benchmark summary on planted Google Benchmark results: a label naming one baseline prints its
ratio (with the range of its repetitions' ratios taken in order), a label naming two prints both;
where the repetitions tell when they started, each is set beside the baseline's nearest in time and the
ratio is the median of those pairs' (its target held to it), the
baseline is found with fewer of the case's arguments, repetition markers are left out of names, and a named baseline that did not run is reported as
missing, never left blank. A growth the program measured is held to the target its label gives. A
benchmark that did not tell that it checked its work is listed as unchecked, without a time, and fails
the summary."""
import json
import os
import subprocess
import sys
import tempfile

SUMMARY = sys.argv[1]


def run(name, times, label="", unit="ms", checked=True, starts=None):
    entries = [{"name": f"{name}/repeats:3", "run_name": f"{name}/repeats:3", "run_type": "iteration",
                "real_time": t, "time_unit": unit, "label": label} for t in times]
    for i, entry in enumerate(entries):
        if checked:
            entry["checked"] = 1.0
        if starts is not None:
            entry["started_s"] = starts[i]
    return entries


def main():
    benchmarks = (run("Bare", [1.0, 2.0, 3.0]) + run("Other", [4.0, 4.0, 4.0]) +
                  run("Case", [4.0, 6.0, 8.0], "vs Bare, Other") +
                  run("Grown/10", [10.0, 10.0, 10.0]) + run("Grown/100", [50.0, 50.0, 50.0], "vs Grown/10") +
                  run("Sized/100", [3.0, 3.0, 3.0], "vs Bare") +
                  run("Orphan", [1.0, 1.0, 1.0], "vs NeverRan") +
                  run("Flat", [9.0], "memory growth 1.5% over 300 frames (<= 5%)") +
                  run("Grows", [9.0], "memory growth 7.5% over 300 frames (<= 5%)") +
                  # Reported in an order other than the one they ran in, as interleaved repetitions are:
                  # beside its nearest baseline each case took 1.2, 0.5 and 1.2 of it, while its median
                  # is half the baseline's and the pairs in the reported order range from 0.375 to 4.8.
                  run("Spell", [10.0, 30.0, 40.0], starts=[0.0, 10.0, 20.0]) +
                  run("Timed", [48.0, 12.0, 15.0], "vs Spell <= 1.1", starts=[21.0, 1.0, 11.0]))
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "planted_bench.json")
        with open(path, "w") as out:
            json.dump({"context": {"executable": "/x/planted_bench"}, "benchmarks": benchmarks}, out)
        text = subprocess.run([sys.executable, SUMMARY, path], capture_output=True, text=True,
                              check=True).stdout
        # The same results with one benchmark that never checked its work.
        with open(path, "w") as out:
            json.dump({"context": {"executable": "/x/planted_bench"},
                       "benchmarks": benchmarks + run("Blind", [0.5, 0.5, 0.5], "vs Bare", checked=False)}, out)
        blind = subprocess.run([sys.executable, SUMMARY, path], capture_output=True, text=True)
    lines = {line.split()[0]: line for line in text.splitlines()[2:] if line.strip()}
    failures = []
    blindLines = {line.split()[0]: line for line in blind.stdout.splitlines()[2:] if line.strip()}
    if blind.returncode != 1:
        failures.append(f"an unchecked benchmark left the summary's status at {blind.returncode}")
    if "UNCHECKED" not in blindLines.get("Blind", "") or "0.5" in blindLines.get("Blind", ""):
        failures.append(f"an unchecked benchmark listed as {blindLines.get('Blind')!r}")

    def expect(name, fragment):
        if fragment not in lines.get(name, ""):
            failures.append(f"{name}: expected {fragment!r} in {lines.get(name)!r}")

    expect("Case", "3.00 x Bare [2.67-4.00]")
    expect("Case", "1.50 x Other")
    expect("Grown/100", "5.00 x Grown/10")
    expect("Sized/100", "1.50 x Bare")
    expect("Orphan", "no baseline NeverRan")
    expect("Flat", "growth 1.5% (<= 5%)")
    expect("Grows", "growth 7.5% (<= 5%) MISS")
    expect("Timed", "1.20 x Spell [0.50-1.20] (<= 1.1) MISS")
    if "MISS" in lines.get("Flat", ""):
        failures.append("a growth within its target marked as missed")
    if any("repeats" in name for name in lines):
        failures.append("repetition markers left in names")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
