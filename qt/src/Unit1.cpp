#include "Unit1.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QtGlobal>

#include <quirkrank/form_layout.h>
#include <quirkrank/frontend.h>
#include <quirkrank/window_placement.h>

#include <string>
#include <string_view>

#include "Application.h"
#include "LongLineEdit.h"
#include "LongLineEditAccessible.h"

namespace {

// What screen readers see of the window's own classes. Qt gives a top-level
// QWidget the accessible role of a client area, which AT-SPI calls a filler,
// and screen readers announce a window only by the frame role. The form is
// the program's window, so it takes Qt's window role, which AT-SPI reads as a
// frame named by the caption. The boxes are editable texts, as Qt's line edit
// is. Qt owns what it returns.
QAccessibleInterface* AccessibleWindowPart(const QString& className, QObject* object) {
  if (QAccessibleInterface* box = quirkrank::AccessibleLongLineEdit(className, object)) {
    return box;
  }
  auto* form = qobject_cast<TForm1*>(object);
  if (form == nullptr || !form->isWindow()) return nullptr;
  return new QAccessibleWidget(form, QAccessible::Window);
}

// The series box and the result box, as the click's steps read and set them.
class Boxes final : public quirkrank::frontend::SeriesBoxes {
 public:
  Boxes(quirkrank::LongLineEdit& series, quirkrank::LongLineEdit& result)
      : series_(series), result_(result) {}

  [[nodiscard]] std::string SeriesText() const override { return series_.text().toStdString(); }
  void SetSeriesText(std::string_view text) override { series_.setText(FromUtf8(text)); }
  void SetResultText(std::string_view text) override { result_.setText(FromUtf8(text)); }

 private:
  static QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }

  quirkrank::LongLineEdit& series_;
  quirkrank::LongLineEdit& result_;
};

// Where the window opens: at its designed place wherever it fits there, and
// otherwise moved just enough to lie within the screen. Qt's high-DPI scaling
// scales the designed place along with the window, which on a dense screen
// can put most of the window past the screen's edge. Compositors that place
// windows themselves, as Wayland's do, ignore the position anyway. Until the
// window is shown, the frame that a window manager draws around it is not
// known, and the designed size, which was the whole window's, stands for it.
QPoint PlaceOnItsScreen(const QRect& designed) {
  const QScreen* screen = QGuiApplication::screenAt(designed.topLeft());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return designed.topLeft();
  const QRect area = screen->availableGeometry();
  const quirkrank::frontend::ScreenPoint place = quirkrank::frontend::PlaceOnScreen(
      {designed.x(), designed.y(), designed.width(), designed.height()},
      {area.x(), area.y(), area.width(), area.height()});
  return {place.x, place.y};
}

// The frame that the window manager puts around the window, its title bar and
// borders, is known only once the window is on the screen. At the window's
// first paint, then, the frame is placed by the same rule, and the window
// moves once more where the frame reaches past the screen's area; it never
// moves again, wherever the user takes it. The window owns the object, which
// goes once it has done this.
class FramePlacement final : public QObject {
 public:
  explicit FramePlacement(QWidget& window) : QObject(&window), window_(window) {
    window_.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Paint) {
      window_.removeEventFilter(this);
      // After the paint, which a move must not interrupt.
      QMetaObject::invokeMethod(
          this,
          [this] {
            const QRect frame = window_.frameGeometry();
            if (const QPoint place = PlaceOnItsScreen(frame); place != frame.topLeft()) {
              window_.move(place);
            }
            deleteLater();
          },
          Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget& window_;
};

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  // Before anything asks for the form's interface, which Qt then keeps; Qt
  // holds each factory once, however many forms install it.
  QAccessible::installFactory(&AccessibleWindowPart);
  ui.setupUi(this);

  // The form was laid out in a font of a height in pixels (a negative one
  // counts the characters alone, as Qt's pixel size does), which Designer,
  // holding whole points, cannot store; Qt's high-DPI scaling scales these
  // pixels with the screen.
  QFont designed = font();
  designed.setPixelSize(qAbs(quirkrank::frontend::kForm1.font.height));
  setFont(designed);
  // Digits and commas need no shaping to be drawn right, and shaping them
  // with the narrow face's tables doubles what laying out the part of a box's
  // text that shows costs. Scripts that cannot do without shaping are still
  // shaped; the captions, which the face's kerning tables space as designed,
  // keep their shaping.
  designed.setStyleStrategy(QFont::PreferNoShaping);
  ui.Edit1->setFont(designed);
  ui.edit2->setFont(designed);
  // What a box's own actions throw (a paste too large to hold) is reported
  // as a failure of the click is.
  ui.Edit1->setFailureHandler(&quirkrank::Application::HandleException);
  ui.edit2->setFailureHandler(&quirkrank::Application::HandleException);
  if (isWindow()) {
    move(PlaceOnItsScreen(geometry()));
    new FramePlacement(*this);
  }

  quirkrank::BindEvent(ui.Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
}

void TForm1::Button1Click([[maybe_unused]] QObject* Sender) {
  Boxes boxes(*ui.Edit1, *ui.edit2);
  quirkrank::frontend::ApplyQuirkRank(boxes);
}
