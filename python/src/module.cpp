// quirkrank._quirkrank: the engine for Python. The functions read their
// items with the interpreter's lock held, order them without it, and give
// the answer back with it again.

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "collations.h"
#include "items.h"
#include "quirkrank/engine.h"
#include "quirkrank/frontend.h"
#include "quirkrank/platform/buffer.h"
#include "quirkrank/platform/parallel.h"

namespace py = pybind11;

namespace quirkrank::python {
namespace {

// The fewest places worth a thread of their own when the ranks are written.
constexpr std::size_t kPlacesPerPiece = std::size_t{1} << 18;

// What a function answers with: the items in order, their places in that
// order, or each item's place in it.
enum class Answer { kItems, kPositions, kRanks };

// quirkrank.ConversionError, which quirkrank/_errors.py defines; kept for
// the life of the process, as the module is never unloaded.
PyObject* conversionError = nullptr;

// A module already imported, or none: the module never imports NumPy or
// pandas itself, so that using it without them costs nothing.
py::object Imported(const char* name) {
  return py::reinterpret_steal<py::object>(PyImport_GetModule(py::str(name).ptr()));
}

bool IsInstance(py::handle object, const py::object& module, const char* type) {
  return module && py::isinstance(object, module.attr(type));
}

py::str Decoded(std::string_view text, const char* errors) {
  PyObject* const decoded =
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), errors);
  if (decoded == nullptr) ThrowPythonError();
  return py::reinterpret_steal<py::str>(decoded);
}

// Raises quirkrank.ConversionError for `error`, of the item `item`, whose
// text the engine read as `text`.
[[noreturn]] void RaiseConversionError(const EConvertError& error, py::handle item,
                                       std::string_view text) {
  py::object character;
  py::object message;
  if (PyObject* const decoded = PyUnicode_DecodeUTF8(
          error.character().data(), static_cast<Py_ssize_t>(error.character().size()), "strict")) {
    character = py::reinterpret_steal<py::object>(decoded);
    message = Decoded(error.what(), "strict");
  } else {
    // The engine names one byte of a lone surrogate, which a str holds as
    // one character: the item's first character that is no digit, whose
    // message the engine writes from its three bytes.
    PyErr_Clear();
    const py::str characters = Decoded(text, "surrogatepass");
    const Py_ssize_t length = PyUnicode_GET_LENGTH(characters.ptr());
    Py_ssize_t at = 0;
    while (at < length && PyUnicode_READ_CHAR(characters.ptr(), at) >= '0' &&
           PyUnicode_READ_CHAR(characters.ptr(), at) <= '9')
      ++at;
    character = py::reinterpret_steal<py::object>(
        PyUnicode_Substring(characters.ptr(), at, std::min(at + 1, length)));
    if (!character) ThrowPythonError();
    TextStore store;
    bool copied = false;
    message = Decoded(EConvertError(Utf8Of(character.ptr(), store, copied), error.item()).what(),
                      "surrogatepass");
  }
  const py::object raised =
      py::reinterpret_borrow<py::object>(conversionError)(message, character, item, error.item());
  PyErr_SetObject(conversionError, raised.ptr());
  ThrowPythonError();
}

// `argument` of `function` as a str, or TypeError, worded as Python's own
// functions word it.
py::str StrArgument(py::handle argument, const char* function, const char* name) {
  if (!PyUnicode_Check(argument.ptr()))
    throw py::type_error(std::string(function) + "() argument '" + name + "' must be str, not " +
                         Py_TYPE(argument.ptr())->tp_name);
  return py::reinterpret_borrow<py::str>(argument);
}

// A str's UTF-8, as a string of the call's own.
std::string Utf8Copy(const py::str& text) {
  TextStore store;
  bool copied = false;
  return std::string(Utf8Of(text.ptr(), store, copied));
}

// The name of the locale whose collation `function` orders by: the one
// given, or for None the C library's current LC_COLLATE, read with the lock
// held.
std::string CollationNameOf(py::handle locale, const char* function) {
  if (locale.is_none()) return CurrentCollationName();
  const py::str name = StrArgument(locale, function, "locale");
  TextStore store;
  bool copied = false;
  const std::string utf8(Utf8Of(name.ptr(), store, copied));
  if (copied) {
    // A lone surrogate names no locale; the message shows it as Python writes it.
    const auto escaped = py::reinterpret_steal<py::object>(
        PyUnicode_AsEncodedString(name.ptr(), "utf-8", "backslashreplace"));
    if (!escaped) ThrowPythonError();
    throw UnknownLocale(PyBytes_AS_STRING(escaped.ptr()));
  }
  return utf8;
}

// The items of a call, in whichever form they come: an array of integers
// read through its buffer, or objects of any iterable.
class CallItems {
 public:
  CallItems(py::handle items, Answer answer) {
    values_ = py::reinterpret_borrow<py::object>(items);
    // A pandas Series or Index is ordered by its values; sorted() takes its
    // items as iterating it gives them, as the built-in sorted() does.
    const py::object pandas = Imported("pandas");
    if (answer != Answer::kItems) {
      if (IsInstance(items, pandas, "Series")) series_ = values_;
      if (series_ || IsInstance(items, pandas, "Index")) values_ = values_.attr("to_numpy")();
    }
    const py::object numpy = Imported("numpy");
    array_ = IsInstance(values_, numpy, "ndarray");
    if (array_) {
      const auto dimensions = values_.attr("ndim").cast<int>();
      if (dimensions != 1)
        throw py::value_error(
            "quirkrank orders the items of a one-dimensional array, not of an "
            "array of " +
            std::to_string(dimensions) + " dimensions");
      numbers_ = IntegerArrayItems::Of(values_.ptr());
    }
    if (!numbers_) objects_.emplace(values_.ptr());
  }

  // Whether the items came as a NumPy array, or a pandas Series or Index.
  [[nodiscard]] bool FromArray() const noexcept { return array_; }

  // The Series the items came as, or none.
  [[nodiscard]] const py::object& Series() const noexcept { return series_; }

  // How many items there are.
  [[nodiscard]] std::size_t Size() const noexcept {
    return numbers_ ? numbers_->Size() : objects_->Texts().size();
  }

  // Writes the items' order into `order`, as OrderSeriesInto() does;
  // without the lock.
  void Order(const std::string& collationName, std::span<std::size_t> order) {
    if (numbers_) numbers_->Write();
    const std::span<const std::string_view> texts = Texts();
    if (objects_ && objects_->StoppedAtBadItem()) {
      // The last item read is refused: the engine names the first bad one.
      (void)CompareLengthOf(texts);
      throw std::logic_error("the engine accepted an item it had refused");
    }
    OrderSeriesInto(texts, order,
                    SortOptions{CollationNamed(collationName), CollationUse::kCheapest});
  }

  // Raises the ConversionError of `error` for these items.
  [[noreturn]] void Raise(const EConvertError& error) const {
    py::object item;
    if (numbers_) {
      item = py::reinterpret_steal<py::object>(
          PySequence_GetItem(values_.ptr(), static_cast<Py_ssize_t>(error.item())));
      if (!item) ThrowPythonError();
    } else {
      item = py::reinterpret_borrow<py::object>(objects_->Item(error.item()));
    }
    RaiseConversionError(error, item, Texts()[error.item()]);
  }

  // The items in `order`, as a new list.
  [[nodiscard]] py::list InOrder(std::span<const std::size_t> order) {
    if (objects_) return py::reinterpret_steal<py::list>(objects_->TakeInOrder(order));
    py::list ordered(order.size());
    for (std::size_t place = 0; place < order.size(); ++place) {
      PyObject* const item =
          PySequence_GetItem(values_.ptr(), static_cast<Py_ssize_t>(order[place]));
      if (item == nullptr) ThrowPythonError();
      PyList_SET_ITEM(ordered.ptr(), static_cast<Py_ssize_t>(place), item);
    }
    return ordered;
  }

 private:
  [[nodiscard]] std::span<const std::string_view> Texts() const noexcept {
    return numbers_ ? numbers_->Texts() : objects_->Texts();
  }

  py::object values_;
  py::object series_;
  bool array_ = false;
  std::unique_ptr<IntegerArrayItems> numbers_;
  std::optional<ObjectItems> objects_;
};

// A new NumPy array of `count` int64, and where its numbers lie, as the
// places that the engine writes (the two types differ only in their sign).
std::pair<py::object, std::span<std::size_t>> NewPlacesArray(std::size_t count) {
  static_assert(sizeof(std::size_t) == sizeof(std::int64_t));
  const py::object numpy = Imported("numpy");
  py::object array = numpy.attr("empty")(count, py::arg("dtype") = numpy.attr("int64"));
  Py_buffer view;
  if (PyObject_GetBuffer(array.ptr(), &view, PyBUF_WRITABLE | PyBUF_C_CONTIGUOUS) != 0)
    ThrowPythonError();
  auto* const places = static_cast<std::size_t*>(view.buf);
  // The array holds its memory for as long as it lives.
  PyBuffer_Release(&view);
  return {std::move(array), std::span(places, count)};
}

// What argsort() and ranks() answer with: the places as a list of ints, or,
// for items that came as an array, as a NumPy array of int64 (a Series of
// them with the items' index for ranks() of a Series).
py::object Places(Answer answer, const std::string& collationName, py::handle items) {
  CallItems call(items, answer);
  const bool ranks = answer == Answer::kRanks;
  // The positions of an array go straight into the NumPy array that is the
  // answer; the rest is ordered into memory of the call's own first.
  py::object array;
  std::span<std::size_t> answerPlaces;
  if (call.FromArray()) std::tie(array, answerPlaces) = NewPlacesArray(call.Size());
  platform::Buffer<std::size_t> buffer;
  std::span<std::size_t> order = answerPlaces;
  try {
    const py::gil_scoped_release unlocked;
    if (!call.FromArray() || ranks) {
      buffer.resize(call.Size());
      order = buffer;
    }
    call.Order(collationName, order);
    if (call.FromArray() && ranks) {
      // Element order[k] of the ranks is k.
      platform::ForEachPiece(order.size(), kPlacesPerPiece,
                             [&](std::size_t begin, std::size_t end) {
                               for (std::size_t place = begin; place < end; ++place)
                                 answerPlaces[order[place]] = place;
                             });
    }
  } catch (const EConvertError& error) {
    call.Raise(error);
  }
  if (!call.FromArray()) {
    py::list places(order.size());
    for (std::size_t place = 0; place < order.size(); ++place) {
      PyObject* const number = PyLong_FromSize_t(ranks ? place : order[place]);
      if (number == nullptr) ThrowPythonError();
      PyList_SET_ITEM(places.ptr(), static_cast<Py_ssize_t>(ranks ? order[place] : place), number);
    }
    return places;
  }
  if (ranks && call.Series()) {
    const py::object& series = call.Series();
    return Imported("pandas").attr("Series")(array, py::arg("index") = series.attr("index"),
                                             py::arg("name") = series.attr("name"),
                                             py::arg("copy") = false);
  }
  return array;
}

py::list Sorted(py::handle items, py::handle locale) {
  const std::string collationName = CollationNameOf(locale, "sorted");
  CallItems call(items, Answer::kItems);
  platform::Buffer<std::size_t> order;
  try {
    const py::gil_scoped_release unlocked;
    order.resize(call.Size());
    call.Order(collationName, order);
  } catch (const EConvertError& error) {
    call.Raise(error);
  }
  return call.InOrder(order);
}

py::object Argsort(py::handle items, py::handle locale) {
  return Places(Answer::kPositions, CollationNameOf(locale, "argsort"), items);
}

py::object Ranks(py::handle items, py::handle locale) {
  return Places(Answer::kRanks, CollationNameOf(locale, "ranks"), items);
}

py::str Series(py::handle text, py::handle locale) {
  frontend::TextBoxes boxes(Utf8Copy(StrArgument(text, "series", "text")));
  const std::string collationName = CollationNameOf(locale, "series");
  std::string failedItem;
  try {
    const py::gil_scoped_release unlocked;
    const std::locale collation = CollationNamed(collationName);
    frontend::ApplyQuirkRank(boxes, [&](std::span<const std::string> items) {
      try {
        return SortSeries(items, SortOptions{collation, CollationUse::kCheapest});
      } catch (const EConvertError& error) {
        failedItem = items[error.item()];
        throw;
      }
    });
  } catch (const EConvertError& error) {
    RaiseConversionError(error, Decoded(failedItem, "surrogatepass"), failedItem);
  }
  return Decoded(boxes.ResultText(), "strict");
}

py::list Split(py::handle text) {
  frontend::TextBoxes boxes(Utf8Copy(StrArgument(text, "split", "text")));
  std::vector<std::string> cut;
  {
    const py::gil_scoped_release unlocked;
    frontend::ApplyQuirkRank(boxes, [&](std::span<const std::string> items) {
      cut.assign(items.begin(), items.end());
      return std::string();
    });
  }
  py::list items(cut.size());
  for (std::size_t index = 0; index < cut.size(); ++index)
    PyList_SET_ITEM(items.ptr(), static_cast<Py_ssize_t>(index),
                    Decoded(cut[index], "surrogatepass").release().ptr());
  return items;
}

}  // namespace
}  // namespace quirkrank::python

PYBIND11_MODULE(_quirkrank, module) {
  using namespace quirkrank::python;
  module.doc() = "The compiled engine of the package quirkrank, whose functions call it.";
  module.attr("__version__") = QUIRKRANK_VERSION;

  const py::object errors = py::module_::import("quirkrank._errors");
  conversionError = py::object(errors.attr("ConversionError")).release().ptr();

  // The package's functions, which hold their documentation, call these.
  module.def("sorted", &Sorted, "The work of quirkrank.sorted().", py::arg("items"),
             py::arg("locale"));
  module.def("argsort", &Argsort, "The work of quirkrank.argsort().", py::arg("items"),
             py::arg("locale"));
  module.def("ranks", &Ranks, "The work of quirkrank.ranks().", py::arg("items"),
             py::arg("locale"));
  module.def("series", &Series, "The work of quirkrank.series().", py::arg("text"),
             py::arg("locale"));
  module.def("split", &Split, "The work of quirkrank.split().", py::arg("text"));
}
