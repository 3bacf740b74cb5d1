// The program's window, Form1, built from its Designer form Unit1.ui, which the
// build writes from the layout table (frontend/layout/Form1.json).

#ifndef QUIRKRANK_APP_UNIT1_H_
#define QUIRKRANK_APP_UNIT1_H_

#include <QObject>
#include <QWidget>

#include "ui_Unit1.h"

/// The window: the series box Edit1, the button Button1 that orders the
/// series, and the result box edit2, each box with its label. The two boxes'
/// texts are all the state it keeps.
class TForm1 : public QWidget {
  Q_OBJECT

 public:
  /// Builds the window from its description and binds Button1's click to
  /// Button1Click(). Takes the parent widget (null for a window of its own).
  explicit TForm1(QWidget* parent = nullptr);

 private:
  /// Orders the series in Edit1: clears edit2, rewrites Edit1 with commas for
  /// its spaces, cuts it into items, orders them and shows the result in
  /// edit2. `Sender` is not used. Throws quirkrank::EConvertError for an item
  /// character that is not a digit, leaving edit2 empty and Edit1 rewritten.
  void Button1Click(QObject* Sender);

  Ui::TForm1 ui;
};

#endif  // QUIRKRANK_APP_UNIT1_H_
