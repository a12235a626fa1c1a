// TF_PesquisaGlobal5Report: the parameter record and its resets, the situation filter with
// inactive rows in red, the selection mode with its marks in the query's cache, the result
// lists, and statements the grid cannot show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>

#include "lookup/C_PesquisaGlobal5Report.h"
#include "platform/data_access/query.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/toolbar.h"
#include "tests/lookup/lookup_support.h"

using namespace lookuptest;

namespace {

const QString kAlmoxarifados =
    QStringLiteral("SELECT Codigo_Almoxarifado \"Código\", Nome, ativo FROM VORNE_MAT.ALMOXARIFADO");
// Ordered: without ORDER BY the rows come in whatever order the plan gives (an index on the
// family also holds the name), and the marks below are by row.
const QString kFixadoresFiltro = QStringLiteral(
    "SELECT 0 SEL, CODIGO_MATERIAL \"Código\", NOME \"Material\" FROM VORNE_MAT.MATERIAL WHERE CODIGO_FAMILIA = 1");
const QString kFixadores = kFixadoresFiltro + QStringLiteral(" ORDER BY CODIGO_MATERIAL");

class PesquisaGlobal5Report : public ::testing::Test {
protected:
    void SetUp() override
    {
        prepararBanco();
        dlg = std::make_unique<TF_PesquisaGlobal5Report>();
    }
    vorne::ui::DataGrid *grid() const { return dlg->cxGrid1; }
    QColor corDoTexto(int linha, int coluna) const
    {
        return grid()->model()->data(grid()->model()->index(linha, coluna), Qt::ForegroundRole).value<QColor>();
    }
    QStringList visiveis() const
    {
        QStringList t;
        for (int c = 0; c < grid()->gridModel()->columnCount(); ++c)
            if (!grid()->isColumnHidden(c))
                t << QStringLiteral("%1:%2").arg(c).arg(grid()->gridModel()->column(c).caption);
        return t;
    }
    // Ticks the check box of a row with real events: the row by mouse, the SEL column by
    // the arrow key, the mark by the space bar.
    void marcar(int linha)
    {
        clicarCelula(grid(), linha, 1);
        tecla(Qt::Key_Left);
        tecla(Qt::Key_Space);
    }
    QStringList marcas() const
    {
        QStringList m;
        for (int r = 0; r < dlg->Query->recordCount(); ++r)
            m << vorne::ui::cellText(dlg->Query->valueAt(r, 0));
        return m;
    }
    void esperarPadroes()
    {
        const TParametrosPesquisa &p = dlg->parametrosPesquisa;
        EXPECT_TRUE(p.Sql.isEmpty());
        EXPECT_EQ(p.ResultField, QVariant(1));
        EXPECT_EQ(p.DefaultField, QVariant(2));
        EXPECT_EQ(p.DefaultOperator, QVariant(3));
        EXPECT_TRUE(p.nomeCampoAtivo.isEmpty());
        EXPECT_EQ(p.Style, pgWordSearch);
        EXPECT_FALSE(p.utilizaMultiplasSelecao);
    }

    std::unique_ptr<TF_PesquisaGlobal5Report> dlg;
    vorne::ui::MessageBoxInterceptor caixas;
};

TEST_F(PesquisaGlobal5Report, DefaultCallFiltersBySituationDrawsInactiveRedAndReturnsTheCode)
{
    esperarPadroes();
    dlg->parametrosPesquisa.Sql = kAlmoxarifados;
    aoMostrar(dlg.get(), [&] {
        EXPECT_EQ(dlg->size(), QSize(526, 380));
        EXPECT_FALSE(dlg->pnlAtivo->isHidden());
        EXPECT_TRUE(dlg->pnlMultiplasSelecao->isHidden());
        EXPECT_TRUE(dlg->chkAtivos->isChecked());
        EXPECT_FALSE(dlg->chkInativos->isChecked());
        // Every column but the situation offered, the second chosen, "Contendo".
        EXPECT_EQ(dlg->ComboBox1->count(), 2);
        EXPECT_EQ(dlg->ComboBox1->currentText(), QStringLiteral("NOME"));
        EXPECT_EQ(dlg->ComboBox2->currentText(), QStringLiteral("Contendo"));
        EXPECT_EQ(visiveis(), (QStringList{"1:Código", "2:NOME"}));
        EXPECT_EQ(grid()->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
        EXPECT_EQ(dlg->Query->text().last(), QStringLiteral(" AND ATIVO = 1 "));
        EXPECT_EQ(dlg->Query->text().first(), QStringLiteral("SELECT T.*  FROM ("));
        EXPECT_EQ(coluna(grid(), 2), (QStringList{"CENTRAL", "OBRAS"}));
        EXPECT_EQ(corDoTexto(0, 2), QColor(Qt::black));

        // Both situations: inactive rows come back, in red.
        QTest::mouseClick(dlg->chkInativos, Qt::LeftButton);
        EXPECT_EQ(dlg->Query->text().last(), QString());
        ASSERT_EQ(coluna(grid(), 2), (QStringList{"CENTRAL", "OBRAS", "ANTIGO"}));
        EXPECT_EQ(corDoTexto(2, 2), QColor(Qt::red));
        EXPECT_EQ(corDoTexto(1, 1), QColor(Qt::black));
        EXPECT_EQ(grid()->palette().color(QPalette::Active, QPalette::Highlight), QColor(10, 36, 106));
        EXPECT_EQ(grid()->palette().color(QPalette::Inactive, QPalette::HighlightedText), QColor(Qt::white));
        // Inactive only: the user's click finds one row, which is the answer.
        QTest::mouseClick(dlg->chkAtivos, Qt::LeftButton);
        EXPECT_FALSE(dlg->isVisible());
    });
    const std::optional<QStringList> r = dlg->Open();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, (QStringList{"3"}));
    EXPECT_FALSE(dlg->Query->isOpen());
    esperarPadroes();

    // The next call shows "Ativos" only again. Neither situation: the message, no search.
    dlg->parametrosPesquisa.Sql = kAlmoxarifados;
    aoMostrar(dlg.get(), [&] {
        EXPECT_TRUE(dlg->chkAtivos->isChecked());
        EXPECT_FALSE(dlg->chkInativos->isChecked());
        EXPECT_EQ(dlg->Query->text().last(), QStringLiteral(" AND ATIVO = 1 "));
        QTest::mouseClick(dlg->chkAtivos, Qt::LeftButton);
        ASSERT_EQ(caixas.messages().size(), 1);
        EXPECT_EQ(caixas.messages().first().text,
                  QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        EXPECT_EQ(caixas.messages().first().kind, vorne::ui::MessageKind::Information);
        EXPECT_EQ(coluna(grid(), 2), (QStringList{"CENTRAL", "OBRAS"}));
        clicarDuasVezes(grid(), 1, 2); // OBRAS
    });
    EXPECT_EQ(dlg->Open(), std::optional<QStringList>(QStringList{"2"}));
    esperarPadroes();

    // A user search that finds one row accepts it.
    dlg->parametrosPesquisa.Sql = kAlmoxarifados;
    aoMostrar(dlg.get(), [&] {
        EXPECT_FALSE(dlg->B_Localiza->isEnabled());
        digitar(QStringLiteral("cent"));
        EXPECT_TRUE(dlg->B_Localiza->isEnabled());
        tecla(Qt::Key_Return);
    });
    EXPECT_EQ(dlg->Open(), std::optional<QStringList>(QStringList{"1"}));
    dlg->Word_Search->clear();
}

TEST_F(PesquisaGlobal5Report, SelectionModeKeepsMarksInTheQueryUntilTheNextSearch)
{
    dlg->parametrosPesquisa.Sql = kFixadores;
    dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
    aoMostrar(dlg.get(), [&] {
        EXPECT_TRUE(dlg->pnlAtivo->isHidden()); // no ATIVO in the statement
        EXPECT_FALSE(dlg->pnlMultiplasSelecao->isHidden());
        EXPECT_EQ(visiveis(), (QStringList{"0:", "1:Código", "2:Material"}));
        EXPECT_EQ(dlg->ComboBox1->count(), 2);
        EXPECT_EQ(dlg->ComboBox1->currentText(), QStringLiteral("Material"));
        EXPECT_EQ(dlg->b_InverterSelecao->hint(), QStringLiteral("Inverter Seleção"));
        ASSERT_EQ(coluna(grid(), 1), (QStringList{"1", "2", "8", "10", "11"}));

        marcar(0);
        marcar(2);
        EXPECT_EQ(marcas(), (QStringList{"1", "0", "1", "0", "0"}));
        QTest::mouseClick(dlg->b_InverterSelecao, Qt::LeftButton);
        EXPECT_EQ(marcas(), (QStringList{"0", "1", "0", "1", "1"}));
        EXPECT_EQ(grid()->currentRow(), 2); // the current row is kept
        EXPECT_EQ(corDoTexto(0, 1), QColor(Qt::black));
        tecla(Qt::Key_Return); // accepts the marks as they are, without marking the current row
    });
    EXPECT_EQ(dlg->Open(), std::optional<QStringList>(QStringList{"2", "10", "11"}));
    esperarPadroes();

    dlg->parametrosPesquisa.Sql = kFixadores;
    dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
    aoMostrar(dlg.get(), [&] {
        QTest::mouseClick(dlg->b_SelecionarTodos, Qt::LeftButton);
        EXPECT_EQ(marcas(), (QStringList{"1", "1", "1", "1", "1"}));
        QTest::mouseClick(dlg->b_DesmarcarTodos, Qt::LeftButton);
        EXPECT_EQ(marcas(), (QStringList{"0", "0", "0", "0", "0"}));
        QTest::mouseClick(dlg->b_SelecionarTodos, Qt::LeftButton);
        // A search re-opens the query: the marks are gone.
        digitar(QStringLiteral("arruela"));
        tecla(Qt::Key_F3);
        EXPECT_EQ(marcas(), (QStringList{"0", "0"}));
        dlg->B_OK->click();
    });
    // Several rows and none marked: an empty list, not nothing.
    EXPECT_EQ(dlg->Open(), std::optional<QStringList>(QStringList{}));

    dlg->parametrosPesquisa.Sql = kFixadores;
    dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
    aoMostrar(dlg.get(), [&] {
        // Still filtered by the text kept from the last use; a double click marks and accepts.
        EXPECT_EQ(dlg->Query->recordCount(), 2);
        marcar(0);
        clicarDuasVezes(grid(), 1, 2);
    });
    EXPECT_EQ(dlg->Open(), std::optional<QStringList>(QStringList{"10", "11"}));

    dlg->Word_Search->clear();
    dlg->parametrosPesquisa.Sql = kFixadoresFiltro + QStringLiteral(" AND CODIGO_MATERIAL = 8");
    dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
    aoMostrar(dlg.get(), [&] {
        EXPECT_TRUE(dlg->isVisible()); // one row found while showing does not close it
        dlg->B_OK->click();
    });
    // Exactly one row: returned even though it is not marked.
    EXPECT_EQ(dlg->Open(), std::optional<QStringList>(QStringList{"8"}));
}

TEST_F(PesquisaGlobal5Report, CancelGivesNothingAndEmptyAcceptGivesOneEmptyEntry)
{
    dlg->parametrosPesquisa.Sql = kFixadores;
    dlg->parametrosPesquisa.utilizaMultiplasSelecao = true;
    dlg->parametrosPesquisa.ResultField = 2;
    aoMostrar(dlg.get(), [&] { tecla(Qt::Key_Escape); });
    EXPECT_FALSE(dlg->Open().has_value());
    esperarPadroes();

    dlg->parametrosPesquisa.Sql = QStringLiteral("SELECT CODIGO_MATERIAL, NOME FROM VORNE_MAT.MATERIAL");
    aoMostrar(dlg.get(), [&] {
        EXPECT_TRUE(dlg->pnlAtivo->isHidden());
        digitar(QStringLiteral("nada assim"));
        tecla(Qt::Key_Return); // searches, then the grid
        EXPECT_EQ(grid()->gridModel()->rowCount(), 0);
        EXPECT_EQ(QApplication::focusWidget(), grid());
        clicarDuasVezes(grid(), 0, 1); // an empty list ignores the double click
        EXPECT_TRUE(dlg->isVisible());
        tecla(Qt::Key_Return);
    });
    EXPECT_EQ(dlg->Open(), std::optional<QStringList>(QStringList{QString()}));
    dlg->Word_Search->clear();
}

TEST_F(PesquisaGlobal5Report, StatementsTheGridCannotShowEndWithAClearMessage)
{
    QStringList colunas;
    for (int i = 1; i <= 10; ++i)
        colunas << QStringLiteral("%1 C%1").arg(i);
    dlg->parametrosPesquisa.Sql = QStringLiteral("SELECT ") + colunas.join(QStringLiteral(", ")) + QStringLiteral(" FROM DUAL");
    EXPECT_FALSE(dlg->Open().has_value());
    ASSERT_EQ(caixas.messages().size(), 1);
    EXPECT_TRUE(caixas.messages().first().text.contains(QStringLiteral("no máximo 9 colunas")))
        << qPrintable(caixas.messages().first().text);
    EXPECT_FALSE(dlg->isVisible());
    esperarPadroes();

    // "INATIVO" turns the situation filter on for a column ATIVO the statement lacks: the
    // search fails with the database's error and the dialog stays usable.
    dlg->parametrosPesquisa.Sql = QStringLiteral("SELECT 1 \"Código\", 'INATIVO' NOME FROM DUAL");
    aoMostrar(dlg.get(), [&] {
        EXPECT_FALSE(dlg->pnlAtivo->isHidden());
        EXPECT_EQ(caixas.messages().size(), 2);
        QTest::mouseClick(dlg->B_Cancela, Qt::LeftButton);
    });
    EXPECT_FALSE(dlg->Open().has_value());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
