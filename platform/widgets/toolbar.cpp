/*
 * Builds a flat strip of buttons and blank dividers inside a horizontal layout. addButton() and
 * addSeparator() both end in addWidget(), which relies on the stretch the constructor puts in the
 * layout staying its last item.
 */
#include "toolbar.h"

#include <QHBoxLayout>

namespace vorne::ui {

ToolButton::ToolButton(const QString &caption, QWidget *parent) : QToolButton(parent)
{
    setText(caption);
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Font and palette are copied, changed and set back, so their other attributes stay as they
    // were.
    QFont f = font();
    f.setBold(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128)); // navy
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    setPalette(p);
}

void ToolButton::setHint(const QString &hint) { setToolTip(hint); }

QString ToolButton::hint() const { return toolTip(); }

ToolBar::ToolBar(QWidget *parent) : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
    // A plain child widget does not paint its background by itself; without this the white set
    // below would not show.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setFocusPolicy(Qt::NoFocus);
}

ToolButton *ToolBar::addButton(const QString &caption, const QString &hint, QSize size)
{
    auto *button = new ToolButton(caption, this);
    button->setHint(hint);
    button->setFixedSize(size);
    addWidget(button);
    return button;
}

QWidget *ToolBar::addSeparator(int width)
{
    auto *separator = new QWidget(this);
    separator->setFixedWidth(width);
    separator->setFocusPolicy(Qt::NoFocus);
    addWidget(separator);
    return separator;
}

void ToolBar::addWidget(QWidget *widget)
{
    // Before the trailing stretch, so everything lines up from the left.
    m_layout->insertWidget(m_layout->count() - 1, widget);
}

} // namespace vorne::ui
