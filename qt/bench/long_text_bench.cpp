// Measures what a long text in a box costs: the CPU an idle window uses with
// the focus in the box, and how long a key press and a click in the box take
// to be handled and drawn. Texts of 256 KiB, 1 MiB and 10 MiB, in either box.
//
// usage: long_text_bench [plain] [REPEATS]
//
// With "plain", the same is measured on a bare QLineEdit in a bare
// QApplication, with Qt's defaults throughout, for comparison. Run it in a
// real X server (scripts/bench-app.sh runs it in Xvfb): the caret blinks
// only in the active window.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPoint>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <time.h>

#include <quirkrank/bench_support.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Application.h"
#include "LongLineEdit.h"
#include "Unit1.h"

using namespace Qt::StringLiterals;

namespace {

constexpr double kIdleSeconds = 3;

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Runs the event loop for `seconds`, as an idle program does.
void Idle(double seconds) {
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
}

struct Figures {
  double idlePercent = 0;
  double keyMs = 0;
  double clickMs = 0;
};

// The box, the window's or Qt's, holds `text` and the focus in its active window.
template <typename Box>
Figures Measure(Box& box, const QString& text, int repeats) {
  box.setText(text);
  box.setFocus();
  box.window()->activateWindow();
  QElapsedTimer waited;
  waited.start();
  while (!box.hasFocus() || !box.window()->isActiveWindow()) {
    if (waited.elapsed() > 30'000) {
      std::fprintf(stderr, "long_text_bench: the window never became active\n");
      std::exit(1);
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }
  Idle(0.5);  // the paint after the change, and one blink

  Figures figures;
  const double cpu = ProcessCpuSeconds();
  Idle(kIdleSeconds);
  figures.idlePercent = 100 * (ProcessCpuSeconds() - cpu) / kIdleSeconds;

  // Each answer counts until the box is drawn again: repaint() draws it at once.
  std::vector<double> key_ms;
  std::vector<double> click_ms;
  const QPoint middle(box.width() / 2, box.height() / 2);
  for (int i = 0; i < repeats; ++i) {
    QTest::keyClick(&box, Qt::Key_End);
    box.repaint();
    key_ms.push_back(quirkrank::bench::Milliseconds([&] {
      QTest::keyClick(&box, Qt::Key_7);
      box.repaint();
    }));
    click_ms.push_back(quirkrank::bench::Milliseconds([&] {
      QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, middle);
      box.repaint();
    }));
  }
  figures.keyMs = quirkrank::bench::Median(key_ms);
  figures.clickMs = quirkrank::bench::Median(click_ms);
  box.clear();
  return figures;
}

}  // namespace

int main(int argc, char* argv[]) {
  const bool plain = argc > 1 && std::strcmp(argv[1], "plain") == 0;
  const int repeats = std::max(1, argc > (plain ? 2 : 1) ? std::atoi(argv[plain ? 2 : 1]) : 5);

  std::unique_ptr<QApplication> application;
  std::unique_ptr<QWidget> window;
  std::vector<std::pair<const char*, std::function<Figures(const QString&)>>> boxes;
  if (plain) {
    application = std::make_unique<QApplication>(argc, argv);
    window = std::make_unique<QWidget>();
    window->resize(466, 157);
    auto* box = new QLineEdit(window.get());
    box->setGeometry(96, 16, 345, 21);
    box->setMaxLength(2147483647);
    boxes.emplace_back("a bare QLineEdit", [box, repeats](const QString& text) {
      return Measure(*box, text, repeats);
    });
  } else {
    application = std::make_unique<quirkrank::Application>(argc, argv);
    window = std::make_unique<TForm1>();
    for (const char* name : {"Edit1", "edit2"}) {
      auto* box = window->findChild<quirkrank::LongLineEdit*>(QString::fromLatin1(name));
      boxes.emplace_back(
          name, [box, repeats](const QString& text) { return Measure(*box, text, repeats); });
    }
  }
  window->show();

  std::printf("%-18s %10s %14s %12s %12s\n", "box", "text", "idle CPU", "key press", "click");
  for (const qsizetype size : {qsizetype{256} << 10, qsizetype{1} << 20, qsizetype{10} << 20}) {
    const QString text =
        QString::fromStdString(quirkrank::bench::TypedSeries(static_cast<std::size_t>(size)));
    for (const auto& [name, measure] : boxes) {
      const Figures figures = measure(text);
      std::printf("%-18s %7lld KiB %11.2f %% %9.1f ms %9.1f ms\n", name,
                  static_cast<long long>(size >> 10), figures.idlePercent, figures.keyMs,
                  figures.clickMs);
      std::fflush(stdout);
    }
  }
  return 0;
}
