/*
 * Builds a fixed-size base window with a white tool-bar strip above a client area, and supplies
 * two free functions, for centring a window and styling a button, that the library's other forms
 * call as well. The strip places its three children by hand at each resize, because it has no
 * layout. The window itself uses a vertical box layout, where the strip keeps its fixed height and
 * the client area takes the rest.
 */
#include "forms/U_Global_Form5.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/widgets/toolbar.h"

namespace {

void pintarDeBranco(QWidget *w)
{
    // The palette alone is not enough: a plain child widget paints no background unless
    // autoFillBackground is on, and its parent would show through.
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

TPanelToolBar::TPanelToolBar(QWidget *parent)
    : QFrame(parent),
      Panel_TopToolBar(new QWidget(this)),
      ToolBar1(new vorne::ui::ToolBar(this)),
      Bevel_Panel(new QFrame(this))
{
    setObjectName(QStringLiteral("Panel_ToolBar"));
    setFrameShape(QFrame::NoFrame);
    setFixedHeight(37);
    pintarDeBranco(this);

    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    pintarDeBranco(Panel_TopToolBar);

    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    pintarDeBranco(ToolBar1);

    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
}

void TPanelToolBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Margin and tool bar from the top, the bevel along the bottom edge.
    const int w = width();
    Panel_TopToolBar->setGeometry(0, 0, w, 5);
    ToolBar1->setGeometry(0, 5, w, 30);
    // At the fixed height of 37 the bevel covers rows 34 to 36, while the tool bar covers 5 to 34.
    // They share row 34, where the bevel wins because it was created last and so is stacked on
    // top.
    Bevel_Panel->setGeometry(0, height() - 3, w, 3);
}

// The strip has to be initialised before the separator, which takes the strip's ToolBar1 as its
// parent. Members follow their declaration order in the header, so keep that order.
TF_Global_Form5::TF_Global_Form5(QWidget *parent)
    : vorne::ui::Form(parent),
      Panel_ToolBar(new TPanelToolBar(this)),
      Panel_Separator_1(new QWidget(Panel_ToolBar->ToolBar1)),
      m_client(new QWidget(this))
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    // Single border: the window keeps its designed size.
    setFixedSize(398, 210);
    setSizeGripEnabled(false);
    QFont fonte(QStringLiteral("MS Sans Serif"));
    fonte.setStyleHint(QFont::SansSerif);
    fonte.setPointSize(8);
    setFont(fonte);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);

    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedSize(1, 26);
    pintarDeBranco(Panel_Separator_1);
    Panel_ToolBar->ToolBar1->addWidget(Panel_Separator_1);

    m_client->setObjectName(QStringLiteral("ClientArea"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel_ToolBar);
    layout->addWidget(m_client, 1);
}

void TF_Global_Form5::showEvent(QShowEvent *event)
{
    // Centred on the screen when it first appears; afterwards it stays where the user put it.
    if (!m_centralizado) {
        m_centralizado = true;
        CentralizarNaTela(this);
    }
    vorne::ui::Form::showEvent(event);
}

void CentralizarNaTela(QWidget *janela)
{
    QScreen *tela = janela->screen() ? janela->screen() : QGuiApplication::primaryScreen();
    if (!tela)
        return;
    // The rectangle includes the window frame, because move() places a window by its frame. For
    // example, a 398 by 210 frame on a 1920 by 1040 available area starting at 0,0 is centred on
    // 959,519 and goes to 761,415.
    QRect area = janela->frameGeometry();
    area.moveCenter(tela->availableGeometry().center());
    janela->move(area.topLeft());
}

void EstiloBotaoBarra(vorne::ui::ToolButton *botao, QSize tamanho)
{
    // The size is fixed by the caller, so a longer caption does not widen the button.
    botao->setFixedSize(tamanho);
    botao->setAutoRaise(true); // flat
    botao->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont fonte(QStringLiteral("MS Sans Serif"));
    fonte.setStyleHint(QFont::SansSerif);
    fonte.setPointSize(8);
    fonte.setBold(true);
    botao->setFont(fonte);
    QPalette p = botao->palette();
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128)); // navy
    botao->setPalette(p);
}
