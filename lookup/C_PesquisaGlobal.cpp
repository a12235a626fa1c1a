// NOT DONE: interface stub; the dialog's form and behaviour follow.
#include "lookup/C_PesquisaGlobal.h"

#include "platform/data_access/query.h"

TF_PesquisaGlobal *F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget *parent)
    : TF_Global_Form5(parent), Query(new vorne::db::Query(QStringLiteral("Data_Base")))
{
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() { delete Query; }

QVariant TF_PesquisaGlobal::Open() { return QVariant(); }

QVariant TF_PesquisaGlobal::GetResults(qint32 index) const
{
    return index >= 1 && index <= Results.size() ? Results.at(index - 1) : QVariant();
}

void TF_PesquisaGlobal::FormShow() {}
void TF_PesquisaGlobal::B_OKClick() {}
void TF_PesquisaGlobal::B_CancelaClick() {}
void TF_PesquisaGlobal::B_PesquisaClick() {}
void TF_PesquisaGlobal::DBGrid1DblClick() {}
void TF_PesquisaGlobal::DBGrid1TitleClick(int) {}
void TF_PesquisaGlobal::Pesquisar2Click() {}
void TF_PesquisaGlobal::formShow() {}
void TF_PesquisaGlobal::DefinirPadrao() {}
void TF_PesquisaGlobal::AbrirQuery() {}

void OrdenarPorColuna(vorne::ui::DataGrid *, int) {}
