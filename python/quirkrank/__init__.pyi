from collections.abc import Iterable
from typing import Any, TypeVar, overload

import numpy
import numpy.typing
import pandas

__version__: str

_T = TypeVar("_T")

class ConversionError(ValueError):
    character: str
    item: object
    index: int
    def __init__(self, message: str, character: str, item: object, index: int) -> None: ...

def sorted(items: Iterable[_T], *, locale: str | None = None) -> list[_T]: ...
@overload
def argsort(
    items: numpy.ndarray[Any, Any] | pandas.Series[Any] | pandas.Index[Any],
    *,
    locale: str | None = None,
) -> numpy.typing.NDArray[numpy.int64]: ...
@overload
def argsort(items: Iterable[object], *, locale: str | None = None) -> list[int]: ...
@overload
def ranks(items: pandas.Series[Any], *, locale: str | None = None) -> pandas.Series[int]: ...
@overload
def ranks(
    items: numpy.ndarray[Any, Any] | pandas.Index[Any], *, locale: str | None = None
) -> numpy.typing.NDArray[numpy.int64]: ...
@overload
def ranks(items: Iterable[object], *, locale: str | None = None) -> list[int]: ...
def series(text: str, *, locale: str | None = None) -> str: ...
def split(text: str) -> list[str]: ...
