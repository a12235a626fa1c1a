#pragma once
// TF_Single_Form5: a sizeable data-entry window with a close button on its tool bar, Esc to
// close and Enter to move to the next control (except in a multi-line text box, which takes
// the Enter, and in a data grid, which moves to its next column).

#include "forms/U_Global_Form5.h"

namespace vorne::ui {
class ContextMenu;
class ToolButton;
}
class QAction;

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget *parent = nullptr);

    vorne::ui::ToolButton *B_Sair;
    vorne::ui::ContextMenu *PopupMenu3;
    QAction *Sair1;

    void FormCreate(QObject *Sender);
    void B_SairClick(QObject *Sender);
    void Sair1Click(QObject *Sender);
};
