#pragma once
// TF_Print_Form: the base of report windows. A tool bar with "&Visualiza" (preview),
// "&Imprime" (print) and "&Sair"; one preview or print at a time; the two report buttons
// enabled by the rights check when the window is shown.
//
// A derived window passes its own preview and print actions to the constructor (its
// "layout binding"); the base keeps them and puts its guarded handlers on the buttons. A
// guarded click first takes the focus off the current field, so that field's exit check
// runs (and, when it fails, ends the click), ends silently while another preview or print of
// the window is still running, and otherwise calls the stored action, resetting the guard
// however the action ends.

#include <functional>

#include "platform/widgets/form.h"

class QAction;
class TPanelToolBar;
namespace vorne::ui {
class ContextMenu;
class ToolButton;
}

class TF_Print_Form : public vorne::ui::Form {
    Q_OBJECT
public:
    // A click handler: a callable taking the sender control, bound to whatever handles it;
    // the base never owns that object.
    using TClickHandler = std::function<void(QObject *Sender)>;

    // Empty handlers mean the base's own empty B_VisualizaClick / B_ImprimeClick.
    explicit TF_Print_Form(QWidget *parent = nullptr, TClickHandler VisualizaClick = {},
                           TClickHandler ImprimeClick = {});

    TPanelToolBar *Panel_ToolBar;
    vorne::ui::ToolButton *B_Visualiza;
    vorne::ui::ToolButton *B_Imprime;
    QWidget *ToolButton7;
    vorne::ui::ToolButton *B_Sair;
    vorne::ui::ContextMenu *PopupMenu1;
    QAction *Visualiza1;
    QAction *Imprime1;
    QAction *N1;
    QAction *Sair1;

    // Where derived windows put their controls.
    QWidget *clientArea() const { return m_client; }

    // True while a preview or print started from the tool bar is running.
    bool botaoClicado() const { return BotaoClicado; }

    void FormCreate(QObject *Sender);
    void B_VisualizaClick(QObject *Sender);
    void B_ImprimeClick(QObject *Sender);
    void B_SairClick(QObject *Sender);

protected:
    // FormShow: the rights check decides whether the report buttons are enabled.
    void formShow() override;
    void showEvent(QShowEvent *event) override;

private:
    void CliqueGuardado(const TClickHandler &Evento, QObject *Sender);

    bool BotaoClicado = false;
    TClickHandler EventoVisualizaFilho;
    TClickHandler EventoImprimeFilho;
    // The handlers of the layout, taken over by FormCreate.
    TClickHandler m_visualizaDoLayout;
    TClickHandler m_imprimeDoLayout;
    QWidget *m_client;
    bool m_centralizado = false;
};
