// Times a click on a series of 1 MiB against what Qt alone spends on putting
// texts of that size into the two boxes, in one run, and prints the medians.
//
// usage: click_bench [REPEATS]
//
// Both sides start from the same state, the typed series in Edit1 and edit2
// empty, and end in the same one: Edit1 with the series' comma form and edit2
// with the result. Painting comes after both and is left out of both.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWindow>

#include <quirkrank/bench_support.h>
#include <quirkrank/engine.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Application.h"
#include "Unit1.h"

using namespace Qt::StringLiterals;

namespace {

constexpr std::size_t kSeriesSize = std::size_t{1} << 20;

}  // namespace

int main(int argc, char* argv[]) {
  quirkrank::Application application(argc, argv);
  const int repeats = std::max(1, argc > 1 ? std::atoi(argv[1]) : 7);

  TForm1 form;
  form.show();
  while (form.windowHandle() == nullptr || !form.windowHandle()->isExposed()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  auto* edit1 = form.findChild<QLineEdit*>(u"Edit1"_s);
  auto* edit2 = form.findChild<QLineEdit*>(u"edit2"_s);
  auto* button1 = form.findChild<QPushButton*>(u"Button1"_s);
  if (edit1 == nullptr || edit2 == nullptr || button1 == nullptr) return 1;

  const QString typed = QString::fromStdString(quirkrank::bench::TypedSeries(kSeriesSize));
  const std::string normalized = quirkrank::NormalizeSeries(typed.toStdString());
  const QString series = QString::fromStdString(normalized);
  const QString result =
      QString::fromStdString(quirkrank::SortSeries(quirkrank::SplitSeries(normalized)));

  const auto start_state = [&] {
    edit1->setText(typed);
    edit2->setText(QString());
    QCoreApplication::processEvents();
  };
  std::vector<double> click_ms;
  std::vector<double> qt_ms;
  std::vector<double> one_box_ms;
  for (int i = 0; i < repeats; ++i) {
    start_state();
    click_ms.push_back(quirkrank::bench::Milliseconds([&] { button1->click(); }));
    if (edit1->text() != series || edit2->text() != result) {
      std::fprintf(stderr, "click_bench: the click did not give the expected texts\n");
      return 1;
    }
    start_state();
    qt_ms.push_back(quirkrank::bench::Milliseconds([&] {
      edit1->setText(series);
      edit2->setText(result);
    }));
    edit1->setText(QString());
    QCoreApplication::processEvents();
    one_box_ms.push_back(quirkrank::bench::Milliseconds([&] { edit1->setText(series); }));
  }

  const double click = quirkrank::bench::Median(click_ms);
  const double qt = quirkrank::bench::Median(qt_ms);
  std::printf("A click on a series of %lld characters (%lld in the result), median of %d:\n",
              static_cast<long long>(typed.size()), static_cast<long long>(result.size()), repeats);
  quirkrank::bench::PrintMilliseconds("the click", click);
  quirkrank::bench::PrintMilliseconds("Qt setting the two boxes' texts", qt);
  quirkrank::bench::PrintRatio(click / qt);
  quirkrank::bench::PrintMilliseconds("Qt setting one box's text of 1 MiB",
                                      quirkrank::bench::Median(one_box_ms));
  return 0;
}
