#pragma once
// A radio group: a titled box whose items are radio buttons laid out in columns, read and set
// by item index (-1 when none is checked). Clicking an item makes it the checked one.

#include <QGroupBox>
#include <QStringList>

#include "platform/widgets/widgets_export.h"

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace vorne::ui {

class VORNE_WIDGETS_EXPORT RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(const QString &title = QString(), QWidget *parent = nullptr);

    // Replaces the items; they fill the columns row by row, left to right.
    void setItems(const QStringList &items, int columns = 1);
    QStringList items() const;
    QRadioButton *button(int index) const;

    int itemIndex() const;
    void setItemIndex(int index);

signals:
    // A click on an item (not a change made by setItemIndex).
    void itemClicked(int index);

private:
    QButtonGroup *m_group;
    QGridLayout *m_layout;
    QList<QRadioButton *> m_buttons;
};

} // namespace vorne::ui
