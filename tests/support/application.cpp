/*
 * Gives tests one shared QApplication and ways to wait on its event loop. An application that
 * already exists is reused, otherwise one is made on first use and never deleted. Waiting
 * processes events, so timers and queued calls go on running.
 */
#include "tests/support/application.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QWidget>

namespace fixture {

QApplication &application()
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return *app;
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "tests";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so it is checked once even with a timeout of 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool showActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

} // namespace fixture
