/*
 * Builds the base report window and sends preview and print through one shared guard. The
 * constructor stores the two actions, then FormCreate copies them to the fields that the click
 * wrappers read and connects the buttons. The menu items only click those buttons, so mouse and
 * shortcut take the same path. CliqueGuardado holds a single flag for as long as an action runs,
 * which is why a preview also blocks a print.
 */
#include "forms/U_Print_Form.h"

#include <QAction>
#include <QCoreApplication>
#include <QShowEvent>
#include <QVBoxLayout>

#include "data/U_VORNE.h"
#include "forms/U_Global_Form5.h"
#include "platform/core/exception.h"
#include "platform/widgets/contextmenu.h"
#include "platform/widgets/guarded.h"
#include "platform/widgets/toolbar.h"

TF_Print_Form::TF_Print_Form(QWidget *parent, TClickHandler VisualizaClick, TClickHandler ImprimeClick)
    : vorne::ui::Form(parent),
      Panel_ToolBar(new TPanelToolBar(this)),
      B_Visualiza(new vorne::ui::ToolButton(QStringLiteral("&Visualiza"), Panel_ToolBar->ToolBar1)),
      B_Imprime(new vorne::ui::ToolButton(QStringLiteral("&Imprime"), Panel_ToolBar->ToolBar1)),
      ToolButton7(nullptr),
      B_Sair(new vorne::ui::ToolButton(QStringLiteral("&Sair"), Panel_ToolBar->ToolBar1)),
      PopupMenu1(new vorne::ui::ContextMenu(this)),
      m_client(new QWidget(this))
{
    setObjectName(QStringLiteral("F_Print_Form"));
    setWindowTitle(QStringLiteral("Relatorio"));
    // Single border, system menu only.
    setFixedSize(467, 199);
    setSizeGripEnabled(false);
    // CustomizeWindowHint turns off the default title-bar hints, so only those listed remain and
    // the window gets no minimise or maximise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setEnterAsTab(true);
    setMemoTakesEnter(false);

    vorne::ui::ToolBar *barra = Panel_ToolBar->ToolBar1;
    const struct {
        vorne::ui::ToolButton *botao;
        const char *nome;
        QString dica;
    } botoes[] = {
        {B_Visualiza, "B_Visualiza", QStringLiteral("Exibe o relatório no vídeo")},
        {B_Imprime, "B_Imprime", QStringLiteral("Imprime o relatório")},
        {B_Sair, "B_Sair", QStringLiteral("Fecha a tela")},
    };
    for (const auto &b : botoes) {
        b.botao->setObjectName(QLatin1String(b.nome));
        b.botao->setHint(b.dica);
        EstiloBotaoBarra(b.botao, QSize(80, 26));
    }
    barra->addWidget(B_Visualiza);
    barra->addWidget(B_Imprime);
    ToolButton7 = barra->addSeparator(8);
    ToolButton7->setObjectName(QStringLiteral("ToolButton7"));
    barra->addWidget(B_Sair);

    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Visualiza1 = PopupMenu1->addItem(QStringLiteral("&Visualiza"), QKeySequence(Qt::CTRL | Qt::Key_L));
    Imprime1 = PopupMenu1->addItem(QStringLiteral("&Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    N1 = PopupMenu1->addSeparator();
    Sair1 = PopupMenu1->addItem(QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape));
    Visualiza1->setObjectName(QStringLiteral("Visualiza1"));
    Imprime1->setObjectName(QStringLiteral("Imprime1"));
    N1->setObjectName(QStringLiteral("N1"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    // The menu items act as their tool-bar buttons do (a disabled button ignores them), so
    // Ctrl+L, Ctrl+P and Esc go through the same guard.
    vorne::ui::connectGuarded(Visualiza1, &QAction::triggered, this, [this] { B_Visualiza->click(); });
    vorne::ui::connectGuarded(Imprime1, &QAction::triggered, this, [this] { B_Imprime->click(); });
    vorne::ui::connectGuarded(Sair1, &QAction::triggered, this, [this] { B_Sair->click(); });

    m_client->setObjectName(QStringLiteral("ClientArea"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel_ToolBar);
    layout->addWidget(m_client, 1);

    // The layout's bindings: the derived window's actions, or the base's empty handlers.
    m_visualizaDoLayout = VisualizaClick ? std::move(VisualizaClick)
                                         : TClickHandler([this](QObject *s) { B_VisualizaClick(s); });
    // The handler is tested before it is moved, so the move happens only when there is something
    // to take. B_ImprimeClick is not declared virtual: a derived window has to pass its action to
    // the constructor, as a method of the same name would not be reached from here.
    m_imprimeDoLayout = ImprimeClick ? std::move(ImprimeClick)
                                     : TClickHandler([this](QObject *s) { B_ImprimeClick(s); });
    // Connected straight to B_SairClick, outside CliqueGuardado, so a running preview or print
    // does not hold back the close request.
    vorne::ui::connectGuarded(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(B_Sair); });

    // This runs inside the base constructor, before the derived window's members exist. FormCreate
    // may store the derived actions but must not call them.
    vorne::ui::runGuarded([this] { FormCreate(this); });
}

void TF_Print_Form::FormCreate(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Pending events are handled before the report buttons are connected, so a click delivered
    // here starts no action.
    QCoreApplication::processEvents();
    EventoVisualizaFilho = m_visualizaDoLayout;
    EventoImprimeFilho = m_imprimeDoLayout;
    // The lambda reads EventoVisualizaFilho at each click, not at connection time, so a later
    // change to the field takes effect. FormCreate must run once per window: a second call would
    // add a second connection, and one click would run the action twice in turn.
    vorne::ui::connectGuarded(B_Visualiza, &QToolButton::clicked, this,
                              [this] { CliqueGuardado(EventoVisualizaFilho, B_Visualiza); });
    vorne::ui::connectGuarded(B_Imprime, &QToolButton::clicked, this,
                              [this] { CliqueGuardado(EventoImprimeFilho, B_Imprime); });
    BotaoClicado = false;
}

void TF_Print_Form::B_VisualizaClick(QObject *Sender)
{
    Q_UNUSED(Sender);
}

void TF_Print_Form::B_ImprimeClick(QObject *Sender)
{
    Q_UNUSED(Sender);
}

void TF_Print_Form::B_SairClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    close();
}

// objectName() is read when the window is shown, not in the constructor, so a name set by the
// derived constructor is the one whose rights are checked.
void TF_Print_Form::formShow()
{
    // Asked once per button, as each button is its own permission point.
    B_Imprime->setEnabled(U_VORNE::VerificarPermissao(QStringLiteral("print"), objectName()));
    B_Visualiza->setEnabled(U_VORNE::VerificarPermissao(QStringLiteral("print"), objectName()));
}

void TF_Print_Form::showEvent(QShowEvent *event)
{
    // This class derives directly from vorne::ui::Form, so it keeps its own first-show flag. Later
    // shows leave the window where the user moved it.
    if (!m_centralizado) {
        m_centralizado = true;
        CentralizarNaTela(this);
    }
    vorne::ui::Form::showEvent(event);
}

void TF_Print_Form::CliqueGuardado(const TClickHandler &Evento, QObject *Sender)
{
    // The field being edited is checked before anything else; its failure ends the click.
    setActiveControl(nullptr);
    // A second click can arrive here when the running action processes events. This test must stay
    // above the creation of liberar: otherwise, leaving here would clear the flag that belongs to
    // the action still running.
    if (BotaoClicado)
        vorne::abortSilently();
    BotaoClicado = true;
    // The destructor clears the flag on a normal return and on an exception alike. It holds a
    // reference to the window's own member, so the window must outlive the action it calls.
    struct Liberar {
        bool &clicado;
        ~Liberar() { clicado = false; }
    } liberar{BotaoClicado};
    if (Evento)
        Evento(Sender);
}
