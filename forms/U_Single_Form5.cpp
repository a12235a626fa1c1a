/*
 * Adds a close button to the base form's tool bar and a one-item context menu, and brings both
 * ways of closing into one path: the menu action clicks the button, whose handler calls close().
 * The constructor creates and places the widgets, connects them through the guarded wrappers and
 * runs FormCreate last, when everything is in place.
 */
#include "forms/U_Single_Form5.h"

#include <QAction>
#include <QBoxLayout>
#include <QCoreApplication>

#include "platform/widgets/contextmenu.h"
#include "platform/widgets/guarded.h"
#include "platform/widgets/toolbar.h"

TF_Single_Form5::TF_Single_Form5(QWidget *parent)
    : TF_Global_Form5(parent),
      B_Sair(new vorne::ui::ToolButton(QStringLiteral("&Sair"), Panel_ToolBar->ToolBar1)),
      PopupMenu3(new vorne::ui::ContextMenu(this)),
      Sair1(nullptr)
{
    setObjectName(QStringLiteral("F_Single_Form5"));
    // Sizeable, with the system menu and a minimise box but no maximise box.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(398, 210);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);

    setEnterAsTab(true);
    setMemoTakesEnter(true);

    B_Sair->setObjectName(QStringLiteral("B_Sair"));
    B_Sair->setHint(QStringLiteral("Fechar a tela"));
    EstiloBotaoBarra(B_Sair, QSize(65, 26));
    // First on the bar, before the separator panel.
    if (auto *barra = qobject_cast<QBoxLayout *>(Panel_ToolBar->ToolBar1->layout()))
        barra->insertWidget(0, B_Sair);
    else
        Panel_ToolBar->ToolBar1->addWidget(B_Sair);

    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addItem(QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape));
    Sair1->setObjectName(QStringLiteral("Sair1"));

    vorne::ui::connectGuarded(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(B_Sair); });
    vorne::ui::connectGuarded(Sair1, &QAction::triggered, this, [this] { Sair1Click(Sair1); });

    // During construction this call reaches this class's FormCreate even if a derived form
    // declares its own, which that form must run itself.
    vorne::ui::runGuarded([this] { FormCreate(this); });
}

void TF_Single_Form5::FormCreate(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Delivers the events already queued, so slots can run here, before a derived form's
    // constructor body has begun.
    QCoreApplication::processEvents();
}

void TF_Single_Form5::B_SairClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    close();
}

// Clicking a disabled button does nothing in Qt, so disabling B_Sair also disables this action's
// way out.
void TF_Single_Form5::Sair1Click(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Esc closes exactly as the button does.
    B_Sair->click();
}
