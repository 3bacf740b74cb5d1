// A steady caret in a line edit that holds a long text.
//
// Qt's line edit lays out and draws its whole line on every repaint, also
// for the caret's blink: with a text of 1 MiB an idle window with the focus in
// the box keeps a core busy. A caret that does not blink costs nothing while
// nothing changes, so the caret stops blinking while the focused box holds a
// long text, and blinks again once the text is short or the focus elsewhere.

#ifndef QUIRKRANK_APP_LONGTEXTCARET_H_
#define QUIRKRANK_APP_LONGTEXTCARET_H_

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtGlobal>

class QLineEdit;
class QWidget;

namespace quirkrank {

/// Watches which widget has the focus and keeps the caret from blinking while
/// that widget is a QLineEdit whose text is longer than kSteadyCaretLength.
///
/// Qt blinks every caret at the application's cursor flash time, so that is
/// what it sets: 0 while a long text has the focus, else the flash time the
/// platform gave when the object was made. Lives as long as the application
/// object that it watches.
class LongTextCaret : public QObject {
  Q_OBJECT

 public:
  /// Texts up to this many characters keep a blinking caret; one blink costs
  /// less than 1% of a core on them.
  static constexpr qsizetype kSteadyCaretLength = 16384;

  /// Starts watching the focus of the running QApplication, which must exist.
  explicit LongTextCaret(QObject* parent = nullptr);

 private:
  void FollowFocus(QWidget* focused);
  void Update();

  int platformFlashTime_;
  QPointer<QLineEdit> box_;
  QMetaObject::Connection textChanged_;
};

}  // namespace quirkrank

#endif  // QUIRKRANK_APP_LONGTEXTCARET_H_
