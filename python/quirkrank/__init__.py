"""Order whole numbers by how their digits read as English words.

quirkRank reads each item digit by digit as English words ("12" reads
"onetwo"), cuts every spelled form to the length of the shortest one, and
orders the items by those cut forms under a locale's collation, as bubble
passes that swap ties would: sorted(["1", "2", "3"]) is ["1", "3", "2"], by
" one", " thr" and " two".

    sorted(items)   the items in that order, the same objects, as a list
    argsort(items)  the places that put the items in that order
    ranks(items)    each item's place in that order: a key for pandas'
                    sort_values(key=quirkrank.ranks)
    series(text)    what quirkRank's result box shows for a series' text
    split(text)     the items of a series' text, as quirkRank cuts them

Items are str or int, in a list, any other iterable, a NumPy array or a
pandas Series. The functions take locale=, the name of a locale whose
collation orders the spelled forms ("en_US.UTF-8"), or None for the C
library's current LC_COLLATE, which locale.setlocale() sets. An item that
holds anything but the digits 0 to 9 raises ConversionError, a ValueError.
The engine works without the interpreter's lock: threads may call the module
at once, and other threads run meanwhile.
"""

from . import _quirkrank
from ._errors import ConversionError

__all__ = ["ConversionError", "argsort", "ranks", "series", "sorted", "split"]
__version__ = _quirkrank.__version__


def sorted(items, *, locale=None):
    """Return the items in quirkRank order, as a new list.

    The items are those of any iterable, as the built-in sorted() takes them,
    and come back as the same objects. A str is read as its text, an int as
    its decimal digits. Each is read digit by digit as English words ("12"
    reads "onetwo"), every spelled form is cut to the length of the shortest
    one (but to no more than 1000 letters), and the items are ordered by
    those cut forms under the locale's collation, as bubble passes that swap
    ties order them: sorted(["1", "10"]) is ["10", "1"].

    locale: the name of the locale whose collation orders the spelled forms,
        such as "en_US.UTF-8", used without changing the process's locale;
        None for the C library's current LC_COLLATE, the one that
        locale.setlocale() sets and locale.strcoll() compares by.

    Raises ConversionError, a ValueError, for the first item, in their order,
    that holds a character other than the digits 0 to 9: a sign, a letter, a
    space; a negative number, a bool, None, a float or any other object is
    read as its str(), and fails as that text would. Raises TypeError for
    bytes, which hold no text, and ValueError for a locale that is not
    installed.
    """
    return _quirkrank.sorted(items, locale)


def argsort(items, *, locale=None):
    """Return the places of the items in quirkRank order.

    Element k is the place, from 0, of the item that sorted() puts k-th, so
    that [items[i] for i in argsort(items)] is sorted(items). For a NumPy
    array, a pandas Series or an Index, the answer is a NumPy array of
    int64, which df.iloc[] takes: df.iloc[quirkrank.argsort(df["n"])]
    orders a frame by its column n. For anything else, a list of ints. An
    array of integers is read through its buffer, with no Python object made
    for any item.

    locale and the errors: as for sorted().
    """
    return _quirkrank.argsort(items, locale)


def ranks(items, *, locale=None):
    """Return each item's place in quirkRank order.

    Element i is where sorted() puts the i-th item, from 0: the inverse of
    argsort(). So df.sort_values("n", key=quirkrank.ranks) orders a pandas
    frame by its column n. For a pandas Series the answer is a Series of
    int64 with the same index and name; for a NumPy array or an Index, a
    NumPy array of int64; for anything else, a list of ints.

    locale and the errors: as for sorted().
    """
    return _quirkrank.ranks(items, locale)


def series(text, *, locale=None):
    """Return what quirkRank's result box shows for a series box's text.

    The text is rewritten with every space as a comma and cut into items as
    split() cuts it, and the items are ordered as sorted() orders them: the
    result is the ordered items, each followed by one space.
    series("1 2 3") is "1 3 2 ".

    locale: as for sorted().

    Raises ConversionError for the first item that holds a character other
    than the digits 0 to 9 (its item is that item's text, its index the
    item's place in split(text)), and ValueError for a locale that is not
    installed.
    """
    return _quirkrank.series(text, locale)


def split(text):
    """Return the items of a series box's text, as quirkRank's click cuts them.

    The text is rewritten with every space as a comma; then items are
    separated by commas and by blanks (codes 1 to 32), blanks around a
    separator are dropped, two commas in a row enclose an empty item, and a
    comma at the very end adds none. An item that begins with a double quote
    runs to the next quote that is not doubled, each doubled quote inside
    standing for one. A NUL character ends the text.
    split(" 5 , 6 ") is ["", "5", "", "", "6"].
    """
    return _quirkrank.split(text)


ConversionError.__module__ = __name__
