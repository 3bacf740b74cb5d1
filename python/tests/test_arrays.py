"""NumPy arrays and pandas columns: the order as positions and ranks of
int64 through an array's buffer, every integer type, the other arrays read
as objects, and 10^7 numbers."""

import random
import tracemalloc

import pytest

import quirkrank
from conftest import series_cases

numpy = pytest.importorskip("numpy")

INTEGER_TYPES = [numpy.int8, numpy.int16, numpy.int32, numpy.int64,
                 numpy.uint8, numpy.uint16, numpy.uint32, numpy.uint64]


def numbers_of(case):
    """The case's items as ints, when each is one written plainly."""
    items = case["items"]
    if not all(item.isdigit() and str(int(item)) == item for item in items):
        return None
    return [int(item) for item in items]


# Each case whose items are plain numbers, with each integer type that holds them.
NUMBER_CASES = [(case, kind) for case in series_cases()["sorts"] for kind in INTEGER_TYPES
                if numbers_of(case) is not None
                and all(n <= numpy.iinfo(kind).max for n in numbers_of(case))]


@pytest.mark.parametrize("case, kind", NUMBER_CASES,
                         ids=[f"{case['name']}-{kind.__name__}" for case, kind in NUMBER_CASES])
def test_orders_every_integer_type_through_its_buffer(case, kind):
    numbers = numbers_of(case)
    array = numpy.array(numbers, dtype=kind)
    positions = quirkrank.argsort(array, locale="C")
    assert positions.dtype == numpy.int64
    assert positions.tolist() == quirkrank.argsort([str(n) for n in numbers], locale="C")
    ranks = quirkrank.ranks(array, locale="C")
    assert ranks.dtype == numpy.int64 and ranks[positions].tolist() == list(range(len(numbers)))
    ordered = quirkrank.sorted(array, locale="C")
    assert ordered == list(array[positions])
    assert all(isinstance(item, kind) for item in ordered)


def test_makes_no_object_per_number():
    array = numpy.arange(10 ** 6, dtype=numpy.int64)[::-1]
    tracemalloc.start()
    try:
        positions = quirkrank.argsort(array)
        _, peak = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    # The answer's own memory, and a little for the call.
    assert peak < positions.nbytes + (1 << 16)


@pytest.mark.parametrize("array", [
    numpy.arange(40, dtype=numpy.int64)[::3],            # a stride through the buffer
    numpy.arange(40, dtype=">i8"),                          # the other byte order: as objects
    numpy.arange(40).astype(str),                           # strs
    numpy.arange(40).astype(object),                        # objects
], ids=["strided", "big-endian", "str", "object"])
def test_reads_other_arrays_as_their_items(array):
    expected = quirkrank.argsort([str(item) for item in array.tolist()])
    positions = quirkrank.argsort(array)
    assert isinstance(positions, numpy.ndarray) and positions.tolist() == expected


@pytest.mark.parametrize("array, character", [
    (numpy.array([3, 2, -1, -4]), "-"),
    (numpy.array([1.0, 2.0]), "."),
    (numpy.array([True, False]), "T"),
], ids=["negative", "float", "bool"])
def test_names_the_first_bad_number(array, character):
    with pytest.raises(quirkrank.ConversionError) as raised:
        quirkrank.argsort(array)
    error = raised.value
    first = next(place for place, item in enumerate(array) if character in str(item))
    assert (error.index, error.character) == (first, character)
    assert error.item == array[first] and type(error.item) is type(array[first])


def test_refuses_an_array_of_two_dimensions():
    with pytest.raises(ValueError, match="one-dimensional array, not of an array of 2 dimensions"):
        quirkrank.argsort(numpy.zeros((2, 3), dtype=numpy.int64))


def test_orders_10_million_numbers():
    # Numbers of 6 to 18 digits.
    generator = numpy.random.default_rng(20261222)
    array = generator.integers(10 ** 5, 10 ** generator.integers(6, 19, 10 ** 7))
    positions = quirkrank.argsort(array, locale="C")
    assert positions.dtype == numpy.int64 and positions.shape == array.shape
    # The buffer's reader and the reader of ints as objects agree.
    assert numpy.array_equal(positions, quirkrank.argsort(array.tolist(), locale="C"))
    ranks = quirkrank.ranks(array, locale="C")
    assert numpy.array_equal(ranks[positions], numpy.arange(array.size))

    # Neighbours in the order never have their cut forms in the wrong order.
    words = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"]
    letters = numpy.array([len(word) for word in words])
    spelled, rest = numpy.ones_like(array), array.copy()
    while rest.any():
        spelled += numpy.where(rest > 0, letters[rest % 10], 0)
        rest //= 10
    length = int(spelled.min())

    def cut(number):
        return (" " + "".join(words[int(digit)] for digit in str(number)))[:length]

    for place in random.Random(1).sample(range(array.size - 1), 2000):
        assert cut(array[positions[place]]) <= cut(array[positions[place + 1]])


pandas = pytest.importorskip("pandas")


@pytest.fixture
def frame():
    numbers = numbers_of(next(case for case in series_cases()["sorts"] if case["name"] == "Digits"))
    return pandas.DataFrame({"n": numbers[::-1], "s": [str(n) for n in numbers[::-1]]},
                            index=[f"row{n}" for n in numbers[::-1]])


def test_orders_a_frame_by_a_column(frame):
    expected = quirkrank.sorted(frame["n"].tolist())
    by_key = frame.sort_values("n", key=quirkrank.ranks)
    assert by_key["n"].tolist() == expected
    assert frame.iloc[quirkrank.argsort(frame["n"])]["n"].tolist() == expected
    assert frame.sort_values("s", key=quirkrank.ranks)["n"].tolist() == expected


def test_ranks_of_a_series_keep_its_index(frame):
    ranks = quirkrank.ranks(frame["n"])
    assert isinstance(ranks, pandas.Series) and ranks.dtype == numpy.int64
    assert ranks.index.equals(frame.index) and ranks.name == "n"
    assert ranks.tolist() == quirkrank.ranks(frame["n"].tolist())
    assert isinstance(quirkrank.ranks(pandas.Index(frame["n"])), numpy.ndarray)


def test_names_the_row_of_a_missing_value():
    column = pandas.Series([3, None, 2], dtype="Int64")
    with pytest.raises(quirkrank.ConversionError) as raised:
        quirkrank.ranks(column)
    assert (raised.value.index, raised.value.character) == (1, "<")  # pandas.NA is "<NA>"
