// Times a click on a series of 1 MiB against what Qt alone spends on putting
// texts of that size into two of its line edits, in one run, and prints the
// medians.
//
// usage: click_bench [REPEATS]
//
// The click starts from the typed series in Edit1 and edit2 empty, and ends
// with Edit1 in the series' comma form and edit2 with the result. The
// yardstick is two QLineEdits in the same window, with the boxes' font, that
// start empty and take the same two texts. Painting comes after both and is
// left out of both.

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
#include "LongLineEdit.h"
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
  auto* edit1 = form.findChild<quirkrank::LongLineEdit*>(u"Edit1"_s);
  auto* edit2 = form.findChild<quirkrank::LongLineEdit*>(u"edit2"_s);
  auto* button1 = form.findChild<QPushButton*>(u"Button1"_s);
  if (edit1 == nullptr || edit2 == nullptr || button1 == nullptr) return 1;
  // Qt's own line edits, where the boxes are, hidden under them.
  QLineEdit qt1(&form);
  QLineEdit qt2(&form);
  for (QLineEdit* box : {&qt1, &qt2}) {
    box->setFont(edit1->font());
    box->setMaxLength(2147483647);
    box->lower();
  }
  qt1.setGeometry(edit1->geometry());
  qt2.setGeometry(edit2->geometry());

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
    qt1.clear();
    qt2.clear();
    QCoreApplication::processEvents();
    qt_ms.push_back(quirkrank::bench::Milliseconds([&] {
      qt1.setText(series);
      qt2.setText(result);
    }));
    qt1.clear();
    QCoreApplication::processEvents();
    one_box_ms.push_back(quirkrank::bench::Milliseconds([&] { qt1.setText(series); }));
  }

  const double click = quirkrank::bench::Median(click_ms);
  const double qt = quirkrank::bench::Median(qt_ms);
  quirkrank::bench::PrintReportHeading(
      "A click on a series of " + std::to_string(typed.size()) + " characters (" +
      std::to_string(result.size()) + " in the result), median of " + std::to_string(repeats) + ":");
  quirkrank::bench::PrintMilliseconds("the click", click);
  quirkrank::bench::PrintMilliseconds("Qt setting two line edits' texts", qt);
  quirkrank::bench::PrintRatio(click / qt);
  quirkrank::bench::PrintMilliseconds("Qt setting one line edit's text of 1 MiB",
                                      quirkrank::bench::Median(one_box_ms));
  return 0;
}
