"""The order against the engine's table of series and the click's own
results; the items read from each kind of object, and the errors; the
locale that orders them."""

import ast
import decimal
import locale
import pathlib
import pickle
import pydoc
import subprocess
import sys

import pytest

import quirkrank
from conftest import COLLATIONS, series_cases


def joined(items):
    """The items as SortSeries() writes them: each followed by a space."""
    return "".join(f"{item} " for item in items)


def first_bad_character(text):
    return next(c for c in text if c not in "0123456789")


@pytest.mark.parametrize("collation", COLLATIONS)
def test_orders_as_the_engine(sort_case, collation):
    items = sort_case["items"]
    ordered = quirkrank.sorted(items, locale=collation)
    assert joined(ordered) == sort_case["results"][collation]
    positions = quirkrank.argsort(items, locale=collation)
    # The very objects given, in the order of their places.
    assert len(ordered) == len(positions) == len(items)
    assert all(item is items[place] for item, place in zip(ordered, positions))
    ranks = quirkrank.ranks(items, locale=collation)
    assert [ranks[place] for place in positions] == list(range(len(items)))


def test_albanian_disagrees_with_byte_order():
    # Else the cases above could not tell a collation that is ignored.
    assert any(case["results"]["sq_AL.UTF-8"] != case["results"]["C"]
               for case in series_cases()["sorts"])


def test_reads_an_int_as_its_digits(sort_case):
    # Every other item that an int can stand for is one, mixed with the strs.
    mixed = [int(item) if item.isdigit() and str(int(item)) == item and place % 2 == 0 else item
             for place, item in enumerate(sort_case["items"])]
    ordered = quirkrank.sorted(mixed, locale="C")
    assert joined(ordered) == sort_case["results"]["C"]
    assert sorted(map(id, ordered)) == sorted(map(id, mixed))


def test_names_the_first_bad_character(failure_case):
    items = failure_case["items"]
    for order in (quirkrank.sorted, quirkrank.argsort, quirkrank.ranks):
        with pytest.raises(quirkrank.ConversionError) as raised:
            order(items, locale="C")
        error = raised.value
        assert isinstance(error, ValueError)
        assert str(error) == failure_case["message"]
        assert error.index == failure_case["index"]
        assert error.item is items[error.index]
        assert error.character == first_bad_character(error.item)


def test_shows_what_the_click_shows(click_case):
    text = click_case["text"]
    assert quirkrank.split(text) == click_case["items"]
    if "result" in click_case:
        assert quirkrank.series(text, locale="C") == click_case["result"]
        assert joined(quirkrank.sorted(quirkrank.split(text), locale="C")) == click_case["result"]
    else:
        with pytest.raises(quirkrank.ConversionError) as raised:
            quirkrank.series(text, locale="C")
        assert str(raised.value) == click_case["message"]
        assert raised.value.index == click_case["index"]
        assert raised.value.item == click_case["items"][click_case["index"]]


class Twelve:
    def __str__(self):
        return "12"


@pytest.mark.parametrize("item, character", [
    (-5, "-"), (-(10 ** 30), "-"), (True, "T"), (False, "F"), (None, "N"), (1.5, "."),
    (2.0, "."), (decimal.Decimal("1E+3"), "E"), (object(), "<"), ("1\udc80", "\udc80")])
def test_reads_other_objects_as_their_text(item, character):
    # A bad str after the object does not change which item is named.
    items = [12, "3", item, "x"]
    with pytest.raises(quirkrank.ConversionError) as raised:
        quirkrank.sorted(items)
    assert (raised.value.index, raised.value.item, raised.value.character) == (2, item, character)
    assert str(raised.value) == f"'{character}' is not a valid integer value"


def test_names_a_bad_str_before_a_bad_object():
    with pytest.raises(quirkrank.ConversionError) as raised:
        quirkrank.sorted(["1", "2y", 3, -4, "z"])
    assert (raised.value.index, raised.value.character) == (1, "y")


def test_orders_objects_whose_text_is_digits():
    twelve = Twelve()
    # " onetw" before " three".
    assert quirkrank.sorted([3, twelve]) == [twelve, 3]
    assert quirkrank.sorted([3, 2 ** 70]) == [2 ** 70, 3]  # "1180591620717411303424"


@pytest.mark.parametrize("item", [b"12", bytearray(b"12"), memoryview(b"12")])
def test_refuses_bytes(item):
    with pytest.raises(TypeError, match="item 1 .* decode it first"):
        quirkrank.sorted(["1", item])


def test_takes_any_iterable():
    expected = quirkrank.sorted(["5", "4", "3"])
    assert quirkrank.sorted(("5", "4", "3")) == expected
    assert quirkrank.sorted(str(n) for n in (5, 4, 3)) == expected
    assert quirkrank.sorted({"5": 0, "4": 0, "3": 0}) == expected
    assert quirkrank.argsort(iter(["5", "4", "3"])) == [0, 1, 2]


def test_passes_on_what_the_items_raise():
    def failing():
        yield "1"
        raise RuntimeError("the source broke")

    class Unprintable:
        def __str__(self):
            raise KeyError("no text")

    with pytest.raises(RuntimeError, match="the source broke"):
        quirkrank.sorted(failing())
    with pytest.raises(KeyError):
        quirkrank.sorted([1, Unprintable()])
    with pytest.raises(TypeError):
        quirkrank.sorted(5)
    # Python's own limit on an int's decimal digits.
    with pytest.raises(ValueError, match="set_int_max_str_digits"):
        quirkrank.sorted([10 ** 5000])


def test_imports_neither_numpy_nor_pandas():
    # In an interpreter of its own, which has imported neither.
    code = ("import sys, quirkrank; quirkrank.argsort(['1', '2']); quirkrank.ranks(['1']); "
            "print(sorted({'numpy', 'pandas'} & set(sys.modules)))")
    printed = subprocess.run([sys.executable, "-c", code], check=True, capture_output=True,
                             text=True).stdout
    assert printed == "[]\n"


def test_the_error_pickles():
    with pytest.raises(quirkrank.ConversionError) as raised:
        quirkrank.sorted(["1", "x2"])
    copy = pickle.loads(pickle.dumps(raised.value))
    assert (str(copy), copy.character, copy.item, copy.index) == (
        "'x' is not a valid integer value", "x", "x2", 1)


def case_named(name):
    return next(case for case in series_cases()["sorts"] if case["name"] == name)


@pytest.fixture
def albanian_collation():
    """LC_COLLATE set to sq_AL.UTF-8, as locale.setlocale() sets it, for one test."""
    before = locale.setlocale(locale.LC_COLLATE)
    locale.setlocale(locale.LC_COLLATE, "sq_AL.UTF-8")
    yield
    locale.setlocale(locale.LC_COLLATE, before)


def test_none_follows_the_current_lc_collate(albanian_collation):
    case = case_named("OneTwoThree")
    assert joined(quirkrank.sorted(case["items"])) == case["results"]["sq_AL.UTF-8"]
    assert quirkrank.series(" ".join(case["items"])) == case["results"]["sq_AL.UTF-8"]
    # A name orders by its own locale and leaves the process's as it was.
    assert joined(quirkrank.sorted(case["items"], locale="C")) == case["results"]["C"]
    assert locale.setlocale(locale.LC_COLLATE) == "sq_AL.UTF-8"


def test_a_name_leaves_the_process_locale():
    before = locale.setlocale(locale.LC_COLLATE)
    case = case_named("OneTwoThree")
    assert joined(quirkrank.sorted(case["items"], locale="sq_AL.UTF-8")) == \
        case["results"]["sq_AL.UTF-8"]
    assert locale.setlocale(locale.LC_COLLATE) == before
    assert joined(quirkrank.sorted(case["items"])) == case["results"][before]


@pytest.mark.parametrize("call", [
    lambda name: quirkrank.sorted(["1"], locale=name),
    lambda name: quirkrank.argsort(["1"], locale=name),
    lambda name: quirkrank.ranks(["1"], locale=name),
    lambda name: quirkrank.series("1", locale=name)])
@pytest.mark.parametrize("name, shown", [
    ("xx_XX.UTF-8", "xx_XX.UTF-8"), ("en_US.UTF-8\0", "en_US.UTF-8\\0"),
    ("en_US.UTF-8\udc80", "en_US.UTF-8\\udc80")])
def test_refuses_an_unknown_locale(call, name, shown):
    with pytest.raises(ValueError) as raised:
        call(name)
    assert str(raised.value) == f"unknown locale '{shown}' ('locale -a' lists those installed)"


def test_refuses_arguments_of_other_types():
    for call, message in [
            (lambda: quirkrank.sorted(["1"], locale=b"C"), "sorted() argument 'locale' must be str, not bytes"),
            (lambda: quirkrank.series(b"1"), "series() argument 'text' must be str, not bytes"),
            (lambda: quirkrank.split(None), "split() argument 'text' must be str, not NoneType")]:
        with pytest.raises(TypeError) as raised:
            call()
        assert str(raised.value) == message


def test_help_shows_every_function():
    text = pydoc.render_doc(quirkrank, renderer=pydoc.plaintext)
    for signature in ["sorted(items, *, locale=None)", "argsort(items, *, locale=None)",
                      "ranks(items, *, locale=None)", "series(text, *, locale=None)", "split(text)",
                      "class ConversionError(builtins.ValueError)"]:
        assert signature in text


def test_the_stubs_declare_every_name():
    stubs = pathlib.Path(quirkrank.__file__).with_name("__init__.pyi")
    declared = {node.name for node in ast.parse(stubs.read_text()).body
                if isinstance(node, (ast.FunctionDef, ast.ClassDef))}
    assert declared == set(quirkrank.__all__)
    assert stubs.with_name("py.typed").exists()
