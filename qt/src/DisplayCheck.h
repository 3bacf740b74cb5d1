// Whether the program can open its window at all, asked before the
// application object exists.
//
// Qt ends a program that it cannot give a platform with qFatal(), that is
// with SIGABRT and a core dump, after messages meant for developers. A user
// who starts the program over ssh or from a service gets a plain line
// instead: the program asks first whether one of the display systems that Qt
// would try answers.

#ifndef QUIRKRANK_APP_DISPLAYCHECK_H_
#define QUIRKRANK_APP_DISPLAYCHECK_H_

#include <string>

namespace quirkrank {

/// What keeps Qt from opening a window in this environment, if anything.
///
/// Takes main()'s arguments, in which Qt would honour `-platform NAME` and
/// `-display NAME`. Follows Qt's own choice of platforms: that argument, else
/// QT_QPA_PLATFORM (a list separated by semicolons, each entry a name with
/// options after a colon), else Wayland when WAYLAND_DISPLAY is set or
/// XDG_SESSION_TYPE is "wayland", then X11. An X11 entry counts when a
/// connection to its display (`-display`, else DISPLAY) succeeds, a Wayland
/// entry when the compositor's socket accepts a connection; any other
/// platform, such as offscreen, counts as available, for Qt alone can tell.
/// Returns an empty string when some entry counts, otherwise what is
/// missing, each platform's reason joined by ", and ", such as "DISPLAY is not
/// set, and WAYLAND_DISPLAY is not set". Never throws but std::bad_alloc.
[[nodiscard]] std::string MissingDisplay(int argc, const char* const* argv);

}  // namespace quirkrank

#endif  // QUIRKRANK_APP_DISPLAYCHECK_H_
