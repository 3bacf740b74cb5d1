"""What the module's tests share: the engine's table of series and what the
click makes of texts written from it, printed by python_series_cases."""

import functools
import json
import os
import subprocess

# The collations beside byte order that the cases are ordered under:
# Albanian's "th" comes after every other "t", so it disagrees with byte
# order on the spelled digits.
COLLATIONS = ("C", "en_US.UTF-8", "sq_AL.UTF-8")


@functools.cache
def series_cases():
    program = os.environ.get("QUIRKRANK_SERIES_CASES")
    if not program:
        raise RuntimeError("QUIRKRANK_SERIES_CASES names no program: run the tests with ctest")
    # The sanitizer build preloads its runtime into the interpreter, not into
    # programs of its own, which link it.
    environment = {name: value for name, value in os.environ.items() if name != "LD_PRELOAD"}
    printed = subprocess.run([program, *COLLATIONS[1:]], check=True, capture_output=True,
                             encoding="utf-8", env=environment)
    return json.loads(printed.stdout)


def _name(case):
    if "name" in case:
        return case["name"]
    text = case["text"]
    return repr(text if len(text) <= 30 else text[:27] + "...")


def pytest_generate_tests(metafunc):
    for fixture, table in (("sort_case", "sorts"), ("failure_case", "failures"),
                           ("click_case", "clicks")):
        if fixture in metafunc.fixturenames:
            cases = series_cases()[table]
            metafunc.parametrize(fixture, cases, ids=[_name(case) for case in cases])
