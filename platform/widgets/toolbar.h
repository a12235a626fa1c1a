#pragma once
// Tool bars of the library's windows: a white strip with flat, caption-only buttons in navy
// bold that never take the focus, so a click leaves the focus (and the pending exit check)
// in the field the user was editing.

#include <QToolButton>
#include <QWidget>

#include "platform/widgets/widgets_export.h"

class QHBoxLayout;

namespace vorne::ui {

class VORNE_WIDGETS_EXPORT ToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit ToolButton(const QString &caption = QString(), QWidget *parent = nullptr);
    // The hint is shown as the tool tip.
    void setHint(const QString &hint);
    QString hint() const;
};

class VORNE_WIDGETS_EXPORT ToolBar : public QWidget {
    Q_OBJECT
public:
    explicit ToolBar(QWidget *parent = nullptr);

    // Buttons and separators line up from the left, in the order added.
    ToolButton *addButton(const QString &caption, const QString &hint = QString(),
                          QSize size = QSize(70, 26));
    // A blank divider of the given width (a separator panel or tool-bar divider).
    QWidget *addSeparator(int width = 8);
    void addWidget(QWidget *widget);

private:
    QHBoxLayout *m_layout;
};

} // namespace vorne::ui
