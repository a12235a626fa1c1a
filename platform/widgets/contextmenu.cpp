/*
 * Keeps one map from controls to the menus attached to them and serves two routes from it. A right
 * click goes through the connection made by attachTo() to popUp(); a key press is resolved by
 * findShortcut(), which climbs from the focused widget and compares normalised keys. attachTo()
 * and detachFrom() edit the map, and a handler drops a control's entry when that control is
 * destroyed. The map has no lock, so it belongs to the GUI thread like the widgets in it.
 */
#include "contextmenu.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <QStyleOptionMenuItem>

#include "keyrouter_p.h"

namespace vorne::ui {

namespace {

// Controls and the menus attached to them, in the order they were attached.
QHash<QWidget *, QList<QPointer<ContextMenu>>> &attachments()
{
    static QHash<QWidget *, QList<QPointer<ContextMenu>>> map;
    return map;
}

// Gives both sides of a comparison one form: Ctrl with the keypad's Enter and Ctrl with the main
// Return both become Ctrl+Return. Only the first chord of a sequence is kept.
QKeySequence normalised(const QKeySequence &key)
{
    if (key.isEmpty())
        return key;
    const QKeyCombination c = key[0];
    Qt::Key k = c.key();
    if (k == Qt::Key_Enter)
        k = Qt::Key_Return;
    return QKeySequence(QKeyCombination(c.keyboardModifiers() & ~Qt::KeypadModifier, k));
}

void popUp(ContextMenu *menu, QWidget *control, const QPoint &pos)
{
    // A scroll area reports the click in its viewport's coordinates; mapping from the area itself
    // would shift the menu by the frame and headers.
    QWidget *origin = control;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(control))
        origin = area->viewport();
    menu->popup(origin->mapToGlobal(pos));
}

} // namespace

ContextMenu::ContextMenu(QWidget *owner) : QMenu(owner)
{
    detail::KeyRouter::acquire();
    if (owner)
        attachTo(owner);
}

ContextMenu::~ContextMenu()
{
    const auto controls = attachedControls();
    for (QWidget *control : controls)
        detachFrom(control);
    detail::KeyRouter::release();
}

void ContextMenu::attachTo(QWidget *control)
{
    if (!control)
        return;
    auto &menus = attachments()[control];
    if (menus.contains(this))
        return;
    // The map's keys are raw pointers, so an entry has to go when its control does.
    if (menus.isEmpty()) {
        QObject::connect(control, &QObject::destroyed,
                         [control] { attachments().remove(control); });
    }
    menus.append(this);
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this,
            [this, control](const QPoint &pos) { popUp(this, control, pos); });
}

void ContextMenu::detachFrom(QWidget *control)
{
    auto it = attachments().find(control);
    if (it == attachments().end())
        return;
    it->removeAll(QPointer<ContextMenu>(this));
    it->removeAll(QPointer<ContextMenu>());
    disconnect(control, &QWidget::customContextMenuRequested, this, nullptr);
    // Other menus may still serve this control, so its policy goes back only with the last one.
    // The empty entry stays in the map until the control is destroyed.
    if (it->isEmpty()) {
        control->setContextMenuPolicy(Qt::DefaultContextMenu);
    }
}

QList<QWidget *> ContextMenu::attachedControls() const
{
    QList<QWidget *> result;
    for (auto it = attachments().cbegin(); it != attachments().cend(); ++it)
        if (it->contains(const_cast<ContextMenu *>(this)))
            result.append(it.key());
    return result;
}

QAction *ContextMenu::addItem(const QString &caption, const QKeySequence &shortcut)
{
    QAction *action = addAction(caption);
    // Shown in the menu and active while the menu is open; outside it the key router acts.
    action->setShortcut(shortcut);
    return action;
}

QString ContextMenu::shortcutText(const QKeySequence &key)
{
    const QKeySequence k = normalised(key);
    if (k.isEmpty())
        return {};
    QString text = k.toString(QKeySequence::NativeText);
    if (k[0].key() == Qt::Key_Return) {
        const QString returnName = QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText);
        // The key's name comes last, so replacing from the end leaves the modifiers alone: in
        // "Ctrl+Return" (11 characters, the name 6) the text from position 5 becomes "Enter".
        text.replace(text.size() - returnName.size(), returnName.size(), QStringLiteral("Enter"));
    }
    return text;
}

void ContextMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    const qsizetype tab = option->text.indexOf(QLatin1Char('\t'));
    if (tab >= 0 && action && !action->shortcut().isEmpty())
        option->text = option->text.left(tab + 1) + shortcutText(action->shortcut());
}

// Menus on the same widget are tried in the order they were attached. Only a menu's direct actions
// are compared, not those of its submenus.
QAction *ContextMenu::findShortcut(QWidget *focus, const QKeySequence &key)
{
    const QKeySequence wanted = normalised(key);
    if (wanted.isEmpty())
        return nullptr;
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        auto it = attachments().constFind(w);
        if (it != attachments().cend()) {
            for (const QPointer<ContextMenu> &menu : *it) {
                if (!menu || !menu->isEnabled())
                    continue;
                const auto actions = menu->actions();
                for (QAction *action : actions) {
                    if (action->isSeparator() || !action->isEnabled() || action->shortcut().isEmpty())
                        continue;
                    if (normalised(action->shortcut()) == wanted)
                        return action;
                }
            }
        }
        // Tested after the window's own menus were searched, so those count too, while a dialog
        // does not reach the menus of its parent window.
        if (w->isWindow())
            break;
    }
    return nullptr;
}

} // namespace vorne::ui
