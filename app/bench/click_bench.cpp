// Times a click on a series of 1 MiB against what Qt alone spends on putting
// texts of that size into the two boxes, in one run, and prints the medians.
//
// usage: click_bench [REPEATS]
//
// Both sides start from the same state, the typed series in Edit1 and edit2
// empty, and end in the same one: Edit1 with the series' comma form and edit2
// with the result. Painting comes after both and is left out of both.

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWindow>

#include <quirkrank/engine.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Application.h"
#include "Median.h"
#include "Unit1.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kSeriesSize = qsizetype{1} << 20;

// Whole numbers of one to five digits, one space apart, as a user would type
// them; always the same ones.
QString TypedSeries() {
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> digits(1, 5);
  std::uniform_int_distribution<int> digit(0, 9);
  QString series;
  series.reserve(kSeriesSize);
  while (series.size() < kSeriesSize) {
    if (!series.isEmpty()) series += u' ';
    for (int i = digits(random); i > 0; --i) series += QChar(u'0' + digit(random));
  }
  series.truncate(kSeriesSize);
  return series;
}

template <typename Work>
double Milliseconds(Work&& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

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

  const QString typed = TypedSeries();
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
    click_ms.push_back(Milliseconds([&] { button1->click(); }));
    if (edit1->text() != series || edit2->text() != result) {
      std::fprintf(stderr, "click_bench: the click did not give the expected texts\n");
      return 1;
    }
    start_state();
    qt_ms.push_back(Milliseconds([&] {
      edit1->setText(series);
      edit2->setText(result);
    }));
    edit1->setText(QString());
    QCoreApplication::processEvents();
    one_box_ms.push_back(Milliseconds([&] { edit1->setText(series); }));
  }

  const double click = quirkrank::bench::Median(click_ms);
  const double qt = quirkrank::bench::Median(qt_ms);
  std::printf("A click on a series of %lld characters (%lld in the result), median of %d:\n",
              static_cast<long long>(typed.size()), static_cast<long long>(result.size()), repeats);
  std::printf("  %-40s %8.1f ms\n", "the click", click);
  std::printf("  %-40s %8.1f ms\n", "Qt setting the two boxes' texts", qt);
  std::printf("  %-40s %8.2fx\n", "ratio", click / qt);
  std::printf("  %-40s %8.1f ms\n", "Qt setting one box's text of 1 MiB",
              quirkrank::bench::Median(one_box_ms));
  return 0;
}
