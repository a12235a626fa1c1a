// NOT DONE: interface stub; the dialog's form and behaviour follow.
#include "lookup/C_PesquisaGlobal2.h"

TF_PesquisaGlobal2 *F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *parent)
    : TF_PesquisaPalavra(U_Pesquisa::OperadoresPesquisa2(), parent)
{
}
TF_PesquisaGlobal2::~TF_PesquisaGlobal2() = default;
QVariant TF_PesquisaGlobal2::Open(const QString &, qint32, qint32, qint32, pgStyle) { return QVariant(); }
void TF_PesquisaGlobal2::FormShow() {}
void TF_PesquisaGlobal2::B_PesquisaClick() {}
void TF_PesquisaGlobal2::DBGrid1DblClick() {}
void TF_PesquisaGlobal2::DBGrid1TitleClick(int) {}
void TF_PesquisaGlobal2::Localizar1Click() {}
void TF_PesquisaGlobal2::formShow() {}
