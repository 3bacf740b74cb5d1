#include "Application.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QList>

#include <quirkrank/frontend.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace quirkrank {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString DefaultTitle(QStringView executablePath) {
  const std::string title = frontend::DefaultTitle(
      executablePath.toString().toStdString(), frontend::kNativePathStyle,
      [](std::string_view text) { return FromUtf8(text).toLower().toStdString(); });
  return FromUtf8(title);
}

FailureReport::FailureReport(const QString& text, QWidget* parent)
    : QMessageBox(QMessageBox::Critical, Application::Title(), text, QMessageBox::Ok, parent) {
  // The text quotes what the user typed, which must never be read as markup.
  setTextFormat(Qt::PlainText);
  setDefaultButton(QMessageBox::Ok);
  setEscapeButton(QMessageBox::Ok);
}

QString FailureReport::CopyText() const {
  std::vector<std::string> captions;
  const QList<QAbstractButton*> all = buttons();
  for (const QAbstractButton* button : all) {
    captions.push_back(frontend::WithoutAccelerator(button->text().toStdString()));
  }
  // The format of the system's message boxes on Windows, with the line ends
  // of the system it runs on.
  return FromUtf8(frontend::ReportCopyText(windowTitle().toStdString(), text().toStdString(),
                                           captions, "\n"));
}

void FailureReport::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    Guard([this] { QGuiApplication::clipboard()->setText(CopyText()); });
    event->accept();
    return;
  }
  QMessageBox::keyPressEvent(event);
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // "MS Sans Serif" exists only on Windows, and the wide faces a Linux desktop
  // would pick instead push "Result quirk-ranked" under the result box.
  QFont::insertSubstitutions(u"MS Sans Serif"_s, {u"Liberation Sans Narrow"_s,
                                                  u"Nimbus Sans Narrow"_s, u"Arial Narrow"_s});
  // Wayland compositors find the window's desktop entry, and with it the
  // menu's icon, only through this name; X11 title bars and task bars take
  // their icon from the window itself.
  setDesktopFileName(QStringLiteral(QUIRKRANK_APP_ID));
  setWindowIcon(QIcon(QStringLiteral(":/icons/" QUIRKRANK_APP_ID ".svg")));
}

QString Application::Title() { return DefaultTitle(applicationFilePath()); }

void Application::HandleException(const std::exception_ptr& failure) noexcept {
  if (!failure) return;
  try {
    FailureReport report(FromUtf8(frontend::FailureReportText(failure)), activeWindow());
    report.exec();
  } catch (...) {
    std::fputs("quirkrank: a failure could not be reported\n", stderr);
  }
}

}  // namespace quirkrank
