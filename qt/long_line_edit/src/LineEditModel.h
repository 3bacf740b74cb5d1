// What a single-line edit box holds, without any drawing: the text, the caret,
// the selection and the undo history, and the edits that keys make of them.
//
// Every operation looks only at the characters near the caret, so that none
// costs more on a text of megabytes than on a short one, but the edits that
// copy the text they replace.

#ifndef QUIRKRANK_LONG_LINE_EDIT_LINEEDITMODEL_H_
#define QUIRKRANK_LONG_LINE_EDIT_LINEEDITMODEL_H_

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <vector>

namespace quirkrank {

/// The grapheme boundary after `position` in `text` (a user-perceived
/// character: a base with its combining marks, a surrogate pair, an emoji
/// sequence), found in a bounded window of the text. Takes a position from 0
/// to text.size(); returns text.size() at the end.
[[nodiscard]] qsizetype NextGraphemeBoundary(QStringView text, qsizetype position);

/// The grapheme boundary before `position` in `text`, as NextGraphemeBoundary()
/// finds it; returns 0 at the start.
[[nodiscard]] qsizetype PreviousGraphemeBoundary(QStringView text, qsizetype position);

/// The place where Ctrl+Right goes from `position`, as Qt's line edit moves:
/// past the word or the run of punctuation there, then past the blanks after it.
[[nodiscard]] qsizetype NextWordPosition(QStringView text, qsizetype position);

/// The place where Ctrl+Left goes from `position`: back over blanks, then to
/// the start of the word or the run of punctuation before them.
[[nodiscard]] qsizetype PreviousWordPosition(QStringView text, qsizetype position);

/// The text, caret, selection and undo history of a single-line edit box.
///
/// Positions count UTF-16 code units, as QString does. The selection runs
/// between the anchor and the caret; it is empty when they meet. Undo
/// follows Qt's line edit: a run of typed characters, of Backspaces or of
/// Deletes undoes as one step, and moving the caret, pasting or a change of
/// kind starts the next step. setText() clears the history.
class LineEditModel {
 public:
  /// One change of the text: `removed` was at `position` and `inserted` now is.
  struct Edit {
    qsizetype position = 0;
    QString removed;
    QString inserted;
  };

  /// Makes an empty model.
  LineEditModel() = default;

  /// Called after every change of the text, with the change, also for undo
  /// and redo; may be empty. Must not change the model.
  std::function<void(const Edit&)> onEdit;

  [[nodiscard]] const QString& text() const { return text_; }
  [[nodiscard]] qsizetype cursor() const { return cursor_; }
  [[nodiscard]] qsizetype anchor() const { return anchor_; }
  [[nodiscard]] bool hasSelection() const { return cursor_ != anchor_; }
  [[nodiscard]] qsizetype selectionStart() const { return qMin(cursor_, anchor_); }
  [[nodiscard]] qsizetype selectionEnd() const { return qMax(cursor_, anchor_); }
  [[nodiscard]] QString selectedText() const;
  [[nodiscard]] bool isUndoAvailable() const { return done_ > 0; }
  [[nodiscard]] bool isRedoAvailable() const { return done_ < steps_.size(); }

  /// Replaces the whole text, puts the caret at its end, clears the
  /// selection and the history.
  void setText(const QString& text);

  /// Puts the caret at `position` (clamped to the text), extending the
  /// selection from the anchor when `extend`, else clearing it.
  void moveCursor(qsizetype position, bool extend);

  /// Selects from `anchor` to `cursor`, both clamped to the text.
  void setSelection(qsizetype anchor, qsizetype cursor);

  void selectAll() { setSelection(0, text_.size()); }
  void deselect() { anchor_ = cursor_; }

  /// Selects the word at `position` as a double click does, without the
  /// blanks after it.
  void selectWordAt(qsizetype position);

  /// Types `text` at the caret, over the selection if there is one. Typed
  /// text merges with the characters typed just before it into one undo step.
  void insert(const QString& text);

  /// Inserts `text` as a step of its own, as a paste does: over the
  /// selection, or only the selection removed when `text` is empty.
  void paste(const QString& text);

  /// Backspace: removes the selection, else the character before the caret
  /// (one code point, so that a combining mark goes on its own).
  void backspace();

  /// Delete: removes the selection, else the grapheme after the caret.
  void deleteForward();

  /// Ctrl+Backspace: removes the selection, else back to PreviousWordPosition().
  void deleteWordBackward();

  /// Ctrl+Delete: removes the selection, else up to NextWordPosition().
  void deleteWordForward();

  /// Removes the selection, if there is one, as a step of its own.
  void removeSelection();

  /// Replaces the characters from `start` to `end` (clamped to the text,
  /// in either order) with `text` as a step of its own; the caret goes after
  /// the new text. As a screen reader or an input method edits.
  void replace(qsizetype start, qsizetype end, const QString& text);

  /// Ends the current undo step, so that the next edit starts one.
  void separate() { separated_ = true; }

  /// Undoes the last step, restoring the caret and the selection before it.
  void undo();

  /// Redoes the last undone step.
  void redo();

 private:
  enum class Kind { Typing, Backspacing, Deleting, Other };
  struct Step {
    Kind kind = Kind::Other;
    std::vector<Edit> edits;
    qsizetype cursorBefore = 0;
    qsizetype anchorBefore = 0;
    qsizetype cursorAfter = 0;
    qsizetype anchorAfter = 0;
  };

  // Replaces `length` characters at `position` with `inserted`, records it in
  // the undo step of `kind`, and puts the caret after the new text.
  void Change(qsizetype position, qsizetype length, const QString& inserted, Kind kind);
  void Apply(qsizetype position, qsizetype length, const QString& inserted);
  // Removes the selection as part of a step of `kind`; true if there was one.
  bool RemoveSelected(Kind kind);

  QString text_;
  qsizetype cursor_ = 0;
  qsizetype anchor_ = 0;
  // Oldest first; the first `done_` are in effect, the others undone and
  // waiting for redo.
  std::vector<Step> steps_;
  std::size_t done_ = 0;
  bool separated_ = true;
};

}  // namespace quirkrank

#endif  // QUIRKRANK_LONG_LINE_EDIT_LINEEDITMODEL_H_
