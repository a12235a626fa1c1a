// NOT DONE: interface stub; the dialog's form and behaviour follow.
#include "lookup/C_PesquisaGlobal5.h"

TF_PesquisaGlobal5 *F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget *parent)
    : TF_PesquisaPalavra(U_Pesquisa::OperadoresPesquisa5(), parent)
{
}
TF_PesquisaGlobal5::~TF_PesquisaGlobal5() = default;
QVariant TF_PesquisaGlobal5::Open(const QString &, qint32, qint32, qint32, pgStyle, const QString &)
{
    return QVariant();
}
void TF_PesquisaGlobal5::FormShow() {}
void TF_PesquisaGlobal5::B_LocalizaClick() {}
void TF_PesquisaGlobal5::Word_SearchChange() {}
void TF_PesquisaGlobal5::QueryAfterOpen() {}
void TF_PesquisaGlobal5::DBGrid1DblClick() {}
void TF_PesquisaGlobal5::DBGrid1TitleClick(int) {}
void TF_PesquisaGlobal5::Localizar1Click() {}
void TF_PesquisaGlobal5::formShow() {}
