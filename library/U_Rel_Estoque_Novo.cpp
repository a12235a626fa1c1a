/*
 * Fills the inherited client area with one centred, word-wrapped label saying that the stock
 * report is not built yet; the label and its layout are created as children of that area, so Qt
 * deletes them along with it.
 */
#include "library/U_Rel_Estoque_Novo.h"

#include <QLabel>
#include <QVBoxLayout>

TF_Rel_Estoque_Novo::TF_Rel_Estoque_Novo(QWidget *parent)
    : TF_Print_Form(parent), Label_Aviso(new QLabel(clientArea()))
{
    setObjectName(QStringLiteral("F_Rel_Estoque_Novo"));
    setWindowTitle(QStringLiteral("Relatório Estoque"));
    Label_Aviso->setObjectName(QStringLiteral("Label_Aviso"));
    Label_Aviso->setText(QStringLiteral(
        "O relatório de estoque mínimo/máximo ainda não foi construído nesta versão do "
        "plug-in.\nOs botões Visualiza e Imprime não fazem nada por enquanto."));
    Label_Aviso->setWordWrap(true);
    Label_Aviso->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(clientArea());
    layout->addWidget(Label_Aviso);
}
