// TF_PesquisaGlobal2 and TF_PesquisaGlobal5: the wrapped statement, search and sort lines
// through real keys and title clicks, texts that must stay data, failures that leave the
// dialog usable, and what TF_PesquisaGlobal5 does differently.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "platform/data_access/query.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/toolbar.h"
#include "tests/lookup/lookup_support.h"

using namespace lookuptest;

namespace {

const QString kMateriais =
    QStringLiteral("SELECT CODIGO_MATERIAL \"Código\", NOME \"Material\" FROM VORNE_MAT.MATERIAL");

class PesquisaGlobal2 : public ::testing::Test {
protected:
    void SetUp() override
    {
        prepararBanco();
        dlg = std::make_unique<TF_PesquisaGlobal2>();
    }
    QStringList entradas() const { return dlg->Query->text(); }

    std::unique_ptr<TF_PesquisaGlobal2> dlg;
    vorne::ui::MessageBoxInterceptor caixas;
};

TEST_F(PesquisaGlobal2, SearchAndTitleSortEachKeepTheOtherAndEnterAccepts)
{
    aoMostrar(dlg.get(), [&] {
        EXPECT_EQ(dlg->size(), QSize(705, 440));
        EXPECT_EQ(entradas(), (QStringList{"SELECT * FROM (", kMateriais, ")", "/* Clausula WHERE */",
                                           "/* Clausula ORDER BY */"}));
        EXPECT_EQ(dlg->ComboBox1->count(), 2);
        EXPECT_EQ(dlg->ComboBox1->currentText(), QStringLiteral("Material"));
        EXPECT_EQ(dlg->ComboBox2->currentText(), QStringLiteral("Contendo"));
        EXPECT_EQ(QApplication::focusWidget(), dlg->Word_Search);
        EXPECT_EQ(dlg->DBGrid1->gridModel()->rowCount(), 12);

        digitar(QStringLiteral("parafuso"));
        tecla(Qt::Key_Return); // Enter in the search panel: search, then the grid
        EXPECT_EQ(entradas().at(4), QStringLiteral("WHERE Upper(\"Material\") LIKE '%PARAFUSO%' "));
        EXPECT_EQ(coluna(dlg->DBGrid1, 0), (QStringList{"1", "2"}));
        EXPECT_EQ(QApplication::focusWidget(), dlg->DBGrid1);

        // Sort after search: the search stays; a second click sorts ascending again.
        clicarTitulo(dlg->DBGrid1, 1);
        EXPECT_EQ(entradas().mid(4), (QStringList{"WHERE Upper(\"Material\") LIKE '%PARAFUSO%' ",
                                                  "/* Clausula ORDER BY */", "ORDER BY \"Material\""}));
        // Letters before case, as a Brazilian session sorts: "Parafuso fenda" < "PARAFUSO SEXTAVADO".
        EXPECT_EQ(coluna(dlg->DBGrid1, 0), (QStringList{"2", "1"}));
        clicarTitulo(dlg->DBGrid1, 1);
        EXPECT_EQ(coluna(dlg->DBGrid1, 0), (QStringList{"2", "1"}));

        // Search after sort: the sort stays. "Finalizado" with "&Idêntico".
        dlg->ComboBox2->setCurrentIndex(2);
        QTest::mouseClick(dlg->RadioIdentico, Qt::LeftButton);
        dlg->Word_Search->setFocus();
        dlg->Word_Search->clear();
        digitar(QStringLiteral("LISA"));
        tecla(Qt::Key_F3);
        EXPECT_EQ(entradas().mid(3), (QStringList{"/* Clausula WHERE */", "WHERE \"Material\" LIKE '%LISA' ",
                                                  "/* Clausula ORDER BY */", "ORDER BY \"Material\""}));
        EXPECT_EQ(coluna(dlg->DBGrid1, 0), (QStringList{"10"}));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        dlg->DBGrid1->setFocus();
        tecla(Qt::Key_Return);
    });
    const QVariant v = dlg->Open(kMateriais, 1, 2, 1, pgWordSearch);
    EXPECT_EQ(v.typeId(), QMetaType::LongLong);
    EXPECT_EQ(v.toLongLong(), 10);
    EXPECT_FALSE(dlg->Query->isOpen());
    EXPECT_TRUE(caixas.messages().isEmpty());
}

TEST_F(PesquisaGlobal2, SearchTextsAreDataAndFindWhatTheyShould)
{
    struct Caso {
        const char *nome;
        QString texto;
        QStringList codigos; // codes found, ascending
    };
    const QStringList todos{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
    const Caso casos[] = {
        {"quote", "d'agua", {"3"}},
        {"injection", "'; DROP TABLE VORNE_MAT.MATERIAL; --", {"12"}},
        // LIKE's own wildcards keep their meaning inside the pattern.
        {"percent", "%", todos},
        {"underscore", "_", todos},
        {"comment_dashes", "--", {"6", "12"}},
        {"comment_open", "/*", {"7"}},
        {"backslash", "\\", {"8"}},
        {"accented_upper", "ÇÃ", {"9"}},
        // Only a-z are upper-cased: "conexão" becomes "CONEXãO", which no upper-cased name holds.
        {"accented_lower", "conexão", {}},
        {"long", QString(500, QLatin1Char('A')), {}},
        {"marker_words", "/* Clausula WHERE */", {}},
    };
    aoMostrar(dlg.get(), [&] {
        for (const Caso &c : casos) {
            dlg->Word_Search->setFocus();
            dlg->Word_Search->clear();
            digitar(c.texto);
            tecla(Qt::Key_Return);
            QStringList achados = coluna(dlg->DBGrid1, 0);
            std::sort(achados.begin(), achados.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
            EXPECT_EQ(achados, c.codigos) << c.nome;
            // The statement is still the caller's, with one search line in its region.
            EXPECT_EQ(entradas().mid(0, 4), (QStringList{"SELECT * FROM (", kMateriais, ")", "/* Clausula WHERE */"})) << c.nome;
            EXPECT_EQ(entradas().filter(QStringLiteral("LIKE")).size(), 1) << c.nome;
            EXPECT_TRUE(dlg->isVisible()) << c.nome;
        }
        tecla(Qt::Key_Escape);
    });
    EXPECT_TRUE(dlg->Open(kMateriais, 1, 2, 1, pgWordSearch).isNull());
    EXPECT_TRUE(caixas.messages().isEmpty());
    EXPECT_EQ(totalMateriais(), 12);
}

TEST_F(PesquisaGlobal2, AFailingComparisonIsReportedAndTheDialogStaysUsable)
{
    aoMostrar(dlg.get(), [&] {
        // "Código" = 'abc' with the identical case: a text that is no number.
        dlg->ComboBox1->setCurrentIndex(0);
        dlg->ComboBox2->setCurrentIndex(3);
        QTest::mouseClick(dlg->RadioIdentico, Qt::LeftButton);
        dlg->Word_Search->setFocus();
        digitar(QStringLiteral("abc"));
        tecla(Qt::Key_Return);
        ASSERT_EQ(caixas.messages().size(), 1);
        EXPECT_TRUE(caixas.messages().first().text.contains(QStringLiteral("ORA-01722")));
        EXPECT_EQ(caixas.messages().first().kind, vorne::ui::MessageKind::Error);
        EXPECT_EQ(dlg->DBGrid1->gridModel()->rowCount(), 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The failing line is replaced by the next search.
        dlg->ComboBox1->setCurrentIndex(1);
        dlg->ComboBox2->setCurrentIndex(0);
        dlg->Word_Search->setFocus();
        dlg->Word_Search->clear();
        digitar(QStringLiteral("ARRUELA"));
        tecla(Qt::Key_Return);
        EXPECT_EQ(coluna(dlg->DBGrid1, 0), (QStringList{"10", "11"}));
        // A column list with nothing selected fails the same way and is replaced too.
        dlg->ComboBox1->setCurrentIndex(-1);
        tecla(Qt::Key_F3);
        EXPECT_EQ(caixas.messages().size(), 2);
        clicarTitulo(dlg->DBGrid1, 0); // the sort keeps the failing search line
        EXPECT_EQ(caixas.messages().size(), 3);
        EXPECT_TRUE(dlg->isVisible());
        clicarDuasVezes(dlg->DBGrid1, 0, 0); // no rows: accepts nothing
        tecla(Qt::Key_Escape);
    });
    EXPECT_TRUE(dlg->Open(kMateriais, 1, 2, 1, pgWordSearch).isNull());
}

TEST_F(PesquisaGlobal2, PickListWithoutSearchPanelAndDefaultsOutsideTheirLists)
{
    aoMostrar(dlg.get(), [&] {
        EXPECT_TRUE(dlg->Panel1->isHidden());
        EXPECT_FALSE(dlg->Pesquisar1->isEnabled());
        const QStringList antes = entradas();
        tecla(Qt::Key_F3);
        EXPECT_EQ(entradas(), antes);
        clicarTitulo(dlg->DBGrid1, 1); // title sorting still works
        EXPECT_EQ(entradas().last(), QStringLiteral("ORDER BY \"Material\""));
        EXPECT_EQ(coluna(dlg->DBGrid1, 0).first(), QStringLiteral("12")); // "'; DROP ..." sorts first
        clicarDuasVezes(dlg->DBGrid1, 1, 1);
    });
    EXPECT_EQ(dlg->Open(kMateriais, 1, 2, 1, pgSingle), QVariant(qlonglong(10))); // ARRUELA LISA

    aoMostrar(dlg.get(), [&] {
        EXPECT_EQ(dlg->ComboBox1->currentIndex(), -1);
        EXPECT_EQ(dlg->ComboBox2->currentText(), QStringLiteral("Finalizado"));
        tecla(Qt::Key_Escape);
    });
    EXPECT_TRUE(dlg->Open(kMateriais, 1, 7, 3, pgWordSearch).isNull());
}

TEST_F(PesquisaGlobal2, AStatementThatFailsToOpenReachesTheCaller)
{
    EXPECT_ANY_THROW(dlg->Open(QStringLiteral("SELECT NADA FROM VORNE_MAT.NAO_EXISTE"), 1, 1, 1, pgWordSearch));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->Query->isOpen());
}

class PesquisaGlobal5 : public ::testing::Test {
protected:
    void SetUp() override
    {
        prepararBanco();
        dlg = std::make_unique<TF_PesquisaGlobal5>();
    }
    QStringList entradas() const { return dlg->Query->text(); }

    std::unique_ptr<TF_PesquisaGlobal5> dlg;
    vorne::ui::MessageBoxInterceptor caixas;
};

TEST_F(PesquisaGlobal5, RowidIsHiddenInitialSortAndASingleMatchAccepts)
{
    const QString sql = QStringLiteral("SELECT NOME \"Material\", ROWID, CODIGO_MATERIAL \"Código\" FROM VORNE_MAT.MATERIAL");
    aoMostrar(dlg.get(), [&] {
        EXPECT_EQ(dlg->size(), QSize(540, 438));
        EXPECT_EQ(dlg->pos(), QPoint(209, 128));
        EXPECT_EQ(entradas().last(), QStringLiteral("ORDER BY \"Código\""));
        EXPECT_EQ(coluna(dlg->DBGrid1, 2).first(), QStringLiteral("1"));
        // ROWID neither shown nor offered; DefaultField 2 chose it before it left the list.
        EXPECT_TRUE(dlg->DBGrid1->isColumnHidden(1));
        EXPECT_EQ(dlg->ComboBox1->count(), 2);
        EXPECT_EQ(dlg->ComboBox1->findText(QStringLiteral("ROWID")), -1);
        EXPECT_EQ(dlg->ComboBox1->currentIndex(), -1);
        // DefaultOperator 3 is "Contendo" here.
        EXPECT_EQ(dlg->ComboBox2->currentText(), QStringLiteral("Contendo"));
        EXPECT_EQ(dlg->Pesquisar1->text(), QStringLiteral("&Localizar"));
        EXPECT_EQ(QApplication::focusWidget(), dlg->Word_Search);

        // The tool-bar search button follows the text.
        EXPECT_FALSE(dlg->B_Localiza->isEnabled());
        dlg->ComboBox1->setCurrentIndex(0);
        dlg->Word_Search->setFocus();
        digitar(QStringLiteral("arruela"));
        EXPECT_TRUE(dlg->B_Localiza->isEnabled());
        // Two rows: the first is current and the dialog stays.
        tecla(Qt::Key_Return);
        EXPECT_EQ(coluna(dlg->DBGrid1, 2), (QStringList{"10", "11"}));
        EXPECT_TRUE(dlg->isVisible());
        // A title click replaces the initial sort.
        clicarTitulo(dlg->DBGrid1, 0);
        EXPECT_EQ(entradas().last(), QStringLiteral("ORDER BY \"Material\""));
        EXPECT_TRUE(dlg->DBGrid1->isColumnHidden(1));
        // One row: accepted at once.
        dlg->Word_Search->setFocus();
        digitar(QStringLiteral(" lisa"));
        QTest::mouseClick(dlg->B_Localiza, Qt::LeftButton);
    });
    EXPECT_EQ(dlg->Open(sql, 3, 2, 3, pgWordSearch, QStringLiteral(" Código ")), QVariant(qlonglong(10)));
    EXPECT_TRUE(caixas.messages().isEmpty());
}

TEST_F(PesquisaGlobal5, EnterInTheListsAcceptsAndTheSearchTextIsSelectedOnShow)
{
    QVariant primeira;
    aoMostrar(dlg.get(), [&] {
        // The text stays from the previous use, selected, and is not applied yet: the list
        // is the whole statement.
        EXPECT_EQ(dlg->Word_Search->selectedText(), QStringLiteral("zzz"));
        EXPECT_EQ(dlg->DBGrid1->gridModel()->rowCount(), 12);
        primeira = dlg->DBGrid1->gridModel()->value(0, 0);
        dlg->ComboBox2->setFocus();
        tecla(Qt::Key_Return); // accepts the current (first) row
    });
    dlg->Word_Search->setText(QStringLiteral("zzz"));
    const QVariant v = dlg->Open(kMateriais, 1, 2, 1, pgWordSearch, QString());
    EXPECT_FALSE(v.isNull());
    EXPECT_EQ(v, primeira);

    aoMostrar(dlg.get(), [&] {
        EXPECT_EQ(QApplication::focusWidget(), dlg->DBGrid1);
        tecla(Qt::Key_F3); // no search panel: nothing
        EXPECT_EQ(dlg->Query->text().size(), 5);
        tecla(Qt::Key_Escape);
    });
    EXPECT_TRUE(dlg->Open(kMateriais, 1, 2, 1, pgSingle, QString()).isNull());
}

} // namespace
