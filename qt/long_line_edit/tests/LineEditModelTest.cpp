// Tests of what an edit box holds, without a widget: the text boundaries it
// finds in a window of the text against Qt's search of the whole text, and
// the edits, caret, selection and undo that keys make.

#include <QList>
#include <QObject>
#include <QString>
#include <QTest>
#include <QTextBoundaryFinder>

#include <functional>
#include <vector>

#include "LineEditModel.h"

using namespace Qt::StringLiterals;
using quirkrank::LineEditModel;

namespace {

// An operation on the model, as a key or the program applies it.
using Operation = std::function<void(LineEditModel&)>;

// Every grapheme boundary of `text`, found by Qt in the whole text.
QList<qsizetype> Boundaries(const QString& text) {
  QList<qsizetype> boundaries{0};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  while (finder.toNextBoundary() > 0) boundaries << finder.position();
  return boundaries;
}

}  // namespace

// Lets a QList of operations travel through a test table as a column. The macro specialises a Qt
// template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Operation)

class LineEditModelTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test runs a slot once for each row that its _data partner adds; editsAreReported() has no
  // partner and runs once.
  void graphemeBoundaries_data();
  void graphemeBoundaries();
  void wordPositions_data();
  void wordPositions();
  void edits_data();
  void edits();
  void editsAreReported();
};

// The rows hold no expected positions: graphemeBoundaries() computes them with the Qt it runs on,
// so a row stays valid if Qt's cluster rules change.
void LineEditModelTest::graphemeBoundaries_data() {
  QTest::addColumn<QString>("text");

  const QString acute = u"\u0301"_s;
  QTest::newRow("digits and commas") << u"12,3 45"_s;
  QTest::newRow("combining marks") << u"e"_s + acute + u"a"_s + acute + acute + u"b"_s;
  // The clusters span 101 and 41 code units, so the boundaries are 0, 1, 102, 143 and 144.
  QTest::newRow("a cluster longer than the first window")
      << u"1"_s + u"a"_s + acute.repeated(100) + u"2"_s + acute.repeated(40) + u"3"_s;
  QTest::newRow("surrogate pairs") << u"\U0001D11E1\U0001F600\U0001F600"_s;
  QTest::newRow("an emoji sequence") << u"1\U0001F469\u200D\U0001F4BB2"_s;
  // Regional indicators pair up from the first of their run, so a search that starts between the
  // two halves of a flag could pair them wrongly.
  QTest::newRow("flags") << u"1\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F72"_s;
  QTest::newRow("Hangul syllables in parts") << u"\u1100\u1161\u11A8\u1100\u1161"_s;
  // CR LF is one cluster but LF CR is two, so 2 is no boundary while 5 is one.
  QTest::newRow("CR LF") << u"1\r\n2\n\r3"_s;
  // Each repeat is 10 code units, 20,000 in all, with one two-unit cluster in each.
  QTest::newRow("a long text") << u"12345 e\u0301, "_s.repeated(2000);
}

// From every boundary, the next and the previous one are those that Qt finds
// in the whole text; from inside a cluster of marks too.
void LineEditModelTest::graphemeBoundaries() {
  QFETCH(QString, text);

  const QList<qsizetype> boundaries = Boundaries(text);
  for (qsizetype i = 0; i < boundaries.size(); ++i) {
    const qsizetype at = boundaries[i];
    // The last boundary has no successor, so the end must map to itself, as 0 does for the
    // previous boundary.
    const qsizetype next = i + 1 < boundaries.size() ? boundaries[i + 1] : text.size();
    const qsizetype previous = i > 0 ? boundaries[i - 1] : 0;
    QCOMPARE(quirkrank::NextGraphemeBoundary(text, at), next);
    QCOMPARE(quirkrank::PreviousGraphemeBoundary(text, at), previous);
    // Inside a base with its marks, which Backspace leaves the caret among.
    for (qsizetype inside = at + 1; inside < next; ++inside) {
      // Skips places inside a surrogate pair and those where something other than a nonspacing
      // mark continues the cluster, such as the LF of CR LF or a joiner. No result is laid down
      // for a start there.
      if (text[inside].isLowSurrogate() || text[inside].category() != QChar::Mark_NonSpacing) {
        continue;
      }
      QCOMPARE(quirkrank::NextGraphemeBoundary(text, inside), next);
      QCOMPARE(quirkrank::PreviousGraphemeBoundary(text, inside), at);
    }
  }
}

// Blanks belong to the word before them, and a run of punctuation is one stop: in "1,2,,3" the two
// commas at 3 and 4 are crossed together, from 3 to 5.
void LineEditModelTest::wordPositions_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QList<qsizetype>>("forward");   // Ctrl+Right from 0 to the end
  QTest::addColumn<QList<qsizetype>>("backward");  // Ctrl+Left from the end to 0

  QTest::newRow("words and blanks")
      << u"12 345  6"_s << QList<qsizetype>{3, 8, 9} << QList<qsizetype>{8, 3, 0};
  QTest::newRow("commas end words")
      << u"1,2,,3"_s << QList<qsizetype>{1, 2, 3, 5, 6} << QList<qsizetype>{5, 3, 2, 1, 0};
  QTest::newRow("punctuation and blanks")
      << u"a - b."_s << QList<qsizetype>{2, 4, 5, 6} << QList<qsizetype>{5, 4, 2, 0};
  QTest::newRow("blanks only") << u"   "_s << QList<qsizetype>{3} << QList<qsizetype>{0};
}

void LineEditModelTest::wordPositions() {
  QFETCH(QString, text);
  QFETCH(QList<qsizetype>, forward);
  QFETCH(QList<qsizetype>, backward);

  QList<qsizetype> stops;
  // The assignment both records the stop and advances the loop, so the loop ends only if each call
  // returns a position beyond the one it was given.
  for (qsizetype at = 0; at < text.size();) stops << (at = quirkrank::NextWordPosition(text, at));
  QCOMPARE(stops, forward);
  stops.clear();
  for (qsizetype at = text.size(); at > 0;) {
    stops << (at = quirkrank::PreviousWordPosition(text, at));
  }
  QCOMPARE(stops, backward);
}

// The caret and the anchor are compared separately: equal values mean no selection, and a caret
// below the anchor means a selection made backwards.
void LineEditModelTest::edits_data() {
  QTest::addColumn<QString>("start");
  QTest::addColumn<QList<Operation>>("operations");
  QTest::addColumn<QString>("text");
  QTest::addColumn<qsizetype>("cursor");
  QTest::addColumn<qsizetype>("anchor");

  using Ops = QList<Operation>;
  // The lambdas capture by value because the operations run in edits(), after this function has
  // returned.
  const auto move = [](qsizetype to, bool extend = false) {
    return Operation([=](LineEditModel& m) { m.moveCursor(to, extend); });
  };
  const auto type = [](const QString& text) {
    return Operation([=](LineEditModel& m) {
      // One insert() for each code unit, as separate key presses would make, so that the undo rows
      // test the merging of inserts into one step.
      for (const QChar c : text) m.insert(QString(c));
    });
  };
  const Operation backspace = [](LineEditModel& m) { m.backspace(); };
  const Operation del = [](LineEditModel& m) { m.deleteForward(); };
  const Operation undo = [](LineEditModel& m) { m.undo(); };
  const Operation redo = [](LineEditModel& m) { m.redo(); };
  const Operation selectAll = [](LineEditModel& m) { m.selectAll(); };
  const auto paste = [](const QString& text) {
    return Operation([=](LineEditModel& m) { m.paste(text); });
  };
  const auto selectWord = [](qsizetype at) {
    return Operation([=](LineEditModel& m) { m.selectWordAt(at); });
  };

  QTest::newRow("setText puts the caret at the end")
      << u"123"_s << Ops{} << u"123"_s << qsizetype{3} << qsizetype{3};
  QTest::newRow("typing") << u"1"_s << Ops{type(u" 2"_s)} << u"1 2"_s << qsizetype{3}
                          << qsizetype{3};
  QTest::newRow("typing replaces a selection")
      << u"12345"_s << Ops{move(1), move(4, true), type(u"x"_s)} << u"1x5"_s << qsizetype{2}
      << qsizetype{2};
  QTest::newRow("a backwards selection")
      << u"12345"_s << Ops{move(4), move(1, true)} << u"12345"_s << qsizetype{1} << qsizetype{4};
  // With "23" selected, Backspace must not also take the "1" before it.
  QTest::newRow("Backspace removes the selection only")
      << u"12345"_s << Ops{move(1), move(3, true), backspace} << u"145"_s << qsizetype{1}
      << qsizetype{1};
  QTest::newRow("Delete removes a base with its marks")
      << u"xe\u0301\u0302y"_s << Ops{move(1), del} << u"xy"_s << qsizetype{1} << qsizetype{1};
  QTest::newRow("Backspace removes one mark")
      << u"xe\u0301\u0302"_s << Ops{backspace} << u"xe\u0301"_s << qsizetype{3} << qsizetype{3};
  QTest::newRow("Backspace removes a surrogate pair")
      << u"1\U0001F600"_s << Ops{backspace} << u"1"_s << qsizetype{1} << qsizetype{1};
  QTest::newRow("typing undoes as one step")
      << u"1"_s << Ops{type(u"234"_s), undo} << u"1"_s << qsizetype{1} << qsizetype{1};
  // The text goes from "1234" to "12" to "12x"; one undo takes back the "x" alone, and a second,
  // in the next row, restores both deleted digits.
  QTest::newRow("Backspaces undo as one step, typing after them as another")
      << u"1234"_s << Ops{backspace, backspace, type(u"x"_s), undo} << u"12"_s << qsizetype{2}
      << qsizetype{2};
  QTest::newRow("... and the Backspaces next")
      << u"1234"_s << Ops{backspace, backspace, type(u"x"_s), undo, undo} << u"1234"_s
      << qsizetype{4} << qsizetype{4};
  QTest::newRow("Deletes undo as one step") << u"1234"_s << Ops{move(0), del, del, del, undo}
                                            << u"1234"_s << qsizetype{0} << qsizetype{0};
  QTest::newRow("undo brings the selection back") << u"1234"_s << Ops{selectAll, type(u"9"_s), undo}
                                                  << u"1234"_s << qsizetype{4} << qsizetype{0};
  QTest::newRow("redo after undo")
      << u"1"_s << Ops{type(u"23"_s), undo, redo} << u"123"_s << qsizetype{3} << qsizetype{3};
  // Typing "4" after the undo discards the undone "23", so the redo finds nothing to do and "14"
  // stays.
  QTest::newRow("an edit drops what was undone")
      << u"1"_s << Ops{type(u"23"_s), undo, type(u"4"_s), redo} << u"14"_s << qsizetype{2}
      << qsizetype{2};
  QTest::newRow("a caret move ends a step")
      << u"12"_s << Ops{type(u"3"_s), move(0), type(u"0"_s), undo} << u"123"_s << qsizetype{0}
      << qsizetype{0};
  // The steps are "2", "345" and "6". Two undos remove the last two and leave "12"; had the paste
  // merged with its neighbours, more would go.
  QTest::newRow("a paste is a step of its own")
      << u"1"_s << Ops{type(u"2"_s), paste(u"345"_s), type(u"6"_s), undo, undo} << u"12"_s
      << qsizetype{2} << qsizetype{2};
  // The caret starts at 3, after setText(), so extending to 0 selects the whole text.
  QTest::newRow("an empty paste removes the selection")
      << u"123"_s << Ops{move(0, true), paste(QString())} << QString() << qsizetype{0}
      << qsizetype{0};
  QTest::newRow("a word selected, without the blank after it")
      << u"12 345 6"_s << Ops{selectWord(4)} << u"12 345 6"_s << qsizetype{6} << qsizetype{3};
  // Offset 6 is the end of the text, where no character stands; the word before it is taken.
  QTest::newRow("a word selected at the end")
      << u"12 345"_s << Ops{selectWord(6)} << u"12 345"_s << qsizetype{6} << qsizetype{3};
  // The first two arguments are positions, here with the larger first: the characters from 1 to 3,
  // "23", give way to "ab", and the caret lands after it at 3.
  QTest::newRow("replace as a screen reader edits")
      << u"12345"_s << Ops{[](LineEditModel& m) { m.replace(3, 1, u"ab"_s); }} << u"1ab45"_s
      << qsizetype{3} << qsizetype{3};
  const QString megabyte = u"12345 "_s.repeated((1 << 20) / 6);
  // The three undos take back the Backspace, then "89", then the "7" at the end, so the caret
  // returns to the end rather than to 500,000.
  QTest::newRow("a long text: typed at the end and in the middle, undone")
      << megabyte << Ops{type(u"7"_s), move(500'000), type(u"89"_s), backspace, undo, undo, undo}
      << megabyte << megabyte.size() << megabyte.size();
  QTest::newRow("a long text: selected and typed over")
      << megabyte << Ops{selectAll, type(u"1"_s)} << u"1"_s << qsizetype{1} << qsizetype{1};
}

void LineEditModelTest::edits() {
  QFETCH(QString, start);
  QFETCH(QList<Operation>, operations);
  QFETCH(QString, text);
  QFETCH(qsizetype, cursor);
  QFETCH(qsizetype, anchor);

  LineEditModel model;
  // The caret is now at the end, where a row's operations begin unless they move it first.
  model.setText(start);
  for (const Operation& operation : operations) operation(model);
  QCOMPARE(model.text(), text);
  QCOMPARE(model.cursor(), cursor);
  QCOMPARE(model.anchor(), anchor);
}

// What the model reports of each edit, replayed on a copy of the text, gives
// the model's text: undo and redo included.
void LineEditModelTest::editsAreReported() {
  LineEditModel model;
  QString replayed;
  // Connected before setText(), since the replayed copy starts empty and gets its first text from
  // that report too.
  model.onEdit = [&](const LineEditModel::Edit& edit) {
    // The removed text must stand at the reported position before the replacement is made; a wrong
    // position or length would otherwise show only later, if at all.
    QCOMPARE(replayed.mid(edit.position, edit.removed.size()), edit.removed);
    replayed.replace(edit.position, edit.removed.size(), edit.inserted);
  };
  model.setText(u"12 34"_s);
  model.insert(u"5"_s);
  model.moveCursor(1, false);
  model.backspace();
  model.selectAll();
  model.paste(u"x\ny"_s);
  // The first undo takes back the paste and gives "2 345"; the second takes back the Backspace and
  // gives "12 345". The redo removes the "1" again, and replace() turns the "2" into "99".
  model.undo();
  model.undo();
  model.redo();
  model.replace(0, 1, u"99"_s);
  QCOMPARE(replayed, model.text());
  // Compares with a literal as well, since the copy and the model could agree on a wrong text.
  QCOMPARE(model.text(), u"99 345"_s);
}

// Runs with a QCoreApplication, which is enough because the model needs no widget or display.
QTEST_GUILESS_MAIN(LineEditModelTest)

#include "LineEditModelTest.moc"
