// The box and input methods: the text an input method composes (its preedit),
// what it commits or corrects, and what it asks of the box. An input method
// sees the text near the caret, never megabytes of it.

#include <QInputMethodEvent>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <QTextCharFormat>
#include <QTextFormat>
#include <QVariant>
#include <QtGlobal>

#include <optional>

#include "LongLineEdit.h"

namespace quirkrank {

void LongLineEdit::inputMethodEvent(QInputMethodEvent* event) {
  Guarded([&] {
    const bool input = !event->commitString().isEmpty() || event->preeditString() != preedit_ ||
                       event->replacementLength() > 0;
    // The surrounding text that inputMethodQuery() gave starts here; the
    // event's positions count from it.
    const qsizetype base = inputMethodQuery(Qt::ImAbsolutePosition).toLongLong() -
                           inputMethodQuery(Qt::ImCursorPosition).toLongLong();
    if (input && model_.hasSelection()) model_.removeSelection();
    const qsizetype caret = model_.cursor();
    if (event->replacementStart() == 0 && event->replacementLength() == 0) {
      // A plain commit types, and merges with typing into one undo step.
      model_.insert(event->commitString());
    } else if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
      const qsizetype start =
          qBound<qsizetype>(0, caret + event->replacementStart(), model_.text().size());
      const qsizetype end = qMin(model_.text().size(), start + event->replacementLength());
      model_.replace(start, end, event->commitString());
    }
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
      if (attribute.type == QInputMethodEvent::Selection) {
        const qsizetype start = base + attribute.start;
        model_.setSelection(start, start + attribute.length);
      }
    }
    preedit_ = event->preeditString();
    preeditCursor_ = static_cast<int>(preedit_.size());
    preeditCursorHidden_ = false;
    preeditFormats_.clear();
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
      if (attribute.type == QInputMethodEvent::Cursor) {
        preeditCursor_ = attribute.start;
        preeditCursorHidden_ = attribute.length == 0;
      } else if (attribute.type == QInputMethodEvent::TextFormat) {
        const QTextCharFormat format = qvariant_cast<QTextFormat>(attribute.value).toCharFormat();
        if (format.isValid()) preeditFormats_.append({attribute.start, attribute.length, format});
      }
    }
    Changed(true);
    event->accept();
  });
}

QVariant LongLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
  QVariant answer;
  Guarded([&] { answer = InputMethodAnswer(query); });
  return answer;
}

QVariant LongLineEdit::InputMethodAnswer(Qt::InputMethodQuery query) const {
  // Input methods get the text near the caret, never megabytes of it.
  constexpr qsizetype kSurrounding = 1024;
  const QStringView text = model_.text();
  const qsizetype caret = model_.cursor();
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
      return static_cast<qlonglong>(caret);
    case Qt::ImHints:
      return static_cast<int>(inputMethodHints());
    case Qt::ImReadOnly:
      return false;
    default:
      return QWidget::inputMethodQuery(query);
  }
}

}  // namespace quirkrank
