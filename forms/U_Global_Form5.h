#pragma once
// TF_Global_Form5: the plain window base, a white tool-bar strip across the top and a client
// area below it for the derived window's controls. No behaviour of its own.

#include <QFrame>

#include "platform/widgets/form.h"

namespace vorne::ui {
class ToolBar;
class ToolButton;
}

// The white strip at the top of the library's windows: a 5-pixel margin, the tool bar, and
// a bevel line along the bottom.
class TPanelToolBar : public QFrame {
public:
    explicit TPanelToolBar(QWidget *parent);

    QWidget *Panel_TopToolBar;
    vorne::ui::ToolBar *ToolBar1;
    QFrame *Bevel_Panel;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

class TF_Global_Form5 : public vorne::ui::Form {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget *parent = nullptr);

    TPanelToolBar *Panel_ToolBar;
    QWidget *Panel_Separator_1;

    // Where derived windows put their controls.
    QWidget *clientArea() const { return m_client; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *m_client;
    bool m_centralizado = false;
};

// Places a window in the middle of the screen it is on.
void CentralizarNaTela(QWidget *janela);

// The look of the library's tool-bar buttons: flat, caption only, navy bold MS Sans Serif 8.
void EstiloBotaoBarra(vorne::ui::ToolButton *botao, QSize tamanho);
