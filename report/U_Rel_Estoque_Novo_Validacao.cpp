// TF_Rel_Estoque_Novo: exit checks of the code fields, each naming its code in the label
// beside it.

#include "report/U_Rel_Estoque_Novo.h"
#include "report/U_Rel_Estoque_Novo_p.h"

#include <QLabel>
#include <QToolButton>

#include "data/U_VORNE.h"
#include "platform/core/exception.h"
#include "platform/data_access/query.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/numberedit.h"

using namespace U_Rel_Estoque_Novo_p;

bool TF_Rel_Estoque_Novo::EmpresaPermitida(double Codigo)
{
    vorne::db::Query q(QStringLiteral("Data_Base"));
    // The code is written in the database's number form, so company 12 gives
    // "VORNE.Permissao_Empresa(12)" under any user locale.
    q.setText(QStringLiteral("SELECT VORNE.Permissao_Empresa(") + NumeroSQL(Codigo)
              + QStringLiteral(") Permissao from dual "));
    q.open();
    // A select from dual returns one row, so the field is read without testing for an empty
    // result.
    return q.field(QStringLiteral("Permissao")).asInteger() != 0;
}

void TF_Rel_Estoque_Novo::Edit5Exit(QObject *)
{
    if (Edit5->value() == 0) {
        Label6->setText(Todas);
        return;
    }
    if (!EmpresaPermitida(Edit5->value())) {
        vorne::ui::showError(QStringLiteral("Você não possui direitos para a Empresa Digitada !"));
        // The code stays for the user to correct; a run refuses it.
        Edit5->setFocus(Qt::OtherFocusReason);
        // A refused company gets no name lookup; Label6 keeps the text it had before.
        return;
    }
    Label6->setText(TextoDoValor(U_VORNE::BuscarValor(QStringLiteral("VORNE_FIS.Empresa"),
                                                      QStringLiteral("Razao_Social"),
                                                      QStringLiteral("Codigo_empresa"), QString(),
                                                      Edit5->text())));
}

void TF_Rel_Estoque_Novo::Edit1Exit(QObject *)
{
    if (Edit1->value() == 0) {
        Label10->setText(Todos);
        return;
    }
    Label10->setText(TextoDoValor(U_VORNE::BuscarValor(QStringLiteral("VORNE_MAT.Almoxarifado"),
                                                       QStringLiteral("Nome"),
                                                       QStringLiteral("Codigo_Almoxarifado"), QString(),
                                                       Edit1->intValue())));
}

void TF_Rel_Estoque_Novo::edtEnderecoExit(QObject *)
{
    if (edtEndereco->value() == 0) {
        lblEndereco->setText(Todos);
        return;
    }
    // The warehouse goes into the DECODE twice: with 0 the column is compared with itself and
    // addresses of any warehouse match, with 4 only those of warehouse 4.
    const QString w = NumeroSQL(Edit1->value());
    const QVariant nome = U_VORNE::BuscarValor(
        QStringLiteral("VORNE_MAT.ENDERECO_ALMOXARIFADO E"), QStringLiteral("e.DESCRICAO"),
        QStringLiteral("e.ID_ENDERECO_ALMOXARIFADO"),
        QStringLiteral(" ATIVO = 1 AND  e.CODIGO_ALMOXARIFADO = DECODE( ") + w
            + QStringLiteral(", 0, e.CODIGO_ALMOXARIFADO ,") + w + QStringLiteral(" )"),
        edtEndereco->intValue());
    // The label is set before the test, so that a failed search does not leave the previous
    // address name beside the new code.
    lblEndereco->setText(TextoDoValor(nome));
    if (!nome.isValid() || nome.isNull()) {
        vorne::ui::showWarning(QStringLiteral("Endereço Almoxarifado não localizado!"));
        vorne::abortSilently();
    }
}

void TF_Rel_Estoque_Novo::Edit2Exit(QObject *)
{
    if (Edit2->value() == 0) {
        Label11->setText(Todos);
        // A group belongs to a family: without a family no group filter may stay behind in
        // the disabled field, or the header would say "< Todos >" over one group's rows.
        Edit3->setValue(0);
        Edit3->setEnabled(false);
        // The button goes with the field, because the group lookup writes the family code into its
        // condition.
        SpeedButton3->setEnabled(false);
        Label12->setText(Todos);
        return;
    }
    Label11->setText(TextoDoValor(U_VORNE::BuscarValor(QStringLiteral("VORNE_MAT.Familia"),
                                                       QStringLiteral("Nome"),
                                                       QStringLiteral("Codigo_Familia"), QString(),
                                                       Edit2->intValue())));
    Edit3->setEnabled(true);
    SpeedButton3->setEnabled(true);
    // Edit3 keeps its code when the family changes. Only its label is emptied, as the old name was
    // found under the earlier family; Edit3Exit fills it again.
    Label12->clear();
}

void TF_Rel_Estoque_Novo::Edit3Exit(QObject *)
{
    if (Edit3->value() == 0) {
        Label12->setText(Todos);
        return;
    }
    // The family is part of the condition because a group is identified by family and group code
    // together, as in the joins of the report queries.
    Label12->setText(TextoDoValor(U_VORNE::BuscarValor(
        QStringLiteral("VORNE_MAT.Grupo"), QStringLiteral("Nome"), QStringLiteral("Codigo_Grupo"),
        QStringLiteral("codigo_familia = ") + Edit2->text(), Edit3->intValue())));
}

void TF_Rel_Estoque_Novo::Edit4Exit(QObject *)
{
    if (Edit4->value() == 0) {
        Label3->setText(Todos);
        return;
    }
    Label3->setText(TextoDoValor(U_VORNE::BuscarValor(QStringLiteral("VORNE_MAT.Identificacao"),
                                                      QStringLiteral("Descricao"),
                                                      QStringLiteral("Codigo_Identificacao"), QString(),
                                                      Edit4->intValue())));
}

void TF_Rel_Estoque_Novo::edtMaterialExit(QObject *)
{
    if (edtMaterial->value() == 0) {
        lblNomeMaterial->setText(Todos);
        return;
    }
    // An empty condition searches all materials. Family 3 with group 12 gives " CODIGO_FAMILIA = 3
    // AND CODIGO_GRUPO = 12", so a material from another family is not matched; a group without a
    // family is ignored, as in btnMaterialClick.
    QString condicao;
    if (Edit2->value() != 0) {
        condicao = QStringLiteral(" CODIGO_FAMILIA = ") + Edit2->text();
        if (Edit3->value() != 0)
            condicao += QStringLiteral(" AND CODIGO_GRUPO = ") + Edit3->text();
    }
    lblNomeMaterial->setText(TextoDoValor(U_VORNE::BuscarValor(
        QStringLiteral("VORNE_MAT.Material"), QStringLiteral("Nome"), QStringLiteral("Codigo_Material"),
        condicao, edtMaterial->text())));
}
