// NOT DONE: interface stub; the dialog's form and behaviour follow.
#include "lookup/C_PesquisaGlobal5Report.h"

TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report = nullptr;

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget *parent)
    : TF_PesquisaPalavra(U_Pesquisa::OperadoresPesquisa5(), parent)
{
}
TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() = default;
std::optional<QStringList> TF_PesquisaGlobal5Report::Open()
{
    LimparParametros();
    return std::nullopt;
}
void TF_PesquisaGlobal5Report::FormShow() {}
void TF_PesquisaGlobal5Report::B_LocalizaClick() {}
void TF_PesquisaGlobal5Report::Word_SearchChange() {}
void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick() {}
void TF_PesquisaGlobal5Report::b_SelecionarTodosClick() {}
void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick() {}
void TF_PesquisaGlobal5Report::b_InverterSelecaoClick() {}
void TF_PesquisaGlobal5Report::Localizar1Click() {}
void TF_PesquisaGlobal5Report::formShow() {}
void TF_PesquisaGlobal5Report::PrepararConsulta() {}
void TF_PesquisaGlobal5Report::LimparParametros() { parametrosPesquisa = TParametrosPesquisa(); }
