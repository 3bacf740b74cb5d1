// The yardstick for quirkrank's start-up: a plain Qt program that builds the
// same window, with the same five controls, in code, in the face quirkrank's
// designed face falls back to, and quits after its first frame.

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "FirstFrame.h"

using namespace Qt::StringLiterals;

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(u"quirkRank"_s);
  window.move(466, 461);
  window.resize(466, 157);
  QFont font(u"Liberation Sans Narrow"_s);
  font.setPixelSize(11);
  window.setFont(font);

  QLabel label1(u"Type the serie"_s, &window);
  label1.setGeometry(8, 16, 67, 13);
  QLabel label2(u"Result quirk-ranked"_s, &window);
  label2.setGeometry(8, 88, 81, 13);
  QLineEdit edit1(u"4"_s, &window);
  edit1.setGeometry(96, 16, 345, 21);
  QPushButton button1(u"Press here to apply quirkRank"_s, &window);
  button1.setGeometry(8, 48, 169, 25);
  QLineEdit edit2(&window);
  edit2.setGeometry(96, 88, 345, 21);

  window.show();
  quirkrank::bench::QuitAfterFirstFrame(window);
  return QApplication::exec();
}
