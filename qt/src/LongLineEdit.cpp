/*
 * Edits and paints a single line of text that may be very long, laying out a stretch near the view
 * instead of the whole. Text, caret and selection live in model_; an operation changes the model
 * and then calls Changed(), which drops the cached layout, emits the signals and asks for a
 * repaint. The scroll position is first_, a character index, plus firstOffset_, the pixels of it
 * hidden at the left. UpdateScroll() works both out on demand, and Visible() builds the slice that
 * painting and hit testing share. Code that reads first_ or firstOffset_ therefore relies on
 * UpdateScroll() having run since the last change.
 */
#include "LongLineEdit.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextCharFormat>
#include <QTextLine>
#include <QTextOption>
#include <QTimerEvent>
#include <QtMath>

#include <algorithm>
#include <utility>

#include "Application.h"

namespace quirkrank {
namespace {

// Qt's line edit keeps this much room between its contents rectangle and
// the text, across and up and down.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

// Stretches of text up to this many characters are laid out to find a
// distance; beyond it the distance is taken to exceed any box's width. At
// about a tenth of a millisecond per thousand characters, it keeps every
// answer far below a frame's time.
constexpr qsizetype kMeasureLimit = 8192;

// How often the view scrolls while a drag holds the pointer past an edge.
constexpr int kDragScrollMs = 50;

// Characters that the box shows as spaces, as Qt's line edit does, so that
// a font without glyphs for them draws no boxes.
bool ShowsAsSpace(QChar c) {
  // The replacement in LayOut() is one character for one, so indices in the layout still match
  // those in the text. The tab is exempt and is left for the layout to space.
  return (c.unicode() < 0x20 && c.unicode() != 0x09) || c == QChar::LineSeparator ||
         c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter;
}

// Whether a key's text is something to type, by Qt's rules for its own line
// edit: not with Ctrl alone (Ctrl+Alt is AltGr on some keyboards), and only
// printable characters, private-use ones and format marks such as ZWJ.
bool IsTypedText(const QKeyEvent& event) {
  const QString text = event.text();
  if (text.isEmpty()) return false;
  const QChar c = text.front();
  // Tested before the modifiers, so that a format mark counts as text even when its key
  // combination holds Ctrl.
  if (c.category() == QChar::Other_Format) return true;
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  // The comparison is for equality: Ctrl and Ctrl+Shift are refused, while Ctrl+Alt has another
  // bit set and passes on to the character test.
  if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) {
    return false;
  }
  // A character beyond U+FFFF arrives as two code units, and the first alone is not printable.
  // U+1F600, for instance, comes as D83D DE00 and is accepted by the surrogate test.
  return c.isPrint() || c.category() == QChar::Other_PrivateUse ||
         (c.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate());
}

// The key sequences that the box answers, with what a shortcut override
// must leave to it.
constexpr QKeySequence::StandardKey kEditingKeys[] = {
    QKeySequence::Undo,
    QKeySequence::Redo,
    QKeySequence::SelectAll,
    QKeySequence::Copy,
    QKeySequence::Paste,
    QKeySequence::Cut,
    QKeySequence::DeleteEndOfLine,
    QKeySequence::DeleteCompleteLine,
    QKeySequence::MoveToStartOfLine,
    QKeySequence::MoveToStartOfBlock,
    QKeySequence::MoveToEndOfLine,
    QKeySequence::MoveToEndOfBlock,
    QKeySequence::SelectStartOfLine,
    QKeySequence::SelectStartOfBlock,
    QKeySequence::SelectEndOfLine,
    QKeySequence::SelectEndOfBlock,
    QKeySequence::MoveToNextChar,
    QKeySequence::MoveToPreviousChar,
    QKeySequence::SelectNextChar,
    QKeySequence::SelectPreviousChar,
    QKeySequence::MoveToNextWord,
    QKeySequence::MoveToPreviousWord,
    QKeySequence::SelectNextWord,
    QKeySequence::SelectPreviousWord,
    QKeySequence::Delete,
    QKeySequence::DeleteEndOfWord,
    QKeySequence::DeleteStartOfWord,
};

// Appends the key after a tab, which QMenu shows in its shortcut column. The key is displayed and
// not bound to the action, since ProcessKey() answers it. A key without a sequence, such as
// UnknownKey, leaves the text as it is.
QString WithShortcut(const QString& text, QKeySequence::StandardKey key) {
  const QKeySequence sequence(key);
  if (sequence.isEmpty() || !QGuiApplication::styleHints()->showShortcutsInContextMenus()) {
    return text;
  }
  return text + u'\t' + sequence.toString(QKeySequence::NativeText);
}

}  // namespace

// Turns a position in the text into an index in the layout, where the composed text sits at
// preeditAt and pushes what follows to the right. The caret itself maps to the place before the
// composed text. With start 100, preeditAt 105 and preeditSize 3, position 105 gives 5 and 106
// gives 9.
int LongLineEdit::Slice::ToLayout(qsizetype position) const {
  const qsizetype local = position - start;
  return static_cast<int>(preeditAt >= 0 && position > preeditAt ? local + preeditSize : local);
}

// The inverse of ToLayout(). Places inside the composed text have no position of their own and
// collapse to the caret: with start 100, preeditAt 105 and preeditSize 3, index 7 gives max(105,
// 104) = 105, and index 9 gives 106.
qsizetype LongLineEdit::Slice::FromLayout(int position) const {
  if (preeditAt < 0 || start + position <= preeditAt) return start + position;
  return qMax(preeditAt, start + position - preeditSize);
}

// Pixels from the left of the slice, not of the widget. The position must lie within the slice,
// and at the caret the result is the place before the composed text.
qreal LongLineEdit::Slice::X(qsizetype position) const {
  return layout->lineAt(0).cursorToX(ToLayout(position));
}

qreal LongLineEdit::Slice::Width() const { return layout->lineAt(0).naturalTextWidth(); }

LongLineEdit::LongLineEdit(QWidget* parent) : QWidget(parent) {
  // What Qt's line edit sets on itself.
  setFocusPolicy(Qt::StrongFocus);
  // Without this attribute Qt sends the widget no input method events, and composed text could not
  // be entered.
  setAttribute(Qt::WA_InputMethodEnabled);
  // Lets Qt merge waiting key presses into one event with a longer text, which ProcessKey()
  // inserts as a whole.
  setAttribute(Qt::WA_KeyCompression);
  setAttribute(Qt::WA_MacShowFocusRect);
  setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
  setBackgroundRole(QPalette::Base);
  setCursor(Qt::IBeamCursor);
  // Moves now arrive without a button held too, which is why mouseMoveEvent() checks the buttons
  // first.
  setMouseTracking(true);
  // OnEdit() adjusts the scroll position and notes that the text changed; the signals wait for
  // Changed(), so that several edits can be reported as one.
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
    // The input method is shared by the whole application, so a box without the focus must not
    // cancel what is being composed elsewhere.
    if (hasFocus()) QGuiApplication::inputMethod()->reset();
  }
  // Compared before the model takes the text, because afterwards the two would be equal in either
  // case.
  const bool same = text == model_.text();
  model_.setText(text);
  // The same text again moves the caret to the end, and changes nothing else.
  if (same) textChangedSinceReport_ = false;
  // Passing false keeps textEdited() from being emitted, since the program set the text and not
  // the user.
  Changed(false);
}

void LongLineEdit::setCursorPosition(int position) {
  model_.moveCursor(position, false);
  Changed(false);
}

// Gives -1 when nothing is selected, which tells that case from a selection starting at 0.
int LongLineEdit::selectionStart() const {
  return model_.hasSelection() ? static_cast<int>(model_.selectionStart()) : -1;
}

int LongLineEdit::selectionLength() const {
  return static_cast<int>(model_.selectionEnd() - model_.selectionStart());
}

void LongLineEdit::setSelection(int start, int length) {
  // Added in 64 bits, as the sum of two large ints could overflow. Start 10 with the largest int
  // as length still gives a correct end, and a negative length gives an end before the start.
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

void LongLineEdit::undo() {
  model_.undo();
  Changed(true);
}

void LongLineEdit::redo() {
  model_.redo();
  Changed(true);
}

// Leaves the clipboard and the text alone when nothing is selected. The keys that delete to the
// end or the complete line rely on this after setting the selection in the model.
void LongLineEdit::cut() {
  if (!model_.hasSelection()) return;
  copy();
  DeleteSelected();
}

// An empty selection must not wipe what the clipboard holds, hence the test.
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

// Reads either the clipboard or X11's primary selection, depending on the mode, and reports the
// result as the user's edit.
void LongLineEdit::PasteFrom(int mode) {
  const QString clipped = QGuiApplication::clipboard()->text(static_cast<QClipboard::Mode>(mode));
  model_.paste(clipped);
  Changed(true);
}

// Offers the selected text for middle-click pasting. Does nothing where the platform has no
// primary selection, and keeps the old content when nothing is selected here.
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

// Moves the caret, and with `extend` leaves the anchor behind so that the selection grows or
// shrinks. The true passed to Changed() has no effect on a mere move, because textEdited() goes
// out only together with a text change.
void LongLineEdit::MoveCursor(qsizetype position, bool extend) {
  model_.moveCursor(position, extend);
  Changed(true);
}

// Called by the model for an edit, before Changed() has run. Adjusts first_ so that typing or
// deleting to the left of the view does not shift what is shown, then tells assistive technology
// precisely what was removed and inserted.
void LongLineEdit::OnEdit(const LineEditModel::Edit& edit) {
  textChangedSinceReport_ = true;
  // The first visible character keeps its place in the text around it; where
  // the edit replaced it, the view stays where it was, as Qt's line edit
  // keeps its scroll position when its text is set anew.
  const qsizetype removedEnd = edit.position + edit.removed.size();
  // The edit ends at or before the view. With first_ at 100, replacing 10 characters at 20 by 3
  // gives 93, the same character as before. An insertion exactly at first_ also lands here and
  // stays to the left of the view.
  if (removedEnd <= first_) {
    first_ += edit.inserted.size() - edit.removed.size();
  } else if (edit.position < first_) {
    // The edit covers the first visible character, so the view may not start beyond the inserted
    // text. With first_ at 100, replacing 20 characters at 90 by 4 gives min(100, 94) = 94.
    first_ = qMin(first_, edit.position + edit.inserted.size());
  }
  first_ = qBound<qsizetype>(0, first_, model_.text().size());
  // One boundary forward and one back ends at the start of the grapheme that holds first_, or at
  // first_ itself if that is a boundary already. LayOut() would otherwise start in the middle of a
  // grapheme and draw a mark without its base.
  if (first_ > 0 && first_ < model_.text().size()) {
    // A mark joined to the character before it moves the grapheme's start.
    const qsizetype boundary =
        PreviousGraphemeBoundary(model_.text(), NextGraphemeBoundary(model_.text(), first_));
    if (boundary < first_) first_ = boundary;
  }
  if (QAccessible::isActive()) {
    // An edit with nothing removed is an insertion, one with nothing inserted a removal, and the
    // rest are replacements, each with an event class of its own.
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

// Ends an operation: compares the model with what was last reported, emits a signal for what
// differs and brings caret and repaint up to date. It must follow a change to the model, or the
// cached slice would still show the old text. `byUser` decides whether textEdited() joins
// textChanged().
void LongLineEdit::Changed(bool byUser) {
  // Dropped before the signals go out, since a slot may ask for the caret's rectangle or the first
  // visible character and needs them for the new state.
  scrollValid_ = false;
  visible_.reset();
  // The reported state is swapped in before anything is emitted. A slot that changes the box
  // enters Changed() again, and then finds this change already accounted for instead of reporting
  // it twice.
  const bool textDiffers = std::exchange(textChangedSinceReport_, false);
  const qsizetype oldCursor = std::exchange(reportedCursor_, model_.cursor());
  const qsizetype oldAnchor = std::exchange(reportedAnchor_, model_.anchor());
  // Counts when a selection existed before or exists now, and an end of it moved. A bare caret
  // going from 3 to 4 does not count; dropping a selection from 3 to 7 does, even if the caret
  // stays at 7.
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
      QAccessibleTextSelectionEvent event(
          this, model_.hasSelection() ? static_cast<int>(model_.selectionStart()) : -1,
          model_.hasSelection() ? static_cast<int>(model_.selectionEnd()) : -1);
      QAccessible::updateAccessibility(&event);
    }
    Q_EMIT selectionChanged();
  }
  // Also rebuilds the layout, because UpdateBlinking() asks for cursorRect() and through it for
  // Visible().
  RestartBlinking();
  // Tells the input method to query the caret and the surrounding text again, which concerns it
  // only while this box has the focus.
  if (hasFocus()) updateMicroFocus();
  update();
}

// The one description of the frame that painting, the contents rectangle and the size hints hand
// to the style, so that they agree on its width.
QStyleOptionFrame LongLineEdit::FrameOption() const {
  QStyleOptionFrame option;
  option.initFrom(this);
  option.rect = contentsRect();
  option.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  option.features = QStyleOptionFrame::None;
  return option;
}

// The area the style leaves for text inside the frame. QWidget's contentsRect(), which differs in
// its first letter, still includes the frame.
QRect LongLineEdit::ContentsRect() const {
  const QStyleOptionFrame option = FrameOption();
  return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}

// The room that the scrolling rules of Qt's line edit count with: a pixel
// more than lies between the margins, as its pictures show.
QRectF LongLineEdit::LineRect() const {
  // Contents 100 pixels wide give a room of 100 - 4 + 1 = 97. With contents 20 high and a font of
  // 15, the line starts (20 - 15 + 1) / 2 = 3 pixels down, so an odd spare pixel goes above the
  // text.
  const QRect contents = ContentsRect();
  const int height = fontMetrics().height();
  return QRectF(contents.x() + kHorizontalMargin,
                contents.y() + (contents.height() - height + 1) / 2,
                contents.width() - 2 * kHorizontalMargin + 1, height);
}

// Lays out the characters from `start` up to `end` as one line, with the composed text put in at
// the caret. Needs 0 <= start <= end <= the text's size, and both ends should be grapheme
// boundaries so that no mark loses its base. The cost grows with the length of the stretch, which
// is why callers keep it short.
LongLineEdit::Slice LongLineEdit::LayOut(qsizetype start, qsizetype end) const {
  Slice slice;
  slice.start = start;
  slice.end = end;
  QString shown = model_.text().sliced(start, end - start);
  for (QChar& c : shown) {
    if (ShowsAsSpace(c)) c = u' ';
  }
  slice.layout = std::make_unique<QTextLayout>(shown, font());
  QTextOption option = slice.layout->textOption();
  // A fixed base direction makes x = 0 the start of the slice, whatever script the text begins
  // with.
  option.setTextDirection(Qt::LeftToRight);
  // Without this flag spaces at the end would add no width, and the caret would stand still while
  // they are typed.
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  slice.layout->setTextOption(option);
  const qsizetype caret = model_.cursor();
  // Both ends are included, so a slice that merely touches the caret carries the composed text
  // too. This is what lets DistanceFromFirst() and PlaceAt() measure a slice ending at the caret.
  if (!preedit_.isEmpty() && start <= caret && caret <= end) {
    slice.preeditAt = caret;
    slice.preeditSize = static_cast<int>(preedit_.size());
    slice.layout->setPreeditArea(static_cast<int>(caret - start), preedit_);
    QList<QTextLayout::FormatRange> formats = preeditFormats_;
    // The stored ranges count from the start of the composed text, and the layout counts from the
    // start of the slice.
    for (QTextLayout::FormatRange& range : formats) range.start += static_cast<int>(caret - start);
    slice.layout->setFormats(formats);
  }
  slice.layout->beginLayout();
  // The line is given no width, so it takes in the complete slice and lineAt(0) is the one line
  // there is.
  slice.layout->createLine();
  slice.layout->endLayout();
  return slice;
}

// Pixels from the start of the first visible character to `position`, with firstOffset_ not yet
// taken off. Gives nothing for a position before the view or further than kMeasureLimit after it,
// which callers must treat as out of sight.
std::optional<qreal> LongLineEdit::DistanceFromFirst(qsizetype position) const {
  if (position < first_ || position - first_ > kMeasureLimit) return std::nullopt;
  const Slice slice = LayOut(first_, position);
  qreal x = slice.X(position);
  if (position == model_.cursor() && slice.preeditAt >= 0) {
    // ToLayout() stops before the composed text, and the input method's own caret lies
    // preeditCursor_ characters into it.
    x = slice.layout->lineAt(0).cursorToX(slice.ToLayout(position) + preeditCursor_);
  }
  return x;
}

// Scrolls so that `position` falls `x` pixels from the left edge. It lays out text backwards from
// the position until that covers `x`, then picks the character at the edge as first_ and the
// hidden part of it as firstOffset_. No text before that stretch is measured, so the cost does not
// depend on how far into the text the position is.
void LongLineEdit::PlaceAt(qsizetype position, qreal x) const {
  const QStringView text = model_.text();
  // A first guess at two pixels a character, with some to spare: x = 299 asks for 149 + 16 = 165
  // characters.
  qsizetype back = static_cast<qsizetype>(x / 2) + 16;
  for (;;) {
    const qsizetype start =
        position - back <= 0 ? 0 : PreviousGraphemeBoundary(text, position - back);
    const Slice slice = LayOut(start, position);
    const QTextLine line = slice.layout->lineAt(0);
    qreal at = slice.X(position);
    if (position == model_.cursor() && slice.preeditAt >= 0) {
      at = line.cursorToX(slice.ToLayout(position) + preeditCursor_);
    }
    // Where the line's left edge falls in the slice.
    const qreal edge = at - x;
    // The stretch is narrower than `x` and more text precedes it, so four times as much is tried:
    // 165 characters, then 660. The loop ends at the latest when the stretch begins at 0.
    if (edge < 0 && start > 0) {
      back *= 4;
      continue;
    }
    // Rounded as Qt's line edit rounds: the distance to the position first,
    // then the place in the view.
    const auto offsetFrom = [&](int shown) {
      return qRound(at - line.cursorToX(shown)) - qRound(x);
    };
    int shown = edge <= 0 ? 0 : line.xToCursor(edge, QTextLine::CursorBetweenCharacters);
    // xToCursor() picks the nearest gap between characters, which can lie right of the edge; the
    // character that covers the edge starts one step before.
    if (line.cursorToX(shown) > edge) shown = slice.layout->previousCursorPosition(shown);
    // Nothing of the character before may be missing at the left edge.
    while (offsetFrom(shown) < 0 && shown > 0) shown = slice.layout->previousCursorPosition(shown);
    first_ = slice.FromLayout(shown);
    firstOffset_ = offsetFrom(shown);
    return;
  }
}

// Brings first_ and firstOffset_ up to date, moving the view as little as needed to show the
// caret. It is const and writes mutable state, so that readers can call it at the moment they need
// a position.
void LongLineEdit::UpdateScroll() const {
  if (scrollValid_) return;
  scrollValid_ = true;
  visible_.reset();
  const qreal width = LineRect().width();
  const qsizetype size = model_.text().size();
  const qsizetype caret = model_.cursor();
  // The branches of Qt's line edit, in its order, in whole pixels as it counts.
  if (size <= kMeasureLimit) {
    const Slice whole = LayOut(0, size);
    if (qRound(whole.Width()) + 1 <= width) {
      first_ = 0;
      firstOffset_ = 0;
      return;
    }
  }
  // The caret is left of the view and becomes its left edge. This comes first because
  // DistanceFromFirst() has no answer for such a position, and the next test would take that for a
  // caret too far right.
  if (caret < first_) {
    PlaceAt(caret, 0);
    return;
  }
  const std::optional<qreal> caretX = DistanceFromFirst(caret);
  // Right of the view, or too far to measure: the caret goes to the last pixel of the room.
  if (!caretX || qRound(*caretX) - firstOffset_ >= width) {
    PlaceAt(caret, width - 1);
  } else if (qRound(*caretX) - firstOffset_ < 0) {
    PlaceAt(caret, 0);
  } else if (const std::optional<qreal> endX = DistanceFromFirst(size);
             endX && qRound(*endX) + 1 - firstOffset_ < width) {
    PlaceAt(size, width - 2);
  } else if (first_ == 0 && firstOffset_ < 0) {
    firstOffset_ = 0;
  }
}

// The layout of what shows, kept until the next change. UpdateScroll() has to run first, because
// it drops a slice made for an older scroll position. The reference is valid until visible_ is
// reset, so it must not be held across a change to the model.
const LongLineEdit::Slice& LongLineEdit::Visible() const {
  UpdateScroll();
  if (visible_) return *visible_;
  const QStringView text = model_.text();
  // The widest character is added so that one cut off by the right edge is still part of the
  // slice.
  const qreal needed = firstOffset_ + LineRect().width() + fontMetrics().maxWidth();
  qsizetype count = static_cast<qsizetype>(needed / 2) + 16;
  for (;;) {
    const qsizetype end =
        first_ + count >= text.size() ? text.size() : NextGraphemeBoundary(text, first_ + count);
    Slice slice = LayOut(first_, end);
    // Grows the stretch fourfold until it fills the room or the text ends, for narrow characters
    // may need many more than the guess of two pixels each.
    if (slice.Width() >= needed || end == text.size()) {
      visible_ = std::move(slice);
      return *visible_;
    }
    count *= 4;
  }
}

// The text position nearest to `x`, given in widget coordinates, also outside the view as a drag
// needs it. Inside the view it reads the cached slice; beyond an edge it lays out extra text in
// proportion to the distance, about a character per pixel.
qsizetype LongLineEdit::PositionAtX(qreal x) const {
  const Slice& visible = Visible();
  const qreal inSlice = x - LineRect().left() + firstOffset_;
  if (inSlice >= 0 && (inSlice <= visible.Width() || visible.end == model_.text().size())) {
    return visible.FromLayout(visible.layout->lineAt(0).xToCursor(inSlice));
  }
  if (inSlice >= 0) {
    // Past the part that shows, as a drag beyond the right edge reaches.
    const qsizetype end = qMin(
        model_.text().size(), visible.end + static_cast<qsizetype>(inSlice - visible.Width()) + 16);
    const Slice further = LayOut(first_, NextGraphemeBoundary(model_.text(), end));
    return further.FromLayout(further.layout->lineAt(0).xToCursor(inSlice));
  }
  // Left of the view with no text before it, so the start is the answer.
  if (first_ == 0) return 0;
  const qsizetype back = static_cast<qsizetype>(-inSlice) + 16;
  const qsizetype start =
      first_ - back <= 0 ? 0 : PreviousGraphemeBoundary(model_.text(), first_ - back);
  const Slice before = LayOut(start, first_);
  // `inSlice` is negative here and counts back from the end of this slice: with a width of 400 and
  // a pointer 30 pixels before the first visible character, the place is at 370.
  return before.FromLayout(before.layout->lineAt(0).xToCursor(before.Width() + inSlice));
}

int LongLineEdit::cursorPositionAt(const QPoint& point) const {
  return static_cast<int>(PositionAtX(point.x()));
}

QRect LongLineEdit::cursorRect() const {
  // Must precede DistanceFromFirst(), which reads first_ as it stands and does not update the
  // scroll position itself.
  const Slice& visible = Visible();
  const QRectF line = LineRect();
  qreal x = 0;
  if (const std::optional<qreal> caretX = DistanceFromFirst(model_.cursor())) {
    x = *caretX;
  } else {
    // A caret that cannot be measured gets the end of the slice, so that callers still receive a
    // usable rectangle.
    x = visible.Width();
  }
  const QStyleOptionFrame option = FrameOption();
  const int caretWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, &option, this);
  // As Qt's line edit reports it: wider than the caret, so that its blink
  // repaints all of it.
  return QRect(qRound(line.left() + x - firstOffset_) - 5, qRound(line.top()), caretWidth + 9,
               qCeil(visible.layout->lineAt(0).height()) + 1);
}

// The place of the grapheme at `position` in widget coordinates, rounded outwards to whole pixels.
// Empty for a position outside the text, before the view or too far after it to measure. If just
// the far side cannot be measured, the width starts from 0.
QRect LongLineEdit::characterRect(int position) const {
  if (position < 0 || position >= model_.text().size()) return {};
  const std::optional<qreal> left = DistanceFromFirst(position);
  if (!left) return {};
  const qsizetype next = NextGraphemeBoundary(model_.text(), position);
  const std::optional<qreal> right = DistanceFromFirst(next);
  const QRectF line = LineRect();
  const qreal x = line.left() + *left - firstOffset_;
  return QRectF(x, line.top(), right ? *right - *left : 0, line.height()).toAlignedRect();
}

int LongLineEdit::firstVisibleCharacter() const {
  UpdateScroll();
  return static_cast<int>(first_);
}

qreal LongLineEdit::firstVisibleOffset() const {
  UpdateScroll();
  return firstOffset_;
}

QSize LongLineEdit::sizeHint() const {
  // Applies the style and its font first, as the metrics below would otherwise be those of the
  // unpolished widget.
  ensurePolished();
  const QFontMetrics metrics = fontMetrics();
  const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
  // The height leaves room for an icon even though none is shown: a font of 15 and an icon size of
  // 16 give max(15, 14, 14) + 2 = 17, before the style adds its frame.
  const int height = qMax(metrics.height(), qMax(14, iconSize - 2)) + 2 * kVerticalMargin;
  const int width = metrics.horizontalAdvance(u'x') * 17 + 2 * kHorizontalMargin;
  const QStyleOptionFrame option = FrameOption();
  return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, height), this);
}

QSize LongLineEdit::minimumSizeHint() const {
  ensurePolished();
  const QFontMetrics metrics = fontMetrics();
  const int height = metrics.height() + qMax(2 * kVerticalMargin, metrics.leading());
  // Room for one character of the widest kind.
  const int width = metrics.maxWidth() + 2 * kHorizontalMargin;
  const QStyleOptionFrame option = FrameOption();
  return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, height), this);
}

bool LongLineEdit::event(QEvent* event) {
  bool handled = false;
  // An exception must not unwind through Qt's frames; a paste too large to
  // hold is reported as any failure is.
  Guard([&] {
    if (event->type() == QEvent::ShortcutOverride) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Accepting the override makes Qt send the key here as a normal press instead of triggering
      // a shortcut of the window.
      if (IsHandledShortcut(key)) key->accept();
    }
    handled = QWidget::event(event);
  });
  return handled;
}

// Claims the editing keys, Backspace with whatever modifiers, and plain typed text. Text with
// Ctrl, Alt or Meta is left for shortcuts: Shift+A belongs to the box, Alt+A may open a menu.
bool LongLineEdit::IsHandledShortcut(QKeyEvent* event) const {
  for (const QKeySequence::StandardKey key : kEditingKeys) {
    if (event->matches(key)) return true;
  }
  if (event->key() == Qt::Key_Backspace) return true;
  return IsTypedText(*event) &&
         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

void LongLineEdit::keyPressEvent(QKeyEvent* event) {
  ProcessKey(event);
  // Whatever the key did, the caret shows at once.
  if (event->isAccepted()) RestartBlinking();
}

// Finds the action for a key by the first test that matches, so the order counts: editing keys
// come before typed text, and Ctrl+Backspace before plain Backspace. `text` is a view that does
// not own its characters and must not be read after an edit.
void LongLineEdit::ProcessKey(QKeyEvent* event) {
  const QStringView text = model_.text();
  const qsizetype caret = model_.cursor();
  // Accepted in advance; the branches that leave a key to the window take it back with ignore().
  event->accept();
  // Enter goes on to the window, where a default button would take it.
  if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) {
    event->ignore();
  } else if (event->matches(QKeySequence::Undo)) {
    undo();
  } else if (event->matches(QKeySequence::Redo)) {
    redo();
  } else if (event->matches(QKeySequence::SelectAll)) {
    selectAll();
    CopyToSelection();
  } else if (event->matches(QKeySequence::Copy)) {
    copy();
  } else if (event->matches(QKeySequence::Paste)) {
    paste();
  } else if (event->matches(QKeySequence::Cut)) {
    cut();
  } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
    // Set in the model without a Changed(), since cut() reports once for both steps. The removed
    // text goes to the clipboard.
    model_.setSelection(caret, text.size());
    cut();
  } else if (event->matches(QKeySequence::DeleteCompleteLine)) {
    model_.selectAll();
    cut();
  } else if (event->matches(QKeySequence::MoveToStartOfLine) ||
             event->matches(QKeySequence::MoveToStartOfBlock)) {
    MoveCursor(0, false);
  } else if (event->matches(QKeySequence::MoveToEndOfLine) ||
             event->matches(QKeySequence::MoveToEndOfBlock)) {
    MoveCursor(text.size(), false);
  } else if (event->matches(QKeySequence::SelectStartOfLine) ||
             event->matches(QKeySequence::SelectStartOfBlock)) {
    MoveCursor(0, true);
    // A selection made by keyboard is offered for middle-click pasting as one made by mouse is.
    CopyToSelection();
  } else if (event->matches(QKeySequence::SelectEndOfLine) ||
             event->matches(QKeySequence::SelectEndOfBlock)) {
    MoveCursor(text.size(), true);
    CopyToSelection();
  } else if (event->matches(QKeySequence::MoveToNextChar)) {
    MoveCursor(NextGraphemeBoundary(text, caret), false);
  } else if (event->matches(QKeySequence::SelectNextChar)) {
    MoveCursor(NextGraphemeBoundary(text, caret), true);
    CopyToSelection();
  } else if (event->matches(QKeySequence::MoveToPreviousChar)) {
    MoveCursor(PreviousGraphemeBoundary(text, caret), false);
  } else if (event->matches(QKeySequence::SelectPreviousChar)) {
    MoveCursor(PreviousGraphemeBoundary(text, caret), true);
    CopyToSelection();
  } else if (event->matches(QKeySequence::MoveToNextWord)) {
    MoveCursor(NextWordPosition(text, caret), false);
  } else if (event->matches(QKeySequence::MoveToPreviousWord)) {
    MoveCursor(PreviousWordPosition(text, caret), false);
  } else if (event->matches(QKeySequence::SelectNextWord)) {
    MoveCursor(NextWordPosition(text, caret), true);
    CopyToSelection();
  } else if (event->matches(QKeySequence::SelectPreviousWord)) {
    MoveCursor(PreviousWordPosition(text, caret), true);
    CopyToSelection();
  } else if (event->matches(QKeySequence::Delete)) {
    model_.deleteForward();
    Changed(true);
  } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
    model_.deleteWordForward();
    Changed(true);
  } else if (event->matches(QKeySequence::DeleteStartOfWord) ||
             (event->key() == Qt::Key_Backspace && (event->modifiers() & Qt::ControlModifier))) {
    model_.deleteWordBackward();
    Changed(true);
  } else if (event->key() == Qt::Key_Backspace) {
    model_.backspace();
    Changed(true);
  } else if (IsTypedText(*event)) {
    insert(event->text());
  } else {
    // Tab, Escape and the rest are the window's.
    event->ignore();
  }
}

void LongLineEdit::mousePressEvent(QMouseEvent* event) {
  // Keeps caret and selection in place for the context menu, whose entries act on the selection.
  if (event->button() == Qt::RightButton) return;
  const QPoint point = event->position().toPoint();
  // A press soon after a double click and close to it is a triple click. Returning here leaves
  // dragging_ false, so a small movement before the release does not shrink the selection.
  if (event->button() == Qt::LeftButton && tripleClickTimer_.isActive() &&
      (point - tripleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
    selectAll();
    CopyToSelection();
    return;
  }
  const bool extend = event->modifiers() & Qt::ShiftModifier;
  dragging_ = event->button() == Qt::LeftButton;
  // The middle button moves the caret here too, and mouseReleaseEvent() pastes at that place.
  MoveCursor(PositionAtX(point.x()), extend);
}

void LongLineEdit::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !dragging_) return;
  // Kept for the scroll timer, which has to act on the last place while the pointer sends no more
  // moves.
  dragX_ = event->position().x();
  MoveCursor(PositionAtX(dragX_), true);
  // Past an edge the view keeps scrolling while the pointer stays there.
  const QRectF line = LineRect();
  if (dragX_ < line.left() || dragX_ > line.right()) {
    // Not restarted while it runs: a steadily moving pointer would keep putting the timer off and
    // the view would not scroll by it.
    if (!dragScrollTimer_.isActive()) dragScrollTimer_.start(kDragScrollMs, this);
  } else {
    dragScrollTimer_.stop();
  }
}

void LongLineEdit::mouseReleaseEvent(QMouseEvent* event) {
  dragScrollTimer_.stop();
  if (event->button() == Qt::LeftButton) {
    dragging_ = false;
    CopyToSelection();
  } else if (event->button() == Qt::MiddleButton &&
             QGuiApplication::clipboard()->supportsSelection()) {
    // X11's primary selection: a middle click pastes it where its press put
    // the caret.
    model_.deselect();
    PasteFrom(QClipboard::Selection);
  }
}

void LongLineEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  model_.selectWordAt(PositionAtX(event->position().x()));
  Changed(true);
  CopyToSelection();
  // The button is still down after a double click, and a move must not replace the selected word
  // by a drag.
  dragging_ = false;
  tripleClickTimer_.start(QApplication::doubleClickInterval(), this);
  tripleClickPoint_ = event->position().toPoint();
}

void LongLineEdit::focusInEvent(QFocusEvent* event) {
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
}

void LongLineEdit::focusOutEvent(QFocusEvent* event) {
  // Another window coming to the front or a popup opening keeps the selection. The context menu is
  // such a popup, and its Cut and Copy need the selection to be there.
  if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
    deselect();
  }
  UpdateBlinking();
  update();
  QWidget::focusOutEvent(event);
}

void LongLineEdit::changeEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
      // These alter the width of the text or the room for it, so scroll position and slice are
      // worked out afresh, and the layout around the box is asked for a new size.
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
  // The room has another width, so the caret may be out of view or a gap may have opened at the
  // right.
  scrollValid_ = false;
  visible_.reset();
  QWidget::resizeEvent(event);
}

void LongLineEdit::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blinkTimer_.timerId()) {
    caretShown_ = !caretShown_;
    // Repaints the caret's rectangle alone, not the whole text, at each blink.
    update(cursorRect());
  } else if (event->timerId() == tripleClickTimer_.timerId()) {
    // The timer would repeat; one firing is enough to say that the time for a third click is over.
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
}

void LongLineEdit::RestartBlinking() {
  caretShown_ = true;
  UpdateBlinking();
}

// Starts or stops the blink to suit the focus and the system's setting, and starting anew begins a
// full interval.
void LongLineEdit::UpdateBlinking() {
  const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
  // The flash time is a full cycle, half shown and half hidden: 1000 gives a timer of 500 ms.
  // Below 2 the half would be 0 and the timer would fire without pause, so the caret then stays
  // on.
  if (hasFocus() && flashTime >= 2) {
    blinkTimer_.start(flashTime / 2, this);
  } else {
    blinkTimer_.stop();
    caretShown_ = true;
  }
  update(cursorRect());
}

void LongLineEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  // popup() returns at once while the menu is still open, so the menu has to delete itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

// Builds a new menu for the present state; what is enabled is not updated later. The menu is a
// child of the box, which deletes it at the latest, and a caller that wants it gone sooner must
// see to that.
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
    // A triggered action comes from the menu's event handling and not through event() of this box,
    // so it needs a Guard() of its own.
    connect(added, &QAction::triggered, this, [action] { Guard([&] { action(); }); });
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
  add("select-all", "edit-select-all", tr("Select All"), QKeySequence::SelectAll,
      hasText && !(model_.selectionStart() == 0 && model_.selectionEnd() == model_.text().size()),
      [this] {
        selectAll();
        CopyToSelection();
      });
  return menu;
}

// Applies a step of the input method: removes or replaces text, commits the finished part, then
// stores what is still being composed. The composed text stays out of the model and exists in
// preedit_ until it is committed. One Changed() at the end reports the whole step.
void LongLineEdit::inputMethodEvent(QInputMethodEvent* event) {
  const bool input = !event->commitString().isEmpty() || event->preeditString() != preedit_ ||
                     event->replacementLength() > 0;
  // The surrounding text that inputMethodQuery() gave starts here; the
  // event's positions count from it.
  const qsizetype base = inputMethodQuery(Qt::ImAbsolutePosition).toLongLong() -
                         inputMethodQuery(Qt::ImCursorPosition).toLongLong();
  // Before the caret is read below, because removing the selection may move it. An event that
  // brings no new text leaves the selection alone.
  if (input && model_.hasSelection()) model_.removeSelection();
  const qsizetype caret = model_.cursor();
  if (event->replacementStart() == 0 && event->replacementLength() == 0) {
    // A plain commit types, and merges with typing into one undo step.
    model_.insert(event->commitString());
  } else if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
    const qsizetype start =
        qBound<qsizetype>(0, caret + event->replacementStart(), model_.text().size());
    // The range counts from the caret and is cut to the text. With the caret at 10, a start of -3
    // and a length of 3 replace positions 7 to 10.
    const qsizetype end = qMin(model_.text().size(), start + event->replacementLength());
    model_.replace(start, end, event->commitString());
  }
  for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
    if (attribute.type == QInputMethodEvent::Selection) {
      // With the caret at 5000 before the event, the surrounding text began at 3976, so a start of
      // 1030 means position 5006.
      const qsizetype start = base + attribute.start;
      model_.setSelection(start, start + attribute.length);
    }
  }
  preedit_ = event->preeditString();
  // Unless the event says otherwise, the caret stands after the composed text and is shown.
  preeditCursor_ = static_cast<int>(preedit_.size());
  preeditCursorHidden_ = false;
  preeditFormats_.clear();
  for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
    if (attribute.type == QInputMethodEvent::Cursor) {
      preeditCursor_ = attribute.start;
      // An input method asks for a hidden caret by giving it a length of 0.
      preeditCursorHidden_ = attribute.length == 0;
    } else if (attribute.type == QInputMethodEvent::TextFormat) {
      const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
      if (format.isValid()) preeditFormats_.append({attribute.start, attribute.length, format});
    }
  }
  // Composing alone emits no text signal, as OnEdit() has not run, but the layout must be rebuilt
  // to show it.
  Changed(true);
  event->accept();
}

QVariant LongLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  // Input methods get the text near the caret, never megabytes of it.
  constexpr qsizetype kSurrounding = 1024;
  const QStringView text = model_.text();
  const qsizetype caret = model_.cursor();
  // Both limits count from the caret: at 5000 in a long text the stretch is 3976 to 6024. The
  // answers about surrounding text and positions below refer to this same stretch and must stay in
  // step.
  qsizetype start = qMax<qsizetype>(0, caret - kSurrounding);
  qsizetype end = qMin(text.size(), caret + kSurrounding);
  // Never half a surrogate pair at either end.
  if (start > 0 && text[start].isLowSurrogate()) ++start;
  if (end < text.size() && text[end].isLowSurrogate()) --end;
  switch (query) {
    case Qt::ImEnabled:
      return isEnabled();
    case Qt::ImCursorRectangle:
      return cursorRect();
    case Qt::ImAnchorRectangle: {
      const std::optional<qreal> x = DistanceFromFirst(model_.anchor());
      // An anchor out of measuring range has no known place, and the caret's stands in for it.
      if (!x) return cursorRect();
      const QRectF line = LineRect();
      return QRect(qRound(line.left() + *x - firstOffset_), qRound(line.top()), 1,
                   qRound(line.height()));
    }
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return static_cast<int>(caret - start);
    case Qt::ImAnchorPosition:
      // The anchor can be far outside the stretch, and is moved to the nearer end of it.
      return static_cast<int>(qBound(start, model_.anchor(), end) - start);
    case Qt::ImSurroundingText:
      return text.sliced(start, end - start).toString();
    case Qt::ImTextBeforeCursor:
      return text.sliced(start, caret - start).toString();
    case Qt::ImTextAfterCursor:
      return text.sliced(caret, end - caret).toString();
    case Qt::ImCurrentSelection:
      return model_.selectedText();
    case Qt::ImMaximumTextLength:
      return QVariant();
    case Qt::ImAbsolutePosition:
      // The caret in the whole text. inputMethodEvent() subtracts the position within the stretch
      // from it to find where the stretch starts.
      return static_cast<qlonglong>(caret);
    case Qt::ImHints:
      return static_cast<int>(inputMethodHints());
    case Qt::ImReadOnly:
      return false;
    default:
      return QWidget::inputMethodQuery(query);
  }
}

void LongLineEdit::paintEvent([[maybe_unused]] QPaintEvent* event) {
  QPainter painter(this);
  const QPalette colours = palette();
  const QStyleOptionFrame panel = FrameOption();
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
  const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
  // The slice is wider than the box and begins left of it by firstOffset_, so both ends have to be
  // cut off.
  painter.setClipRect(contents);

  const Slice& visible = Visible();
  const QTextLine line = visible.layout->lineAt(0);
  const QFontMetrics metrics = fontMetrics();
  // Qt's line edit centres the height of what it shows, and keeps the
  // baseline where the font puts it whatever the script.
  const int height = qMax(
      metrics.height(),
      metrics.boundingRect(visible.layout->text() + visible.layout->preeditAreaText()).height());
  const int top = contents.y() + (contents.height() - height + 1) / 2;
  // The line is raised by as much as its ascent exceeds the font's: with 18 against 12 it starts 6
  // pixels higher, and the baseline stays in place.
  const QPointF topLeft(contents.x() + kHorizontalMargin - firstOffset_,
                        top - (qRound(line.ascent()) - metrics.ascent()));

  painter.setPen(colours.text().color());
  QList<QTextLayout::FormatRange> selections;
  if (model_.hasSelection()) {
    // Cut to the slice, because ToLayout() gives meaningful indices just for positions in it. A
    // selection fully outside the slice leaves start >= end and paints nothing.
    const qsizetype start = qMax(model_.selectionStart(), visible.start);
    const qsizetype end = qMin(model_.selectionEnd(), visible.end);
    if (start < end) {
      QTextLayout::FormatRange range;
      range.start = visible.ToLayout(start);
      range.length = visible.ToLayout(end) - range.start;
      range.format.setBackground(colours.brush(QPalette::Highlight));
      range.format.setForeground(colours.brush(QPalette::HighlightedText));
      selections.append(range);
    }
  }
  visible.layout->draw(&painter, topLeft, selections, contents);
  const qsizetype caret = model_.cursor();
  if (hasFocus() && caretShown_ && !preeditCursorHidden_ && caret >= visible.start &&
      caret <= visible.end) {
    const int caretWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, &panel, this);
    // While text is composed, the caret is drawn inside it where the input method wants it.
    const int at = visible.ToLayout(caret) + (visible.preeditAt >= 0 ? preeditCursor_ : 0);
    visible.layout->drawCursor(&painter, topLeft, at, caretWidth);
  }
}

}  // namespace quirkrank
