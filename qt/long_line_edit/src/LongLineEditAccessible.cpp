/*
 * Answers assistive technology's questions about one LongLineEdit by passing them on to the
 * widget, so no text, caret or selection is kept here. Reads fetch the box's current text, and
 * edits end in its replaceText(). Searches by character, word or sentence run Qt's own algorithm
 * on a short window around the offset and then shift the result back to whole-text positions;
 * other boundary types run it on the whole text. Geometry is converted between screen and widget
 * coordinates on the way. A factory function at the end creates the interface for Qt.
 */
#include "LongLineEditAccessible.h"

#include <QObject>
#include <QStringView>
#include <QtGlobal>

#include "LongLineEdit.h"

namespace quirkrank {
namespace {

// Characters, words and sentences are looked up in this much text on either
// side of the offset, never in megabytes.
constexpr int kBoundaryWindow = 2048;

// A stretch of the box's text, for Qt's own search of text boundaries, which
// reads the whole text that it is given.
class TextWindow final : public QAccessibleTextInterface {
 public:
  // Keeps a view, not a copy, so the string behind `text` must outlive the window. Needs 0 <=
  // start <= end <= text.size().
  TextWindow(QStringView text, int start, int end) : text_(text.sliced(start, end - start)) {}

  // The interface's pure virtual methods must all be defined, but Qt's boundary searches read only
  // text() and characterCount(); the others give neutral answers.
  void selection(int, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
  }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int startOffset, int endOffset) const override {
    return text_.sliced(startOffset, endOffset - startOffset).toString();
  }
  int characterCount() const override { return static_cast<int>(text_.size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    return {};
  }

 private:
  QStringView text_;
};

// These boundaries can be looked for close to the offset. A line or paragraph may span the whole
// text, so those types are left to the search of the full text.
bool IsLocal(QAccessible::TextBoundaryType type) {
  return type == QAccessible::CharBoundary || type == QAccessible::WordBoundary ||
         type == QAccessible::SentenceBoundary;
}

}  // namespace

LongLineEditAccessible::LongLineEditAccessible(LongLineEdit* box)
    : QAccessibleWidget(box, QAccessible::EditableText) {}

// The cast holds because the constructor accepts nothing but a LongLineEdit.
LongLineEdit* LongLineEditAccessible::box() const { return static_cast<LongLineEdit*>(widget()); }

void* LongLineEditAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The result travels as void*, and each base class sits at its own address within the object, so
  // the cast to the requested base must come before the conversion.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface) {
    return static_cast<QAccessibleEditableTextInterface*>(this);
  }
  return QAccessibleWidget::interface_cast(type);
}

QString LongLineEditAccessible::text(QAccessible::Text type) const {
  if (type == QAccessible::Value) return box()->text();
  return QAccessibleWidget::text(type);
}

void LongLineEditAccessible::setText(QAccessible::Text type, const QString& text) {
  if (type == QAccessible::Value) {
    replaceText(0, characterCount(), text);
  } else {
    QAccessibleWidget::setText(type, text);
  }
}

QAccessible::State LongLineEditAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.editable = true;
  state.selectableText = true;
  return state;
}

void LongLineEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  // At most one selection exists, at index 0; another index, or no selection, leaves the empty
  // range 0 to 0.
  if (selectionIndex != 0 || !box()->hasSelectedText()) return;
  *startOffset = box()->selectionStart();
  *endOffset = *startOffset + box()->selectionLength();
}

int LongLineEditAccessible::selectionCount() const { return box()->hasSelectedText() ? 1 : 0; }

// With a single selection to offer, adding one replaces whatever was selected.
void LongLineEditAccessible::addSelection(int startOffset, int endOffset) {
  setSelection(0, startOffset, endOffset);
}

void LongLineEditAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) box()->deselect();
}

void LongLineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  // The box takes a start and a length: offsets 3 and 8 become setSelection(3, 5).
  if (selectionIndex == 0) box()->setSelection(startOffset, endOffset - startOffset);
}

int LongLineEditAccessible::cursorPosition() const { return box()->cursorPosition(); }

void LongLineEditAccessible::setCursorPosition(int position) { box()->setCursorPosition(position); }

QString LongLineEditAccessible::text(int startOffset, int endOffset) const {
  const QString whole = box()->text();
  const int size = static_cast<int>(whole.size());
  // The start is clamped first, since it is the lower bound for the end. A negative end means the
  // end of the text. With 10 characters, (4, -1) gives 4 to 10, and (8, 3) gives the empty range
  // at 8.
  startOffset = qBound(0, startOffset, size);
  endOffset = endOffset < 0 ? size : qBound(startOffset, endOffset, size);
  return whole.sliced(startOffset, endOffset - startOffset);
}

int LongLineEditAccessible::characterCount() const {
  return static_cast<int>(box()->text().size());
}

QString LongLineEditAccessible::SearchNear(Search search, int offset,
                                           QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
  // This string must stay alive until the search is done, because the window only views it.
  const QString whole = box()->text();
  // For offset 10000 in a long text the window runs from 7952 to 12048 and the search is asked
  // about 2048. A word found at 2045 to 2050 is reported as 9997 to 10002.
  const int start = qMax(0, offset - kBoundaryWindow);
  const int end = qMin(static_cast<int>(whole.size()), offset + kBoundaryWindow);
  const TextWindow window(whole, start, end);
  // The call is virtual, but TextWindow overrides none of the three searches, so Qt's base version
  // runs on the window instead of coming back to this class.
  const QString found = (window.*search)(offset - start, boundaryType, startOffset, endOffset);
  *startOffset += start;
  *endOffset += start;
  return found;
}

QString LongLineEditAccessible::textBeforeOffset(int offset,
                                                 QAccessible::TextBoundaryType boundaryType,
                                                 int* startOffset, int* endOffset) const {
  // Here -2 stands for the caret. It is resolved before anything else because the window is placed
  // around the real offset.
  if (offset == -2) offset = cursorPosition();
  if (!IsLocal(boundaryType)) {
    // The qualified name calls Qt's version directly; an unqualified call would recurse.
    return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
  }
  return SearchNear(&QAccessibleTextInterface::textBeforeOffset, offset, boundaryType, startOffset,
                    endOffset);
}

QString LongLineEditAccessible::textAfterOffset(int offset,
                                                QAccessible::TextBoundaryType boundaryType,
                                                int* startOffset, int* endOffset) const {
  if (offset == -2) offset = cursorPosition();
  if (!IsLocal(boundaryType)) {
    return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
  }
  return SearchNear(&QAccessibleTextInterface::textAfterOffset, offset, boundaryType, startOffset,
                    endOffset);
}

QString LongLineEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const {
  if (offset == -2) offset = cursorPosition();
  if (!IsLocal(boundaryType)) {
    return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
  }
  return SearchNear(&QAccessibleTextInterface::textAtOffset, offset, boundaryType, startOffset,
                    endOffset);
}

QRect LongLineEditAccessible::characterRect(int offset) const {
  QRect rect = box()->characterRect(offset);
  // The box gives a null rectangle for a character it cannot place, such as one before the first
  // that shows. It is returned unmoved, so that it does not pick up the box's screen position.
  if (rect.isNull()) return rect;
  return rect.translated(box()->mapToGlobal(QPoint(0, 0)));
}

int LongLineEditAccessible::offsetAtPoint(const QPoint& point) const {
  const QPoint local = box()->mapFromGlobal(point);
  // cursorPositionAt() looks only at x and finds a position even beyond the edges, so points
  // outside the box are turned away first.
  if (!box()->rect().contains(local)) return -1;
  return box()->cursorPositionAt(local);
}

// The view follows the caret, so this scrolls by moving it. The start comes last, which is where
// the caret stays.
void LongLineEditAccessible::scrollToSubstring(int startIndex, int endIndex) {
  box()->setCursorPosition(endIndex);
  box()->setCursorPosition(startIndex);
}

QString LongLineEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  // The box has no text attributes.
  *startOffset = *endOffset = offset;
  return {};
}

void LongLineEditAccessible::deleteText(int startOffset, int endOffset) {
  box()->replaceText(startOffset, endOffset, QString());
}

// An insertion replaces the empty range at `offset`, so it takes the same path through the box as
// the other edits.
void LongLineEditAccessible::insertText(int offset, const QString& text) {
  box()->replaceText(offset, offset, text);
}

void LongLineEditAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
  box()->replaceText(startOffset, endOffset, text);
}

QAccessibleInterface* AccessibleLongLineEdit([[maybe_unused]] const QString& className,
                                             QObject* object) {
  // The object's type decides, not the class name, so subclasses of LongLineEdit are served too. A
  // null object also gives null, which tells Qt that this factory has no interface for it.
  auto* box = qobject_cast<LongLineEdit*>(object);
  if (box == nullptr) return nullptr;
  return new LongLineEditAccessible(box);
}

}  // namespace quirkrank
