/*
 * Turns Qt's events and the public calls into edits of model_ and reports what came of them.
 * During an edit the model calls OnEdit(), which keeps the view's first character in place and
 * notes that the text changed. The caller then runs Changed(), which drops the cached layout,
 * compares caret and anchor with those last reported, and emits the signals. A change made to
 * model_ without a following Changed() would leave a stale view and silent listeners. Timers for
 * the blink, the triple click and the drag past an edge all arrive in timerEvent().
 */
#include "LongLineEdit.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethod>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimerEvent>
#include <QtDebug>

#include <algorithm>
#include <exception>
#include <utility>

namespace quirkrank {
namespace {

// How often the view scrolls while a drag holds the pointer past an edge.
constexpr int kDragScrollMs = 50;

// A tab in a menu entry's text sets off the shortcut column, so "Cu&t" becomes "Cu&t", a tab and
// "Ctrl+X" where that is the key. This is a label only: the action gets no shortcut, and the key
// itself still reaches the box. UnknownKey gives an empty sequence, hence the plain text.
QString WithShortcut(const QString& text, QKeySequence::StandardKey key) {
  const QKeySequence sequence(key);
  if (sequence.isEmpty() || !QGuiApplication::styleHints()->showShortcutsInContextMenus()) {
    return text;
  }
  return text + u'\t' + sequence.toString(QKeySequence::NativeText);
}

}  // namespace

LongLineEdit::LongLineEdit(QWidget* parent) : QWidget(parent) {
  // What Qt's line edit sets on itself.
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  // Several waiting key presses may come merged into one event, whose text then holds more than
  // one character.
  setAttribute(Qt::WA_KeyCompression);
  setAttribute(Qt::WA_MacShowFocusRect);
  setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
  setBackgroundRole(QPalette::Base);
  setCursor(Qt::IBeamCursor);
  // Moves arrive also with no button down, so mouseMoveEvent() has to check the buttons itself.
  setMouseTracking(true);
  model_.onEdit = [this](const LineEditModel::Edit& edit) { OnEdit(edit); };
  connect(QGuiApplication::styleHints(), &QStyleHints::cursorFlashTimeChanged, this,
          [this] { UpdateBlinking(); });
}

LongLineEdit::~LongLineEdit() = default;

QString LongLineEdit::text() const { return model_.text(); }

void LongLineEdit::setText(const QString& text) {
  // A text the input method was composing has no place in the new text.
  if (!preedit_.isEmpty()) {
    preedit_.clear();
    preeditFormats_.clear();
    if (hasFocus()) QGuiApplication::inputMethod()->reset();
  }
  // Compared before the model takes the text; afterwards the two would always be equal.
  const bool same = text == model_.text();
  model_.setText(text);
  // The same text again moves the caret to the end, and changes nothing else.
  if (same) textChangedSinceReport_ = false;
  // Not the user's doing: textChanged() may go out, textEdited() does not.
  Changed(false);
}

void LongLineEdit::setCursorPosition(int position) {
  model_.moveCursor(position, false);
  Changed(false);
}

int LongLineEdit::selectionStart() const {
  return model_.hasSelection() ? static_cast<int>(model_.selectionStart()) : -1;
}

int LongLineEdit::selectionLength() const {
  return static_cast<int>(model_.selectionEnd() - model_.selectionStart());
}

void LongLineEdit::setSelection(int start, int length) {
  // The sum is made in 64 bits, so that a large start and length cannot overflow int before the
  // model clamps them. A start of 5 with length -2 puts the anchor at 5 and the caret at 3.
  model_.setSelection(start, qint64{start} + length);
  Changed(false);
}

void LongLineEdit::selectAll() {
  model_.selectAll();
  Changed(false);
}

void LongLineEdit::deselect() {
  model_.deselect();
  Changed(false);
}

// Counts as the user's editing even when the program calls it, so textEdited() follows a changed
// text; redo(), insert() and replaceText() do the same.
void LongLineEdit::undo() {
  model_.undo();
  Changed(true);
}

void LongLineEdit::redo() {
  model_.redo();
  Changed(true);
}

void LongLineEdit::cut() {
  if (!model_.hasSelection()) return;
  // Before the removal, since copy() reads the selection from the model.
  copy();
  DeleteSelected();
}

void LongLineEdit::copy() const {
  if (model_.hasSelection()) QGuiApplication::clipboard()->setText(model_.selectedText());
}

void LongLineEdit::paste() { PasteFrom(QClipboard::Clipboard); }

void LongLineEdit::insert(const QString& text) {
  model_.insert(text);
  Changed(true);
}

void LongLineEdit::replaceText(int start, int end, const QString& text) {
  model_.replace(start, end, text);
  Changed(true);
}

// Takes a QClipboard::Mode as an int, so that the header needs no clipboard type. A clipboard
// without text gives an empty string, with which the model only removes the selection.
void LongLineEdit::PasteFrom(int mode) {
  const QString clipped = QGuiApplication::clipboard()->text(static_cast<QClipboard::Mode>(mode));
  model_.paste(clipped);
  Changed(true);
}

// Does nothing on platforms without a primary selection, and leaves the old contents there when
// nothing is selected.
void LongLineEdit::CopyToSelection() const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard->supportsSelection() && model_.hasSelection()) {
    clipboard->setText(model_.selectedText(), QClipboard::Selection);
  }
}

void LongLineEdit::DeleteSelected() {
  model_.removeSelection();
  Changed(true);
}

void LongLineEdit::MoveCursor(qsizetype position, bool extend) {
  model_.moveCursor(position, extend);
  Changed(true);
}

// Runs inside the model's edit, when the text is already the new one, and possibly several times
// before the next Changed(). It therefore emits no signals of the box.
void LongLineEdit::OnEdit(const LineEditModel::Edit& edit) {
  textChangedSinceReport_ = true;
  // The first visible character keeps its place in the text around it; where
  // the edit replaced it, the view stays where it was, as Qt's line edit
  // keeps its scroll position when its text is set anew.
  const qsizetype removedEnd = edit.position + edit.removed.size();
  // With first_ at 100, five characters inserted at 10 move it to 105. Replacing 90 to 110 with
  // three characters takes the second branch and gives 93, the end of the new text.
  if (removedEnd <= first_) {
    first_ += edit.inserted.size() - edit.removed.size();
  } else if (edit.position < first_) {
    first_ = qMin(first_, edit.position + edit.inserted.size());
  }
  first_ = qBound<qsizetype>(0, first_, model_.text().size());
  // Going to the next boundary and back returns first_ itself if it is a boundary, else the start
  // of its grapheme: with a letter at 9 and its accent at 10, 10 becomes 9. Both ends of the text
  // are boundaries already.
  if (first_ > 0 && first_ < model_.text().size()) {
    // A mark joined to the character before it moves the grapheme's start.
    const qsizetype boundary =
        PreviousGraphemeBoundary(model_.text(), NextGraphemeBoundary(model_.text(), first_));
    if (boundary < first_) first_ = boundary;
  }
  if (QAccessible::isActive()) {
    // A replacement, with both strings filled, is told as one update rather than as a removal and
    // an insertion.
    if (edit.removed.isEmpty()) {
      QAccessibleTextInsertEvent event(this, static_cast<int>(edit.position), edit.inserted);
      QAccessible::updateAccessibility(&event);
    } else if (edit.inserted.isEmpty()) {
      QAccessibleTextRemoveEvent event(this, static_cast<int>(edit.position), edit.removed);
      QAccessible::updateAccessibility(&event);
    } else {
      QAccessibleTextUpdateEvent event(this, static_cast<int>(edit.position), edit.removed,
                                       edit.inserted);
      QAccessible::updateAccessibility(&event);
    }
  }
}

// Safe to call when nothing changed: it then emits nothing, and only restarts the blink and asks
// for a repaint.
void LongLineEdit::Changed(bool byUser) {
  // Dropped before any signal, so that a slot asking for a place in the box gets it from the new
  // text.
  scrollValid_ = false;
  visible_.reset();
  // The reported state is brought up to date before signals go out. A slot that changes the box
  // again enters a nested Changed(), which then does not report this change a second time.
  const bool textDiffers = std::exchange(textChangedSinceReport_, false);
  const qsizetype oldCursor = std::exchange(reportedCursor_, model_.cursor());
  const qsizetype oldAnchor = std::exchange(reportedAnchor_, model_.anchor());
  // A selection must exist before or after the change: going from anchor 2, caret 5 to both at 5
  // counts, while a bare caret going from 3 to 4 does not.
  const bool selectionMoved = (oldCursor != oldAnchor || model_.hasSelection()) &&
                              (oldCursor != model_.cursor() || oldAnchor != model_.anchor());
  if (textDiffers) {
    if (QAccessible::isActive()) {
      QAccessibleValueChangeEvent event(this, model_.text());
      QAccessible::updateAccessibility(&event);
    }
    Q_EMIT textChanged(model_.text());
    if (byUser) Q_EMIT textEdited(model_.text());
  }
  if (oldCursor != model_.cursor()) {
    if (QAccessible::isActive()) {
      QAccessibleTextCursorEvent event(this, static_cast<int>(model_.cursor()));
      QAccessible::updateAccessibility(&event);
    }
    Q_EMIT cursorPositionChanged(static_cast<int>(oldCursor), static_cast<int>(model_.cursor()));
  }
  if (selectionMoved) {
    if (QAccessible::isActive()) {
      // -1 for both ends tells that the selection is gone.
      QAccessibleTextSelectionEvent event(
          this, model_.hasSelection() ? static_cast<int>(model_.selectionStart()) : -1,
          model_.hasSelection() ? static_cast<int>(model_.selectionEnd()) : -1);
      QAccessible::updateAccessibility(&event);
    }
    Q_EMIT selectionChanged();
  }
  RestartBlinking();
  // Makes the input method ask anew for the caret's place and the text around it.
  if (hasFocus()) updateMicroFocus();
  update();
}

void LongLineEdit::setFailureHandler(FailureHandler handler) {
  failureHandler_ = std::move(handler);
}

// Needs a non-null `failure`, as Guarded() passes from within its catch block; rethrowing a null
// one is undefined.
void LongLineEdit::ReportFailure(const std::exception_ptr& failure) const noexcept {
  if (failureHandler_) {
    try {
      failureHandler_(failure);
    } catch (...) {
      qWarning("LongLineEdit: a failure could not be reported");
    }
    return;
  }
  // Without a handler the failure is told on standard error, as Qt tells its own.
  try {
    // An exception_ptr cannot be read directly; throwing it again is the way to reach its type and
    // message.
    std::rethrow_exception(failure);
  } catch (const std::exception& unhandled) {
    qWarning("LongLineEdit: %s", unhandled.what());
  } catch (...) {
    qWarning("LongLineEdit: an unknown failure ended the action");
  }
}

bool LongLineEdit::event(QEvent* event) {
  // A window's shortcut on a key that the box answers (Ctrl+Z, Ctrl+A, a
  // digit) must not take it from the box while the box has the focus.
  if (event->type() == QEvent::ShortcutOverride) {
    Guarded([&] {
      auto* key = static_cast<QKeyEvent*>(event);
      // Once accepted, the key comes back as an ordinary key press instead of triggering the
      // shortcut.
      if (IsHandledShortcut(*key)) key->accept();
    });
  }
  // An exception must not unwind through Qt's frames, so each handler that
  // Qt's event() calls guards itself: what it throws, as a paste too large to
  // hold, goes to the failure handler.
  return QWidget::event(event);
}

void LongLineEdit::mousePressEvent(QMouseEvent* event) {
  Guarded([&] {
    // The caret and selection stay, so that the context menu can act on them.
    if (event->button() == Qt::RightButton) return;
    const QPoint point = event->position().toPoint();
    // A third press counts while the timer started by the double click runs and the pointer has
    // hardly moved. dragging_ is still false from that double click, so moving the mouse now does
    // not shrink the selection.
    if (event->button() == Qt::LeftButton && tripleClickTimer_.isActive() &&
        (point - tripleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
      selectAll();
      CopyToSelection();
      return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    // A middle press moves the caret too, but starts no drag.
    dragging_ = event->button() == Qt::LeftButton;
    MoveCursor(PositionAtX(point.x()), extend);
  });
}

void LongLineEdit::mouseMoveEvent(QMouseEvent* event) {
  Guarded([&] {
    if (!(event->buttons() & Qt::LeftButton) || !dragging_) return;
    // Kept for the timer, which has no pointer position of its own.
    dragX_ = event->position().x();
    MoveCursor(PositionAtX(dragX_), true);
    // Past an edge the view keeps scrolling while the pointer stays there.
    const QRectF line = LineRect();
    if (dragX_ < line.left() || dragX_ > line.right()) {
      // Starting it again on every move would put off the next tick for as long as the mouse
      // moves.
      if (!dragScrollTimer_.isActive()) dragScrollTimer_.start(kDragScrollMs, this);
    } else {
      dragScrollTimer_.stop();
    }
  });
}

void LongLineEdit::mouseReleaseEvent(QMouseEvent* event) {
  Guarded([&] {
    dragScrollTimer_.stop();
    if (event->button() == Qt::LeftButton) {
      dragging_ = false;
      CopyToSelection();
    } else if (event->button() == Qt::MiddleButton &&
               QGuiApplication::clipboard()->supportsSelection()) {
      // X11's primary selection: a middle click pastes it where its press put
      // the caret.
      model_.deselect();
      // Its Changed() reports the cleared selection together with the pasted text.
      PasteFrom(QClipboard::Selection);
    }
  });
}

void LongLineEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  Guarded([&] {
    if (event->button() != Qt::LeftButton) return;
    model_.selectWordAt(PositionAtX(event->position().x()));
    Changed(true);
    CopyToSelection();
    // Moving the mouse before the release leaves the selected word as it is.
    dragging_ = false;
    tripleClickTimer_.start(QApplication::doubleClickInterval(), this);
    tripleClickPoint_ = event->position().toPoint();
  });
}

void LongLineEdit::focusInEvent(QFocusEvent* event) {
  Guarded([&] {
    // Tab selects the whole text, as in Qt's line edit, so that typing replaces it.
    if ((event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
         event->reason() == Qt::ShortcutFocusReason) &&
        !model_.hasSelection()) {
      selectAll();
    }
    UpdateBlinking();
    updateMicroFocus();
    update();
    QWidget::focusInEvent(event);
  });
}

void LongLineEdit::focusOutEvent(QFocusEvent* event) {
  Guarded([&] {
    // The selection outlives a switch to another window or an opening popup; otherwise the context
    // menu's Copy would find nothing to copy.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
      deselect();
    }
    UpdateBlinking();
    update();
    QWidget::focusOutEvent(event);
  });
}

void LongLineEdit::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
      // Font, style and direction alter where characters stand, and perhaps the size hint, so
      // layout and geometry are renewed. Activation and palette touch only colours and need just a
      // repaint.
      scrollValid_ = false;
      visible_.reset();
      updateGeometry();
      update();
      break;
    case QEvent::ActivationChange:
    case QEvent::PaletteChange:
      update();
      break;
    default:
      break;
  }
  QWidget::changeEvent(event);
}

void LongLineEdit::resizeEvent(QResizeEvent* event) {
  scrollValid_ = false;
  visible_.reset();
  QWidget::resizeEvent(event);
}

void LongLineEdit::timerEvent(QTimerEvent* event) {
  Guarded([&] {
    // A stopped QBasicTimer has the id 0, which no running timer has, so it matches no event.
    if (event->timerId() == blinkTimer_.timerId()) {
      caretShown_ = !caretShown_;
      update(cursorRect());
    } else if (event->timerId() == tripleClickTimer_.timerId()) {
      // Expiry alone ends the time for a third click, as mousePressEvent() asks whether this timer
      // is active.
      tripleClickTimer_.stop();
    } else if (event->timerId() == dragScrollTimer_.timerId()) {
      if (!dragging_) {
        dragScrollTimer_.stop();
        return;
      }
      // The caret, at the pointer past the edge, is scrolled into view, and so
      // the next character comes under the pointer.
      MoveCursor(PositionAtX(dragX_), true);
    } else {
      QWidget::timerEvent(event);
    }
  });
}

bool LongLineEdit::isCaretBlinking() const { return blinkTimer_.isActive(); }

void LongLineEdit::RestartBlinking() {
  // Shown at once, so that the caret does not vanish in the middle of typing or moving.
  caretShown_ = true;
  UpdateBlinking();
}

void LongLineEdit::UpdateBlinking() {
  const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
  // Every blink redraws the box; a long text keeps its caret steady, so that
  // the box costs nothing while nothing changes.
  const bool steady = model_.text().size() > kSteadyCaretLength;
  // The flash time covers one showing and one hiding, so 1000 gives a toggle every 500 ms. Below 2
  // the half would be 0, a timer firing without pause. A text of exactly kSteadyCaretLength
  // characters still blinks.
  if (hasFocus() && flashTime >= 2 && !steady) {
    blinkTimer_.start(flashTime / 2, this);
  } else {
    blinkTimer_.stop();
    // The timer may stop while the caret is hidden, and nothing would show it again.
    caretShown_ = true;
  }
  update(cursorRect());
}

void LongLineEdit::contextMenuEvent(QContextMenuEvent* event) {
  Guarded([&] {
    QMenu* menu = createStandardContextMenu();
    // popup() returns while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
  });
}

// The entries are enabled from the state at this moment; a menu kept for later does not follow the
// box.
QMenu* LongLineEdit::createStandardContextMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("qt_edit_menu"));
  const bool hasText = !model_.text().isEmpty();
  const bool hasSelection = model_.hasSelection();
  const auto add = [&](const char* objectName, const char* icon, const QString& text,
                       QKeySequence::StandardKey key, bool enabled, auto action) {
    QAction* added = menu->addAction(WithShortcut(text, key));
    added->setObjectName(QString::fromLatin1(objectName));
    added->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
    added->setEnabled(enabled);
    // `action` is captured by copy because it runs long after `add` has gone. Guarded() is needed
    // here too, since Qt calls the slot outside the event handlers' guards.
    connect(added, &QAction::triggered, this, [this, action] { Guarded(action); });
  };
  add("edit-undo", "edit-undo", tr("&Undo"), QKeySequence::Undo, isUndoAvailable(),
      [this] { undo(); });
  add("edit-redo", "edit-redo", tr("&Redo"), QKeySequence::Redo, isRedoAvailable(),
      [this] { redo(); });
  menu->addSeparator();
  add("edit-cut", "edit-cut", tr("Cu&t"), QKeySequence::Cut, hasSelection, [this] { cut(); });
  add("edit-copy", "edit-copy", tr("&Copy"), QKeySequence::Copy, hasSelection, [this] { copy(); });
  add("edit-paste", "edit-paste", tr("&Paste"), QKeySequence::Paste,
      !QGuiApplication::clipboard()->text().isEmpty(), [this] { paste(); });
  add("edit-delete", "edit-delete", tr("Delete"), QKeySequence::UnknownKey, hasText && hasSelection,
      [this] { DeleteSelected(); });
  menu->addSeparator();
  // Disabled when the whole text is selected already, as with a selection from 0 to 12 in a text
  // of 12.
  add("select-all", "edit-select-all", tr("Select All"), QKeySequence::SelectAll,
      hasText && !(model_.selectionStart() == 0 && model_.selectionEnd() == model_.text().size()),
      [this] {
        selectAll();
        CopyToSelection();
      });
  return menu;
}


}  // namespace quirkrank
