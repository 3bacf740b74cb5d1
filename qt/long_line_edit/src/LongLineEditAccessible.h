// What screen readers see of a LongLineEdit: an editable text, named by its
// buddy label, whose text, caret and selection they read and set.

#ifndef QUIRKRANK_LONG_LINE_EDIT_LONGLINEEDITACCESSIBLE_H_
#define QUIRKRANK_LONG_LINE_EDIT_LONGLINEEDITACCESSIBLE_H_

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPoint>
#include <QRect>
#include <QString>

class QObject;

namespace quirkrank {

class LongLineEdit;

/// The accessible interface of a LongLineEdit, as Qt gives its own line edit:
/// the role EditableText, the text, caret and selection interface and the
/// editable-text interface. Positions count UTF-16 code units, as the box's.
class LongLineEditAccessible : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface {
 public:
  /// Takes the box, which must outlive the interface (Qt sees to that).
  explicit LongLineEditAccessible(LongLineEdit* box);

  [[nodiscard]] void* interface_cast(QAccessible::InterfaceType type) override;
  [[nodiscard]] QString text(QAccessible::Text type) const override;
  void setText(QAccessible::Text type, const QString& text) override;
  [[nodiscard]] QAccessible::State state() const override;

  // QAccessibleTextInterface
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  [[nodiscard]] int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  [[nodiscard]] int cursorPosition() const override;
  void setCursorPosition(int position) override;
  [[nodiscard]] QString text(int startOffset, int endOffset) const override;
  [[nodiscard]] QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const override;
  [[nodiscard]] QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const override;
  [[nodiscard]] QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                     int* startOffset, int* endOffset) const override;
  [[nodiscard]] int characterCount() const override;
  [[nodiscard]] QRect characterRect(int offset) const override;
  [[nodiscard]] int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  [[nodiscard]] QString attributes(int offset, int* startOffset, int* endOffset) const override;

  // QAccessibleEditableTextInterface
  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int startOffset, int endOffset, const QString& text) override;

 private:
  [[nodiscard]] LongLineEdit* box() const;

  // One of Qt's searches of the text around an offset, run on the box's text
  // near `offset` only, its offsets counted from the start of the whole text.
  using Search = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*,
                                                       int*) const;
  [[nodiscard]] QString SearchNear(Search search, int offset,
                                   QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                   int* endOffset) const;
};

/// The accessibility factory's part for the box: the interface of a
/// LongLineEdit, else null. For QAccessible::installFactory(); Qt owns what
/// it returns.
[[nodiscard]] QAccessibleInterface* AccessibleLongLineEdit(const QString& className,
                                                           QObject* object);

}  // namespace quirkrank

#endif  // QUIRKRANK_LONG_LINE_EDIT_LONGLINEEDITACCESSIBLE_H_
