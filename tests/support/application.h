#pragma once
// The GUI side every test program shares: the process's one QApplication, waiting on the
// event loop for a condition (never a fixed sleep), and showing a window active.

#include <functional>

class QApplication;
class QWidget;

namespace fixture {

// The process's QApplication (created on first use, offscreen under CTest; it lives until
// the process ends, as a host's does).
QApplication &application();

// Spins the event loop until the condition holds or the time is up.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

// Shows the window and waits until it is the active window, which focus tracking needs.
bool showActive(QWidget *window);

} // namespace fixture
