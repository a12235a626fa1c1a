// TF_PesquisaGlobal: the caller's own :WordSearch condition, the search modes, the title
// sort that cuts the statement at "where" / "order by" with its "Erro no filtro!" recovery,
// and the results.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>

#include "lookup/C_PesquisaGlobal.h"
#include "platform/data_access/query.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/toolbar.h"
#include "tests/lookup/lookup_support.h"

using namespace lookuptest;

namespace {

const QStringList kFamilias{QStringLiteral("SELECT Nome \"Descrição\", CODIGO_Familia \"Código\""),
                            QStringLiteral("  FROM VORNE_MAT.Familia"),
                            QStringLiteral(" WHERE nome like :wordsearch ")};

class PesquisaGlobal : public ::testing::Test {
protected:
    void SetUp() override
    {
        prepararBanco();
        dlg = std::make_unique<TF_PesquisaGlobal>();
    }
    void preparar(const QStringList &sql, bool wordSearch, int resultField = 2)
    {
        dlg->Query->clearText();
        for (const QString &l : sql)
            dlg->Query->addLine(l);
        dlg->ResultField = resultField;
        dlg->WordSearch = wordSearch;
    }
    QString padrao() const { return dlg->Query->paramValue(QStringLiteral("wordsearch")).toString(); }
    QString sql() const { return dlg->Query->text().join(QLatin1Char('\n')); }

    std::unique_ptr<TF_PesquisaGlobal> dlg;
    vorne::ui::MessageBoxInterceptor caixas;
};

TEST_F(PesquisaGlobal, SearchesWithTheCallersConditionSortsByTitleAndReturnsTheTypedValue)
{
    preparar(kFamilias, true);
    aoMostrar(dlg.get(), [&] {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Pesquisa "));
        EXPECT_FALSE(dlg->Panel1->isHidden());
        EXPECT_EQ(QApplication::focusWidget(), dlg->Word_Search);
        // The empty text lists every row: the pattern is "%%".
        EXPECT_EQ(padrao(), QStringLiteral("%%"));
        EXPECT_EQ(coluna(dlg->DBGrid1, 0).size(), 3);
        EXPECT_EQ(dlg->DBGrid1->gridModel()->column(0).caption, QStringLiteral("Descrição"));

        // One title three times: ascending, descending, ascending; another starts ascending.
        clicarTitulo(dlg->DBGrid1, 1);
        EXPECT_EQ(coluna(dlg->DBGrid1, 1), (QStringList{"1", "2", "3"}));
        EXPECT_TRUE(sql().endsWith(QStringLiteral(" order by \"Código\" ASC /* ORDER ASC */")));
        clicarTitulo(dlg->DBGrid1, 1);
        EXPECT_EQ(coluna(dlg->DBGrid1, 1), (QStringList{"3", "2", "1"}));
        clicarTitulo(dlg->DBGrid1, 1);
        EXPECT_EQ(coluna(dlg->DBGrid1, 1), (QStringList{"1", "2", "3"}));
        clicarTitulo(dlg->DBGrid1, 0);
        EXPECT_EQ(coluna(dlg->DBGrid1, 0), (QStringList{"ELÉTRICA", "FIXADORES", "HIDRÁULICA"}));
        // The caller's condition survives as " where " and its trimmed text.
        EXPECT_TRUE(sql().contains(QStringLiteral(" where nome like :wordsearch order by \"Descrição\" ASC")));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);

        // "Iniciado por", text with blanks around it, Enter in the search panel: the search
        // keeps the sort and the focus goes to the grid.
        QTest::mouseClick(dlg->RadioButton2, Qt::LeftButton);
        dlg->Word_Search->setFocus();
        digitar(QStringLiteral(" fi "));
        tecla(Qt::Key_Return);
        EXPECT_EQ(padrao(), QStringLiteral("FI%"));
        EXPECT_EQ(coluna(dlg->DBGrid1, 0), (QStringList{"FIXADORES"}));
        EXPECT_EQ(QApplication::focusWidget(), dlg->DBGrid1);
        EXPECT_TRUE(sql().contains(QStringLiteral("order by \"Descrição\"")));
        tecla(Qt::Key_Return); // accept in the grid
    });
    const QVariant v = dlg->Open();
    EXPECT_EQ(v.typeId(), QMetaType::LongLong);
    EXPECT_EQ(v.toLongLong(), 1);
    EXPECT_EQ(dlg->Results, (QVariantList{QStringLiteral("FIXADORES"), qlonglong(1)}));
    EXPECT_EQ(dlg->GetResults(1), QVariant(QStringLiteral("FIXADORES")));
    EXPECT_FALSE(dlg->Query->isOpen());
    EXPECT_TRUE(caixas.messages().isEmpty());
    dlg->RadioButton1->setChecked(true);
}

TEST_F(PesquisaGlobal, CancelKeepsResultsAndAcceptingAnEmptyListGivesNulls)
{
    preparar(kFamilias, true);
    aoMostrar(dlg.get(), [&] { tecla(Qt::Key_Return); dlg->DBGrid1->setFocus(); tecla(Qt::Key_Return); });
    const QVariant primeiro = dlg->Open();
    ASSERT_FALSE(primeiro.isNull());
    const QVariantList antes = dlg->Results;

    aoMostrar(dlg.get(), [&] {
        // The search text was emptied; F3 in the grid searches, Esc in the grid cancels.
        EXPECT_TRUE(dlg->Word_Search->text().isEmpty());
        clicarCelula(dlg->DBGrid1, 1, 0);
        tecla(Qt::Key_Escape);
    });
    EXPECT_TRUE(dlg->Open().isNull());
    EXPECT_EQ(dlg->Results, antes);

    aoMostrar(dlg.get(), [&] {
        // A lower-case "ç" reaches the database as typed; nothing matches.
        digitar(QStringLiteral("ç"));
        dlg->DBGrid1->setFocus();
        tecla(Qt::Key_F3);
        EXPECT_EQ(padrao(), QStringLiteral("%ç%"));
        EXPECT_EQ(dlg->DBGrid1->gridModel()->rowCount(), 0);
        QTest::mouseClick(dlg->B_OK, Qt::LeftButton);
    });
    EXPECT_TRUE(dlg->Open().isNull());
    EXPECT_EQ(dlg->Results, (QVariantList{QVariant(), QVariant()}));
}

TEST_F(PesquisaGlobal, WithoutWordSearchThePanelIsHiddenAndF3DoesNothing)
{
    preparar({QStringLiteral("SELECT Nome \"Descrição\", CODIGO_Familia \"Código\" FROM VORNE_MAT.Familia")}, false);
    aoMostrar(dlg.get(), [&] {
        EXPECT_TRUE(dlg->Panel1->isHidden());
        EXPECT_FALSE(dlg->Pesquisar1->isEnabled());
        dlg->DBGrid1->setFocus();
        const QString antes = sql();
        tecla(Qt::Key_F3);
        EXPECT_EQ(sql(), antes);
        // Sorting without a "where": the text, " order by ", the quoted name, ascending.
        clicarTitulo(dlg->DBGrid1, 0);
        EXPECT_EQ(sql(), antes + QStringLiteral("\n order by \"Descrição\" ASC /* ORDER ASC */"));
        clicarDuasVezes(dlg->DBGrid1, 2, 0);
    });
    EXPECT_EQ(dlg->Open(), QVariant(qlonglong(2))); // HIDRÁULICA, the last row ascending
    EXPECT_TRUE(caixas.messages().isEmpty());
}

TEST_F(PesquisaGlobal, AFailingSortShowsErroNoFiltroAndRestoresTheStatement)
{
    // The first "where" is inside a literal, so the cut breaks the statement.
    const QStringList sqlQuebra{QStringLiteral("SELECT 'somewhere' W, Nome \"Descrição\" FROM VORNE_MAT.Familia"),
                                QStringLiteral(" WHERE nome like :wordsearch")};
    preparar(sqlQuebra, true);
    aoMostrar(dlg.get(), [&] {
        digitar(QStringLiteral("h"));
        tecla(Qt::Key_Return);
        ASSERT_EQ(coluna(dlg->DBGrid1, 1), (QStringList{"HIDRÁULICA"}));
        clicarTitulo(dlg->DBGrid1, 1);
        ASSERT_EQ(caixas.messages().size(), 1);
        EXPECT_EQ(caixas.messages().first().text, QStringLiteral("Erro no filtro!"));
        EXPECT_EQ(caixas.messages().first().kind, vorne::ui::MessageKind::Error);
        // The previous statement and its parameter value are back, and the list with them.
        EXPECT_EQ(dlg->Query->text().mid(0, 2), sqlQuebra);
        EXPECT_EQ(padrao(), QStringLiteral("%H%"));
        EXPECT_EQ(coluna(dlg->DBGrid1, 1), (QStringList{"HIDRÁULICA"}));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        tecla(Qt::Key_Escape);
    });
    EXPECT_TRUE(dlg->Open().isNull());
}

TEST_F(PesquisaGlobal, AStatementWithoutTheParameterFailsOnShowAndTheDialogStaysUsable)
{
    preparar({QStringLiteral("SELECT Nome \"Descrição\", CODIGO_Familia \"Código\" FROM VORNE_MAT.Familia")}, true);
    aoMostrar(dlg.get(), [&] {
        ASSERT_EQ(caixas.messages().size(), 1);
        EXPECT_EQ(dlg->DBGrid1->gridModel()->rowCount(), 0);
        tecla(Qt::Key_Return); // searching again fails the same way, and is reported again
        EXPECT_EQ(caixas.messages().size(), 2);
        QTest::mouseClick(dlg->B_Cancela, Qt::LeftButton);
    });
    EXPECT_TRUE(dlg->Open().isNull());
}

} // namespace
