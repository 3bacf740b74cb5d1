// Tests of the long-text edit box, driven with keys and the mouse as a user
// drives it, side by side with Qt's own line edit where the two must agree.

#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QPixmap>
#include <QPoint>
#include <QShortcut>
#include <QSignalSpy>
#include <QString>
#include <QStyleHints>
#include <QTest>
#include <QTextCharFormat>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

#include "LongLineEdit.h"
#include "LongLineEditAccessible.h"

using namespace Qt::StringLiterals;
using quirkrank::LongLineEdit;

namespace {

// A key, with its modifiers, as QTest sends it; text alone for characters
// that QTest cannot spell as keys.
struct Key {
  Key() = default;
  Key(Qt::Key key_, Qt::KeyboardModifiers modifiers_ = Qt::NoModifier, QString text_ = {})
      : key(key_), modifiers(modifiers_), text(std::move(text_)) {}

  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  QString text;
};

}  // namespace

Q_DECLARE_METATYPE(Key)

namespace {

void Send(QWidget* widget, const Key& key) {
  if (key.text.isEmpty()) {
    QTest::keyClick(widget, key.key, key.modifiers);
  } else {
    QTest::sendKeyEvent(QTest::Click, widget, key.key, key.text, key.modifiers);
  }
}

// The pixels where two images differ by more than `tolerance` in a channel.
int DifferingPixels(const QImage& a, const QImage& b, int tolerance = 0) {
  if (a.size() != b.size()) return a.width() * a.height() + 1;
  int differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      if (qAbs(qRed(p) - qRed(q)) > tolerance || qAbs(qGreen(p) - qGreen(q)) > tolerance ||
          qAbs(qBlue(p) - qBlue(q)) > tolerance) {
        ++differing;
      }
    }
  }
  return differing;
}

// The pixels of `a` that match no pixel of `b` in the same row within two
// pixels across, each channel within `tolerance`: the same picture, drawn at
// another fraction of a pixel.
int NearlyDifferingPixels(const QImage& a, const QImage& b, int tolerance = 140) {
  if (a.size() != b.size()) return a.width() * a.height() + 1;
  const auto near = [tolerance](QRgb p, QRgb q) {
    return qAbs(qRed(p) - qRed(q)) <= tolerance && qAbs(qGreen(p) - qGreen(q)) <= tolerance &&
           qAbs(qBlue(p) - qBlue(q)) <= tolerance;
  };
  int differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      bool matched = false;
      for (int dx = -2; dx <= 2 && !matched; ++dx) {
        if (x + dx >= 0 && x + dx < b.width()) matched = near(a.pixel(x, y), b.pixel(x + dx, y));
      }
      if (!matched) ++differing;
    }
  }
  return differing;
}

// The first character that shows: the box places every character from there
// on and none before it (characterRect()). Counted back from the caret, which
// must be in view.
int FirstShownCharacter(const LongLineEdit& box) {
  int position = box.cursorPosition();
  while (position > 0 && !box.characterRect(position - 1).isNull()) --position;
  return position;
}

}  // namespace

class LongLineEditTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void init();
  void cleanup();

  void keys_data();
  void keys();
  void looksLikeQtsLineEdit_data();
  void looksLikeQtsLineEdit();
  void sizeHintsAreQtsLineEdits();
  void caretBlinks();
  void longTextKeepsTheCaretInView_data();
  void longTextKeepsTheCaretInView();
  void longTextShowsWhatIsThere();
  void mouse();
  void dragSelectsAndScrolls();
  void clipboard();
  void primarySelection();
  void undoMergesTyping();
  void signals();
  void contextMenu_data();
  void contextMenu();
  void inputMethod();
  void inputMethodQueries();
  void accessible();
  void windowKeysGoOn_data();
  void windowKeysGoOn();
  void windowShortcutsLeaveTheBoxItsKeys_data();
  void windowShortcutsLeaveTheBoxItsKeys();
  void accessibleTextAroundAnOffset_data();
  void accessibleTextAroundAnOffset();
  void wordLongerThanTheLaidOutStretch();
  void caretSteadyOnALongTextInThisBoxAlone();

 private:
  std::unique_ptr<QWidget> window_;
  LongLineEdit* box_ = nullptr;
  QLineEdit* qt_ = nullptr;
  int flashTime_ = 0;
};

void LongLineEditTest::initTestCase() {
  QAccessible::installFactory(&quirkrank::AccessibleLongLineEdit);
  flashTime_ = QGuiApplication::styleHints()->cursorFlashTime();
}

void LongLineEditTest::init() {
  window_ = std::make_unique<QWidget>();
  window_->resize(400, 100);
  // The narrow face in which the window shows its boxes.
  QFont font(u"Liberation Sans Narrow"_s);
  font.setPixelSize(11);
  font.setStyleStrategy(QFont::PreferNoShaping);
  box_ = new LongLineEdit(window_.get());
  box_->setGeometry(10, 10, 345, 21);
  box_->setFont(font);
  qt_ = new QLineEdit(window_.get());
  qt_->setGeometry(10, 50, 345, 21);
  qt_->setFont(font);
  qt_->setMaxLength(2147483647);
  window_->show();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  box_->setFocus();
  QTRY_VERIFY(box_->hasFocus());
}

void LongLineEditTest::cleanup() {
  window_.reset();
  QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
}

void LongLineEditTest::keys_data() {
  QTest::addColumn<QString>("start");
  QTest::addColumn<int>("cursor");
  QTest::addColumn<QList<Key>>("keys");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("cursorAfter");
  QTest::addColumn<QString>("selected");

  using K = QList<Key>;
  const QString e = u"e\u0301"_s;        // e with a combining acute: one grapheme
  const QString clef = u"\U0001D11E"_s;  // a surrogate pair
  QTest::newRow("typing at the end")
      << u"12"_s << 2 << K{{Qt::Key_3}, {Qt::Key_Space}} << u"123 "_s << 4 << QString();
  QTest::newRow("typing in the middle")
      << u"14"_s << 1 << K{{Qt::Key_2}, {Qt::Key_3}} << u"1234"_s << 3 << QString();
  QTest::newRow("Left, Right, Home, End")
      << u"abc"_s << 3 << K{{Qt::Key_Left}, {Qt::Key_Left}, {Qt::Key_Right}, {Qt::Key_Home},
                            {Qt::Key_X},    {Qt::Key_End},  {Qt::Key_Y}}
      << u"xabcy"_s << 5 << QString();
  QTest::newRow("Left over a combining mark")
      << u"a"_s + e + u"b"_s << 4 << K{{Qt::Key_Left}, {Qt::Key_Left}} << u"a"_s + e + u"b"_s << 1
      << QString();
  QTest::newRow("Right over a surrogate pair")
      << clef + clef << 0 << K{{Qt::Key_Right}} << clef + clef << 2 << QString();
  QTest::newRow("Backspace takes a combining mark alone")
      << u"a"_s + e << 3 << K{{Qt::Key_Backspace}} << u"ae"_s << 2 << QString();
  QTest::newRow("Backspace takes a surrogate pair whole")
      << u"a"_s + clef << 3 << K{{Qt::Key_Backspace}} << u"a"_s << 1 << QString();
  QTest::newRow("Delete takes a grapheme whole")
      << e + u"b"_s << 0 << K{{Qt::Key_Delete}} << u"b"_s << 0 << QString();
  QTest::newRow("Ctrl+Right by words and punctuation") << u"1,2,3 45"_s << 0
                                                       << K{{Qt::Key_Right, Qt::ControlModifier},
                                                            {Qt::Key_Right, Qt::ControlModifier},
                                                            {Qt::Key_Right, Qt::ControlModifier},
                                                            {Qt::Key_Right, Qt::ControlModifier},
                                                            {Qt::Key_Right, Qt::ControlModifier}}
                                                       << u"1,2,3 45"_s << 6 << QString();
  QTest::newRow("Ctrl+Left by words")
      << u"12 34 56"_s << 8
      << K{{Qt::Key_Left, Qt::ControlModifier}, {Qt::Key_Left, Qt::ControlModifier}}
      << u"12 34 56"_s << 3 << QString();
  QTest::newRow("Shift+Left selects, Shift+Right shrinks") << u"12345"_s << 5
                                                           << K{{Qt::Key_Left, Qt::ShiftModifier},
                                                                {Qt::Key_Left, Qt::ShiftModifier},
                                                                {Qt::Key_Left, Qt::ShiftModifier},
                                                                {Qt::Key_Right, Qt::ShiftModifier}}
                                                           << u"12345"_s << 3 << u"45"_s;
  QTest::newRow("Shift+Home, then typing replaces")
      << u"12345"_s << 3 << K{{Qt::Key_Home, Qt::ShiftModifier}, {Qt::Key_9}} << u"945"_s << 1
      << QString();
  QTest::newRow("Ctrl+Shift+Right selects a word")
      << u"12 34"_s << 0 << K{{Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier}}
      << u"12 34"_s << 3 << u"12 "_s;
  QTest::newRow("Right after a selection moves from the caret")
      << u"abcdef"_s << 0
      << K{{Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Right}}
      << u"abcdef"_s << 3 << QString();
  QTest::newRow("Ctrl+A and Delete")
      << u"1 2 3"_s << 2 << K{{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Delete}} << QString() << 0
      << QString();
  QTest::newRow("Ctrl+Backspace removes a word")
      << u"12 34 56"_s << 5 << K{{Qt::Key_Backspace, Qt::ControlModifier}} << u"12  56"_s << 3
      << QString();
  QTest::newRow("Ctrl+Delete removes a word and its blanks")
      << u"12 34 56"_s << 3 << K{{Qt::Key_Delete, Qt::ControlModifier}} << u"12 56"_s << 3
      << QString();
  QTest::newRow("Backspace at the start does nothing")
      << u"12"_s << 0 << K{{Qt::Key_Backspace}} << u"12"_s << 0 << QString();
  QTest::newRow("Ctrl+letters type nothing")
      << u"12"_s << 2 << K{{Qt::Key_B, Qt::ControlModifier}, {Qt::Key_Q, Qt::ControlModifier}}
      << u"12"_s << 2 << QString();
  QTest::newRow("text from an input method's keys")
      << u"1"_s << 1 << K{{Qt::Key_unknown, Qt::NoModifier, u"\u00e9"_s}} << u"1\u00e9"_s << 2
      << QString();
  QTest::newRow("Ctrl+Z undoes the typing, Ctrl+Shift+Z redoes it")
      << u"1"_s << 1
      << K{{Qt::Key_2},
           {Qt::Key_3},
           {Qt::Key_Z, Qt::ControlModifier},
           {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}}
      << u"123"_s << 3 << QString();
  // Longer than 4,096 characters, and than the 8,192 that the box measures
  // at most at once.
  const QString longer = u"12 345,6789 "_s.repeated(1'000);
  QTest::newRow("12,000 characters: Ctrl+Left twice from the end, typing")
      << longer << static_cast<int>(longer.size())
      << K{{Qt::Key_Left, Qt::ControlModifier}, {Qt::Key_Left, Qt::ControlModifier}, {Qt::Key_0}}
      << longer.left(longer.size() - 6) + u"0"_s + longer.right(6)
      << static_cast<int>(longer.size() - 5) << QString();
  QTest::newRow("12,000 characters: Home, Ctrl+Right, Shift+End, Backspace")
      << longer << 5'000
      << K{{Qt::Key_Home},
           {Qt::Key_Right, Qt::ControlModifier},
           {Qt::Key_End, Qt::ShiftModifier},
           {Qt::Key_Backspace}}
      << u"12 "_s << 3 << QString();
  const QString megabyte = u"12345 "_s.repeated((1 << 20) / 6);
  QTest::newRow("a long text: End, typing, Home, Shift+End")
      << megabyte << 0
      << K{{Qt::Key_End}, {Qt::Key_7}, {Qt::Key_Home}, {Qt::Key_End, Qt::ShiftModifier}}
      << megabyte + u'7' << static_cast<int>(megabyte.size() + 1) << megabyte + u'7';
  QTest::newRow("a long text: Ctrl+Left at the end, Backspace")
      << megabyte << static_cast<int>(megabyte.size())
      << K{{Qt::Key_Left, Qt::ControlModifier}, {Qt::Key_Backspace}}
      << megabyte.left(megabyte.size() - 7) + u"12345 "_s << static_cast<int>(megabyte.size() - 7)
      << QString();
}

// Each row runs on Qt's line edit too, which must end in the same state, the
// megabyte's rows included.
void LongLineEditTest::keys() {
  QFETCH(QString, start);
  QFETCH(int, cursor);
  QFETCH(QList<Key>, keys);
  QFETCH(QString, text);
  QFETCH(int, cursorAfter);
  QFETCH(QString, selected);

  box_->setText(start);
  box_->setCursorPosition(cursor);
  for (const Key& key : keys) Send(box_, key);
  QCOMPARE(box_->text(), text);
  QCOMPARE(box_->cursorPosition(), cursorAfter);
  QCOMPARE(box_->selectedText(), selected);

  {
    qt_->setFocus();
    QTRY_VERIFY(qt_->hasFocus());
    qt_->setText(start);
    qt_->setCursorPosition(cursor);
    for (const Key& key : keys) Send(qt_, key);
    QCOMPARE(qt_->text(), text);
    QCOMPARE(qt_->cursorPosition(), cursorAfter);
    QCOMPARE(qt_->selectedText(), selected);
  }
}

void LongLineEditTest::looksLikeQtsLineEdit_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QList<Key>>("keys");
  QTest::addColumn<bool>("focused");
  QTest::addColumn<bool>("wide");

  using K = QList<Key>;
  const QString longer = u"12 345 6789 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28"_s;
  QTest::newRow("empty, without the focus") << QString() << K{} << false << false;
  QTest::newRow("a short text, without the focus") << u"4"_s << K{} << false << false;
  QTest::newRow("a short text with the caret") << u"1,2,3"_s << K{{Qt::Key_Left}} << true << false;
  QTest::newRow("a selection") << u"1 3 2 "_s
                               << K{{Qt::Key_Home},
                                    {Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier}}
                               << true << false;
  QTest::newRow("a text wider than the box, the caret at its end")
      << longer + u" 29 30 31 32 33"_s << K{} << true << true;
  QTest::newRow("a wide text, a selection at its end") << longer + u" 29 30 31 32 33"_s
                                                       << K{{Qt::Key_Left, Qt::ShiftModifier},
                                                            {Qt::Key_Left, Qt::ShiftModifier},
                                                            {Qt::Key_Left, Qt::ShiftModifier},
                                                            {Qt::Key_Left, Qt::ShiftModifier},
                                                            {Qt::Key_Left, Qt::ShiftModifier}}
                                                       << true << true;
  QTest::newRow("a wide text, back at its start")
      << longer + longer << K{{Qt::Key_Home}} << true << false;
  QTest::newRow("a wide text, typed into, then back a little")
      << longer + longer
      << K{{Qt::Key_Home},
           {Qt::Key_End},
           {Qt::Key_Backspace},
           {Qt::Key_Backspace},
           {Qt::Key_Left, Qt::ControlModifier},
           {Qt::Key_Left, Qt::ControlModifier}}
      << true << true;
  QTest::newRow("line breaks show as spaces") << u"1\n2\t3\r\n4"_s << K{} << false << false;
  // Longer than 4,096 characters, and than the 8,192 that the box measures
  // at most at once.
  const QString longest = u"12 345,6789 "_s.repeated(1'200);
  QTest::newRow("14,400 characters, the caret at the end") << longest << K{} << true << true;
  QTest::newRow("14,400 characters, back at the start")
      << longest << K{{Qt::Key_Home}} << true << false;
  QTest::newRow("14,400 characters, near the start, a word selected")
      << longest
      << K{{Qt::Key_Home},
           {Qt::Key_Right, Qt::ControlModifier},
           {Qt::Key_Right, Qt::ControlModifier},
           {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier}}
      << true << false;
}

// Both boxes get the same text and keys; their pictures must match pixel for
// pixel, the caret steady so that its blink cannot differ.
void LongLineEditTest::looksLikeQtsLineEdit() {
  QFETCH(QString, text);
  QFETCH(QList<Key>, keys);
  QFETCH(bool, focused);
  QFETCH(bool, wide);

  QGuiApplication::styleHints()->setCursorFlashTime(0);
  const auto picture = [&](QWidget* box, const std::function<void()>& setText) {
    box->setFocus();
    static_cast<void>(QTest::qWaitFor([box] { return box->hasFocus(); }));
    setText();
    // Qt's line edit scrolls when it paints, as it does between a user's keys.
    box->repaint();
    for (const Key& key : keys) {
      Send(box, key);
      box->repaint();
    }
    if (!focused) window_->setFocus();
    return box->grab().toImage();
  };
  const QImage ours = picture(box_, [&] { box_->setText(text); });
  const QImage qts = picture(qt_, [&] { qt_->setText(text); });
  // Scrolled, Qt's line edit draws the text at fractions of a pixel that
  // only its whole layout knows; the box draws the same a fraction away.
  // The caret, drawn inverted, may then fall on the other side of a
  // selection's edge, a pixel or two.
  const int differing = wide ? NearlyDifferingPixels(ours, qts) : DifferingPixels(ours, qts);
  const int allowed = wide ? 3 : 0;
  if (differing > allowed) {
    ours.save(u"LongLineEditTest-ours.png"_s);
    qts.save(u"LongLineEditTest-qts.png"_s);
  }
  QVERIFY2(differing <= allowed, qPrintable(u"%1 pixels differ"_s.arg(differing)));
}

void LongLineEditTest::sizeHintsAreQtsLineEdits() {
  QCOMPARE(box_->sizeHint(), qt_->sizeHint());
  QCOMPARE(box_->minimumSizeHint(), qt_->minimumSizeHint());
  QCOMPARE(box_->sizePolicy(), qt_->sizePolicy());
  QCOMPARE(box_->focusPolicy(), qt_->focusPolicy());
  QCOMPARE(box_->cursor().shape(), Qt::IBeamCursor);
  QCOMPARE(box_->backgroundRole(), qt_->backgroundRole());
}

// The caret blinks at the application's flash time, and a flash time of 0
// keeps it lit.
void LongLineEditTest::caretBlinks() {
  box_->setText(u"12"_s);
  QGuiApplication::styleHints()->setCursorFlashTime(100);
  const QImage shown = box_->grab().toImage();
  QTRY_VERIFY_WITH_TIMEOUT(box_->grab().toImage() != shown, 10'000);
  QTRY_VERIFY_WITH_TIMEOUT(box_->grab().toImage() == shown, 10'000);

  QGuiApplication::styleHints()->setCursorFlashTime(0);
  const QImage steady = box_->grab().toImage();
  QCOMPARE(steady, shown);
  QTest::qWait(300);
  QCOMPARE(box_->grab().toImage(), steady);
  window_->setFocus();
  QVERIFY(box_->grab().toImage() != steady);
}

void LongLineEditTest::longTextKeepsTheCaretInView_data() {
  QTest::addColumn<QList<Key>>("keys");
  QTest::addColumn<bool>("click");
  QTest::addColumn<int>("caret");

  using K = QList<Key>;
  constexpr int kSize = (1 << 20) / 6 * 6;
  QTest::newRow("End") << K{{Qt::Key_End}} << false << kSize;
  QTest::newRow("Home after End") << K{{Qt::Key_End}, {Qt::Key_Home}} << false << 0;
  QTest::newRow("typing at the end")
      << K{{Qt::Key_End}, {Qt::Key_7}, {Qt::Key_8}} << false << kSize + 2;
  QTest::newRow("Backspaces at the end")
      << K{{Qt::Key_End}, {Qt::Key_Backspace}, {Qt::Key_Backspace}} << false << kSize - 2;
  QTest::newRow("Ctrl+Left at the end")
      << K{{Qt::Key_End}, {Qt::Key_Left, Qt::ControlModifier}} << false << kSize - 6;
  QTest::newRow("Right past the view's right edge") << K(80, Key{Qt::Key_Right}) << false << 80;
  QTest::newRow("a click in the middle after End") << K{{Qt::Key_End}} << true << -1;
}

// The caret is in the box's text area after each step, where the view of a
// megabyte of text begins at a character near the caret.
void LongLineEditTest::longTextKeepsTheCaretInView() {
  QFETCH(QList<Key>, keys);
  QFETCH(bool, click);
  QFETCH(int, caret);

  const QString text = u"12345 "_s.repeated((1 << 20) / 6);
  box_->setText(text);
  box_->setCursorPosition(0);
  for (const Key& key : keys) Send(box_, key);
  if (click) {
    const int before = box_->cursorPosition();
    QTest::mouseClick(box_, Qt::LeftButton, Qt::NoModifier, box_->rect().center());
    // About half a box's width of digits before the end.
    QVERIFY(box_->cursorPosition() < before - 20 && box_->cursorPosition() > before - 120);
  } else {
    QCOMPARE(box_->cursorPosition(), caret);
  }
  const QRect caretRect = box_->cursorRect();
  QVERIFY2(box_->rect().contains(caretRect.center()),
           qPrintable(u"the caret at x %1"_s.arg(caretRect.center().x())));
  QVERIFY(box_->cursorPosition() - FirstShownCharacter(*box_) < 200);
}

// What shows of a megabyte, scrolled to a place in its middle, is the text
// at that place: a QLineEdit that holds only the characters from the first
// visible one on draws the same picture.
void LongLineEditTest::longTextShowsWhatIsThere() {
  QGuiApplication::styleHints()->setCursorFlashTime(0);
  QString text;
  for (int i = 0; text.size() < (1 << 20); ++i) text += QString::number(i) + u' ';
  box_->setText(text);
  box_->setCursorPosition(500'000);
  QTest::keyClick(box_, Qt::Key_Left);  // into view from the left
  const int first = FirstShownCharacter(*box_);
  QCOMPARE(first, 499'999);
  window_->setFocus();
  qt_->setText(text.mid(first, 200));
  qt_->setCursorPosition(0);
  QCOMPARE(DifferingPixels(box_->grab().toImage(), qt_->grab().toImage()), 0);
}

void LongLineEditTest::mouse() {
  box_->setText(u"12 345 6789"_s);
  qt_->setText(box_->text());
  // A click puts the caret where Qt's line edit puts it, at every place.
  for (int x = 0; x < box_->width(); x += 3) {
    QTest::mouseClick(box_, Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
    QTest::mouseClick(qt_, Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
    QCOMPARE(box_->cursorPosition(), qt_->cursorPosition());
  }
  const QPoint onWord = box_->cursorRect().center() - QPoint(box_->cursorRect().center().x(), 0) +
                        QPoint(box_->characterRect(4).center().x(), 0);
  QTest::mouseDClick(box_, Qt::LeftButton, Qt::NoModifier, onWord);
  QCOMPARE(box_->selectedText(), u"345"_s);
  // The third click of a quick series selects everything.
  QTest::mouseClick(box_, Qt::LeftButton, Qt::NoModifier, onWord);
  QCOMPARE(box_->selectedText(), box_->text());
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  QTest::mouseClick(box_, Qt::LeftButton, Qt::ShiftModifier, box_->characterRect(1).center());
  QTest::mouseClick(box_, Qt::LeftButton, Qt::NoModifier, box_->characterRect(1).topLeft());
  QTest::mouseClick(box_, Qt::LeftButton, Qt::ShiftModifier, box_->characterRect(5).topLeft());
  QCOMPARE(box_->selectedText(), u"2 34"_s);
}

void LongLineEditTest::dragSelectsAndScrolls() {
  const QString text = u"12345 "_s.repeated(10'000);
  box_->setText(text);
  box_->setCursorPosition(0);
  const QPoint inside(20, 10);
  QTest::mousePress(box_, Qt::LeftButton, Qt::NoModifier, inside);
  QTest::mouseMove(box_, QPoint(100, 10));
  const int within = box_->cursorPosition();
  QVERIFY(within > 5 && box_->selectionLength() == within - box_->selectionStart());
  QCOMPARE(FirstShownCharacter(*box_), 0);
  // Held past the right edge, the view goes on scrolling and the selection
  // grows with it.
  QTest::mouseMove(box_, QPoint(box_->width() + 20, 10));
  const int atEdge = box_->cursorPosition();
  QTRY_VERIFY(box_->cursorPosition() > atEdge + 20);
  QVERIFY(FirstShownCharacter(*box_) > 0);
  QTest::mouseRelease(box_, Qt::LeftButton, Qt::NoModifier, QPoint(box_->width() + 20, 10));
  const int released = box_->cursorPosition();
  QTest::qWait(200);
  QCOMPARE(box_->cursorPosition(), released);
  QCOMPARE(box_->selectedText(), text.mid(box_->selectionStart(), box_->selectionLength()));
  QVERIFY(box_->selectionStart() > 0 && box_->selectionStart() < 6);

  // Past the left edge, from the end, back towards the start.
  box_->setCursorPosition(static_cast<int>(text.size()));
  const int lastFirst = FirstShownCharacter(*box_);
  QTest::mousePress(box_, Qt::LeftButton, Qt::NoModifier, QPoint(box_->width() - 20, 10));
  QTest::mouseMove(box_, QPoint(-20, 10));
  QTRY_VERIFY(FirstShownCharacter(*box_) < lastFirst - 20);
  QTest::mouseRelease(box_, Qt::LeftButton, Qt::NoModifier, QPoint(-20, 10));
  QCOMPARE(box_->selectionStart(), box_->cursorPosition());
  QVERIFY(box_->rect().contains(box_->cursorRect().center()));
}

void LongLineEditTest::clipboard() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // A paste of megabytes arrives whole, line breaks and all, as in Qt's
  // line edit.
  const QString pasted = u"1 2\n3\r\n"_s.repeated(1 << 19);
  clipboard->setText(pasted);
  box_->setText(u"[]"_s);
  box_->setCursorPosition(1);
  QTest::keyClick(box_, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(box_->text(), u'[' + pasted + u']');
  QCOMPARE(box_->cursorPosition(), pasted.size() + 1);

  box_->setText(u"12 34 56"_s);
  box_->setSelection(3, 2);
  QTest::keyClick(box_, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(clipboard->text(), u"34"_s);
  QTest::keyClick(box_, Qt::Key_X, Qt::ControlModifier);
  QCOMPARE(box_->text(), u"12  56"_s);
  QCOMPARE(clipboard->text(), u"34"_s);
  QTest::keyClick(box_, Qt::Key_End);
  QTest::keyClick(box_, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(box_->text(), u"12  5634"_s);
  QTest::keyClick(box_, Qt::Key_Insert, Qt::ShiftModifier);
  QCOMPARE(box_->text(), u"12  563434"_s);
  // Copy without a selection leaves the clipboard as it was.
  QTest::keyClick(box_, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(clipboard->text(), u"34"_s);
}

void LongLineEditTest::primarySelection() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->supportsSelection()) QSKIP("this platform has no primary selection");
  box_->setText(u"12 34"_s);
  box_->setCursorPosition(0);
  QTest::keyClick(box_, Qt::Key_End, Qt::ShiftModifier);
  QCOMPARE(clipboard->text(QClipboard::Selection), u"12 34"_s);
  clipboard->setText(u"99"_s, QClipboard::Selection);
  QTest::mouseClick(box_, Qt::MiddleButton, Qt::NoModifier, box_->characterRect(0).topLeft());
  QCOMPARE(box_->text(), u"9912 34"_s);
}

void LongLineEditTest::undoMergesTyping() {
  box_->setText(u"ab"_s);
  QVERIFY(!box_->isUndoAvailable());
  struct Step {
    const char* what;
    std::function<void()> action;
    QString text;
  };
  const Step steps[] = {
      {"typed", [&] { QTest::keyClicks(box_, u" cd"_s); }, u"ab cd"_s},
      {"one Backspace", [&] { QTest::keyClick(box_, Qt::Key_Backspace); }, u"ab c"_s},
      {"typed again", [&] { QTest::keyClicks(box_, u"xy"_s); }, u"ab cxy"_s},
      {"the second typing undone at once", [&] { box_->undo(); }, u"ab c"_s},
      {"the Backspace undone", [&] { box_->undo(); }, u"ab cd"_s},
      {"the first typing undone", [&] { box_->undo(); }, u"ab"_s},
      {"nothing left to undo", [&] { box_->undo(); }, u"ab"_s},
      {"redone", [&] { box_->redo(); }, u"ab cd"_s},
      {"a caret move separates typing",
       [&] {
         QTest::keyClick(box_, Qt::Key_Left);
         QTest::keyClicks(box_, u"1"_s);
         QTest::keyClick(box_, Qt::Key_End);
         QTest::keyClicks(box_, u"2"_s);
       },
       u"ab c1d2"_s},
      {"one step back", [&] { box_->undo(); }, u"ab c1d"_s},
      {"a paste is a step of its own",
       [&] {
         QGuiApplication::clipboard()->setText(u"P"_s);
         QTest::keyClicks(box_, u"3"_s);
         box_->paste();
         QTest::keyClicks(box_, u"4"_s);
         box_->undo();
         box_->undo();
       },
       u"ab c1d3"_s},
      {"typing over a selection undoes to the selection",
       [&] {
         box_->selectAll();
         QTest::keyClicks(box_, u"new"_s);
         box_->undo();
       },
       u"ab c1d3"_s},
  };
  for (const Step& step : steps) {
    step.action();
    QVERIFY2(box_->text() == step.text,
             qPrintable(u"%1: \"%2\""_s.arg(QString::fromLatin1(step.what), box_->text())));
  }
  QCOMPARE(box_->selectedText(), box_->text());
  // The program's own setText() starts a fresh history.
  box_->setText(u"x"_s);
  QVERIFY(!box_->isUndoAvailable() && !box_->isRedoAvailable());
}

void LongLineEditTest::signals() {
  QSignalSpy changed(box_, &LongLineEdit::textChanged);
  QSignalSpy edited(box_, &LongLineEdit::textEdited);
  QSignalSpy moved(box_, &LongLineEdit::cursorPositionChanged);
  box_->setText(u"12"_s);
  QCOMPARE(changed.size(), 1);
  QCOMPARE(edited.size(), 0);
  box_->setText(u"12"_s);
  QCOMPARE(changed.size(), 1);
  QTest::keyClick(box_, Qt::Key_3);
  QCOMPARE(changed.size(), 2);
  QCOMPARE(edited.size(), 1);
  QCOMPARE(edited.last().first().toString(), u"123"_s);
  const qsizetype moves = moved.size();
  QTest::keyClick(box_, Qt::Key_Home);
  QCOMPARE(moved.size(), moves + 1);
  QCOMPARE(moved.last(), (QList<QVariant>{3, 0}));
  QCOMPARE(changed.size(), 2);
}

void LongLineEditTest::contextMenu_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("selectionStart");
  QTest::addColumn<int>("selectionLength");
  QTest::addColumn<bool>("typed");
  QTest::addColumn<QString>("clipboard");

  QTest::newRow("empty") << QString() << 0 << 0 << false << QString();
  QTest::newRow("a text, nothing selected") << u"12 3"_s << 0 << 0 << false << u"x"_s;
  QTest::newRow("a part selected, after typing") << u"12 3"_s << 1 << 2 << true << u"x"_s;
  QTest::newRow("all selected") << u"12 3"_s << 0 << 4 << false << QString();
}

// The menu offers what Qt's line edit offers, enabled alike.
void LongLineEditTest::contextMenu() {
  QFETCH(QString, text);
  QFETCH(int, selectionStart);
  QFETCH(int, selectionLength);
  QFETCH(bool, typed);
  QFETCH(QString, clipboard);

  const auto enabled = [](QMenu* menu) {
    QList<bool> states;
    QStringList texts;
    for (const QAction* action : menu->actions()) {
      states << action->isEnabled();
      texts << action->text();
    }
    return std::pair(states, texts);
  };
  const auto prepare = [&](auto* box) {
    box->setText(text);
    if (typed) {
      QTest::keyClick(box, Qt::Key_0);
      QTest::keyClick(box, Qt::Key_Backspace, Qt::NoModifier);
    }
    box->setSelection(selectionStart, selectionLength);
  };
  QGuiApplication::clipboard()->setText(clipboard);
  prepare(box_);
  std::unique_ptr<QMenu> ours(box_->createStandardContextMenu());
  qt_->setFocus();
  prepare(qt_);
  std::unique_ptr<QMenu> qts(qt_->createStandardContextMenu());
  QCOMPARE(enabled(ours.get()), enabled(qts.get()));

  // Select All, then Delete, from the menu.
  if (!text.isEmpty()) {
    box_->setFocus();
    QTRY_VERIFY(box_->hasFocus());
    box_->setCursorPosition(0);
    std::unique_ptr<QMenu> menu(box_->createStandardContextMenu());
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.last()->objectName(), u"select-all"_s);
    actions.last()->trigger();
    QCOMPARE(box_->selectedText(), text);
    std::unique_ptr<QMenu> again(box_->createStandardContextMenu());
    QCOMPARE(again->actions().at(6)->objectName(), u"edit-delete"_s);
    again->actions().at(6)->trigger();
    QCOMPARE(box_->text(), QString());
  }
}

void LongLineEditTest::inputMethod() {
  QGuiApplication::styleHints()->setCursorFlashTime(0);
  box_->setText(u"12"_s);
  const QImage plain = box_->grab().toImage();
  // A preedit shows at the caret and changes no text.
  QList<QInputMethodEvent::Attribute> attributes;
  QTextCharFormat underlined;
  underlined.setFontUnderline(true);
  attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, 0, 2, underlined);
  QInputMethodEvent preedit(u"ab"_s, attributes);
  QApplication::sendEvent(box_, &preedit);
  QCOMPARE(box_->text(), u"12"_s);
  QCOMPARE(box_->cursorPosition(), 2);
  const QImage withPreedit = box_->grab().toImage();
  QVERIFY(withPreedit != plain);
  // The program's own text ends what the input method was composing.
  box_->setText(u"12"_s);
  QCOMPARE(box_->grab().toImage(), plain);
  // The commit string goes in at the caret.
  QInputMethodEvent commit;
  commit.setCommitString(u"\u00e9"_s);
  QApplication::sendEvent(box_, &commit);
  QCOMPARE(box_->text(), u"12\u00e9"_s);
  QCOMPARE(box_->cursorPosition(), 3);
  QVERIFY(box_->grab().toImage() != withPreedit);
  // An input method replaces text before the caret, as when it corrects a word.
  QInputMethodEvent correction;
  correction.setCommitString(u"3"_s, -2, 2);
  QApplication::sendEvent(box_, &correction);
  QCOMPARE(box_->text(), u"13"_s);
  QCOMPARE(box_->cursorPosition(), 2);
  // A commit replaces the selection.
  box_->selectAll();
  QInputMethodEvent over;
  over.setCommitString(u"9"_s);
  QApplication::sendEvent(box_, &over);
  QCOMPARE(box_->text(), u"9"_s);
}

void LongLineEditTest::inputMethodQueries() {
  const QString text = u"12345 "_s.repeated(100'000);
  box_->setText(text);
  box_->setSelection(300'000, -4);
  QCOMPARE(box_->inputMethodQuery(Qt::ImEnabled).toBool(), true);
  QCOMPARE(box_->inputMethodQuery(Qt::ImAbsolutePosition).toLongLong(), 299'996);
  const QString surrounding = box_->inputMethodQuery(Qt::ImSurroundingText).toString();
  const int caret = box_->inputMethodQuery(Qt::ImCursorPosition).toInt();
  const int anchor = box_->inputMethodQuery(Qt::ImAnchorPosition).toInt();
  QVERIFY(surrounding.size() <= 2048);
  QCOMPARE(anchor - caret, 4);
  QCOMPARE(surrounding.mid(caret, 4), text.mid(299'996, 4));
  QCOMPARE(box_->inputMethodQuery(Qt::ImCurrentSelection).toString(), text.mid(299'996, 4));
  QCOMPARE(box_->inputMethodQuery(Qt::ImTextBeforeCursor).toString(), surrounding.left(caret));
  QCOMPARE(box_->inputMethodQuery(Qt::ImTextAfterCursor).toString(), surrounding.mid(caret));
  const QRect caretRect = box_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  QVERIFY(box_->rect().contains(caretRect.center()));
  QCOMPARE(caretRect, box_->cursorRect());
  QCOMPARE(box_->inputMethodQuery(Qt::ImFont).value<QFont>(), box_->font());
}

void LongLineEditTest::accessible() {
  const QString text = u"12 34 "_s.repeated(100'000);
  box_->setText(text);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box_);
  QVERIFY(accessible != nullptr);
  QCOMPARE(accessible->role(), QAccessible::EditableText);
  QVERIFY(accessible->state().editable && accessible->state().focusable &&
          accessible->state().focused && accessible->state().selectableText);
  QAccessibleTextInterface* textInterface = accessible->textInterface();
  QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
  QVERIFY(textInterface != nullptr && editable != nullptr);
  QCOMPARE(textInterface->characterCount(), text.size());
  QCOMPARE(textInterface->text(3, 5), u"34"_s);
  QCOMPARE(accessible->text(QAccessible::Value), text);
  QCOMPARE(textInterface->cursorPosition(), text.size());
  textInterface->setSelection(0, 300'003, 300'005);
  QCOMPARE(box_->selectedText(), u"34"_s);
  int start = 0;
  int end = 0;
  QCOMPARE(textInterface->selectionCount(), 1);
  textInterface->selection(0, &start, &end);
  QCOMPARE(start, 300'003);
  QCOMPARE(end, 300'005);
  QCOMPARE(textInterface->textAtOffset(300'004, QAccessible::WordBoundary, &start, &end), u"34"_s);
  QCOMPARE(start, 300'003);
  QCOMPARE(end, 300'005);
  QCOMPARE(textInterface->textAtOffset(300'004, QAccessible::CharBoundary, &start, &end), u"4"_s);
  // The characters that show have their boxes on the screen, where a point
  // finds them again.
  const QRect shown = textInterface->characterRect(box_->cursorPosition());
  QVERIFY(shown.isValid());
  QCOMPARE(textInterface->offsetAtPoint(shown.center() - QPoint(shown.width() / 4, 0)),
           box_->cursorPosition());
  textInterface->removeSelection(0);
  QCOMPARE(textInterface->selectionCount(), 0);

  editable->replaceText(0, 2, u"99"_s);
  QCOMPARE(box_->text().left(6), u"99 34 "_s);
  editable->insertText(0, u"0"_s);
  editable->deleteText(1, 3);
  QCOMPARE(box_->text().left(6), u"0 34 1"_s);
  QVERIFY(box_->isUndoAvailable());
}

void LongLineEditTest::windowKeysGoOn_data() {
  QTest::addColumn<Qt::Key>("key");
  QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
  QTest::newRow("Return") << Qt::Key_Return << Qt::KeyboardModifiers();
  QTest::newRow("Enter") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier);
  QTest::newRow("Escape") << Qt::Key_Escape << Qt::KeyboardModifiers();
  QTest::newRow("F1") << Qt::Key_F1 << Qt::KeyboardModifiers();
}

// Keys that the box does not use go on to the window, unchanged text and all.
void LongLineEditTest::windowKeysGoOn() {
  QFETCH(Qt::Key, key);
  QFETCH(Qt::KeyboardModifiers, modifiers);

  box_->setText(u"12"_s);
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(box_, &press);
  QVERIFY(!press.isAccepted());
  QCOMPARE(box_->text(), u"12"_s);
}

void LongLineEditTest::windowShortcutsLeaveTheBoxItsKeys_data() {
  QTest::addColumn<QKeySequence>("shortcut");
  QTest::addColumn<Key>("key");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("shortcutFires");

  // The box holds "12" and has "3" typed after it, one step to undo.
  QTest::newRow("Ctrl+Z undoes in the box") << QKeySequence(QKeySequence::Undo)
                                           << Key{Qt::Key_Z, Qt::ControlModifier} << u"12"_s
                                           << false;
  QTest::newRow("Ctrl+A selects in the box, Delete empties it")
      << QKeySequence(QKeySequence::SelectAll) << Key{Qt::Key_A, Qt::ControlModifier} << QString()
      << false;
  QTest::newRow("Backspace deletes in the box")
      << QKeySequence(Qt::Key_Backspace) << Key{Qt::Key_Backspace} << u"12"_s << false;
  QTest::newRow("a digit types in the box")
      << QKeySequence(Qt::Key_5) << Key{Qt::Key_5} << u"1235"_s << false;
  QTest::newRow("Home moves in the box")
      << QKeySequence(Qt::Key_Home) << Key{Qt::Key_Home} << u"0123"_s << false;
  QTest::newRow("Ctrl+B is the window's") << QKeySequence(Qt::ControlModifier | Qt::Key_B)
                                         << Key{Qt::Key_B, Qt::ControlModifier} << u"123"_s
                                         << true;
  QTest::newRow("Alt and a digit is the window's")
      << QKeySequence(Qt::AltModifier | Qt::Key_5) << Key{Qt::Key_5, Qt::AltModifier} << u"123"_s
      << true;
  QTest::newRow("F2 is the window's") << QKeySequence(Qt::Key_F2) << Key{Qt::Key_F2} << u"123"_s
                                      << true;
}

// A window's shortcut on a key that the box answers must not take it while
// the box has the focus, as Qt's line edit keeps its keys; every other
// shortcut still works there.
void LongLineEditTest::windowShortcutsLeaveTheBoxItsKeys() {
  QFETCH(QKeySequence, shortcut);
  QFETCH(Key, key);
  QFETCH(QString, text);
  QFETCH(bool, shortcutFires);

  QShortcut windowShortcut(shortcut, window_.get());
  int fired = 0;
  connect(&windowShortcut, &QShortcut::activated, this, [&fired] { ++fired; });
  box_->setText(u"12"_s);
  QTest::keyClick(box_, Qt::Key_3);
  Send(box_, key);
  // After Ctrl+A, Delete shows that the box holds the selection.
  if (key.key == Qt::Key_A) QTest::keyClick(box_, Qt::Key_Delete);
  // After Home, a digit shows where the caret went.
  if (key.key == Qt::Key_Home) QTest::keyClick(box_, Qt::Key_0);
  QCOMPARE(box_->text(), text);
  QCOMPARE(fired, shortcutFires ? 1 : 0);
}

void LongLineEditTest::accessibleTextAroundAnOffset_data() {
  QTest::addColumn<int>("boundary");
  QTest::newRow("characters") << static_cast<int>(QAccessible::CharBoundary);
  QTest::newRow("words") << static_cast<int>(QAccessible::WordBoundary);
  QTest::newRow("sentences") << static_cast<int>(QAccessible::SentenceBoundary);
  QTest::newRow("lines") << static_cast<int>(QAccessible::LineBoundary);
}

// What a screen reader reads before, at and after an offset: the same as Qt's
// line edit gives, on a short text at every offset, and on a long one, where
// the box looks in the text near the offset only, at offsets far into it.
void LongLineEditTest::accessibleTextAroundAnOffset() {
  QFETCH(int, boundary);
  const auto type = static_cast<QAccessible::TextBoundaryType>(boundary);

  const QString period = u"12 34,5. 67 "_s;
  const QString shortText = period.repeated(6);
  qt_->setText(shortText);
  QAccessibleTextInterface* qts = QAccessible::queryAccessibleInterface(qt_)->textInterface();
  QAccessibleTextInterface* ours = QAccessible::queryAccessibleInterface(box_)->textInterface();
  QVERIFY(qts != nullptr && ours != nullptr);

  struct Found {
    QString text;
    int start = 0;
    int end = 0;
  };
  using Query = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*,
                                                      int*) const;
  const auto ask = [type](QAccessibleTextInterface* at, Query query, int offset) {
    Found found;
    found.text = (at->*query)(offset, type, &found.start, &found.end);
    return found;
  };
  const struct {
    const char* what;
    Query query;
  } queries[] = {
      {"before", &QAccessibleTextInterface::textBeforeOffset},
      {"at", &QAccessibleTextInterface::textAtOffset},
      {"after", &QAccessibleTextInterface::textAfterOffset},
  };

  // Line boundaries ask the whole text, which is one line; the long text
  // would then be read whole, so only the short text tells them.
  const bool local = type != QAccessible::LineBoundary;
  const int shift = 12 * 25'000;  // a whole number of periods
  const QString longText = period.repeated(50'000);
  for (const bool longOne : {false, true}) {
    if (longOne && !local) break;
    box_->setText(longOne ? longText : shortText);
    // Qt 6.4's own search never ends at the text's end, so the offsets stop
    // short of it.
    for (int offset = 0; offset < shortText.size(); ++offset) {
      for (const auto& query : queries) {
        // The middle periods of the short text, far enough from its ends
        // that the sentence before them is a whole one, stand for any
        // period of the long one.
        if (longOne && (offset < 24 || offset >= 48)) continue;
        const Found expected = ask(qts, query.query, offset);
        const Found found = ask(ours, query.query, longOne ? offset + shift : offset);
        const int by = longOne ? shift : 0;
        QVERIFY2(found.text == expected.text && found.start == expected.start + by &&
                     found.end == expected.end + by,
                 qPrintable(u"%1 offset %2%3: \"%4\" %5-%6, Qt's line edit \"%7\" %8-%9"_s
                                .arg(QString::fromLatin1(query.what))
                                .arg(offset + by)
                                .arg(longOne ? u" of the long text"_s : QString())
                                .arg(found.text)
                                .arg(found.start)
                                .arg(found.end)
                                .arg(expected.text)
                                .arg(expected.start + by)
                                .arg(expected.end + by)));
      }
    }
  }
}

// A word longer than any stretch of text that the box lays out at once: a
// megabyte without a blank, each digit followed by joiners that take no room,
// so that the stretch that would hold a box's width of plain digits holds a
// tenth of it. The box still travels, selects and shows it whole, as a word
// of a few letters.
void LongLineEditTest::wordLongerThanTheLaidOutStretch() {
  QGuiApplication::styleHints()->setCursorFlashTime(0);
  const QString joiners = QString(9, QChar(0x200D));  // ZERO WIDTH JOINER
  QString word;
  for (int i = 0; word.size() < (1 << 20); ++i) word += QString::number(i % 10) + joiners;
  const QString text = word + u" 5"_s;
  box_->setText(text);
  QTest::keyClick(box_, Qt::Key_Home);
  QTest::keyClick(box_, Qt::Key_Right, Qt::ControlModifier);
  QCOMPARE(box_->cursorPosition(), word.size() + 1);
  QVERIFY(box_->rect().contains(box_->cursorRect().center()));
  QTest::keyClick(box_, Qt::Key_Left, Qt::ControlModifier);
  QCOMPARE(box_->cursorPosition(), 0);
  QTest::keyClick(box_, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(box_->selectedText().size(), word.size() + 1);

  // A double click anywhere in it selects the word, from its far-off start.
  box_->setCursorPosition(500'000);
  QTest::mouseDClick(box_, Qt::LeftButton, Qt::NoModifier, box_->rect().center());
  QCOMPARE(box_->selectedText(), word);
  QTest::qWait(QApplication::doubleClickInterval() + 50);

  // What shows in its middle is what stands there: a QLineEdit that holds
  // the characters from the first visible one on draws the same.
  box_->setCursorPosition(500'000);
  QTest::keyClick(box_, Qt::Key_Left);
  const int first = FirstShownCharacter(*box_);
  QCOMPARE(first, 499'990);
  window_->setFocus();
  qt_->setText(text.mid(first, 5'000));
  qt_->setCursorPosition(0);
  QCOMPARE(DifferingPixels(box_->grab().toImage(), qt_->grab().toImage()), 0);
}

// The box keeps its caret steady on a long text by a rule of its own: the
// application's flash time, which every other widget's caret follows, stays.
void LongLineEditTest::caretSteadyOnALongTextInThisBoxAlone() {
  QStyleHints* hints = QGuiApplication::styleHints();
  hints->setCursorFlashTime(100);
  const QString longest = u"1"_s.repeated(LongLineEdit::kSteadyCaretLength);
  box_->setText(longest);
  QVERIFY(box_->isCaretBlinking());
  QTest::keyClick(box_, Qt::Key_2);
  QVERIFY(!box_->isCaretBlinking());
  QCOMPARE(hints->cursorFlashTime(), 100);
  // Qt's line edit, beside it, blinks on.
  qt_->setFocus();
  QTRY_VERIFY(qt_->hasFocus());
  const QImage shown = qt_->grab().toImage();
  QTRY_VERIFY_WITH_TIMEOUT(qt_->grab().toImage() != shown, 10'000);
  QVERIFY(!box_->isCaretBlinking());
  box_->setFocus();
  QTRY_VERIFY(box_->hasFocus());
  QVERIFY(!box_->isCaretBlinking());
  QTest::keyClick(box_, Qt::Key_Backspace);
  QVERIFY(box_->isCaretBlinking());
}

QTEST_MAIN(LongLineEditTest)

#include "LongLineEditTest.moc"
