// TF_Rel_Estoque_Novo: lookup buttons. A chosen code goes into the field, whose exit check
// then runs with the button as sender; a cancelled dialog changes nothing.

#include "report/U_Rel_Estoque_Novo.h"
#include "report/U_Rel_Estoque_Novo_p.h"

#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "platform/core/format.h"
#include "platform/widgets/numberedit.h"

using namespace U_Rel_Estoque_Novo_p;

// Each button runs one lookup and hands the result to the matching exit check, which names the
// code in the label. The handlers share dialog objects with different calling styles:
// F_PesquisaGlobal2 gets its statement as an argument, while F_PesquisaGlobal and
// F_PesquisaGlobal5Report must be filled before Open. Some lookups depend on fields filled
// earlier: addresses on the warehouse in Edit1, groups on the family in Edit2, and materials on
// family and group.
void TF_Rel_Estoque_Novo::SpeedButton5Click(QObject *Sender)
{
    // Companies are listed where the permission function returns exactly 1; Edit5Exit asks the
    // same function again and accepts a result other than 0.
    const QVariant codigo = F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" "
                       "FROM vorne_fis.empresa where vorne.permissao_empresa(empresa.codigo_empresa) = 1"),
        1, 2, 1, pgWordSearch);
    if (codigo.isNull())
        return;
    Edit5->setValue(codigo.toDouble());
    Edit5Exit(Sender);
}

void TF_Rel_Estoque_Novo::SpeedButton1Click(QObject *Sender)
{
    F_PesquisaGlobal5Report->parametrosPesquisa.Sql = QStringLiteral(
        "SELECT Codigo_Almoxarifado \"Código\", Nome, ativo FROM VORNE_MAT.ALMOXARIFADO");
    const std::optional<QStringList> codigos = F_PesquisaGlobal5Report->Open();
    // Accepting with no row chosen is no choice, like a cancel.
    if (!codigos || codigos->isEmpty() || codigos->first().trimmed().isEmpty())
        return;
    // This dialog returns codes as text in a list; the first one is used even when several come
    // back.
    Edit1->setValue(vorne::strToFloat(codigos->first()));
    Edit1Exit(Sender);
}

void TF_Rel_Estoque_Novo::btnEnderecoClick(QObject *Sender)
{
    // The outer SELECT and its parenthesis stay open here, so that the warehouse condition can be
    // appended before the union closes them.
    QString sql = QStringLiteral(
        "SELECT * FROM (SELECT E.ID_ENDERECO_ALMOXARIFADO \"Código\", E.DESCRICAO \"Descrição\" "
        "FROM VORNE_MAT.ENDERECO_ALMOXARIFADO E WHERE E.ATIVO = 1");
    // Warehouse 0 means no restriction; with 5 in Edit1 the text gains " AND E.CODIGO_ALMOXARIFADO
    // = 5".
    if (Edit1->value() != 0)
        sql += QStringLiteral(" AND E.CODIGO_ALMOXARIFADO = ") + NumeroSQL(Edit1->value());
    sql += QStringLiteral(" union all SELECT 0, '<Todos>' FROM dual) TMP ORDER BY \"Código\"");
    const QVariant codigo = F_PesquisaGlobal2->Open(sql, 1, 2, 3, pgWordSearch);
    if (codigo.isNull())
        return;
    edtEndereco->setValue(codigo.toDouble());
    edtEnderecoExit(Sender);
}

void TF_Rel_Estoque_Novo::SpeedButton2Click(QObject *Sender)
{
    setActiveControl(Edit2);
    // The query text belongs to the dialog, which the group lookup also fills; without clearing,
    // the new lines would follow the previous statement.
    F_PesquisaGlobal->Query->clearText();
    F_PesquisaGlobal->Query->addLine(QStringLiteral("SELECT Nome \"Descrição\", CODIGO_Familia \"Código\""));
    F_PesquisaGlobal->Query->addLine(QStringLiteral("  FROM VORNE_MAT.Familia"));
    F_PesquisaGlobal->Query->addLine(QStringLiteral(" WHERE nome like :wordsearch "));
    // The name is the first column and the code the second, so the result must come from column 2.
    F_PesquisaGlobal->ResultField = 2;
    F_PesquisaGlobal->WordSearch = true;
    const QVariant codigo = F_PesquisaGlobal->Open();
    if (codigo.isNull())
        return;
    Edit2->setValue(codigo.toDouble());
    Edit2Exit(Sender);
}

void TF_Rel_Estoque_Novo::SpeedButton3Click(QObject *Sender)
{
    setActiveControl(Edit3);
    F_PesquisaGlobal->Query->clearText();
    F_PesquisaGlobal->Query->addLine(QStringLiteral("SELECT Nome \"Descrição\", CODIGO_grupo \"Código\""));
    F_PesquisaGlobal->Query->addLine(QStringLiteral("  FROM VORNE_MAT.grupo"));
    F_PesquisaGlobal->Query->addLine(QStringLiteral(" WHERE nome like :wordsearch "));
    // The button is disabled while the family is 0 (see Edit2Exit), since this condition needs a
    // family code to the right of the equals sign.
    F_PesquisaGlobal->Query->addLine(QStringLiteral(" and codigo_familia = ") + Edit2->text());
    F_PesquisaGlobal->ResultField = 2;
    F_PesquisaGlobal->WordSearch = true;
    const QVariant codigo = F_PesquisaGlobal->Open();
    if (codigo.isNull())
        return;
    Edit3->setValue(codigo.toDouble());
    Edit3Exit(Sender);
}

void TF_Rel_Estoque_Novo::SpeedButton4Click(QObject *Sender)
{
    const QVariant codigo = F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT Codigo_Identificacao \"Código\", Descricao \"Descrição\" "
                       "FROM VORNE_MAT.IDENTIFICACAO"),
        1, 2, 1, pgWordSearch);
    if (codigo.isNull())
        return;
    Edit4->setValue(codigo.toDouble());
    Edit4Exit(Sender);
}

void TF_Rel_Estoque_Novo::btnMaterialClick(QObject *Sender)
{
    setActiveControl(edtMaterial);
    QString sql = QStringLiteral("SELECT CODIGO_MATERIAL \"Código\", NOME \"Material\" FROM VORNE_MAT.MATERIAL");
    const auto informado = [](const QString &t) { return !t.isEmpty() && t != QLatin1String("0"); };
    // A group narrows the list only together with its family. Family 3 and group 12 give " WHERE
    // CODIGO_FAMILIA = 3 AND CODIGO_GRUPO = 12"; without a family there is no WHERE at all,
    // whatever Edit3 holds.
    if (informado(Edit2->text())) {
        sql += QStringLiteral(" WHERE CODIGO_FAMILIA = ") + Edit2->text();
        if (informado(Edit3->text()))
            sql += QStringLiteral(" AND CODIGO_GRUPO = ") + Edit3->text();
    }
    const QVariant codigo = F_PesquisaGlobal2->Open(sql, 1, 2, 1, pgWordSearch);
    if (codigo.isNull())
        return;
    edtMaterial->setText(TextoDoValor(codigo));
    // The exit check repeats the family and group conditions, so those fields must not change
    // between the search and this call.
    edtMaterialExit(Sender);
}
