// The items of a call as the engine reads them: a text for each, and what
// keeps those texts valid while the engine works without the interpreter's
// lock, whatever other threads do meanwhile.

#ifndef QUIRKRANK_PYTHON_ITEMS_H_
#define QUIRKRANK_PYTHON_ITEMS_H_

#include <Python.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "quirkrank/platform/buffer.h"

namespace quirkrank::python {

/// Raises in C++ what the interpreter has raised: throws
/// pybind11::error_already_set, which takes the interpreter's error.
[[noreturn]] void ThrowPythonError();

/// Texts that the module writes for items that hold none of their own, in
/// blocks that never move, so that a view of one stays valid as more are
/// added.
class TextStore {
 public:
  /// Keeps a copy of `text` and returns a view of it.
  std::string_view Add(std::string_view text);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  std::size_t left_ = 0;
};

/// The UTF-8 of the str `text`: its own, read in place, where it has one;
/// else, for a str that holds lone surrogates, which strict UTF-8 cannot
/// carry, a copy in `store` with each written as the three bytes of its code
/// point, which the engine refuses like any character that is no digit, and
/// `copied` set. Call it with the interpreter's lock held. Throws
/// pybind11::error_already_set for what else the encoding raises.
std::string_view Utf8Of(PyObject* text, TextStore& store, bool& copied);

/// The items of any iterable, each held by a reference of the call's own,
/// so that another thread that changes the iterable or drops its items while
/// the engine works frees no text that the engine reads.
class ObjectItems {
 public:
  /// Reads `items` with the interpreter's lock held. A str's text is its
  /// own UTF-8, read in place; an int's (not a bool's) its decimal digits,
  /// with the sign of a negative one; any other object's its str(), so that
  /// True, None or 1.5 fail as the texts "True", "None" and "1.5" would.
  /// Reading stops at the first item whose text, written here, the engine
  /// refuses (StoppedAtBadItem()): no later item can change the error.
  ///
  /// Throws pybind11::error_already_set for what the iteration or an item's
  /// str() raises, and TypeError for bytes, a bytearray or a memoryview,
  /// which hold no text.
  explicit ObjectItems(PyObject* items);
  ~ObjectItems();
  ObjectItems(const ObjectItems&) = delete;
  ObjectItems& operator=(const ObjectItems&) = delete;

  /// The items' texts, in order.
  [[nodiscard]] std::span<const std::string_view> Texts() const noexcept { return texts_; }

  /// Whether reading stopped at an item that the engine refuses, the last one read.
  [[nodiscard]] bool StoppedAtBadItem() const noexcept { return stoppedAtBadItem_; }

  /// The item at place `index` (a borrowed reference).
  [[nodiscard]] PyObject* Item(std::size_t index) const noexcept { return objects_[index]; }

  /// A new list of the items in `order`, a permutation of their places, to
  /// which the references pass. Call it once, with the lock held.
  [[nodiscard]] PyObject* TakeInOrder(std::span<const std::size_t> order);

 private:
  void Add(PyObject* item);
  std::string_view TextOf(PyObject* item, bool& check);

  std::vector<PyObject*> objects_;
  std::vector<std::string_view> texts_;
  TextStore written_;
  bool stoppedAtBadItem_ = false;
};

/// The items of a one-dimensional array of integers, read through its
/// buffer with no Python object made for any of them: each number's decimal
/// digits, written side by side without the interpreter's lock, on several
/// threads for a long array.
class IntegerArrayItems {
 public:
  /// Takes the buffer of `array` (with the lock held) when it is a
  /// one-dimensional array of integers of the machine's byte order; returns
  /// null for any other buffer, or none. Throws pybind11::error_already_set
  /// for a failure other than having no such buffer.
  static std::unique_ptr<IntegerArrayItems> Of(PyObject* array);

  /// Releases the buffer; with the lock held.
  ~IntegerArrayItems();
  IntegerArrayItems(const IntegerArrayItems&) = delete;
  IntegerArrayItems& operator=(const IntegerArrayItems&) = delete;

  /// Writes every number's digits; the lock need not be held. Throws
  /// std::bad_alloc.
  void Write();

  /// How many numbers the array holds.
  [[nodiscard]] std::size_t Size() const noexcept {
    return static_cast<std::size_t>(view_.shape[0]);
  }

  /// The items' texts, once written.
  [[nodiscard]] std::span<const std::string_view> Texts() const noexcept { return texts_; }

 private:
  IntegerArrayItems() = default;
  template <typename Number>
  void WriteAs();

  Py_buffer view_{};
  char kind_ = 0;  // 'i' for signed numbers, 'u' for unsigned ones
  platform::Buffer<std::string_view> texts_;
  platform::Buffer<char> digits_;
};

}  // namespace quirkrank::python

#endif  // QUIRKRANK_PYTHON_ITEMS_H_
