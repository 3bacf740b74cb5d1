// The box's view: what part of its text shows, where, and how it is drawn.
//
// The box lays out only the stretch of its text that shows, and the stretch
// between the first character that shows and a place it measures, never the
// whole text. Its scrolling, its margins, its caret's rectangle and its size
// follow Qt's own line edit by numbers; those numbers are Qt 6.4's (Debian 12),
// and LongLineEditTest compares both boxes pixel by pixel, so that another Qt
// version that draws its line edit differently shows up there.

#include <QFontMetrics>
#include <QList>
#include <QPainter>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>
#include <QtMath>

#include <memory>
#include <optional>
#include <utility>

#include "LineEditModel.h"
#include "LongLineEdit.h"

namespace quirkrank {
namespace {

// Qt 6.4's line edit keeps this much room between its contents rectangle
// and the text, across and up and down.
constexpr int kHorizontalMargin = 2;
constexpr int kVerticalMargin = 1;

// Stretches of text up to this many characters are laid out to find a
// distance; beyond it the distance is taken to exceed any box's width, so
// that no answer lays out more than this however long the text
// (scripts/bench-app.sh times the keys on a long text).
constexpr qsizetype kMeasureLimit = 8192;

// Characters that the box shows as spaces, as Qt's line edit does, so that
// a font without glyphs for them draws no boxes.
bool ShowsAsSpace(QChar c) {
  return (c.unicode() < 0x20 && c.unicode() != 0x09) || c == QChar::LineSeparator ||
         c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter;
}

}  // namespace

int LongLineEdit::Slice::ToLayout(qsizetype position) const {
  const qsizetype local = position - start;
  return static_cast<int>(preeditAt >= 0 && position > preeditAt ? local + preeditSize : local);
}

qsizetype LongLineEdit::Slice::FromLayout(int position) const {
  if (preeditAt < 0 || start + position <= preeditAt) return start + position;
  return qMax(preeditAt, start + position - preeditSize);
}

qreal LongLineEdit::Slice::X(qsizetype position) const {
  return layout->lineAt(0).cursorToX(ToLayout(position));
}

qreal LongLineEdit::Slice::Width() const { return layout->lineAt(0).naturalTextWidth(); }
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

QRect LongLineEdit::ContentsRect() const {
  const QStyleOptionFrame option = FrameOption();
  return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}

// The room that the scrolling rules of Qt 6.4's line edit count with: a
// pixel more than lies between the margins, as its pictures show.
QRectF LongLineEdit::LineRect() const {
  const QRect contents = ContentsRect();
  const int height = fontMetrics().height();
  return QRectF(contents.x() + kHorizontalMargin,
                contents.y() + (contents.height() - height + 1) / 2,
                contents.width() - 2 * kHorizontalMargin + 1, height);
}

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
  option.setTextDirection(Qt::LeftToRight);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  slice.layout->setTextOption(option);
  const qsizetype caret = model_.cursor();
  if (!preedit_.isEmpty() && start <= caret && caret <= end) {
    slice.preeditAt = caret;
    slice.preeditSize = static_cast<int>(preedit_.size());
    slice.layout->setPreeditArea(static_cast<int>(caret - start), preedit_);
    QList<QTextLayout::FormatRange> formats = preeditFormats_;
    for (QTextLayout::FormatRange& range : formats) range.start += static_cast<int>(caret - start);
    slice.layout->setFormats(formats);
  }
  slice.layout->beginLayout();
  slice.layout->createLine();
  slice.layout->endLayout();
  return slice;
}

std::optional<qreal> LongLineEdit::DistanceFromFirst(qsizetype position) const {
  if (position < first_ || position - first_ > kMeasureLimit) return std::nullopt;
  const Slice slice = LayOut(first_, position);
  qreal x = slice.X(position);
  if (position == model_.cursor() && slice.preeditAt >= 0) {
    x = slice.layout->lineAt(0).cursorToX(slice.ToLayout(position) + preeditCursor_);
  }
  return x;
}

void LongLineEdit::PlaceAt(qsizetype position, qreal x) const {
  const QStringView text = model_.text();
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
    if (line.cursorToX(shown) > edge) shown = slice.layout->previousCursorPosition(shown);
    // Nothing of the character before may be missing at the left edge.
    while (offsetFrom(shown) < 0 && shown > 0) shown = slice.layout->previousCursorPosition(shown);
    first_ = slice.FromLayout(shown);
    firstOffset_ = offsetFrom(shown);
    return;
  }
}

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
  if (caret < first_) {
    PlaceAt(caret, 0);
    return;
  }
  const std::optional<qreal> caretX = DistanceFromFirst(caret);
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

const LongLineEdit::Slice& LongLineEdit::Visible() const {
  UpdateScroll();
  if (visible_) return *visible_;
  const QStringView text = model_.text();
  const qreal needed = firstOffset_ + LineRect().width() + fontMetrics().maxWidth();
  qsizetype count = static_cast<qsizetype>(needed / 2) + 16;
  for (;;) {
    const qsizetype end =
        first_ + count >= text.size() ? text.size() : NextGraphemeBoundary(text, first_ + count);
    Slice slice = LayOut(first_, end);
    if (slice.Width() >= needed || end == text.size()) {
      visible_ = std::move(slice);
      return *visible_;
    }
    count *= 4;
  }
}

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
  if (first_ == 0) return 0;
  const qsizetype back = static_cast<qsizetype>(-inSlice) + 16;
  const qsizetype start =
      first_ - back <= 0 ? 0 : PreviousGraphemeBoundary(model_.text(), first_ - back);
  const Slice before = LayOut(start, first_);
  return before.FromLayout(before.layout->lineAt(0).xToCursor(before.Width() + inSlice));
}

int LongLineEdit::cursorPositionAt(const QPoint& point) const {
  return static_cast<int>(PositionAtX(point.x()));
}

QRect LongLineEdit::cursorRect() const {
  const Slice& visible = Visible();
  const QRectF line = LineRect();
  qreal x = 0;
  if (const std::optional<qreal> caretX = DistanceFromFirst(model_.cursor())) {
    x = *caretX;
  } else {
    x = visible.Width();
  }
  const QStyleOptionFrame option = FrameOption();
  const int caretWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, &option, this);
  // As Qt 6.4's line edit reports it: wider than the caret, so that its
  // blink repaints all of it.
  return QRect(qRound(line.left() + x - firstOffset_) - 5, qRound(line.top()), caretWidth + 9,
               qCeil(visible.layout->lineAt(0).height()) + 1);
}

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

QSize LongLineEdit::sizeHint() const {
  ensurePolished();
  const QFontMetrics metrics = fontMetrics();
  const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
  const int height = qMax(metrics.height(), qMax(14, iconSize - 2)) + 2 * kVerticalMargin;
  const int width = metrics.horizontalAdvance(u'x') * 17 + 2 * kHorizontalMargin;
  const QStyleOptionFrame option = FrameOption();
  return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, height), this);
}

QSize LongLineEdit::minimumSizeHint() const {
  ensurePolished();
  const QFontMetrics metrics = fontMetrics();
  const int height = metrics.height() + qMax(2 * kVerticalMargin, metrics.leading());
  const int width = metrics.maxWidth() + 2 * kHorizontalMargin;
  const QStyleOptionFrame option = FrameOption();
  return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, height), this);
}

void LongLineEdit::paintEvent([[maybe_unused]] QPaintEvent* event) {
  Guarded([&] {
    QPainter painter(this);
    const QPalette colours = palette();
    const QStyleOptionFrame panel = FrameOption();
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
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
    const QPointF topLeft(contents.x() + kHorizontalMargin - firstOffset_,
                          top - (qRound(line.ascent()) - metrics.ascent()));

    painter.setPen(colours.text().color());
    QList<QTextLayout::FormatRange> selections;
    if (model_.hasSelection()) {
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
      const int at = visible.ToLayout(caret) + (visible.preeditAt >= 0 ? preeditCursor_ : 0);
      visible.layout->drawCursor(&painter, topLeft, at, caretWidth);
    }
  });
}
}  // namespace quirkrank
