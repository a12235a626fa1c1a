// What a buyer changes in the report window reaches the rows: each option is set with the
// mouse or the keyboard, the report printed, and the rows of the query the run opened read
// back in their order. On the handmade fixture plus three rows of this suite's own copy:
// 109 "Abraçadeira" (group 1/1 with 100 "Parafuso": code order 100, 109, name order 109,
// 100) with a maximum of 0 and stock 8 in warehouse 10; 105 and 107 are the fixture's
// blocked materials. Keys are "warehouse/material" on the material path, the material on the
// family path.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "erp/schema.h"
#include "platform/report_engine/generator.h"
#include "platform/report_engine/output.h"
#include "platform/report_engine/report.h"
#include "platform/widgets/numberedit.h"
#include "platform/widgets/radiogroup.h"
#include "platform/widgets/toolbar.h"
#include "tests/report/report_fixture.h"

using namespace reporttest;

namespace {

class Opcoes : public ReportTest {
protected:
    static void SetUpTestSuite()
    {
        ReportTest::SetUpTestSuite();
        vorne::erp::ErpDatabase banco(s_banco->folder);
        banco.exec(QStringLiteral(
            "INSERT INTO VORNE_MAT.MATERIAL VALUES (109, 'Abraçadeira de nylon 200 mm', 1, 1, 'PC', 'Y', 1);"
            "INSERT INTO VORNE_MAT.ESTOQUE VALUES (109, 10, 5, 0, NULL, 8, '2024-01-01 00:00:00');"));
    }

    // The keys of the rows the last run left open (printing keeps its query open).
    QStringList chaves()
    {
        TF_Rel_Estoque_Novo &w = janela();
        // A run leaves the query of the other path as it was.
        const bool material = w.cbAlmoxarifado->isChecked();
        vorne::db::Query &q = material ? w.Q_Relatorio : w.Q_Relatorio_Familia;
        QStringList out;
        if (!q.isOpen())
            return out;
        for (q.first(); !q.eof(); q.next()) {
            const QString m = QString::number(q.field(QStringLiteral("CODIGO_MATERIAL")).asInteger());
            out << (material ? QString::number(q.field(QStringLiteral("CODIGO_ALMOXARIFADO")).asInteger())
                                   + QLatin1Char('/') + m
                             : m);
        }
        return out;
    }

    QStringList rodar()
    {
        EXPECT_FALSE(imprimirTexto().isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
        return chaves();
    }
};

struct Caso {
    const char *nome;
    std::function<void(TF_Rel_Estoque_Novo &)> escolher;
    QStringList linhas; // in the order the report must list them
};

void PrintTo(const Caso &c, std::ostream *os) { *os << c.nome; }

void clicar(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }

QStringList L(std::initializer_list<const char *> chaves)
{
    QStringList out;
    for (const char *c : chaves)
        out << QString::fromLatin1(c);
    return out;
}

const QStringList kAmbosPorCodigo = L({"10/100", "10/109", "10/101", "10/108", "20/100",
                                     "20/101", "20/106", "20/108", "30/102"});

// clang-format off
const Caso kCasos[] = {
    // The window's defaults: Mínimo, both breaks, by code. Stock equal to the minimum (10/100)
    // is listed.
    {"minimo_padrao", [](TF_Rel_Estoque_Novo &) {},
     L({"10/100", "10/108", "20/106", "30/102"})},
    {"ambos_por_codigo", [](TF_Rel_Estoque_Novo &w) { clicar(w.rbAmbos); }, kAmbosPorCodigo},
    // By name inside each group: Abraçadeira before Parafuso, Porca borboleta before Porca
    // sextavada.
    {"ambos_por_nome", [](TF_Rel_Estoque_Novo &w) { clicar(w.rbAmbos); clicar(w.rgOrdenacao->button(1)); },
     L({"10/109", "10/100", "10/101", "10/108", "20/100", "20/106", "20/101", "20/108", "30/102"})},
    // Warehouse break only: by warehouse, then the material code across families.
    {"so_almoxarifado", [](TF_Rel_Estoque_Novo &w) { clicar(w.rbAmbos); clicar(w.cbFamiliaGrupo); },
     L({"10/100", "10/101", "10/108", "10/109", "20/100", "20/101", "20/106", "20/108", "30/102"})},
    // A maximum of 0 is reached by any stock; ignoring zeros leaves it out.
    {"maximo", [](TF_Rel_Estoque_Novo &w) { clicar(w.rbMaximo); }, L({"10/109", "20/100"})},
    {"maximo_ignorando_zero", [](TF_Rel_Estoque_Novo &w) { clicar(w.rbMaximo); clicar(w.cbMinimo0); },
     L({"20/100"})},
    // 20/101 has no minimum.
    {"ambos_ignorando_zero", [](TF_Rel_Estoque_Novo &w) { clicar(w.rbAmbos); clicar(w.cbMinimo0); },
     L({"10/100", "10/101", "10/108", "20/100", "20/106", "20/108", "30/102"})},
    // Blocked materials instead of active ones: 107 (fasteners) before 105 (gloves).
    {"minimo_bloqueados", [](TF_Rel_Estoque_Novo &w) { clicar(w.CbMateriaisAtivos); },
     L({"10/107", "10/105"})},
    // Only Y: neither X (100, 108) nor Z (102).
    {"so_classe_y", [](TF_Rel_Estoque_Novo &w) { clicar(w.rbAmbos); clicar(w.Check_X); clicar(w.Check_Z); },
     L({"10/109", "10/101", "20/101", "20/106"})},
    {"so_classes_x_e_z", [](TF_Rel_Estoque_Novo &w) { clicar(w.rbAmbos); clicar(w.Check_Y); },
     L({"10/100", "10/108", "20/100", "20/108", "30/102"})},
    {"identificacao_2", [](TF_Rel_Estoque_Novo &w) { clicar(w.rbAmbos); ReportTest::digitar(w.Edit4, QStringLiteral("2")); },
     L({"30/102"})},
    {"endereco_201", [](TF_Rel_Estoque_Novo &w) { clicar(w.rbAmbos); ReportTest::digitar(w.edtEndereco, QStringLiteral("201")); },
     L({"20/106"})},
    {"almoxarifado_20", [](TF_Rel_Estoque_Novo &w) { clicar(w.rbAmbos); ReportTest::digitar(w.Edit1, QStringLiteral("20")); },
     L({"20/100", "20/101", "20/106", "20/108"})},
    {"empresa_1", [](TF_Rel_Estoque_Novo &w) { clicar(w.rbAmbos); ReportTest::digitar(w.Edit5, QStringLiteral("1")); },
     L({"10/100", "10/109", "10/101", "10/108", "20/100", "20/101", "20/106", "20/108"})},
    {"familia_1_grupo_2", [](TF_Rel_Estoque_Novo &w) {
         clicar(w.rbAmbos);
         ReportTest::digitar(w.Edit2, QStringLiteral("1"));
         ReportTest::digitar(w.Edit3, QStringLiteral("2"));
     }, L({"10/101", "20/101", "20/106"})},
    {"material_100", [](TF_Rel_Estoque_Novo &w) { clicar(w.rbAmbos); ReportTest::digitar(w.edtMaterial, QStringLiteral("100")); },
     L({"10/100", "20/100"})},
    // Family path: fixed order by family, group and material, whatever the sort order.
    {"familia_por_nome", [](TF_Rel_Estoque_Novo &w) { clicar(w.rbAmbos); clicar(w.cbAlmoxarifado); clicar(w.rgOrdenacao->button(1)); },
     L({"100", "100", "109", "101", "101", "106", "102", "108"})},
};
// clang-format on

class OpcoesDoComprador : public Opcoes, public ::testing::WithParamInterface<Caso> {};

TEST_P(OpcoesDoComprador, ListaAsLinhasDaEscolhaEmOrdem)
{
    TF_Rel_Estoque_Novo &w = janela();
    GetParam().escolher(w);
    EXPECT_EQ(rodar(), GetParam().linhas);
    EXPECT_TRUE(mensagens->messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Fixture, OpcoesDoComprador, ::testing::ValuesIn(kCasos),
                         [](const auto &info) { return std::string(info.param.nome); });

// Every run starts from the statement as designed: a second run in the same window follows
// its own kind, zero rule and order, not the first run's.
TEST_F(Opcoes, SegundaRodadaSegueSuasPropriasEscolhas)
{
    TF_Rel_Estoque_Novo &w = janela();
    clicar(w.cbMinimo0);
    ASSERT_EQ(rodar(), L({"10/100", "10/108", "20/106", "30/102"}));
    // Mínimo with zeros ignored filtered on the minimum, which 109 has; on the maximum it
    // goes.
    clicar(w.rbMaximo);
    EXPECT_EQ(rodar(), L({"20/100"}));
    clicar(w.cbMinimo0);
    clicar(w.rbAmbos);
    EXPECT_EQ(rodar(), kAmbosPorCodigo);
    clicar(w.rgOrdenacao->button(1));
    EXPECT_EQ(rodar(), L({"10/109", "10/100", "10/101", "10/108", "20/100", "20/106", "20/101",
                                    "20/108", "30/102"}));
    // The family path and back.
    clicar(w.cbAlmoxarifado);
    EXPECT_EQ(rodar(), L({"100", "100", "109", "101", "101", "106", "102", "108"}));
    clicar(w.cbAlmoxarifado);
    clicar(w.rgOrdenacao->button(0));
    EXPECT_EQ(rodar(), kAmbosPorCodigo);
}

// The duration unit reaches the figures: 10/100 lasts 37.5 days or 1.25 months.
TEST_F(Opcoes, DuracaoEmDiasOuMeses)
{
    TF_Rel_Estoque_Novo &w = janela();
    const auto duracao = [&] {
        rodar();
        vorne::db::Query &q = w.Q_Relatorio;
        for (q.first(); !q.eof(); q.next())
            if (q.field(QStringLiteral("CODIGO_MATERIAL")).asInteger() == 100)
                return q.field(QStringLiteral("DURACAO")).asFloat();
        return -1.0;
    };
    EXPECT_DOUBLE_EQ(duracao(), 37.5);
    clicar(w.RDuracao->button(1));
    EXPECT_DOUBLE_EQ(duracao(), 1.25);
}

// The red difference of a negative line, in every layout that has the column. Colours come
// from the display list of every page.
struct CasoCor {
    const char *nome;
    QRadioButton *TF_Rel_Estoque_Novo::*tipo;
    bool familia;
    std::unique_ptr<vorne::report::Report> TF_Rel_Estoque_Novo::*layout;
    QStringList vermelhos;
};

void PrintTo(const CasoCor &c, std::ostream *os) { *os << c.nome; }

const CasoCor kCores[] = {
    {"minimo", &TF_Rel_Estoque_Novo::rbMinimo, false, &TF_Rel_Estoque_Novo::ppReportMin,
     L({"-1,000", "-3,000", "-5,000"})},
    {"ambos", &TF_Rel_Estoque_Novo::rbAmbos, false, &TF_Rel_Estoque_Novo::ppReportAmbos,
     L({"-1,000", "-3,000", "-5,000"})},
    {"minimo_familia", &TF_Rel_Estoque_Novo::rbMinimo, true, &TF_Rel_Estoque_Novo::ppReportMinFamilia,
     L({"-3,000", "-5,000"})},
    {"ambos_familia", &TF_Rel_Estoque_Novo::rbAmbos, true, &TF_Rel_Estoque_Novo::ppReportAmbosFamilia,
     L({"-3,000", "-5,000"})},
};

class DiferencaVermelha : public ReportTest, public ::testing::WithParamInterface<CasoCor> {};

TEST_P(DiferencaVermelha, SoNasLinhasNegativas)
{
    const CasoCor &c = GetParam();
    TF_Rel_Estoque_Novo &w = janela();
    clicar(w.*c.tipo);
    if (c.familia)
        clicar(w.cbAlmoxarifado);
    ASSERT_FALSE(imprimirTexto().isEmpty());
    const auto doc = vorne::report::generateReport(*(w.*c.layout));
    // Only the negative details: not their zero or positive neighbours, nor the totals.
    QStringList vermelhos;
    for (int p = 0; p < doc->pageCount(); ++p)
        for (const auto &t : doc->texts(p))
            if (t.color == QColor(255, 0, 0))
                vermelhos << t.text;
    vermelhos.sort();
    EXPECT_EQ(vermelhos, c.vermelhos);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DiferencaVermelha, ::testing::ValuesIn(kCores),
                         [](const auto &info) { return std::string(info.param.nome); });

// The pages chosen in the print dialog, first and last included, reach the printer.
TEST_F(ReportTest, ImprimeAFaixaDePaginasEscolhida)
{
    TF_Rel_Estoque_Novo &w = janela();
    clicar(w.rbAmbos); // two pages
    const struct {
        int de, ate;
        std::vector<int> paginas;
    } faixas[] = {
        {1, 2, {1, 2}},
        {2, 2, {2}},
        {1, 1, {1}},
    };
    for (const auto &f : faixas) {
        SCOPED_TRACE(f.de * 10 + f.ate);
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(QStringLiteral("faixa.pdf"));
        vorne::report::setPrintDialogHook([&](QPrinter &impressora) {
            impressora.setOutputFormat(QPrinter::PdfFormat);
            impressora.setOutputFileName(arquivo);
            impressora.setPrintRange(QPrinter::PageRange);
            impressora.setFromTo(f.de, f.ate);
            return true;
        });
        clicar(w.B_Imprime);
        vorne::report::setPrintDialogHook({});
        QStringList impressas = textoDoPdf(arquivo).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        while (!impressas.isEmpty() && impressas.last().trimmed().isEmpty())
            impressas.removeLast();
        ASSERT_EQ(size_t(impressas.size()), f.paginas.size());
        for (size_t i = 0; i < f.paginas.size(); ++i)
            EXPECT_TRUE(impressas[qsizetype(i)].contains(QStringLiteral("Página %1 de 2").arg(f.paginas[i])))
                << impressas[qsizetype(i)].toStdString();
    }
}

// Without an installed printer the print dialog is offered the PDF file Report.pdf in the
// documents folder.
TEST_F(ReportTest, SemImpressoraOfereceReportPdf)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a printer installed";
    TF_Rel_Estoque_Novo &w = janela();
    QPrinter::OutputFormat formato = QPrinter::NativeFormat;
    QString oferecido;
    QTemporaryDir pasta;
    vorne::report::setPrintDialogHook([&](QPrinter &impressora) {
        formato = impressora.outputFormat();
        oferecido = impressora.outputFileName();
        // Written elsewhere: the test leaves the documents folder alone.
        impressora.setOutputFileName(pasta.filePath(QStringLiteral("r.pdf")));
        return true;
    });
    clicar(w.B_Imprime);
    vorne::report::setPrintDialogHook({});
    EXPECT_EQ(formato, QPrinter::PdfFormat);
    EXPECT_EQ(oferecido, vorne::report::defaultPrintFileName());
    EXPECT_TRUE(oferecido.endsWith(QLatin1String("/Report.pdf"))) << oferecido.toStdString();
    EXPECT_TRUE(QFile::exists(pasta.filePath(QStringLiteral("r.pdf"))));
}

} // namespace
