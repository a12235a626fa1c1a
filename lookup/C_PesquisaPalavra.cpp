// NOT DONE: interface stub; the dialogs' forms and behaviour follow.
#include "lookup/C_PesquisaPalavra.h"

#include "platform/data_access/query.h"

TF_PesquisaPalavra::TF_PesquisaPalavra(const QStringList &, QWidget *parent)
    : TF_Global_Form5(parent), Query(new vorne::db::Query(QStringLiteral("Data_Base")))
{
}

TF_PesquisaPalavra::~TF_PesquisaPalavra() { delete Query; }

QString TF_PesquisaPalavra::Predicado(const QString &operador, const QString &valor) const
{
    return U_Pesquisa::Predicado(operador, valor);
}

void TF_PesquisaPalavra::B_OKClick() {}
void TF_PesquisaPalavra::B_CancelaClick() {}
QString TF_PesquisaPalavra::LinhaPesquisaAtual() const { return QString(); }
U_Pesquisa::ModoCaixa TF_PesquisaPalavra::ModoCaixaAtual() const { return U_Pesquisa::ModoCaixa::Maiusculas; }
void TF_PesquisaPalavra::MostrarQuery() {}
