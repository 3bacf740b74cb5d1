// A single-line edit box that stays quick on texts of megabytes.
//
// Qt's line edit lays out its whole text after every change and itemizes,
// measures and draws the whole line on every repaint, whatever part of it
// shows, so that its answers grow with the text (docs/window.md has the
// figures). This box holds its text in a LineEditModel and lays out only the
// characters that show, and those near the caret. It looks and behaves as
// Qt's line edit does: the style's frame and colours, the caret, selection
// with keys and mouse, the clipboard and X11's primary selection, undo, the
// context menu, input methods and what screen readers see.
//
// The box is a component of its own: it knows nothing of the program that
// uses it, which hands it a failure handler (setFailureHandler()).

#ifndef QUIRKRANK_LONG_LINE_EDIT_LONGLINEEDIT_H_
#define QUIRKRANK_LONG_LINE_EDIT_LONGLINEEDIT_H_

#include <QBasicTimer>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QVariant>
#include <QWidget>
#include <QtGlobal>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "LineEditModel.h"

class QContextMenuEvent;
class QEvent;
class QFocusEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QPaintEvent;
class QResizeEvent;
class QTimerEvent;

namespace quirkrank {

/// An editable single-line box for texts of any length, left to right.
///
/// The text is kept whole; control characters such as line breaks stay in it
/// and show as spaces, as in Qt's line edit. The caret blinks at the
/// application's cursor flash time (QStyleHints::cursorFlashTime(), 0 for a
/// steady caret), except that it stays steady while the box holds more than
/// kSteadyCaretLength characters; that rule is the box's own and changes
/// nothing for any other widget.
class LongLineEdit : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)
  Q_PROPERTY(int cursorPosition READ cursorPosition WRITE setCursorPosition)
  Q_PROPERTY(QString selectedText READ selectedText)
  Q_PROPERTY(bool undoAvailable READ isUndoAvailable)
  Q_PROPERTY(bool redoAvailable READ isRedoAvailable)

 public:
  /// Texts up to this many characters keep a blinking caret.
  static constexpr qsizetype kSteadyCaretLength = 16384;

  /// What the box calls with a failure that ends one of its actions (as a
  /// paste too large to hold), since nothing may unwind through Qt's frames.
  /// It must not throw; what it throws is dropped with a warning.
  using FailureHandler = std::function<void(const std::exception_ptr&)>;

  /// Makes an empty box; takes the parent widget (may be null).
  explicit LongLineEdit(QWidget* parent = nullptr);
  ~LongLineEdit() override;

  /// Sets what the box calls with its failures. Without one, or with an
  /// empty one, a failure's message goes to Qt's warning output.
  void setFailureHandler(FailureHandler handler);

  /// Whether the caret blinks now: the box has the focus, the application's
  /// flash time lets carets blink, and the text is not longer than
  /// kSteadyCaretLength.
  [[nodiscard]] bool isCaretBlinking() const;

  /// The whole text. Never throws.
  [[nodiscard]] QString text() const;

  /// Replaces the whole text, puts the caret at its end and clears the
  /// selection and the undo history. Emits textChanged() when it differs.
  void setText(const QString& text);

  /// Empties the box, as setText() with an empty text.
  void clear() { setText(QString()); }

  /// The caret's place, in UTF-16 code units from the start.
  [[nodiscard]] int cursorPosition() const { return static_cast<int>(model_.cursor()); }

  /// Puts the caret at `position` (clamped to the text) and clears the selection.
  void setCursorPosition(int position);

  /// Whether any text is selected.
  [[nodiscard]] bool hasSelectedText() const { return model_.hasSelection(); }
  /// The selected text; empty without a selection.
  [[nodiscard]] QString selectedText() const { return model_.selectedText(); }
  /// Where the selection starts, or -1 without one (as in Qt's line edit).
  [[nodiscard]] int selectionStart() const;
  /// How many code units the selection holds.
  [[nodiscard]] int selectionLength() const;
  /// Selects `length` code units from `start`; a negative length selects
  /// backwards, leaving the caret at the selection's start.
  void setSelection(int start, int length);
  /// Selects the whole text, the caret at its end.
  void selectAll();
  /// Clears the selection; the caret stays.
  void deselect();

  /// Whether undo() and redo() would change anything.
  [[nodiscard]] bool isUndoAvailable() const { return model_.isUndoAvailable(); }
  [[nodiscard]] bool isRedoAvailable() const { return model_.isRedoAvailable(); }
  /// Undoes the last step of editing (a run of typing is one), restoring
  /// the caret and the selection before it.
  void undo();
  /// Redoes the last undone step.
  void redo();
  /// Copies the selection to the clipboard and removes it.
  void cut();
  /// Copies the selection to the clipboard; nothing without a selection.
  void copy() const;
  /// Inserts the clipboard's text at the caret, over the selection.
  void paste();
  /// Types `text` at the caret, over the selection, as one undo step.
  void insert(const QString& text);

  /// The menu that a right click opens: Undo, Redo, Cut, Copy, Paste,
  /// Delete and Select All, each enabled when it would do something. The
  /// caller owns it.
  [[nodiscard]] QMenu* createStandardContextMenu();

  /// The size of Qt's line edit in the same style and font.
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  /// What an input method asks: the caret's place and rectangle, the
  /// selection, and the text around the caret, at most 1024 code units on
  /// either side. ImCursorPosition and ImAnchorPosition count from the start
  /// of that text, ImAbsolutePosition from the start of the whole text.
  [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  /// Where the caret is drawn, in the widget's coordinates.
  [[nodiscard]] QRect cursorRect() const;

  /// The box of the character at `position`, in the widget's coordinates,
  /// or a null rectangle for a character before the first one that shows or
  /// far after the part that shows.
  [[nodiscard]] QRect characterRect(int position) const;

  /// The caret position nearest to `point`, in the widget's coordinates.
  [[nodiscard]] int cursorPositionAt(const QPoint& point) const;

  /// Replaces the characters from `start` to `end` with `text`, as an undo
  /// step of its own, with the caret after them: what a screen reader's
  /// editing calls come to.
  void replaceText(int start, int end, const QString& text);

 Q_SIGNALS:
  /// The text changed, by the user or the program.
  void textChanged(const QString& text);
  /// The text changed by the user's editing, not by setText().
  void textEdited(const QString& text);
  /// The caret moved, from `oldPosition` to `newPosition`.
  void cursorPositionChanged(int oldPosition, int newPosition);
  /// The selection changed, or went.
  void selectionChanged();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  // A laid-out stretch of the text, from `start` to `end`, with the preedit
  // text of an input method when it stands within.
  struct Slice {
    qsizetype start = 0;
    qsizetype end = 0;
    std::unique_ptr<QTextLayout> layout;
    // The layout's position of a text position in the slice, and back.
    [[nodiscard]] int ToLayout(qsizetype position) const;
    [[nodiscard]] qsizetype FromLayout(int position) const;
    [[nodiscard]] qreal X(qsizetype position) const;
    [[nodiscard]] qreal Width() const;
    qsizetype preeditAt = -1;
    int preeditSize = 0;
  };

  // The frame as the style draws Qt's line edit: sunken, the default width.
  [[nodiscard]] QStyleOptionFrame FrameOption() const;
  // Where the text goes: the style's contents rectangle.
  [[nodiscard]] QRect ContentsRect() const;
  [[nodiscard]] QRectF LineRect() const;
  [[nodiscard]] Slice LayOut(qsizetype start, qsizetype end) const;
  // The distance from the first visible character to `position`, or none when
  // the position lies before it or too far after it to be worth measuring.
  [[nodiscard]] std::optional<qreal> DistanceFromFirst(qsizetype position) const;
  // Scrolls so that `position` stands `x` pixels from the line's left edge.
  void PlaceAt(qsizetype position, qreal x) const;
  // Brings the scroll position up to date with the text, the caret and the
  // size, as Qt's line edit scrolls: the caret kept in view, no room left
  // after the text's end, a short text at the left.
  void UpdateScroll() const;
  // The part of the text that shows, laid out.
  const Slice& Visible() const;
  // The text position at `x` in the widget's coordinates; may lie outside the
  // part that shows.
  [[nodiscard]] qsizetype PositionAtX(qreal x) const;

  // After every change of the model by the user or the program: signals,
  // scrolling, the caret's blink, the input method and screen readers.
  void Changed(bool byUser);
  void OnEdit(const LineEditModel::Edit& edit);
  void MoveCursor(qsizetype position, bool extend);

  // What a key does, from the one table of keys (LongLineEditKeys.cpp);
  // none for a key that is the window's.
  enum class KeyAction : unsigned char;
  [[nodiscard]] static std::optional<KeyAction> ActionFor(const QKeyEvent& event);
  // Whether the box takes `event` before a window's shortcut on the same key.
  [[nodiscard]] static bool IsHandledShortcut(const QKeyEvent& event);
  // Does `action`; `typed` is the key's text, for typing.
  void Perform(KeyAction action, const QString& typed);

  // Runs `action` and hands what it throws to ReportFailure(): every handler
  // that Qt calls runs its work so.
  template <typename Action>
  void Guarded(Action&& action) const noexcept {
    try {
      std::forward<Action>(action)();
    } catch (...) {
      ReportFailure(std::current_exception());
    }
  }
  void ReportFailure(const std::exception_ptr& failure) const noexcept;
  // inputMethodQuery()'s answer, unguarded.
  [[nodiscard]] QVariant InputMethodAnswer(Qt::InputMethodQuery query) const;
  void PasteFrom(int mode);
  void CopyToSelection() const;
  void DeleteSelected();
  void RestartBlinking();
  void UpdateBlinking();

  LineEditModel model_;
  FailureHandler failureHandler_;
  // The scroll position: the first character that shows, and how many pixels
  // of the text from it lie left of the line's edge (negative when a short
  // text stands right of the edge, past the widest left bearing).
  mutable qsizetype first_ = 0;
  mutable qreal firstOffset_ = 0;
  mutable bool scrollValid_ = false;
  mutable std::optional<Slice> visible_;

  QString preedit_;
  int preeditCursor_ = 0;
  bool preeditCursorHidden_ = false;
  QList<QTextLayout::FormatRange> preeditFormats_;

  // What the last Changed() saw, to tell what is new.
  qsizetype reportedCursor_ = 0;
  qsizetype reportedAnchor_ = 0;
  bool textChangedSinceReport_ = false;

  QBasicTimer blinkTimer_;
  bool caretShown_ = true;
  QBasicTimer tripleClickTimer_;
  QPoint tripleClickPoint_;
  QBasicTimer dragScrollTimer_;
  qreal dragX_ = 0;
  bool dragging_ = false;
};

}  // namespace quirkrank

#endif  // QUIRKRANK_LONG_LINE_EDIT_LONGLINEEDIT_H_
