// Tests of the application layer: the default title by Qt's case rules, the
// guard around event handlers and the report it shows. The report's caption is
// the test executable's title, Applicationtest.

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTest>

#include <quirkrank/engine.h>

#include <cstddef>
#include <stdexcept>

#include "Application.h"
#include "TestSupport.h"

using namespace Qt::StringLiterals;
using quirkrank::test::ReportWatcher;

class ApplicationTest : public QObject {
  Q_OBJECT

 public:
  enum class Failure { kNone, kConvertError, kStdException, kOther };
  Q_ENUM(Failure)

 private Q_SLOTS:
  void defaultTitle_data();
  void defaultTitle();
  void guard_data();
  void guard();
  void designedFaceFallsBackToANarrowFace();
  void iconAndDesktopEntry_data();
  void iconAndDesktopEntry();
};

// The cut of the path and the full stop are the front ends' shared rule; what
// Qt adds is its case rules.
void ApplicationTest::defaultTitle_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("title");

  QTest::newRow("capitals after the first") << u"/opt/QuirkRank.bin"_s << u"Quirkrank"_s;
  QTest::newRow("outside ASCII after the first") << u"/opt/QUIRK\u00c9"_s << u"Quirk\u00e9"_s;
  QTest::newRow("outside ASCII") << u"/opt/\u00c9COLE"_s << u"\u00c9cole"_s;
  QTest::newRow("first character outside the BMP") << u"/opt/\U0001D400BC"_s << u"\U0001D400bc"_s;
  QTest::newRow("empty path") << QString() << QString();
}

void ApplicationTest::defaultTitle() {
  QFETCH(QString, path);
  QFETCH(QString, title);
  QCOMPARE(quirkrank::DefaultTitle(path), title);
}

void ApplicationTest::guard_data() {
  QTest::addColumn<Failure>("failure");
  QTest::addColumn<QString>("report");

  QTest::newRow("handler returns") << Failure::kNone << QString();
  QTest::newRow("conversion failure")
      << Failure::kConvertError << u"'x' is not a valid integer value."_s;
  QTest::newRow("other std::exception") << Failure::kStdException << u"Disk full."_s;
  QTest::newRow("not a std::exception")
      << Failure::kOther << u"An unknown failure ended the action."_s;
}

void ApplicationTest::guard() {
  QFETCH(Failure, failure);
  QFETCH(QString, report);

  const ReportWatcher reports;
  bool ran = false;
  quirkrank::Guard([&] {
    ran = true;
    switch (failure) {
      case Failure::kNone:
        return;
      case Failure::kConvertError:
        throw quirkrank::EConvertError("x");
      case Failure::kStdException:
        throw std::runtime_error("Disk full.");
      case Failure::kOther:
        throw 42;
    }
  });
  QVERIFY(ran);

  if (report.isEmpty()) {
    QVERIFY(reports.reports().empty());
    return;
  }
  QCOMPARE(reports.reports().size(), std::size_t{1});
  const quirkrank::test::SeenReport& seen = reports.reports().front();
  QVERIFY(seen.modal);
  QCOMPARE(seen.title, u"Applicationtest"_s);
  QCOMPARE(seen.text, report);
  QCOMPARE(seen.icon, QMessageBox::Critical);
  QCOMPARE(seen.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
  QVERIFY(seen.closedByKey);
  // As the system's message boxes copy themselves on Windows: each button's
  // caption followed by three spaces.
  const QString rule(27, u'-');
  QCOMPARE(seen.copied,
           QStringList({rule, u"Applicationtest"_s, rule, report, rule, u"OK   "_s, rule, {}})
               .join(u'\n'));
}

void ApplicationTest::designedFaceFallsBackToANarrowFace() {
  const QStringList narrowFaces{u"Liberation Sans Narrow"_s, u"Nimbus Sans Narrow"_s,
                                u"Arial Narrow"_s};
  const QString face = QFontInfo(QFont(u"MS Sans Serif"_s)).family();
  QVERIFY2(narrowFaces.contains(face), qPrintable(face));
}

void ApplicationTest::iconAndDesktopEntry_data() {
  QTest::addColumn<int>("size");
  QTest::newRow("menu") << 16;
  QTest::newRow("software centre") << 256;
}

void ApplicationTest::iconAndDesktopEntry() {
  QFETCH(int, size);
  QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral(QUIRKRANK_APP_ID));

  // Drawn from the SVG: a transparent margin around an opaque tile.
  const QImage image = QApplication::windowIcon().pixmap(size).toImage();
  QCOMPARE(image.size(), QSize(size, size));
  QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
  QCOMPARE(image.pixelColor(size / 2, size / 2).alpha(), 255);
}

QUIRKRANK_TEST_MAIN(ApplicationTest)

#include "ApplicationTest.moc"
