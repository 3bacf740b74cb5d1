// What the window's tests share: a watcher that inspects and closes each
// failure report from inside the report's own event loop, and the tests' main.

#ifndef QUIRKRANK_APP_TESTS_TESTSUPPORT_H_
#define QUIRKRANK_APP_TESTS_TESTSUPPORT_H_

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <vector>

#include "Application.h"

namespace quirkrank::test {

/// What a report showed, what Ctrl+C copied from it, and whether it closed.
struct SeenReport {
  bool modal = false;
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons standardButtons;
  qsizetype buttonCount = 0;
  QString copied;
  bool closedByKey = false;
};

/// Watches for message boxes while it lives. Each one is inspected once its
/// modal loop runs, then Ctrl+C and the closing key go to its focused
/// control, as a user's keys would. A box that the key leaves open is closed
/// all the same, so that a faulty report fails a test instead of hanging it.
class ReportWatcher : public QObject {
 public:
  /// Starts watching; `closeKey` is the key that closes each box.
  explicit ReportWatcher(Qt::Key closeKey = Qt::Key_Escape) : closeKey_(closeKey) {
    qApp->installEventFilter(this);
  }
  ReportWatcher(const ReportWatcher&) = delete;
  ReportWatcher& operator=(const ReportWatcher&) = delete;
  ~ReportWatcher() override { qApp->removeEventFilter(this); }

  /// Sets the key that closes the boxes still to come.
  void setCloseKey(Qt::Key closeKey) { closeKey_ = closeKey; }

  /// The reports seen so far, oldest first.
  [[nodiscard]] const std::vector<SeenReport>& reports() const { return reports_; }

  /// The text put on the clipboard before each Ctrl+C, so that a copy that
  /// does nothing leaves it there.
  static QString marker() { return QStringLiteral("(clipboard before Ctrl+C)"); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* box = qobject_cast<QMessageBox*>(watched)) {
        // Closing it here, before exec() has started its loop, would leave
        // that loop running for ever.
        QTimer::singleShot(0, box, [this, box] { Inspect(box); });
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Inspect(QMessageBox* box) {
    SeenReport seen;
    seen.modal = box->isModal() && QApplication::activeModalWidget() == box;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.standardButtons = box->standardButtons();
    seen.buttonCount = box->buttons().size();

    QGuiApplication::clipboard()->setText(marker());
    QTest::keyClick(KeyTarget(box), Qt::Key_C, Qt::ControlModifier);
    seen.copied = QGuiApplication::clipboard()->text();

    const QPointer<QMessageBox> guard(box);
    QTest::keyClick(KeyTarget(box), closeKey_);
    seen.closedByKey = guard.isNull() || !box->isVisible();
    if (!seen.closedByKey) box->done(QMessageBox::Ok);
    reports_.push_back(seen);
  }

  static QWidget* KeyTarget(QMessageBox* box) {
    QWidget* focused = box->focusWidget();
    return focused != nullptr ? focused : box;
  }

  Qt::Key closeKey_;
  std::vector<SeenReport> reports_;
};

}  // namespace quirkrank::test

/// The main() of a test class: the program's own application object, then
/// QtTest's run of `TestClass`.
#define QUIRKRANK_TEST_MAIN(TestClass)              \
  int main(int argc, char* argv[]) {                \
    quirkrank::Application application(argc, argv); \
    TestClass test;                                 \
    return QTest::qExec(&test, argc, argv);         \
  }

#endif  // QUIRKRANK_APP_TESTS_TESTSUPPORT_H_
