// The program's application object, and the report of a failure that escapes
// an event handler.
//
// The window was designed for a toolkit whose application object catches what
// an event handler throws and shows it in a message box. Qt has no such thing,
// and an exception must never unwind through Qt's own frames, so every handler
// is bound through BindEvent(), which runs it inside Guard().

#ifndef QUIRKRANK_APP_APPLICATION_H_
#define QUIRKRANK_APP_APPLICATION_H_

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringView>

#include <exception>
#include <utility>

class QKeyEvent;
class QWidget;

namespace quirkrank {

/// The title an application gets when it sets none: frontend::DefaultTitle()
/// of the path of its executable, lower-cased by Qt's case rules.
///
/// Takes the path; "/opt/bin/QuirkRank.bin" gives "Quirkrank". Never throws
/// but std::bad_alloc.
[[nodiscard]] QString DefaultTitle(QStringView executablePath);

/// The modal box that reports a failure: the critical icon, the text, one OK
/// button that Enter and Escape press, and the application's title as its
/// caption. Ctrl+C copies the caption and the text to the clipboard.
class FailureReport : public QMessageBox {
  Q_OBJECT

 public:
  /// Makes the box for `text`, shown as plain text, over `parent` (may be null).
  FailureReport(const QString& text, QWidget* parent);

  /// What Ctrl+C puts on the clipboard: frontend::ReportCopyText() of the
  /// caption, the text and the buttons' captions without their accelerators,
  /// with "\n" line ends.
  [[nodiscard]] QString CopyText() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

/// The program's application object: Qt's, plus what the window expects of the
/// platform it was designed on.
class Application : public QApplication {
  Q_OBJECT

 public:
  /// Takes main()'s arguments, which must outlive the object (as for
  /// QApplication). Makes the window's designed face, "MS Sans Serif", fall
  /// back to a narrow sans serif in which its captions keep their places,
  /// and gives every window the program's icon and the desktop entry's name,
  /// QUIRKRANK_APP_ID.
  Application(int& argc, char** argv);

  /// The application's title: DefaultTitle() of the running executable.
  [[nodiscard]] static QString Title();

  /// Reports `failure` in a modal FailureReport over the active window and
  /// returns once the user has closed it. The text is
  /// frontend::FailureReportText() of the failure. Never throws: should the report itself fail, a
  /// line goes to standard error instead.
  static void HandleException(const std::exception_ptr& failure) noexcept;
};

/// Runs `handler` and reports what escapes it, so that nothing unwinds past.
///
/// Takes any callable without arguments; whatever it throws ends it and goes
/// to Application::HandleException(). Never throws.
template <typename Handler>
void Guard(Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    Application::HandleException(std::current_exception());
  }
}

/// Binds `signal` of `sender` to the event handler `handler` of `receiver`,
/// which Qt then calls inside Guard() with `sender` as its argument.
///
/// Takes pointers that must stay valid while the connection lasts; the
/// connection ends with `receiver`. Returns the connection.
template <typename Sender, typename Signal, typename Receiver>
QMetaObject::Connection BindEvent(Sender* sender, Signal signal, Receiver* receiver,
                                  void (Receiver::*handler)(QObject*)) {
  return QObject::connect(sender, signal, receiver, [sender, receiver, handler] {
    Guard([&] { (receiver->*handler)(sender); });
  });
}

}  // namespace quirkrank

#endif  // QUIRKRANK_APP_APPLICATION_H_
