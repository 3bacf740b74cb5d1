"""Threads: calls at once from several threads, other Python code running
while the engine works, and no reference kept or memory lost over many
calls."""

import gc
import sys
import threading
import tracemalloc
from concurrent.futures import ThreadPoolExecutor

import pytest

import quirkrank
from conftest import COLLATIONS


def random_texts(count, seed):
    # A linear congruential sequence: numbers of every length, the same on every run.
    texts, state = [], seed
    for _ in range(count):
        state = (state * 6364136223846793005 + 1442695040888963407) % 2 ** 64
        texts.append(str(state >> (state % 61)))
    return texts


def test_threads_call_at_once():
    series = [random_texts(200_000, seed) for seed in range(4)]
    calls = [(texts, collation) for texts in series for collation in COLLATIONS] * 2
    expected = {(id(texts), collation): quirkrank.argsort(texts, locale=collation)
                for texts, collation in calls}
    with ThreadPoolExecutor(max_workers=8) as pool:
        answers = list(pool.map(lambda call: quirkrank.argsort(call[0], locale=call[1]), calls))
    for (texts, collation), answer in zip(calls, answers):
        assert answer == expected[id(texts), collation]


@pytest.fixture
def switch_rarely():
    """The interpreter leaves a thread the lock for a minute, unless the thread lets it go."""
    before = sys.getswitchinterval()
    sys.setswitchinterval(60)
    yield
    sys.setswitchinterval(before)


@pytest.mark.parametrize("call", [
    lambda texts: quirkrank.sorted(texts),
    lambda texts: quirkrank.ranks(texts, locale="en_US.UTF-8"),
    lambda texts: quirkrank.series(",".join(texts)),
    lambda texts: quirkrank.split(",".join(texts)),
], ids=["sorted", "ranks", "series", "split"])
def test_other_threads_run_while_the_engine_works(switch_rarely, call):
    # The other thread wakes when the call begins, and can only run before
    # the call returns if the call lets the interpreter's lock go.
    texts = random_texts(1_000_000, 7)
    go, ran = threading.Event(), threading.Event()
    state = {"in_call": False, "saw_call": None}

    def other():
        go.wait()
        state["saw_call"] = state["in_call"]
        ran.set()

    thread = threading.Thread(target=other)
    thread.start()
    state["in_call"] = True
    go.set()
    call(texts)
    state["in_call"] = False
    ran.wait()
    thread.join()
    assert state["saw_call"] is True


def test_keeps_no_reference_and_loses_no_memory():
    # Fresh objects, which nothing but this test refers to.
    items = [f"{n:07d}" for n in range(2000)] + [10 ** 30 + n for n in range(100)] + [7.5]
    good = items[:-1]
    counts = [sys.getrefcount(item) for item in items]

    def calls():
        ordered = quirkrank.sorted(good)
        assert sys.getrefcount(ordered) == 2  # the name and the argument
        quirkrank.argsort(good)
        quirkrank.ranks(tuple(good))
        quirkrank.series(" ".join(good[:100]))
        quirkrank.split(" ".join(good[:100]))
        for bad in (items, iter(items)):
            try:
                quirkrank.sorted(bad)
            except quirkrank.ConversionError:
                pass

    calls()
    gc.collect()
    tracemalloc.start()
    try:
        for _ in range(20):
            calls()
        gc.collect()
        before, _ = tracemalloc.get_traced_memory()
        for _ in range(200):
            calls()
        gc.collect()
        after, _ = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    assert [sys.getrefcount(item) for item in items] == counts
    assert after - before < 4096
