// Tests of the check that runs before the application object: which display
// systems it tries, in Qt's order, and what it says is missing. Each row sets
// the environment it names and unsets the other variables the check reads.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "DisplayCheck.h"

using namespace Qt::StringLiterals;

namespace {

// Both the test and cleanup() unset exactly these names, so a row that sets any other variable
// would leak it into the rows after it.
constexpr const char* kVariables[] = {"DISPLAY",          "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                                      "XDG_SESSION_TYPE", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"};

// A socket that listens as a Wayland compositor's does, enough for a
// connection to be accepted.
class FakeCompositor {
 public:
  explicit FakeCompositor(const QString& path) : path_(path.toLocal8Bit()) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The extra byte is the terminating null that QByteArray keeps after its data.
    std::memcpy(address.sun_path, path_.constData(), static_cast<std::size_t>(path_.size()) + 1);
    // A failed step skips the rest and leaves this false, which the test checks before it trusts a
    // row. Nothing ever calls accept(): the kernel completes a connection as soon as it is queued,
    // here up to the backlog of 4.
    listening_ = fd_ >= 0 &&
                 bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 listen(fd_, 4) == 0;
  }
  // A copy would close the same descriptor and remove the same socket file a second time.
  FakeCompositor(const FakeCompositor&) = delete;
  FakeCompositor& operator=(const FakeCompositor&) = delete;
  // Closing a Unix socket leaves its file behind, and the next row's bind() to the same path would
  // fail on it.
  ~FakeCompositor() {
    if (fd_ >= 0) close(fd_);
    unlink(path_.constData());
  }
  [[nodiscard]] bool listening() const { return listening_; }

 private:
  QByteArray path_;
  int fd_ = -1;
  bool listening_ = false;
};

}  // namespace

class DisplayCheckTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void cleanup();
  void missingDisplay_data();
  void missingDisplay();

 private:
  QTemporaryDir runtime_;
  // Holds only variables that were set at the start, so that cleanup() leaves the others unset
  // instead of empty.
  std::vector<std::pair<QByteArray, QByteArray>> saved_;
};

void DisplayCheckTest::initTestCase() {
  QVERIFY(runtime_.isValid());
  for (const char* name : kVariables) {
    if (qEnvironmentVariableIsSet(name)) saved_.emplace_back(name, qgetenv(name));
  }
}

// QtTest runs this after each row, a failed one included. Unsetting comes first, to drop what the
// row added and the starting environment lacked.
void DisplayCheckTest::cleanup() {
  for (const char* name : kVariables) qunsetenv(name);
  for (const auto& [name, value] : saved_) qputenv(name.constData(), value);
}

// An environment entry is NAME=value, with @ standing for the temporary runtime folder. The
// arguments leave out the program's name, and an empty third column means that nothing is missing.
void DisplayCheckTest::missingDisplay_data() {
  QTest::addColumn<QStringList>("environment");
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("missing");

  // X11 rows name servers that cannot be there: display 65000 has no socket,
  // and a name without a colon is no display name.
  const QString noServer = u"the X display ':65000' does not answer"_s;
  const QString noCompositor = u"the Wayland compositor 'absent' does not answer"_s;
  QTest::newRow("nothing set") << QStringList() << QStringList()
                               << u"DISPLAY is not set, and WAYLAND_DISPLAY is not set"_s;
  QTest::newRow("no X server there") << QStringList{u"DISPLAY=:65000"_s} << QStringList()
                                     << noServer + u", and WAYLAND_DISPLAY is not set"_s;
  QTest::newRow("no display name")
      << QStringList{u"DISPLAY=garbage"_s} << QStringList()
      << u"the display name 'garbage' names no X display, and WAYLAND_DISPLAY is not set"_s;
  // Naming :65000 instead of 'garbage' in the message proves that the argument won.
  QTest::newRow("-display overrides DISPLAY")
      << QStringList{u"DISPLAY=garbage"_s} << QStringList{u"-display"_s, u":65000"_s}
      << noServer + u", and WAYLAND_DISPLAY is not set"_s;
  QTest::newRow("Wayland tried first, then X11")
      << QStringList{u"DISPLAY=:65000"_s, u"WAYLAND_DISPLAY=absent"_s, u"XDG_RUNTIME_DIR=@"_s}
      << QStringList() << noCompositor + u", and "_s + noServer;
  // The session type alone puts Wayland first, and the compositor's name falls back to wayland-0.
  QTest::newRow("a Wayland session without WAYLAND_DISPLAY")
      << QStringList{u"XDG_SESSION_TYPE=wayland"_s, u"XDG_RUNTIME_DIR=@"_s} << QStringList()
      << u"the Wayland compositor 'wayland-0' does not answer, and DISPLAY is not set"_s;
  QTest::newRow("Wayland without a runtime folder")
      << QStringList{u"WAYLAND_DISPLAY=absent"_s} << QStringList()
      << u"XDG_RUNTIME_DIR, where the Wayland compositor's socket would be, is not set, and "
         u"DISPLAY is not set"_s;
  QTest::newRow("a listening compositor")
      << QStringList{u"WAYLAND_DISPLAY=compositor"_s, u"XDG_RUNTIME_DIR=@"_s} << QStringList()
      << QString();
  // The @ expands to an absolute path, so this row needs no XDG_RUNTIME_DIR.
  QTest::newRow("a compositor named by its path")
      << QStringList{u"WAYLAND_DISPLAY=@/compositor"_s, u"QT_QPA_PLATFORM=wayland"_s}
      << QStringList() << QString();
  // The handed-over socket counts only when the platform is named as wayland, as the next row
  // does.
  QTest::newRow("a socket handed over") << QStringList{u"WAYLAND_SOCKET=3"_s} << QStringList()
                                        << u"DISPLAY is not set, and WAYLAND_DISPLAY is not set"_s;
  QTest::newRow("a socket handed over to a Wayland program")
      << QStringList{u"WAYLAND_SOCKET=3"_s, u"QT_QPA_PLATFORM=wayland"_s} << QStringList()
      << QString();
  // The compositor is listening here too, yet must not count.
  QTest::newRow("QT_QPA_PLATFORM names X11 alone")
      << QStringList{u"QT_QPA_PLATFORM=xcb"_s, u"WAYLAND_DISPLAY=compositor"_s,
                     u"XDG_RUNTIME_DIR=@"_s}
      << QStringList() << u"DISPLAY is not set"_s;
  // The options after the colon and the empty entry between the semicolons drop out, which leaves
  // wayland, then xcb.
  QTest::newRow("QT_QPA_PLATFORM's list, with options")
      << QStringList{u"QT_QPA_PLATFORM=wayland:foo=1;;xcb"_s, u"DISPLAY=:65000"_s,
                     u"WAYLAND_DISPLAY=absent"_s, u"XDG_RUNTIME_DIR=@"_s}
      << QStringList() << noCompositor + u", and "_s + noServer;
  QTest::newRow("offscreen needs no display")
      << QStringList{u"QT_QPA_PLATFORM=offscreen"_s} << QStringList() << QString();
  // DISPLAY is unset, so xcb alone would be reported; the vnc entry after it silences the report.
  QTest::newRow("a platform Qt alone can judge, after a missing one")
      << QStringList{u"QT_QPA_PLATFORM=xcb;vnc"_s} << QStringList() << QString();
  QTest::newRow("-platform overrides QT_QPA_PLATFORM")
      << QStringList{u"QT_QPA_PLATFORM=offscreen"_s} << QStringList{u"-platform"_s, u"xcb"_s}
      << u"DISPLAY is not set"_s;
  QTest::newRow("--platform as Qt also reads it")
      << QStringList() << QStringList{u"--platform"_s, u"offscreen"_s} << QString();
}

void DisplayCheckTest::missingDisplay() {
  QFETCH(QStringList, environment);
  QFETCH(QStringList, arguments);
  QFETCH(QString, missing);

  // The first row runs before any cleanup(), so the starting environment must be cleared here as
  // well.
  for (const char* name : kVariables) qunsetenv(name);
  for (const QString& assignment : environment) {
    // Only the first equals sign splits, so wayland:foo=1;;xcb keeps its own.
    const qsizetype equals = assignment.indexOf(u'=');
    QString value = assignment.sliced(equals + 1);
    value.replace(u'@', runtime_.path());
    qputenv(assignment.first(equals).toLatin1().constData(), value.toLocal8Bit());
  }
  const FakeCompositor compositor(runtime_.filePath(u"compositor"_s));
  QVERIFY(compositor.listening());

  std::vector<std::string> storage{"quirkrank"};
  // All strings are stored before any pointer is taken, because a growing vector moves them and
  // would leave earlier c_str() pointers dangling.
  for (const QString& argument : arguments) storage.push_back(argument.toStdString());
  std::vector<const char*> argv;
  for (const std::string& argument : storage) argv.push_back(argument.c_str());
  // Ends the array as main()'s argv ends. The count passed on excludes it: -display :65000 gives a
  // count of 3 and four pointers.
  argv.push_back(nullptr);
  QCOMPARE(QString::fromStdString(
               quirkrank::MissingDisplay(static_cast<int>(storage.size()), argv.data())),
           missing);
}

// Creates no application object, since the check has to work without one.
QTEST_APPLESS_MAIN(DisplayCheckTest)

#include "DisplayCheckTest.moc"
