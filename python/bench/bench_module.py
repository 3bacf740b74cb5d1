"""Times the module against what Python and NumPy do themselves and against
the engine's own time, as ratios of medians taken in one run. Each figure is
taken in an interpreter of its own, as a program that imports quirkrank
starts, and in rounds that run each contender once, in turn, so that a
change in the machine's speed falls on all of them alike. Prints the figures
as a Markdown table.

usage: bench_module.py ENGINE_BENCH [ROUNDS]
  ENGINE_BENCH  the program python_engine_bench of the same build
  ROUNDS        rounds of each figure (default 21; a third of them against
                NumPy, whose rounds take seconds)
"""

import gc
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

COUNT_AS_STR = 10 ** 6
COUNT_IN_ARRAY = 10 ** 7
SEED = 20261222


def seconds(work):
    """The seconds that one call of work takes, without the garbage collector."""
    gc.collect()
    gc.disable()
    try:
        start = time.perf_counter()
        work()
        return time.perf_counter() - start
    finally:
        gc.enable()


def medians(contenders, rounds):
    """The median seconds of each contender (a function that returns the
    seconds one run of it took), after one run each to warm up."""
    for measure in contenders.values():
        measure()
    times = {name: [] for name in contenders}
    for _ in range(rounds):
        for name, measure in contenders.items():
            times[name].append(measure())
    return {name: statistics.median(taken) for name, taken in times.items()}


def engine_seconds(engine_bench, numbers_file):
    """The engine's own time for one call on the numbers, in a process of its own."""
    printed = subprocess.run([engine_bench, numbers_file, "1"], check=True, capture_output=True,
                             text=True).stdout
    return float(printed.split()[-1])


def import_seconds():
    """The import of quirkrank in a fresh interpreter, as -X importtime counts it."""
    printed = subprocess.run([sys.executable, "-X", "importtime", "-c", "import quirkrank"],
                             check=True, capture_output=True, text=True).stderr
    cumulative = re.search(r"\|\s*(\d+) \| quirkrank$", printed, re.MULTILINE)
    return int(cumulative.group(1)) / 1e6


def figure(name, rounds, engine_bench):
    """The medians of the contenders of one figure."""
    import numpy

    import quirkrank

    generator = numpy.random.default_rng(SEED)
    if name == "sorted":
        # Random numbers of up to six digits, as str.
        texts = [str(n) for n in generator.integers(0, 10 ** 6, COUNT_AS_STR).tolist()]
        return medians({
            "quirkrank": lambda: seconds(lambda: quirkrank.sorted(texts, locale="C")),
            "python": lambda: seconds(lambda: sorted(texts)),
        }, rounds)
    # Random numbers of up to ten digits, in an int64 array.
    array = generator.integers(0, 10 ** 10, COUNT_IN_ARRAY)

    def argsort():
        # Each timed call follows an untimed one, as the engine's process
        # times a call that follows one of its own: after a pause, or after
        # NumPy's one thread, the processors take a call to come up to speed.
        quirkrank.argsort(array, locale="C")
        return seconds(lambda: quirkrank.argsort(array, locale="C"))

    if name == "numpy":
        return medians({
            "quirkrank": argsort,
            "numpy": lambda: seconds(lambda: numpy.argsort(array.astype(str), kind="stable")),
        }, max(3, rounds // 3))
    with tempfile.TemporaryDirectory() as folder:
        numbers_file = os.path.join(folder, "numbers.int64")
        array.tofile(numbers_file)
        return medians({
            "quirkrank": argsort,
            "engine": lambda: engine_seconds(engine_bench, numbers_file),
        }, rounds)


def main():
    engine_bench = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    if len(sys.argv) > 3:
        print(json.dumps(figure(sys.argv[3], rounds, engine_bench)))
        return

    def measured(name):
        printed = subprocess.run([sys.executable, __file__, engine_bench, str(rounds), name],
                                 check=True, capture_output=True, text=True).stdout
        return json.loads(printed)

    rows = []
    times = measured("sorted")
    rows.append(("`quirkrank.sorted` of 10^6 numbers as `str`", "Python's `sorted()`", "0.3",
                 times["quirkrank"], times["python"]))
    times = measured("numpy")
    rows.append(("`quirkrank.argsort` of 10^7 numbers in an `int64` array",
                 '`numpy.argsort(a.astype(str), kind="stable")`', "0.1", times["quirkrank"],
                 times["numpy"]))
    times = measured("engine")
    rows.append(("`quirkrank.argsort` of 10^7 numbers in an `int64` array",
                 "the engine's `OrderSeriesInto` on their texts, in C++", "1.3",
                 times["quirkrank"], times["engine"]))
    imported = medians({"import": import_seconds}, rounds)["import"]

    print("| What | Against | Goal | Ratio | Times |")
    print("|---|---|---|---|---|")
    for what, against, goal, ours, theirs in rows:
        print(f"| {what} | {against} | {goal} | {ours / theirs:.3f} | "
              f"{ours * 1e3:.1f} / {theirs * 1e3:.1f} ms |")
    print(f"\n`import quirkrank` (-X importtime, median of {rounds}): {imported * 1e3:.1f} ms "
          "(goal: under 20 ms)")


if __name__ == "__main__":
    main()
