/*
 * Keeps the text, caret and undo history of a line edit. Edits go through Change, which records
 * what was removed and inserted, applies it and reports it to onEdit; setText goes round it and
 * drops the history. steps_ holds the undo steps and done_ counts those in effect, so undo and
 * redo move done_ down and up and replay the recorded edits through Apply. separated_ keeps the
 * next edit from joining the last step. The free functions find grapheme and word boundaries.
 */
#include "LineEditModel.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <utility>

namespace quirkrank {
namespace {

// How far a grapheme search looks at first; a longer cluster doubles it.
constexpr qsizetype kGraphemeWindow = 32;

// The punctuation at which Qt's line edit ends a word.
bool IsWordSeparator(QChar c) {
  switch (c.unicode()) {
    case u'.':
    case u',':
    case u'?':
    case u'!':
    case u'@':
    case u'#':
    case u'$':
    case u':':
    case u';':
    case u'-':
    case u'<':
    case u'>':
    case u'[':
    case u']':
    case u'(':
    case u')':
    case u'{':
    case u'}':
    case u'=':
    case u'/':
    case u'+':
    case u'%':
    case u'&':
    case u'^':
    case u'*':
    case u'\'':
    case u'"':
    case u'`':
    case u'~':
    case u'|':
    case u'\\':
      return true;
    default:
      return false;
  }
}

bool IsBlank(QChar c) { return c.isSpace(); }

}  // namespace

// Looks at a window of the text, so the cost follows the cluster's length and not the text's. The
// loop ends because the growing window at last reaches the text's end.
qsizetype NextGraphemeBoundary(QStringView text, qsizetype position) {
  if (position >= text.size()) return text.size();
  position = qMax<qsizetype>(position, 0);
  for (qsizetype window = kGraphemeWindow;; window *= 2) {
    const qsizetype end = qMin(text.size(), position + window);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme,
                               text.sliced(position, end - position));
    const qsizetype next = finder.toNextBoundary();
    // The window's end counts as a boundary; only the text's own end is sure.
    if (next > 0 && (position + next < end || end == text.size())) return position + next;
  }
}

// For a base character with 40 combining marks and position 41, the first window starts at 9 and
// finds no boundary but its own start; the window of 64 reaches the text's start and gives 0.
qsizetype PreviousGraphemeBoundary(QStringView text, qsizetype position) {
  if (position <= 0) return 0;
  position = qMin(position, text.size());
  for (qsizetype window = kGraphemeWindow;; window *= 2) {
    const qsizetype start = qMax<qsizetype>(0, position - window);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.sliced(start, position - start));
    finder.toEnd();
    const qsizetype previous = finder.toPreviousBoundary();
    // The window's start counts as a boundary; only the text's own start is sure.
    if (previous > 0 || start == 0) return start + qMax<qsizetype>(previous, 0);
  }
}

// One step passes a run of punctuation or of other characters, then the blanks after it: in "ab,
// cd" it goes from 0 to 2, then to 4.
qsizetype NextWordPosition(QStringView text, qsizetype position) {
  const qsizetype size = text.size();
  if (position < 0 || position >= size) return qBound<qsizetype>(0, position, size);
  if (IsWordSeparator(text[position])) {
    while (position < size && IsWordSeparator(text[position])) ++position;
  } else {
    while (position < size && !IsBlank(text[position]) && !IsWordSeparator(text[position])) {
      ++position;
    }
  }
  while (position < size && IsBlank(text[position])) ++position;
  return position;
}

// Blanks are passed first here, so the result is the start of a run: in "ab, cd" 6 gives 4, 4
// gives 2 and 2 gives 0.
qsizetype PreviousWordPosition(QStringView text, qsizetype position) {
  position = qBound<qsizetype>(0, position, text.size());
  while (position > 0 && IsBlank(text[position - 1])) --position;
  if (position > 0 && IsWordSeparator(text[position - 1])) {
    while (position > 0 && IsWordSeparator(text[position - 1])) --position;
  } else {
    while (position > 0 && !IsBlank(text[position - 1]) && !IsWordSeparator(text[position - 1])) {
      --position;
    }
  }
  return position;
}

QString LineEditModel::selectedText() const {
  return text_.sliced(selectionStart(), selectionEnd() - selectionStart());
}

void LineEditModel::setText(const QString& text) {
  const QString old = std::exchange(text_, text);
  cursor_ = anchor_ = text_.size();
  steps_.clear();
  done_ = 0;
  separated_ = true;
  if (onEdit) onEdit({0, old, text_});
}

void LineEditModel::moveCursor(qsizetype position, bool extend) {
  position = qBound<qsizetype>(0, position, text_.size());
  // A real move ends the current undo step; a move to the same place lets typing go on in it.
  if (position != cursor_) separated_ = true;
  cursor_ = position;
  if (!extend) anchor_ = cursor_;
}

void LineEditModel::setSelection(qsizetype anchor, qsizetype cursor) {
  // The anchor comes first, because a move without extend puts both ends in one place.
  moveCursor(anchor, false);
  moveCursor(cursor, true);
}

void LineEditModel::selectWordAt(qsizetype position) {
  position = qBound<qsizetype>(0, position, text_.size());
  // Searching back from position + 1 finds a word that starts at position, not the one before it.
  // The blank at 2 in "ab cd" selects "ab", as the trailing blank is trimmed below.
  const qsizetype start = PreviousWordPosition(text_, qMin(position + 1, text_.size()));
  qsizetype end = NextWordPosition(text_, start);
  while (end > position && IsBlank(text_[end - 1])) --end;
  setSelection(start, end);
}

void LineEditModel::insert(const QString& text) {
  if (hasSelection()) {
    // Typing x and y over a selected "abc" makes one edit, since y only extends its inserted text,
    // so a single undo brings "abc" back.
    Change(selectionStart(), selectionEnd() - selectionStart(), text, Kind::Typing);
  } else if (!text.isEmpty()) {
    Change(cursor_, 0, text, Kind::Typing);
  }
}

void LineEditModel::paste(const QString& text) {
  if (text.isEmpty() && !hasSelection()) return;
  separate();
  Change(selectionStart(), selectionEnd() - selectionStart(), text, Kind::Other);
  separate();
}

void LineEditModel::backspace() {
  if (RemoveSelected(Kind::Backspacing) || cursor_ == 0) return;
  qsizetype start = cursor_ - 1;
  // A surrogate pair goes as a whole, but a combining mark goes without its base, unlike in
  // deleteForward, which takes the whole cluster.
  if (start > 0 && text_[start].isLowSurrogate() && text_[start - 1].isHighSurrogate()) --start;
  Change(start, cursor_ - start, QString(), Kind::Backspacing);
}

void LineEditModel::deleteForward() {
  if (RemoveSelected(Kind::Deleting) || cursor_ == text_.size()) return;
  Change(cursor_, NextGraphemeBoundary(text_, cursor_) - cursor_, QString(), Kind::Deleting);
}

void LineEditModel::deleteWordBackward() {
  if (RemoveSelected(Kind::Other)) return;
  const qsizetype start = PreviousWordPosition(text_, cursor_);
  if (start == cursor_) return;
  separate();
  Change(start, cursor_ - start, QString(), Kind::Other);
}

void LineEditModel::deleteWordForward() {
  if (RemoveSelected(Kind::Other)) return;
  const qsizetype end = NextWordPosition(text_, cursor_);
  if (end == cursor_) return;
  separate();
  Change(cursor_, end - cursor_, QString(), Kind::Other);
}

void LineEditModel::removeSelection() { RemoveSelected(Kind::Other); }

void LineEditModel::replace(qsizetype start, qsizetype end, const QString& text) {
  start = qBound<qsizetype>(0, start, text_.size());
  end = qBound<qsizetype>(0, end, text_.size());
  if (start > end) std::swap(start, end);
  // Change would drop the undone steps even for an edit that does nothing.
  if (start == end && text.isEmpty()) return;
  separate();
  Change(start, end - start, text, Kind::Other);
  separate();
}

// True tells the caller that the key was spent on the selection. The caller's kind is recorded so
// that further Backspaces or Deletes can join the step.
bool LineEditModel::RemoveSelected(Kind kind) {
  if (!hasSelection()) return false;
  // A selection is made by moving the caret, so its removal starts a step.
  separate();
  Change(selectionStart(), selectionEnd() - selectionStart(), QString(), kind);
  return true;
}

void LineEditModel::Change(qsizetype position, qsizetype length, const QString& inserted,
                           Kind kind) {
  // A new edit drops the steps that were undone.
  steps_.resize(done_);
  const bool merge =
      !separated_ && !steps_.empty() && steps_.back().kind == kind && kind != Kind::Other;
  if (!merge) {
    // The caret and anchor are stored before the edit moves them, so that undo restores the
    // selection too.
    steps_.push_back({kind, {}, cursor_, anchor_, 0, 0});
    done_ = steps_.size();
  }
  Step& step = steps_.back();
  Edit edit{position, text_.sliced(position, length), inserted};
  // Runs of typed characters and of Backspaces grow one edit, not a list.
  Edit* last = step.edits.empty() ? nullptr : &step.edits.back();
  if (last != nullptr && kind == Kind::Typing && edit.removed.isEmpty() &&
      last->position + last->inserted.size() == position) {
    last->inserted += inserted;
  } else if (last != nullptr && kind == Kind::Backspacing && last->inserted.isEmpty() &&
             position + length == last->position) {
    // Backspacing from the end of "abc" removes c at 2, then b at 1, which leaves one edit with
    // "bc" at 1.
    last->removed.prepend(edit.removed);
    last->position = position;
  } else if (last != nullptr && kind == Kind::Deleting && last->inserted.isEmpty() &&
             position == last->position) {
    last->removed += edit.removed;
  } else {
    step.edits.push_back(edit);
  }
  Apply(position, length, inserted);
  anchor_ = cursor_ = position + inserted.size();
  step.cursorAfter = cursor_;
  step.anchorAfter = anchor_;
  separated_ = false;
  // Reports this edit alone, not the grown one in the step, whose earlier part was already
  // reported.
  if (onEdit) onEdit(edit);
}

void LineEditModel::Apply(qsizetype position, qsizetype length, const QString& inserted) {
  text_.replace(position, length, inserted);
}

void LineEditModel::undo() {
  if (!isUndoAvailable()) return;
  const Step& step = steps_[--done_];
  // Goes backwards, because each position holds for the text as the edits before it left it.
  // onEdit must not edit the model here, since that could change steps_ while step refers into it.
  for (auto edit = step.edits.rbegin(); edit != step.edits.rend(); ++edit) {
    Apply(edit->position, edit->inserted.size(), edit->removed);
    // Removed and inserted change places, so the listener can treat an undo like any other edit.
    if (onEdit) onEdit({edit->position, edit->inserted, edit->removed});
  }
  cursor_ = step.cursorBefore;
  anchor_ = step.anchorBefore;
  // Without this, typing after an undo could join the older step that is now the last.
  separated_ = true;
}

void LineEditModel::redo() {
  if (!isRedoAvailable()) return;
  const Step& step = steps_[done_++];
  for (const Edit& edit : step.edits) {
    Apply(edit.position, edit.removed.size(), edit.inserted);
    if (onEdit) onEdit(edit);
  }
  cursor_ = step.cursorAfter;
  anchor_ = step.anchorAfter;
  separated_ = true;
}

}  // namespace quirkrank
