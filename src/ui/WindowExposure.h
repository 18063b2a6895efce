#pragma once
// The first paint of a window that the program shows just before work that
// handles no events (the start-up loading). Under a window manager a window
// is mapped and exposed some time after show() returns: processing the
// waiting events once is then not enough for it to be painted.

#include <chrono>

class QWidget;

namespace quorvale {

// Processes events until the window system has exposed `window` (shown
// already), for at most `limit`, or until it is hidden again; then paints it
// and waits until the window system has taken what was painted. Returns
// whether the window was exposed.
bool paintOnceExposed(QWidget& window, std::chrono::milliseconds limit);

}  // namespace quorvale
