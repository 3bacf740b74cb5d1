// A steady caret in an edit box that holds a long text.
//
// Every blink of a caret redraws its box. The box draws only the part of its
// text that shows, so a blink costs little, but a caret that does not blink
// costs nothing at all while nothing changes: the caret stops blinking while
// the focused box holds a long text, and blinks again once the text is short
// or the focus elsewhere.

#ifndef QUIRKRANK_APP_LONGTEXTCARET_H_
#define QUIRKRANK_APP_LONGTEXTCARET_H_

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtGlobal>

class QWidget;

namespace quirkrank {

class LongLineEdit;

/// Watches which widget has the focus and keeps the caret from blinking while
/// that widget is a LongLineEdit whose text is longer than kSteadyCaretLength.
///
/// Qt's widgets and the box blink their carets at the application's cursor
/// flash time, so that is what it sets: 0 while a long text has the focus, else the flash time the
/// platform gave when the object was made. Lives as long as the application
/// object that it watches.
class LongTextCaret : public QObject {
  Q_OBJECT

 public:
  /// Texts up to this many characters keep a blinking caret.
  static constexpr qsizetype kSteadyCaretLength = 16384;

  /// Starts watching the focus of the running QApplication, which must exist.
  explicit LongTextCaret(QObject* parent = nullptr);

 private:
  void FollowFocus(QWidget* focused);
  void Update();

  int platformFlashTime_;
  QPointer<LongLineEdit> box_;
  QMetaObject::Connection textChanged_;
};

}  // namespace quirkrank

#endif  // QUIRKRANK_APP_LONGTEXTCARET_H_
