// Lets a benchmark build of a program end at its first frame on the screen.

#ifndef QUIRKRANK_APP_BENCH_FIRSTFRAME_H_
#define QUIRKRANK_APP_BENCH_FIRSTFRAME_H_

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <time.h>

#include <cstdio>

namespace quirkrank::bench {

/// Watches `window` until it has painted its first frame, then writes the
/// CLOCK_MONOTONIC reading in nanoseconds, and a newline, to standard output
/// and quits the application. The window must outlive the event loop.
inline void QuitAfterFirstFrame(QWidget& window) {
  class Probe : public QObject {
   public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint && !seen_) {
        seen_ = true;
        // Queued, so that it runs once the whole frame is painted and flushed.
        QTimer::singleShot(0, this, [] {
          timespec now{};
          clock_gettime(CLOCK_MONOTONIC, &now);
          std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
          std::fflush(stdout);
          QCoreApplication::quit();
        });
      }
      return QObject::eventFilter(watched, event);
    }

   private:
    bool seen_ = false;
  };
  window.installEventFilter(new Probe(&window));
}

}  // namespace quirkrank::bench

#endif  // QUIRKRANK_APP_BENCH_FIRSTFRAME_H_
