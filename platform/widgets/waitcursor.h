#pragma once
// The hourglass for the length of a scope: shown when the object is made, the previous
// cursor back when it goes, however the scope ends (a failing query included).
//
//   { vorne::ui::WaitCursor ampulheta; query.open(); }

#include <QApplication>
#include <QCursor>

namespace vorne::ui {

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace vorne::ui
