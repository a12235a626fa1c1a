/*
 * Filters the application's key presses through one shared, reference-counted object. A key goes
 * first to the context-menu shortcuts and, if none matches, to the form's preview; returning true
 * stops its delivery. Each acquire() needs one release(), since the last release deletes the
 * filter.
 */
#include "keyrouter_p.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "contextmenu.h"
#include "form.h"
#include "guarded.h"

namespace vorne::ui::detail {

namespace {
KeyRouter *s_router = nullptr;
int s_users = 0;
} // namespace

void KeyRouter::acquire()
{
    // Without an application object the user is still counted, which keeps later release() calls
    // balanced.
    if (s_users++ == 0 && QCoreApplication::instance()) {
        s_router = new KeyRouter;
        QCoreApplication::instance()->installEventFilter(s_router);
    }
}

void KeyRouter::release()
{
    if (--s_users == 0) {
        delete s_router; // removes itself from the application's filters
        s_router = nullptr;
    }
}

bool KeyRouter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    QWidget *window = widget->window();
    // Without this test a key ignored by an edit would be previewed again at each parent it
    // reaches.
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    // A key that a widget ignores travels up to its parents; only its first stop counts.
    if (widget != target)
        return false;

    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == 0 || key->key() == Qt::Key_unknown)
        return false;
    // Dropping the keypad flag lets a 5 from the keypad match a shortcut defined as plain 5.
    const QKeySequence sequence(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier,
                                                Qt::Key(key->key())));
    if (QAction *action = ContextMenu::findShortcut(widget, sequence)) {
        action->trigger();
        return true;
    }
    if (auto *form = qobject_cast<Form *>(window))
        return form->dispatchKeyPreview(key);
    return false;
}

} // namespace vorne::ui::detail
