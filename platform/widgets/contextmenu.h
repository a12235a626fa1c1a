#pragma once
// Context menus of controls, with shortcuts that act while the control that carries the
// menu, or a widget inside it, has the focus.
//
// The shortcuts are not registered with Qt's shortcut map: two menus on nested controls
// (a form's menu and its grid's menu, both with Enter) would be ambiguous there. Instead the
// library's key router looks at every key press meant for a window, walks from the focused
// widget up to the window and triggers the first enabled item whose shortcut matches: the
// nearest menu that has the key wins. Menu shortcuts act before the form's key preview.
// Enter matches both the main and the keypad Enter key.
//
// Item actions are connected like any handler, through connectGuarded().

#include <QKeySequence>
#include <QMenu>

#include "platform/widgets/widgets_export.h"

namespace vorne::ui {

class VORNE_WIDGETS_EXPORT ContextMenu : public QMenu {
    Q_OBJECT
public:
    // The menu is a child of owner and is attached to it (right click pops it up).
    explicit ContextMenu(QWidget *owner);
    ~ContextMenu() override;

    // One menu can serve several controls.
    void attachTo(QWidget *control);
    void detachFrom(QWidget *control);
    QList<QWidget *> attachedControls() const;

    QAction *addItem(const QString &caption, const QKeySequence &shortcut = QKeySequence());

    // The enabled item of the nearest menu, from focus up to its window, whose shortcut
    // matches key; nullptr when none.
    static QAction *findShortcut(QWidget *focus, const QKeySequence &key);

    // A shortcut as the menu shows it: the key a Brazilian keyboard user reads ("Enter", not
    // Qt's "Return").
    static QString shortcutText(const QKeySequence &key);

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};

} // namespace vorne::ui
