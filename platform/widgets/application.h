#pragma once
// The library's own application object.
//
// A plug-in lives inside a host program that may already run Qt. The application object
// therefore creates the process's QApplication only when there is none (a stand-alone test
// or tool) and otherwise reuses the host's; it never touches the host's windows.
//
// It owns the library's windows and start-up objects: whatever is handed to own() is
// destroyed when the application object is destroyed, in the order it was handed over,
// unless it was destroyed earlier. Top-level widgets cannot have a QObject parent that is
// not a widget, so ownership is kept in a list instead of the QObject tree.
//
// It also holds the exception hook: every exception that escapes an event handler of a
// library window ends in handleException() (see guarded.h). The silent abort (vorne::Abort)
// is ignored; anything else goes to the hook when one is installed, or else to a standard
// error message box with the exception's own text.
//
// At most one application object exists at a time; instance() returns it.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>

#include "platform/widgets/widgets_export.h"

namespace vorne::ui {

using ExceptionHook = std::function<void(const std::exception &)>;

class VORNE_WIDGETS_EXPORT Application : public QObject {
    Q_OBJECT
public:
    // Throws vorne::Exception when another application object exists, or when the process
    // runs a QCoreApplication that is not a QApplication (windows would be impossible).
    Application();
    ~Application() override;

    static Application *instance();

    // True when this object created the QApplication (and destroys it last).
    bool ownsQApplication() const;

    // Ownership of the library's windows and start-up objects.
    template <class T>
    T *own(T *object)
    {
        adopt(object);
        return object;
    }
    void adopt(QObject *object);
    // Destroys an owned object now and forgets it. Does nothing for an object not owned.
    void release(QObject *object);
    // The owned objects still alive, in the order they were handed over.
    QList<QObject *> ownedObjects() const;

    // The hidden main window that modal windows and message boxes stand on. A library's
    // application object has none until asked; createHandle() makes it once and returns it.
    QWidget *createHandle();
    QWidget *handle() const;

    void setExceptionHook(ExceptionHook hook);
    void clearExceptionHook();
    bool hasExceptionHook() const;

    // Never throws. A hook that itself throws has its exception shown in the standard
    // message box (a silent abort from the hook stays silent).
    void handleException(const std::exception &e);

private:
    struct Private;
    Private *d;
};

// Routes an exception to the live application object, or, when there is none, shows the
// standard message box (silent aborts stay silent). Never throws.
VORNE_WIDGETS_EXPORT void handleException(const std::exception &e);

} // namespace vorne::ui
