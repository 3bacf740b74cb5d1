// Tests of the window, driven with the keyboard and the mouse as a user drives
// it. The failure report's caption is the test executable's title, Unit1test.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <quirkrank/form_layout.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "LongLineEdit.h"
#include "TestSupport.h"
#include "Unit1.h"

using namespace Qt::StringLiterals;
using quirkrank::LongLineEdit;
using quirkrank::frontend::ControlLayout;
using quirkrank::frontend::kForm1;
using quirkrank::frontend::kForm1Controls;
using quirkrank::test::ReportWatcher;

class Unit1Test : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init();
  void cleanup();

  void showsTheDesignedGeometry_data();
  void showsTheDesignedGeometry();
  void startState();
  void click_data();
  void click();
  void keyboardClick();
  void enterStartsNothing();
  void tabOrder();
  void seriesLongerThanQtsDefaultCap();
  void failureReport_data();
  void failureReport();
  void captionsFit_data();
  void captionsFit();
  void labelsNameTheirBoxes_data();
  void labelsNameTheirBoxes();
  void accessibleRoles_data();
  void accessibleRoles();
  void closingEndsProgram();
  void placement();
  void longTextKeepsTheCaretSteady();
  void longTextStaysAnOrdinaryBox();

 private:
  // Replaces the series box's text the way a user does: select all, delete, type.
  void Retype(const QString& text);
  void Press();

  std::unique_ptr<TForm1> form_;
  std::unique_ptr<ReportWatcher> reports_;
  LongLineEdit* edit1_ = nullptr;
  LongLineEdit* edit2_ = nullptr;
  QPushButton* button1_ = nullptr;
};

void Unit1Test::init() {
  reports_ = std::make_unique<ReportWatcher>();
  form_ = std::make_unique<TForm1>();
  form_->show();
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  edit1_ = form_->findChild<LongLineEdit*>(u"Edit1"_s);
  edit2_ = form_->findChild<LongLineEdit*>(u"edit2"_s);
  button1_ = form_->findChild<QPushButton*>(u"Button1"_s);
  QVERIFY(edit1_ != nullptr && edit2_ != nullptr && button1_ != nullptr);
}

void Unit1Test::cleanup() {
  form_.reset();
  reports_.reset();
}

void Unit1Test::Retype(const QString& text) {
  QTest::mouseClick(edit1_, Qt::LeftButton);
  QTest::keyClick(edit1_, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit1_, Qt::Key_Delete);
  for (const QChar character : text) {
    // QTest spells out only ASCII keys; other characters come as text alone,
    // as an input method delivers them.
    if (character.unicode() < 0x80) {
      QTest::keyClick(edit1_, character.toLatin1());
    } else {
      QTest::sendKeyEvent(QTest::Click, edit1_, Qt::Key_unknown, QString(character),
                          Qt::NoModifier);
    }
  }
}

void Unit1Test::Press() { QTest::mouseClick(button1_, Qt::LeftButton); }

namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void Unit1Test::showsTheDesignedGeometry_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");
  for (const ControlLayout& control : kForm1Controls) {
    const QString name = FromUtf8(control.name);
    QTest::newRow(qPrintable(name))
        << name << QRect(control.left, control.top, control.width, control.height);
  }
}

// The form that the build writes from the layout table puts every control
// where the table does, in the designed face at the designed height: the
// pixels that Designer cannot hold.
void Unit1Test::showsTheDesignedGeometry() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);

  const auto* control = form_->findChild<QWidget*>(name);
  QVERIFY(control != nullptr);
  QCOMPARE(control->geometry(), geometry);
  QCOMPARE(control->font().family(), FromUtf8(kForm1.font.name));
  QCOMPARE(control->font().pixelSize(), qAbs(kForm1.font.height));
}

// The rest of the start state, which no table describes: the boxes are
// ordinary editable boxes, and the button is no default button, so that Enter
// in the series box starts nothing.
void Unit1Test::startState() {
  for (LongLineEdit* box : {edit1_, edit2_}) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    QVERIFY(accessible != nullptr);
    QVERIFY(accessible->state().editable && !accessible->state().readOnly);
    QVERIFY(!accessible->state().passwordEdit);
  }
  QVERIFY(!button1_->isDefault() && !button1_->autoDefault());
}

void Unit1Test::click_data() {
  QTest::addColumn<bool>("retype");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("series");
  QTest::addColumn<QString>("result");

  QTest::newRow("the start-up text") << false << QString() << u"4"_s << u"4 "_s;
  QTest::newRow("spaces become commas") << true << u"1 2 3"_s << u"1,2,3"_s << u"1 3 2 "_s;
  QTest::newRow("empty series") << true << QString() << QString() << QString();
  QTest::newRow("two spaces make an empty item") << true << u"3  1"_s << u"3,,1"_s << u"1  3 "_s;
  QTest::newRow("blanks around a comma") << true << u" 5 , 6 "_s << u",5,,,6,"_s << u"6   5  "_s;
  QTest::newRow("every digit") << true << u"0 1 2 3 4 5 6 7 8 9"_s << u"0,1,2,3,4,5,6,7,8,9"_s
                               << u"8 5 4 9 1 7 6 3 2 0 "_s;
  QTest::newRow("quoted item") << true << u"\"12\",3"_s << u"\"12\",3"_s << u"12 3 "_s;
}

// Every row is clicked twice: the second click must find nothing left to
// rewrite and give the same result.
void Unit1Test::click() {
  QFETCH(bool, retype);
  QFETCH(QString, typed);
  QFETCH(QString, series);
  QFETCH(QString, result);

  if (retype) Retype(typed);
  for (int click = 1; click <= 2; ++click) {
    Press();
    QCOMPARE(edit1_->text(), series);
    QCOMPARE(edit2_->text(), result);
  }
  QVERIFY(reports_->reports().empty());
}

void Unit1Test::keyboardClick() {
  QTest::keyClick(edit1_, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), button1_);
  QTest::keyClick(button1_, Qt::Key_Space);
  QCOMPARE(edit2_->text(), u"4 "_s);
}

void Unit1Test::enterStartsNothing() {
  Retype(u"1 2 3"_s);
  QTest::keyClick(edit1_, Qt::Key_Return);
  QTest::keyClick(edit1_, Qt::Key_Enter, Qt::KeypadModifier);
  QCOMPARE(edit1_->text(), u"1 2 3"_s);
  QCOMPARE(edit2_->text(), QString());
}

void Unit1Test::tabOrder() {
  QCOMPARE(QApplication::focusWidget(), edit1_);
  for (QWidget* next : {static_cast<QWidget*>(button1_), static_cast<QWidget*>(edit2_),
                        static_cast<QWidget*>(edit1_)}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), next);
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QCOMPARE(QApplication::focusWidget(), edit2_);
}

// Qt's line edit keeps 32767 characters unless told otherwise, and cuts a
// longer paste without a word.
void Unit1Test::seriesLongerThanQtsDefaultCap() {
  constexpr int kRepeats = 7000;
  const QString typed = u"1 2 3 "_s.repeated(kRepeats);
  QVERIFY(typed.size() > 32767);
  QGuiApplication::clipboard()->setText(typed);
  QTest::mouseClick(edit1_, Qt::LeftButton);
  QTest::keyClick(edit1_, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit1_, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(edit1_->text(), typed);

  Press();
  QCOMPARE(edit1_->text(), u"1,2,3,"_s.repeated(kRepeats));
  QCOMPARE(edit2_->text(),
           u"1 "_s.repeated(kRepeats) + u"3 "_s.repeated(kRepeats) + u"2 "_s.repeated(kRepeats));
}

void Unit1Test::failureReport_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("series");
  QTest::addColumn<QString>("message");
  QTest::addColumn<Qt::Key>("closeKey");

  QTest::newRow("a letter, closed with Enter")
      << u"1 2 x"_s << u"1,2,x"_s << u"'x' is not a valid integer value."_s << Qt::Key_Return;
  QTest::newRow("a letter, closed with Escape")
      << u"1 2 x"_s << u"1,2,x"_s << u"'x' is not a valid integer value."_s << Qt::Key_Escape;
  QTest::newRow("a minus sign") << u"-5"_s << u"-5"_s << u"'-' is not a valid integer value."_s
                                << Qt::Key_Return;
  QTest::newRow("the first of two bad characters")
      << u"4 ab"_s << u"4,ab"_s << u"'a' is not a valid integer value."_s << Qt::Key_Escape;
  QTest::newRow("a letter outside ASCII")
      << u"1 \u00e9"_s << u"1,\u00e9"_s << u"'\u00e9' is not a valid integer value."_s
      << Qt::Key_Return;
}

void Unit1Test::failureReport() {
  QFETCH(QString, typed);
  QFETCH(QString, series);
  QFETCH(QString, message);
  QFETCH(Qt::Key, closeKey);

  reports_->setCloseKey(closeKey);
  Press();
  QCOMPARE(edit2_->text(), u"4 "_s);
  Retype(typed);
  Press();

  QCOMPARE(reports_->reports().size(), std::size_t{1});
  const quirkrank::test::SeenReport& seen = reports_->reports().front();
  QVERIFY(seen.modal);
  QCOMPARE(seen.text, message);
  QCOMPARE(seen.title, u"Unit1test"_s);
  QCOMPARE(seen.icon, QMessageBox::Critical);
  QCOMPARE(seen.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QCOMPARE(seen.buttonCount, qsizetype{1});
  QVERIFY(seen.closedByKey);
  QCOMPARE(edit1_->text(), series);
  QCOMPARE(edit2_->text(), QString());

  Retype(u"1 2 3"_s);
  Press();
  QCOMPARE(edit2_->text(), u"1 3 2 "_s);
  QCOMPARE(reports_->reports().size(), std::size_t{1});
}

void Unit1Test::captionsFit_data() {
  QTest::addColumn<QString>("name");
  for (const ControlLayout& control : kForm1Controls) {
    const QString name = FromUtf8(control.name);
    QTest::newRow(qPrintable(name)) << name;
  }
}

// Run at QT_SCALE_FACTOR 1 and 2. Qt's minimum size hint is the least room in
// which a control shows its caption, or a line of its text, whole.
void Unit1Test::captionsFit() {
  QFETCH(QString, name);

  QCOMPARE(form_->devicePixelRatio(), qEnvironmentVariable("QT_SCALE_FACTOR", u"1"_s).toDouble());
  const auto* control = form_->findChild<QWidget*>(name);
  QVERIFY(control != nullptr);
  const QSize needed = control->minimumSizeHint();
  QVERIFY2(needed.width() <= control->width() && needed.height() <= control->height(),
           qPrintable(u"%1 needs %2x%3 in the face %4, and has %5x%6"_s.arg(name)
                          .arg(needed.width())
                          .arg(needed.height())
                          .arg(QFontInfo(control->font()).family())
                          .arg(control->width())
                          .arg(control->height())));
}

void Unit1Test::labelsNameTheirBoxes_data() {
  QTest::addColumn<QString>("label");
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("spokenName");

  QTest::newRow("series box") << u"Label1"_s << u"Edit1"_s << u"Type the serie"_s;
  QTest::newRow("result box") << u"Label2"_s << u"edit2"_s << u"Result quirk-ranked"_s;
}

void Unit1Test::labelsNameTheirBoxes() {
  QFETCH(QString, label);
  QFETCH(QString, box);
  QFETCH(QString, spokenName);

  auto* boxWidget = form_->findChild<LongLineEdit*>(box);
  const auto* labelWidget = form_->findChild<QLabel*>(label);
  QVERIFY(boxWidget != nullptr && labelWidget != nullptr);
  QCOMPARE(labelWidget->buddy(), boxWidget);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(boxWidget);
  QVERIFY(accessible != nullptr);
  QCOMPARE(accessible->text(QAccessible::Name), spokenName);
}

void Unit1Test::accessibleRoles_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QAccessible::Role>("role");
  QTest::addColumn<QString>("spokenName");

  // A screen reader announces a top-level window only as a window (a frame).
  QTest::newRow("Form1") << u"Form1"_s << QAccessible::Window << u"quirkRank"_s;
  QTest::newRow("Label1") << u"Label1"_s << QAccessible::StaticText << u"Type the serie"_s;
  QTest::newRow("Edit1") << u"Edit1"_s << QAccessible::EditableText << u"Type the serie"_s;
  QTest::newRow("Button1") << u"Button1"_s << QAccessible::Button
                           << u"Press here to apply quirkRank"_s;
  QTest::newRow("edit2") << u"edit2"_s << QAccessible::EditableText << u"Result quirk-ranked"_s;
  QTest::newRow("Label2") << u"Label2"_s << QAccessible::StaticText << u"Result quirk-ranked"_s;
}

void Unit1Test::accessibleRoles() {
  QFETCH(QString, name);
  QFETCH(QAccessible::Role, role);
  QFETCH(QString, spokenName);

  QObject* object = name == form_->objectName() ? form_.get() : form_->findChild<QWidget*>(name);
  QVERIFY(object != nullptr);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
  QVERIFY(accessible != nullptr);
  QCOMPARE(accessible->role(), role);
  QCOMPARE(accessible->text(QAccessible::Name), spokenName);
  if (object == form_.get()) {
    QCOMPARE(accessible->parent(), QAccessible::queryAccessibleInterface(qApp));
    QCOMPARE(accessible->childCount(), 5);
  }
}

void Unit1Test::closingEndsProgram() {
  QTimer::singleShot(0, form_.get(), [this] { form_->close(); });
  QCOMPARE(QApplication::exec(), 0);
  QVERIFY(!form_->isVisible());
}

// Run on offscreen screens of several sizes and scales; each run finds its
// own screen's row. The designed place is 466, 461 and the size 466x157, in
// pixels that Qt's scaling turns into device pixels. The offscreen platform
// draws a frame of 2 device pixels around the window, as a window manager
// would, and the window's position is its frame's.
void Unit1Test::placement() {
  struct Row {
    const char* screen;
    QRect area;  // in Qt's scaled pixels
    QPoint place;
  };
  static const Row rows[] = {
      {"1280x1024 at scale 1: the designed place", {0, 0, 1280, 1024}, {466, 461}},
      {"1280x1024 at scale 2: moved left and up, frame included", {0, 0, 640, 512}, {172, 353}},
      {"800x600 at scale 1: moved left and up, frame included", {0, 0, 800, 600}, {330, 439}},
      {"1920x1080 at scale 1.5: the designed place", {0, 0, 1280, 720}, {466, 461}},
      {"1024x768 at scale 3: wider than the screen", {0, 0, 341, 256}, {0, 97}},
  };
  const QRect area = form_->screen()->availableGeometry();
  const Row* row = nullptr;
  for (const Row& candidate : rows) {
    if (candidate.area == area) row = &candidate;
  }
  QVERIFY2(row != nullptr,
           qPrintable(u"no row for a screen of %1x%2"_s.arg(area.width()).arg(area.height())));
  qInfo("%s", row->screen);
  // The frame is placed once the window has been drawn.
  QTRY_COMPARE_WITH_TIMEOUT(form_->pos(), row->place, 10'000);
  QCOMPARE(form_->size(), QSize(466, 157));
  const QRect frame = form_->frameGeometry();
  QVERIFY(frame.left() >= area.left() && frame.top() >= area.top());
  if (frame.width() <= area.width()) QVERIFY(frame.right() <= area.right());
  if (frame.height() <= area.height()) QVERIFY(frame.bottom() <= area.bottom());
}

// The caret stops blinking while the focused box holds more than
// kSteadyCaretLength characters, whichever box it is and however the text got
// there, and blinks again at the platform's pace otherwise. Each box decides
// for itself: the application's flash time, which every other widget's caret
// follows, never changes.
void Unit1Test::longTextKeepsTheCaretSteady() {
  constexpr qsizetype kLimit = LongLineEdit::kSteadyCaretLength;
  const QString longest = u"1 "_s.repeated(kLimit / 2);  // as long as a blinking text may be
  const QString tooLong = longest + u'2';
  QStyleHints* hints = QGuiApplication::styleHints();
  // Qt's own default, which the offscreen platform keeps; the window starts
  // with "4" in the focused series box.
  const int platformFlashTime = hints->cursorFlashTime();
  QVERIFY(platformFlashTime > 0);
  QVERIFY(edit1_->isCaretBlinking());

  const auto paste = [](LongLineEdit* box, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
  };
  struct Step {
    const char* what;
    std::function<void()> action;
    bool blinking;  // whether the focused box's caret blinks, if a box has the focus
  };
  const Step steps[] = {
      {"a text as long as may blink, pasted", [&] { paste(edit1_, longest); }, true},
      {"one more character typed", [&] { QTest::keyClick(edit1_, Qt::Key_2); }, false},
      {"the focus on the button", [&] { QTest::keyClick(edit1_, Qt::Key_Tab); }, false},
      {"a click that puts a long result into edit2", [&] { Press(); }, false},
      {"the focus back in the long series", [&] { QTest::mouseClick(edit1_, Qt::LeftButton); },
       false},
      {"the last character deleted", [&] { QTest::keyClick(edit1_, Qt::Key_Backspace); }, true},
      {"the deletion undone", [&] { QTest::keyClick(edit1_, Qt::Key_Z, Qt::ControlModifier); },
       false},
      {"the focus in the long result",
       [&] {
         QTest::keyClick(edit1_, Qt::Key_Tab);
         QTest::keyClick(button1_, Qt::Key_Tab);
       },
       false},
      {"the result replaced by a short text", [&] { paste(edit2_, u"7"_s); }, true},
      {"a long text set by the program", [&] { edit2_->setText(tooLong); }, false},
      {"the window no longer active", [&] { QApplication::setActiveWindow(nullptr); }, false},
  };
  for (const Step& step : steps) {
    step.action();
    const auto* focused = qobject_cast<const LongLineEdit*>(QApplication::focusWidget());
    for (const LongLineEdit* box : {edit1_, edit2_}) {
      const bool blinks = box == focused && step.blinking;
      QVERIFY2(box->isCaretBlinking() == blinks,
               qPrintable(u"%1: the caret of %2 %3, with %4 characters"_s
                              .arg(QString::fromLatin1(step.what), box->objectName(),
                                   box->isCaretBlinking() ? u"blinks"_s : u"is steady"_s)
                              .arg(box->text().size())));
    }
    QCOMPARE(hints->cursorFlashTime(), platformFlashTime);
  }
  QCOMPARE(edit2_->text(), tooLong);
  QCOMPARE(edit1_->text(), u"1,"_s.repeated(kLimit / 2) + u'2');
}

// On a text of 1 MiB the boxes still select, copy, edit, undo and speak as
// Qt's line edit does.
void Unit1Test::longTextStaysAnOrdinaryBox() {
  const QString series = u"12345 "_s.repeated((1 << 20) / 6);
  QGuiApplication::clipboard()->setText(series);
  QTest::mouseClick(edit1_, Qt::LeftButton);
  QTest::keyClick(edit1_, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit1_, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(edit1_->text(), series);
  QVERIFY(!edit1_->isCaretBlinking());

  QTest::keyClick(edit1_, Qt::Key_Home);
  QTest::keyClick(edit1_, Qt::Key_End, Qt::ShiftModifier);
  QCOMPARE(edit1_->selectedText().size(), series.size());
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(edit1_, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QGuiApplication::clipboard()->text(), series);

  QTest::keyClick(edit1_, Qt::Key_End);
  QTest::keyClick(edit1_, Qt::Key_9);
  QCOMPARE(edit1_->text(), series + u'9');
  QCOMPARE(edit1_->cursorPosition(), series.size() + 1);
  QTest::keyClick(edit1_, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(edit1_->text(), series);

  // Input methods see the caret in the text around it, not in the megabyte.
  QCOMPARE(edit1_->inputMethodQuery(Qt::ImAbsolutePosition).toLongLong(), series.size());
  const QString surrounding = edit1_->inputMethodQuery(Qt::ImSurroundingText).toString();
  const int caret = edit1_->inputMethodQuery(Qt::ImCursorPosition).toInt();
  QVERIFY(surrounding.size() < 4096 && caret == surrounding.size());
  QVERIFY(series.endsWith(surrounding));
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(edit1_);
  QVERIFY(accessible != nullptr && accessible->textInterface() != nullptr &&
          accessible->editableTextInterface() != nullptr);
  QCOMPARE(accessible->textInterface()->characterCount(), series.size());
}

QUIRKRANK_TEST_MAIN(Unit1Test)

#include "Unit1Test.moc"
