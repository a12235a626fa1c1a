/*
 * Lays out radio buttons in a grid and addresses them by item index. The same index is the
 * position in m_buttons and the id in m_group, so reading through the group and setting through
 * the list agree.
 */
#include "radiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

namespace vorne::ui {

RadioGroup::RadioGroup(const QString &title, QWidget *parent)
    : QGroupBox(title, parent), m_group(new QButtonGroup(this)), m_layout(new QGridLayout(this))
{
    m_group->setExclusive(true);
    m_layout->setContentsMargins(8, 4, 8, 4);
    m_layout->setVerticalSpacing(2);
    connect(m_group, &QButtonGroup::idClicked, this, &RadioGroup::itemClicked);
}

void RadioGroup::setItems(const QStringList &items, int columns)
{
    // Deleting a button also removes it from the group and the layout, so no item is checked after
    // setItems().
    qDeleteAll(m_buttons);
    m_buttons.clear();
    columns = qMax(1, columns);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        m_group->addButton(b, i);
        // With 2 columns, item 3 lands in row 1, column 1.
        m_layout->addWidget(b, i / columns, i % columns);
        m_buttons << b;
    }
}

QStringList RadioGroup::items() const
{
    QStringList out;
    for (const QRadioButton *b : m_buttons)
        out << b->text();
    return out;
}

QRadioButton *RadioGroup::button(int index) const
{
    // An index out of range gives a null pointer.
    return m_buttons.value(index);
}

int RadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    if (QRadioButton *b = m_buttons.value(index)) {
        b->setChecked(true);
    } else if (QAbstractButton *checked = m_group->checkedButton()) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
        // that one step.
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
}

} // namespace vorne::ui
