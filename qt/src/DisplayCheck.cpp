#include "DisplayCheck.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quirkrank {
namespace {

// The environment variable's value, or null when it is unset or empty, as
// both Qt and the display libraries treat an empty one.
const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// The value after `option` in the arguments, also spelled with two dashes,
// as Qt reads its own options; null when it is not there.
const char* Option(int argc, const char* const* argv, std::string_view option) {
  for (int i = 1; i + 1 < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument.starts_with("--")) argument.remove_prefix(1);
    if (argument == option) return argv[i + 1];
  }
  return nullptr;
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The platforms Qt would try, in its order, without their options.
std::vector<std::string> RequestedPlatforms(int argc, const char* const* argv) {
  const char* requested = Option(argc, argv, "-platform");
  if (requested == nullptr) requested = Variable("QT_QPA_PLATFORM");
  std::vector<std::string> platforms;
  if (requested != nullptr) {
    for (const std::string& entry : Split(requested, ';')) {
      if (std::string name = Split(entry, ':').front(); !name.empty()) {
        platforms.push_back(std::move(name));
      }
    }
    return platforms;
  }
  const char* session = Variable("XDG_SESSION_TYPE");
  if (Variable("WAYLAND_DISPLAY") != nullptr ||
      (session != nullptr && std::string_view(session) == "wayland")) {
    platforms.emplace_back("wayland");
  }
  platforms.emplace_back("xcb");
  return platforms;
}

// Why the X server cannot be reached, or empty when it can: the very
// connection Qt's xcb platform would make, closed again.
std::string X11Problem(const char* display) {
  if (display == nullptr) return "DISPLAY is not set";
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  const int error = xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  switch (error) {
    case 0:
      return {};
    case XCB_CONN_CLOSED_PARSE_ERR:
      return "the display name '" + std::string(display) + "' names no X display";
    case XCB_CONN_CLOSED_INVALID_SCREEN:
      return "the X display '" + std::string(display) + "' has no such screen";
    default:
      return "the X display '" + std::string(display) + "' does not answer";
  }
}

// Why the Wayland compositor cannot be reached, or empty when it can: its
// socket is found as libwayland-client finds it, and must accept a connection.
std::string WaylandProblem() {
  // A compositor that started the program may hand it a connected socket.
  if (Variable("WAYLAND_SOCKET") != nullptr) return {};
  const char* name = Variable("WAYLAND_DISPLAY");
  const std::string display = name != nullptr ? name : "wayland-0";
  std::string path;
  if (display.front() == '/') {
    path = display;
  } else if (const char* runtime = Variable("XDG_RUNTIME_DIR"); runtime != nullptr) {
    path = std::string(runtime) + '/' + display;
  } else {
    return "XDG_RUNTIME_DIR, where the Wayland compositor's socket would be, is not set";
  }
  const std::string silent = "the Wayland compositor '" + display + "' does not answer";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return silent;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int socket_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_fd < 0) return silent;
  const bool connected =
      connect(socket_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(socket_fd);
  return connected ? std::string() : silent;
}

}  // namespace

std::string MissingDisplay(int argc, const char* const* argv) {
  std::vector<std::string> problems;
  bool triedWayland = false;
  for (const std::string& platform : RequestedPlatforms(argc, argv)) {
    std::string problem;
    if (platform == "xcb") {
      const char* display = Option(argc, argv, "-display");
      problem = X11Problem(display != nullptr ? display : Variable("DISPLAY"));
    } else if (platform == "wayland" || platform.starts_with("wayland-")) {
      triedWayland = true;
      problem = WaylandProblem();
    }
    if (problem.empty()) return {};
    if (std::find(problems.begin(), problems.end(), problem) == problems.end()) {
      problems.push_back(problem);
    }
  }
  // Qt tries Wayland only when something names it; say so, for a user who
  // runs a compositor but started the program from where that is not known.
  if (!triedWayland && Option(argc, argv, "-platform") == nullptr &&
      Variable("QT_QPA_PLATFORM") == nullptr) {
    problems.emplace_back("WAYLAND_DISPLAY is not set");
  }
  std::string missing;
  for (const std::string& problem : problems) {
    if (!missing.empty()) missing += ", and ";
    missing += problem;
  }
  return missing;
}

}  // namespace quirkrank
