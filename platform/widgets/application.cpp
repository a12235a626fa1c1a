/*
 * Keeps the process's one application object and what hangs on it: a QApplication if it had to
 * make one, the owned objects, a hidden window and the exception hook. The constructor publishes
 * the object in s_instance, and the destructor withdraws it only after the owned objects are gone,
 * so their destructors can still reach it. The free handleException passes exceptions to the live
 * object, which gives them to the hook or to a message box.
 */
#include "application.h"

#include <QApplication>

#include "messagebox.h"
#include "platform/core/exception.h"

namespace vorne::ui {

namespace {

Application *s_instance = nullptr;

// QApplication keeps references to argc and argv for its whole life.
int s_argc = 1;
char s_argv0[] = "vorne";
char *s_argv[] = {s_argv0, nullptr};

void showStandardBox(const std::exception &e)
{
    showMessage(messageOf(e), MessageKind::Error);
}

} // namespace

struct Application::Private {
    QApplication *ownApp = nullptr;
    // A QPointer turns null when its object is destroyed elsewhere, so ownedObjects() can skip a
    // dead entry and the destructor's delete does nothing for it.
    QList<QPointer<QObject>> owned;
    QWidget *handle = nullptr;
    ExceptionHook hook;
};

Application::Application()
{
    if (s_instance)
        throw Exception(QStringLiteral("The library's application object already exists"));
    if (QCoreApplication::instance() && !qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw Exception(QStringLiteral("The host runs Qt without widgets; the library cannot show windows"));
    // Allocated after both checks, because the destructor that frees it does not run when the
    // constructor throws.
    d = new Private;
    if (!QCoreApplication::instance())
        d->ownApp = new QApplication(s_argc, s_argv);
    s_instance = this;
}

Application::~Application()
{
    // Owned objects go first, in the order they were handed over; the hidden window after
    // them (windows may stand on it), our own QApplication last.
    const auto owned = d->owned;
    // Emptied first, with the deleting done from a copy: an owned object whose destructor calls
    // release() finds nothing here to delete a second time.
    d->owned.clear();
    for (const QPointer<QObject> &object : owned)
        delete object.data();
    delete d->handle;
    d->hook = nullptr;
    s_instance = nullptr;
    delete d->ownApp;
    delete d;
}

Application *Application::instance() { return s_instance; }

bool Application::ownsQApplication() const { return d->ownApp != nullptr; }

void Application::adopt(QObject *object)
{
    if (!object)
        return;
    for (const auto &p : std::as_const(d->owned))
        if (p == object)
            return;
    d->owned.append(object);
}

void Application::release(QObject *object)
{
    for (qsizetype i = 0; i < d->owned.size(); ++i) {
        if (d->owned.at(i) == object) {
            // Taken off the list before the delete, so a destructor that calls back into release()
            // or adopt() meets a consistent list. The return leaves the loop, whose index may no
            // longer fit.
            d->owned.removeAt(i);
            delete object;
            return;
        }
    }
}

QList<QObject *> Application::ownedObjects() const
{
    QList<QObject *> alive;
    for (const auto &p : d->owned)
        if (p)
            alive.append(p.data());
    return alive;
}

QWidget *Application::createHandle()
{
    if (!d->handle) {
        d->handle = new QWidget(nullptr, Qt::Window);
        d->handle->setObjectName(QStringLiteral("vorneApplicationHandle"));
        d->handle->setAttribute(Qt::WA_DontShowOnScreen);
    }
    return d->handle;
}

QWidget *Application::handle() const { return d->handle; }

void Application::setExceptionHook(ExceptionHook hook) { d->hook = std::move(hook); }

void Application::clearExceptionHook() { d->hook = nullptr; }

bool Application::hasExceptionHook() const { return bool(d->hook); }

void Application::handleException(const std::exception &e)
{
    // Tested before the hook, so a hook never sees a silent abort.
    if (dynamic_cast<const Abort *>(&e))
        return;
    try {
        if (d->hook) {
            // A copy: the hook may replace or clear itself.
            ExceptionHook hook = d->hook;
            hook(e);
        } else {
            showStandardBox(e);
        }
    } catch (const Abort &) {
    } catch (const std::exception &inner) {
        // Showing the hook's exception may throw as well; that second one is dropped, as nothing
        // may escape from here.
        try {
            showStandardBox(inner);
        } catch (...) {
        }
    } catch (...) {
    }
}

void handleException(const std::exception &e)
{
    if (s_instance) {
        s_instance->handleException(e);
        return;
    }
    if (dynamic_cast<const Abort *>(&e))
        return;
    try {
        showStandardBox(e);
    } catch (...) {
    }
}

} // namespace vorne::ui
