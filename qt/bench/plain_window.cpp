// The yardstick for quirkrank's start-up: a plain Qt program that builds the
// same window, with the same five controls, in code, from the layout table
// every window is built from, in the face quirkrank's designed face falls
// back to, and quits after its first frame.

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <quirkrank/form_layout.h>

#include <string_view>

#include "FirstFrame.h"

using namespace Qt::StringLiterals;
using quirkrank::frontend::ControlKind;
using quirkrank::frontend::ControlLayout;
using quirkrank::frontend::kForm1;
using quirkrank::frontend::kForm1Controls;

namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Qt's plain control of the kind, with its text; the window owns it.
QWidget* MakeControl(const ControlLayout& control, QWidget& window) {
  const QString text = FromUtf8(control.text);
  switch (control.kind) {
    case ControlKind::kLabel:
      return new QLabel(text, &window);
    case ControlKind::kEdit:
      return new QLineEdit(text, &window);
    case ControlKind::kButton:
      return new QPushButton(text, &window);
  }
  return nullptr;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(FromUtf8(kForm1.caption));
  window.move(kForm1.left, kForm1.top);
  window.resize(kForm1.width, kForm1.height);
  QFont font(u"Liberation Sans Narrow"_s);
  // The table's negative height is the characters' height in pixels.
  font.setPixelSize(kForm1.font.height < 0 ? -kForm1.font.height : kForm1.font.height);
  window.setFont(font);

  for (const ControlLayout& control : kForm1Controls) {
    QWidget* made = MakeControl(control, window);
    if (made == nullptr) continue;
    made->setObjectName(FromUtf8(control.name));
    made->setGeometry(control.left, control.top, control.width, control.height);
  }

  window.show();
  quirkrank::bench::QuitAfterFirstFrame(window);
  return QApplication::exec();
}
