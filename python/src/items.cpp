#include "items.h"

#include <pybind11/pybind11.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#include "quirkrank/engine.h"
#include "quirkrank/platform/parallel.h"

namespace quirkrank::python {

namespace py = pybind11;

namespace {

// The texts written for items are kept in blocks of at least this size.
constexpr std::size_t kTextBlock = std::size_t{64} << 10;

// The fewest numbers of an array worth a thread of their own: writing a
// number's digits takes some nanoseconds, a thread's start some microseconds.
constexpr std::size_t kNumbersPerPiece = std::size_t{1} << 16;

}  // namespace

void ThrowPythonError() { throw py::error_already_set(); }

std::string_view Utf8Of(PyObject* text, TextStore& store, bool& copied) {
  Py_ssize_t size = 0;
  if (const char* utf8 = PyUnicode_AsUTF8AndSize(text, &size); utf8 != nullptr)
    return {utf8, static_cast<std::size_t>(size)};
  if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) ThrowPythonError();
  PyErr_Clear();
  const auto bytes =
      py::reinterpret_steal<py::object>(PyUnicode_AsEncodedString(text, "utf-8", "surrogatepass"));
  if (!bytes) ThrowPythonError();
  copied = true;
  return store.Add(
      {PyBytes_AS_STRING(bytes.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr()))});
}

std::string_view TextStore::Add(std::string_view text) {
  if (text.size() > left_) {
    const std::size_t size = std::max(kTextBlock, text.size());
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    next_ = blocks_.back().get();
    left_ = size;
  }
  std::copy(text.begin(), text.end(), next_);
  const std::string_view kept(next_, text.size());
  next_ += text.size();
  left_ -= text.size();
  return kept;
}

ObjectItems::ObjectItems(PyObject* items) {
  try {
    if (PyList_CheckExact(items) || PyTuple_CheckExact(items)) {
      const bool list = PyList_CheckExact(items);
      const auto size = [&] { return list ? PyList_GET_SIZE(items) : PyTuple_GET_SIZE(items); };
      objects_.reserve(static_cast<std::size_t>(size()));
      texts_.reserve(static_cast<std::size_t>(size()));
      // An item's str() may change the list: its length is read anew at
      // every step, as a list's own iterator does.
      for (Py_ssize_t index = 0; index < size() && !stoppedAtBadItem_; ++index) {
        PyObject* const item =
            list ? PyList_GET_ITEM(items, index) : PyTuple_GET_ITEM(items, index);
        objects_.push_back(item);
        Py_INCREF(item);
        Add(item);
      }
      return;
    }
    const auto iterator = py::reinterpret_steal<py::object>(PyObject_GetIter(items));
    if (!iterator) ThrowPythonError();
    const Py_ssize_t hint = PyObject_LengthHint(items, 0);
    if (hint < 0) ThrowPythonError();
    objects_.reserve(static_cast<std::size_t>(hint));
    texts_.reserve(static_cast<std::size_t>(hint));
    while (!stoppedAtBadItem_) {
      PyObject* const item = PyIter_Next(iterator.ptr());
      if (item == nullptr) {
        if (PyErr_Occurred() != nullptr) ThrowPythonError();
        break;
      }
      try {
        objects_.push_back(item);
      } catch (...) {
        Py_DECREF(item);
        throw;
      }
      Add(item);
    }
  } catch (...) {
    for (PyObject* const object : objects_) Py_DECREF(object);
    throw;
  }
}

ObjectItems::~ObjectItems() {
  for (PyObject* const object : objects_) Py_DECREF(object);
}

void ObjectItems::Add(PyObject* item) {
  bool check = false;
  texts_.push_back(TextOf(item, check));
  if (!check) return;
  // A text written here, but for a non-negative int's digits, is checked at
  // once, by the engine's own rule: the first bad one ends the reading, and
  // the engine then names the first bad character among the items read.
  try {
    (void)CompareLengthOf(std::span(&texts_.back(), 1));
  } catch (const EConvertError&) {
    stoppedAtBadItem_ = true;
  }
}

std::string_view ObjectItems::TextOf(PyObject* item, bool& check) {
  if (PyUnicode_Check(item)) return Utf8Of(item, written_, check);
  if (PyLong_Check(item) && !PyBool_Check(item)) {
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(item, &overflow);
    if (value == -1 && PyErr_Occurred() != nullptr) ThrowPythonError();
    // Only a negative number's text, by its sign, can fail: a non-negative
    // one's digits are not checked again (one beyond 64 bits reads as -1).
    check = value < 0;
    if (overflow == 0) {
      char digits[std::numeric_limits<long long>::digits10 + 2];
      const char* const end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
      return written_.Add({digits, static_cast<std::size_t>(end - digits)});
    }
    // A negative number's first character, its sign, is the one the engine
    // names; its digits, which would cost a conversion, are never read.
    if (overflow < 0) return written_.Add("-");
    // A number beyond 64 bits: the interpreter's own decimal digits, within
    // its limit on their count (sys.set_int_max_str_digits).
  } else if (PyBytes_Check(item) || PyByteArray_Check(item) || PyMemoryView_Check(item)) {
    PyErr_Format(PyExc_TypeError,
                 "item %zu is a %s object, which holds bytes rather than text: decode it first",
                 objects_.size() - 1, Py_TYPE(item)->tp_name);
    ThrowPythonError();
  }
  check = true;
  const auto text = py::reinterpret_steal<py::object>(PyObject_Str(item));
  if (!text) ThrowPythonError();
  bool copied = false;
  const std::string_view utf8 = Utf8Of(text.ptr(), written_, copied);
  // The str() goes with this call; its text stays.
  return copied ? utf8 : written_.Add(utf8);
}

PyObject* ObjectItems::TakeInOrder(std::span<const std::size_t> order) {
  PyObject* const list = PyList_New(static_cast<Py_ssize_t>(order.size()));
  if (list == nullptr) ThrowPythonError();
  for (std::size_t place = 0; place < order.size(); ++place)
    PyList_SET_ITEM(list, static_cast<Py_ssize_t>(place), objects_[order[place]]);
  objects_.clear();
  return list;
}

std::unique_ptr<IntegerArrayItems> IntegerArrayItems::Of(PyObject* array) {
  std::unique_ptr<IntegerArrayItems> items(new IntegerArrayItems);
  if (PyObject_GetBuffer(array, &items->view_, PyBUF_RECORDS_RO) != 0) {
    // No buffer, or none that describes its items (NumPy gives none for
    // dates, for one): the items are read as objects.
    if (!PyErr_ExceptionMatches(PyExc_BufferError) && !PyErr_ExceptionMatches(PyExc_TypeError) &&
        !PyErr_ExceptionMatches(PyExc_ValueError))
      ThrowPythonError();
    PyErr_Clear();
    items->view_.obj = nullptr;
    return nullptr;
  }
  const Py_buffer& view = items->view_;
  std::string_view format = view.format != nullptr ? view.format : "B";
  // Native sizes and order ('@'), or standard sizes in the native order:
  // the item's size is read from the buffer either way.
  constexpr char kNativeOrder = std::endian::native == std::endian::little ? '<' : '>';
  if (!format.empty() && (format[0] == '@' || format[0] == '=' || format[0] == kNativeOrder))
    format.remove_prefix(1);
  if (view.ndim != 1 || format.size() != 1 ||
      (view.itemsize != 1 && view.itemsize != 2 && view.itemsize != 4 && view.itemsize != 8))
    return nullptr;
  if (std::string_view("bhilqn").find(format[0]) != std::string_view::npos) {
    items->kind_ = 'i';
  } else if (std::string_view("BHILQN").find(format[0]) != std::string_view::npos) {
    items->kind_ = 'u';
  } else {
    return nullptr;
  }
  return items;
}

IntegerArrayItems::~IntegerArrayItems() {
  if (view_.obj != nullptr) PyBuffer_Release(&view_);
}

void IntegerArrayItems::Write() {
  const bool isSigned = kind_ == 'i';
  switch (view_.itemsize) {
    case 1:
      return isSigned ? WriteAs<std::int8_t>() : WriteAs<std::uint8_t>();
    case 2:
      return isSigned ? WriteAs<std::int16_t>() : WriteAs<std::uint16_t>();
    case 4:
      return isSigned ? WriteAs<std::int32_t>() : WriteAs<std::uint32_t>();
    default:
      return isSigned ? WriteAs<std::int64_t>() : WriteAs<std::uint64_t>();
  }
}

template <typename Number>
void IntegerArrayItems::WriteAs() {
  const auto count = static_cast<std::size_t>(view_.shape[0]);
  const Py_ssize_t stride = view_.strides[0];
  const char* const numbers = static_cast<const char*>(view_.buf);
  // The digits and, for a negative number, its sign.
  constexpr std::size_t kLongest = std::numeric_limits<Number>::digits10 + 2;
  texts_.resize(count);
  // Each piece writes its numbers side by side from where its first number
  // would stand if every number were of the longest length, in one block
  // that asks for huge pages: only as many of its pages are touched as the
  // digits reach.
  digits_.resize(count * kLongest);
  platform::ForEachPiece(count, kNumbersPerPiece, [&](std::size_t begin, std::size_t end) {
    char* next = digits_.data() + begin * kLongest;
    for (std::size_t index = begin; index < end; ++index) {
      Number number;
      std::memcpy(&number, numbers + static_cast<Py_ssize_t>(index) * stride, sizeof number);
      char* const last = std::to_chars(next, next + kLongest, number).ptr;
      texts_[index] = {next, static_cast<std::size_t>(last - next)};
      next = last;
    }
  });
}

}  // namespace quirkrank::python
