#pragma once
// Shared helpers of the widget tests: the process's QApplication (made once, as a host
// would have it) and showing a window active, which focus tracking needs.

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace testsupport {

// Shows w and waits until it is the active window.
bool showActive(QWidget *w);

} // namespace testsupport
