#pragma once
// The one application-wide key filter of the library. For each key press meant for a
// window (delivered to that window's focus widget, or to the window itself when nothing
// has the focus) it first offers the key to the context-menu shortcuts, nearest menu first,
// then to the form's key preview. It is installed while any Form or ContextMenu exists and
// removed with the last of them, so nothing of the library stays in the host's
// QApplication after the library's windows are gone.

#include <QObject>

namespace vorne::ui::detail {

class KeyRouter : public QObject {
public:
    static void acquire();
    static void release();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace vorne::ui::detail
