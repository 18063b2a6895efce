#pragma once
// Whether there is a window system to open the window on, answered before
// QApplication is made: Qt ends a program without one by abort() after a
// message of several lines. Both checks leave one line for the user and the
// exit status 1 instead.

#include <optional>
#include <string>

namespace quorvale {

// What decides the platform that Qt would open: the -platform argument, and
// the variables QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY (nothing where
// not set).
struct WindowSystemEnvironment {
    std::optional<std::string> platformArgument;
    std::optional<std::string> qpaPlatform;
    std::optional<std::string> display;
    std::optional<std::string> waylandDisplay;

    static WindowSystemEnvironment fromProcess(int argc, const char* const* argv);
};

// The line to print when the platform chosen is the X or Wayland one (Qt's
// default is one of them) and its variable is not set; nothing otherwise,
// for instance for -platform offscreen.
std::optional<std::string> missingDisplay(const WindowSystemEnvironment& environment);

// For as long as it lives, a fatal message from Qt (a platform plugin that
// cannot connect to its display, say) ends the program with one line on
// standard error and status 1 instead of an abort. Qt's other messages in
// that time are held back and passed on when it ends; a fatal one names the
// first of them, which says what failed.
class PlatformFailureGuard {
public:
    PlatformFailureGuard();
    ~PlatformFailureGuard();
    PlatformFailureGuard(const PlatformFailureGuard&) = delete;
    PlatformFailureGuard& operator=(const PlatformFailureGuard&) = delete;
};

}  // namespace quorvale
