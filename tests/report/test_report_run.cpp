// The run of the stock report window, through its buttons, on the handmade ERP fixture:
// every report kind on both paths printed to PDF and read back (figures come from the
// report queries; the expected texts are worked out by hand from tests/support/erp_fixture.cpp for
// 2024-04-15 and 3 months, as in tests/erp/test_report_queries.cpp), the red difference in
// the display list, the logo fetched once, the preview, and the failures.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPrinter>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "erp/schema.h"
#include "forms/f_preview.h"
#include "platform/report_engine/generator.h"
#include "platform/report_engine/output.h"
#include "platform/report_engine/report.h"
#include "platform/report_engine/report_viewer.h"
#include "platform/widgets/numberedit.h"
#include "platform/widgets/radiogroup.h"
#include "platform/widgets/toolbar.h"
#include "tests/report/report_fixture.h"

using namespace reporttest;

namespace {

enum class Tipo { Minimo, Maximo, Ambos };

struct Caso {
    const char *nome;
    Tipo tipo;
    bool almoxarifado;  // warehouse break box
    bool familiaGrupo;  // family/group break box
    QStringList presentes;
    QStringList ausentes;
};

void PrintTo(const Caso &c, std::ostream *os) { *os << c.nome; }

const QString kSemFiltro = QStringLiteral(
    "Empresa: 0 - < Todas >\n Almoxarifado: 0 - < Todos >\n Endereço: 0 - < Todos >\n"
    " Família: 0 - < Todos >\n Grupo: 0 - < Todos >\n Identificação: 0 - < Todos >\n"
    " Material: 0 - < Todos >\nConsumo Médio no Período de: 3 Meses");

// clang-format off
const Caso kCasos[] = {
    // Stock at or below the minimum: 10/100 (equal), 10/108, 20/106, 30/102.
    {"minimo_ambas_quebras", Tipo::Minimo, true, true,
     {QStringLiteral("Relatório de Estoque Mínimo"), kSemFiltro,
      QStringLiteral("Código Material Endereço Mínimo Atual Dif. Min. UND XYZ Ident. Solicitada à Receber Mensal Duração"),
      QStringLiteral("Almoxarifado: 10 - Almoxarifado Central\nFamília: 1 - Fixadores Grupo: 1 - Parafusos\n"
                     " 100 Parafuso sextavado M8 x 30 zincado Corredor A - Estante 01 50,000 50,000 0,000 PC X 1 30,000 100,000 40,000 37,50"),
      // Average consumption 0: the duration prints a lone "-".
      QStringLiteral(" 108 Fita crepe 48 mm x 50 m 5,000 4,000 -1,000 RL X 1 0,000 0,000 0,000 -"),
      QStringLiteral("Total Família / Grupo 5,000 4,000 -1,000"),
      QStringLiteral("Total Almoxarifado 55,000 54,000 -1,000"),
      QStringLiteral("Almoxarifado: 20 - Depósito Norte\nFamília: 1 - Fixadores Grupo: 2 - Porcas\n"
                     " 106 Porca borboleta M6 Rua 1 - Prateleira 1 10,000 5,000 -5,000 PC Y 1 0,000 0,000 4,000 37,50"),
      QStringLiteral("Total 70,000 61,000 -9,000"),
      QStringLiteral("KESTROVA Software Usuário: ANA Emissão: "), QStringLiteral("Página 1 de 1")},
     {QStringLiteral("Porca sextavada"), QStringLiteral("Máximo")}},
    // Only the warehouse break: no family/group headers or totals.
    {"maximo_quebra_almoxarifado", Tipo::Maximo, true, false,
     {QStringLiteral("Relatório de Estoque Máximo"), kSemFiltro,
      QStringLiteral("Almoxarifado: 20 - Depósito Norte\n"
                     " 100 Parafuso sextavado M8 x 30 zincado 100,000 120,000 PC X 1 0,000 0,000 15,000 240,00"),
      QStringLiteral("Total Almoxarifado 100,000 120,000"), QStringLiteral("Total Geral 100,000 120,000"),
      QStringLiteral("Kestrova Software Usuário: ANA")},
     {QStringLiteral("Família: 1"), QStringLiteral("Total Família / Grupo"), QStringLiteral("Almoxarifado: 10 -")}},
    {"ambos_ambas_quebras", Tipo::Ambos, true, true,
     {QStringLiteral("Relatório de Estoque\n"), kSemFiltro,
      QStringLiteral("Código Material Endereço Mínimo Máximo Atual Dif. Min. UND XYZ Ident. Solicitada à Receber Mensal Duração"),
      QStringLiteral(" 101 Porca sextavada M8 zincada Corredor A - Estante 01 30,000 60,000 45,000 15,000 PC Y 1 5,000 0,000 3,000 450,00"),
      // 20/101 has no minimum: its difference counts the minimum as 0.
      QStringLiteral(" 101 Porca sextavada M8 zincada 40,000 0,000 0,000 PC Y 1 0,000 0,000 0,000 -"),
      QStringLiteral("Total Família / Grupo 10,000 60,000 5,000 -5,000"),
      QStringLiteral("Total Almoxarifado 85,000 270,000 99,000 14,000"),
      QStringLiteral("Total Almoxarifado 25,000 170,000 131,000 106,000"),
      QStringLiteral("Almoxarifado: 30 - Almoxarifado Filial"),
      QStringLiteral("Total 115,000 460,000 232,000 117,000"), QStringLiteral("Página 2 de 2")},
     {}},
    // Family path: company-wide stock and consumption, rows by family, group and material.
    {"minimo_familia", Tipo::Minimo, false, true,
     {QStringLiteral("Relatório de Estoque Mínimo"), kSemFiltro,
      QStringLiteral("Família: 1 - Fixadores Grupo: 2 - Porcas\n"
                     " 106 Porca borboleta M6 Rua 1 - Prateleira 1 10,000 5,000 -5,000 PC Y 1 0,000 0,000 4,000 37,50\n"
                     "Total Família / Grupo 10,000 5,000 -5,000"),
      QStringLiteral("Família: 2 - EPI Grupo: 1 - Luvas\n"
                     " 102 Luva de vaqueta tamanho G 5,000 2,000 -3,000 PR Z 2 0,000 18,000 0,000 -"),
      QStringLiteral("Total 15,000 7,000 -8,000")},
     {QStringLiteral("Total Almoxarifado"), QStringLiteral("Almoxarifado: 10")}},
    // 100 over its maximum of warehouse 20 (company-wide stock 170); 108 merged from two
    // warehouses (4 + 6 = its maximum 10).
    {"maximo_familia", Tipo::Maximo, false, true,
     {QStringLiteral("Relatório de Estoque Máximo"), kSemFiltro,
      QStringLiteral(" 100 Parafuso sextavado M8 x 30 zincado 100,000 170,000 PC X 1 0,000 100,000 55,000 92,73"),
      QStringLiteral(" 108 Fita crepe 48 mm x 50 m 10,000 10,000 RL X 1 0,000 0,000 0,000 -"),
      QStringLiteral("Total Geral 150,000 225,000"), QStringLiteral("KESTROVA Software")},
     {QStringLiteral("Total Almoxarifado")}},
    {"ambos_familia", Tipo::Ambos, false, true,
     {QStringLiteral("Relatório de Estoque\n"), kSemFiltro,
      QStringLiteral("Mínimo Máximo Atual Dif. p/ Min. UND"),
      QStringLiteral("50,000 200,000 170,000 120,000 PC X 1 30,000 100,000 55,000 92,73"),
      QStringLiteral("10,000 100,000 170,000 160,000 PC X 1 0,000 100,000 55,000 92,73"),
      // 100's company-wide stock of 170 stands on both of its rows but counts once; the
      // difference total is then the stock total less the minimums (170 - 60).
      QStringLiteral("Total Família / Grupo 60,000 300,000 170,000 110,000"),
      QStringLiteral("Total 110,000 450,000 232,000 122,000")},
     {}},
};
// clang-format on

class Relatorio : public ReportTest, public ::testing::WithParamInterface<Caso> {};

void escolher(TF_Rel_Estoque_Novo &w, Tipo tipo, bool almoxarifado, bool familiaGrupo)
{
    QRadioButton *b = tipo == Tipo::Minimo ? w.rbMinimo : tipo == Tipo::Maximo ? w.rbMaximo : w.rbAmbos;
    QTest::mouseClick(b, Qt::LeftButton);
    // Unchecking one box checks the other, so the box that stays checked is clicked last.
    if (!almoxarifado)
        QTest::mouseClick(w.cbAlmoxarifado, Qt::LeftButton);
    if (!familiaGrupo)
        QTest::mouseClick(w.cbFamiliaGrupo, Qt::LeftButton);
    ASSERT_EQ(w.cbAlmoxarifado->isChecked(), almoxarifado);
    ASSERT_EQ(w.cbFamiliaGrupo->isChecked(), familiaGrupo);
}

TEST_P(Relatorio, ImprimeOLayoutDaEscolha)
{
    const Caso &c = GetParam();
    TF_Rel_Estoque_Novo &w = janela();
    escolher(w, c.tipo, c.almoxarifado, c.familiaGrupo);
    const QString texto = imprimirTexto();
    ASSERT_FALSE(texto.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    for (const QString &p : c.presentes)
        EXPECT_TRUE(texto.contains(p)) << "missing:\n" << p.toStdString() << "\n--- in:\n" << texto.toStdString();
    for (const QString &a : c.ausentes)
        EXPECT_FALSE(texto.contains(a)) << "unexpected: " << a.toStdString();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Emissão: ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
}

INSTANTIATE_TEST_SUITE_P(Fixture, Relatorio, ::testing::ValuesIn(kCasos),
                         [](const auto &info) { return std::string(info.param.nome); });

// The family layout "Ambos" prints code, name and address of a material only on its first
// line: 100 and 101 have a row per minimum of their warehouses.
TEST_F(ReportTest, AmbosFamiliaSuprimeRepeticoes)
{
    TF_Rel_Estoque_Novo &w = janela();
    escolher(w, Tipo::Ambos, false, true);
    const QString texto = imprimirTexto();
    EXPECT_EQ(texto.count(QStringLiteral("Parafuso sextavado M8 x 30 zincado")), 1) << texto.toStdString();
    EXPECT_EQ(texto.count(QStringLiteral("Porca sextavada M8 zincada")), 1);
    EXPECT_EQ(texto.count(QStringLiteral(" 100 ")), 1);
    // Both rows of 101 carry the same address; it prints once.
    EXPECT_EQ(texto.count(QStringLiteral("Corredor A - Estante 01")), 2);
    // Lines of other materials print their code and name.
    EXPECT_TRUE(texto.contains(QStringLiteral(" 106 Porca borboleta M6 Rua 1 - Prateleira 1")));
}

// Filters typed into the window show in the header with their names; a code still being
// edited when "&Imprime" is pressed is checked (and named) first.
TEST_F(ReportTest, CabecalhoMostraOsFiltros)
{
    TF_Rel_Estoque_Novo &w = janela();
    QTest::mouseClick(w.rbAmbos, Qt::LeftButton);
    digitar(w.Edit5, QStringLiteral("1"));
    digitar(w.Edit2, QStringLiteral("1"));
    digitar(w.Edit3, QStringLiteral("2"));
    digitar(w.edtMaterial, QStringLiteral("106"));
    QTest::mouseClick(w.Edit1, Qt::LeftButton);
    QTest::keyClicks(w.Edit1, QStringLiteral("20"));
    const QString texto = imprimirTexto();
    for (const QString &linha : {QStringLiteral("Empresa: 1 - Metalúrgica Teste Ltda."),
                                 QStringLiteral("Almoxarifado: 20 - Depósito Norte"),
                                 QStringLiteral("Endereço: 0 - < Todos >"), QStringLiteral("Família: 1 - Fixadores"),
                                 QStringLiteral("Grupo: 2 - Porcas"), QStringLiteral("Identificação: 0 - < Todos >"),
                                 QStringLiteral("Material: 106 - Porca borboleta M6"),
                                 QStringLiteral(" 106 Porca borboleta M6 Rua 1 - Prateleira 1 10,000 20,000 5,000 -5,000")})
        EXPECT_TRUE(texto.contains(linha)) << linha.toStdString() << "\n--- in:\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("Parafuso")));
}

// A family chosen and then cleared takes its group along: the header and the rows agree.
TEST_F(ReportTest, FamiliaLimpaLevaOGrupoJunto)
{
    TF_Rel_Estoque_Novo &w = janela();
    QTest::mouseClick(w.rbAmbos, Qt::LeftButton);
    digitar(w.Edit2, QStringLiteral("1"));
    digitar(w.Edit3, QStringLiteral("2"));
    QTest::mouseClick(w.Edit2, Qt::LeftButton);
    QTest::keyClick(w.Edit2, Qt::Key_End);
    QTest::keyClick(w.Edit2, Qt::Key_Backspace);
    const QString texto = imprimirTexto();
    EXPECT_TRUE(texto.contains(QStringLiteral("Família: 0 - < Todos >"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Grupo: 0 - < Todos >"))) << texto.toStdString();
    // Rows of group 1 (screws) print again.
    EXPECT_TRUE(texto.contains(QStringLiteral("Parafuso sextavado M8 x 30 zincado"))) << texto.toStdString();
}

// One month reads "1 Mês ", twelve "12 Meses "; durations in months with "Meses ".
TEST_F(ReportTest, PeriodoEDuracao)
{
    TF_Rel_Estoque_Novo &w = janela();
    QTest::mouseClick(w.rbAmbos, Qt::LeftButton);
    w.ComboBox1->setCurrentIndex(0);
    QTest::mouseClick(w.RDuracao->button(1), Qt::LeftButton);
    QString texto = imprimirTexto();
    EXPECT_TRUE(texto.contains(QStringLiteral("Consumo Médio no Período de: 1 Mês\n"))) << texto.toStdString();
    // 10/100 over 2024-03-15..2024-04-15: 60 + 30 issued, 90 a month; 50 / 90 months.
    EXPECT_TRUE(texto.contains(QStringLiteral(" 100 Parafuso sextavado M8 x 30 zincado Corredor A - Estante 01 50,000 200,000 50,000 0,000 PC X 1 30,000 100,000 90,000 0,56")))
        << texto.toStdString();
    w.ComboBox1->setCurrentIndex(11);
    texto = imprimirTexto();
    EXPECT_TRUE(texto.contains(QStringLiteral("Consumo Médio no Período de: 12 Meses\n")));
    // Every run sets the caption of all six layouts.
    EXPECT_EQ(w.ppReportMinFamilia->component<vorne::report::Label>(QStringLiteral("ppLabel115")).caption(),
              QStringLiteral("12 Meses "));
}

// No row matches: the report prints its header and zero totals, and no message.
TEST_F(ReportTest, ResultadoVazioImprimeORelatorioSemLinhas)
{
    TF_Rel_Estoque_Novo &w = janela();
    digitar(w.edtMaterial, QStringLiteral("103"));  // a material without an XYZ class
    const QString texto = imprimirTexto();
    EXPECT_TRUE(texto.contains(QStringLiteral("Relatório de Estoque Mínimo")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Total 0,000 0,000 0,000"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("Total Almoxarifado")));
    EXPECT_TRUE(mensagens->messages().isEmpty());
    EXPECT_TRUE(erros.isEmpty());
}

// The difference prints red (255, 0, 0) on the lines whose difference is negative, black
// on the others, line by line.
TEST_F(ReportTest, DiferencaNegativaEmVermelho)
{
    TF_Rel_Estoque_Novo &w = janela();
    ASSERT_FALSE(imprimirTexto().isEmpty());
    // Printing leaves the query open: the layout can be paginated again to read its page.
    ASSERT_TRUE(w.Q_Relatorio.isOpen());
    const auto doc = vorne::report::generateReport(*w.ppReportMin);
    QMap<QString, QColor> cores;
    const double colunaDif = 183.6 + 6.35;  // the difference column from the page's edge
    for (const auto &t : doc->texts(0))
        if (std::abs(t.rect.left() - colunaDif) < 0.01 && t.font.pointSizeF() == 7 && !t.font.bold())
            cores.insert(t.text, t.color);
    ASSERT_EQ(cores.size(), 4) << cores.keys().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(cores.value(QStringLiteral("0,000")), QColor(Qt::black));   // 10/100
    EXPECT_EQ(cores.value(QStringLiteral("-1,000")), QColor(255, 0, 0));  // 10/108
    EXPECT_EQ(cores.value(QStringLiteral("-5,000")), QColor(255, 0, 0));  // 20/106
    EXPECT_EQ(cores.value(QStringLiteral("-3,000")), QColor(255, 0, 0));  // 30/102
}

int imagensNaPagina(vorne::report::Report &layout)
{
    return int(vorne::report::generateReport(layout)->images(0).size());
}

void trocarLogotipo(bool comLogo)
{
    vorne::erp::ErpDatabase banco(ReportTest::s_banco->folder);
    if (comLogo)
        banco.exec(QStringLiteral("UPDATE VORNE_FIS.EMPRESA SET LOGOTIPO = (SELECT LOGOTIPO FROM VORNE_FIS.EMPRESA_LOGO) WHERE CODIGO_EMPRESA = 1;"
                                  "DROP TABLE VORNE_FIS.EMPRESA_LOGO"));
    else
        banco.exec(QStringLiteral("CREATE TABLE VORNE_FIS.EMPRESA_LOGO AS SELECT LOGOTIPO FROM VORNE_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1;"
                                  "UPDATE VORNE_FIS.EMPRESA SET LOGOTIPO = NULL WHERE CODIGO_EMPRESA = 1"));
}

// Suites that change the database, each on a fixture of its own.
class LogotipoTrocado : public ReportTest {};
class TabelaAusente : public ReportTest {};

// Each layout fetches the logo once in the life of the window, also when there was none.
TEST_F(LogotipoTrocado, LogotipoBuscadoUmaVez)
{
    {
        TF_Rel_Estoque_Novo &w = janela();
        ASSERT_FALSE(imprimirTexto().isEmpty());
        EXPECT_EQ(imagensNaPagina(*w.ppReportMin), 1);
        trocarLogotipo(false);
        ASSERT_FALSE(imprimirTexto().isEmpty());
        EXPECT_EQ(imagensNaPagina(*w.ppReportMin), 1);
    }
    TearDown();
    SetUp();
    {
        TF_Rel_Estoque_Novo &w = janela();  // a new window, while the company has no logo
        ASSERT_FALSE(imprimirTexto().isEmpty());
        EXPECT_EQ(imagensNaPagina(*w.ppReportMin), 0);
        trocarLogotipo(true);
        ASSERT_FALSE(imprimirTexto().isEmpty());
        EXPECT_EQ(imagensNaPagina(*w.ppReportMin), 0);
        // Another layout of the same window fetches it for itself.
        QTest::mouseClick(w.rbMaximo, Qt::LeftButton);
        ASSERT_FALSE(imprimirTexto().isEmpty());
        EXPECT_EQ(imagensNaPagina(*w.ppReportMax), 1);
    }
}

// "&Visualiza" shows the report in the preview window; closing it releases the window and
// closes the query. A click on the report buttons meanwhile is dropped.
TEST_F(ReportTest, VisualizaMostraORelatorio)
{
    TF_Rel_Estoque_Novo &w = janela();
    QTest::mouseClick(w.rbAmbos, Qt::LeftButton);
    QStringList textos;
    bool impresso = false;
    TF_Preview *visto = nullptr;
    QTimer relogio;
    relogio.setInterval(20);
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        if (!F_Preview || !F_Preview->isVisible() || !F_Preview->ppViewer1->document()
            || !F_Preview->ppViewer1->document()->isFinished())
            return;
        relogio.stop();
        visto = F_Preview;
        for (const auto &t : F_Preview->ppViewer1->document()->texts(0))
            textos << t.text;
        vorne::report::setPrintDialogHook([&](QPrinter &) { return impresso = true, false; });
        w.B_Imprime->click();
        w.B_Visualiza->click();
        EXPECT_EQ(F_Preview, visto);
        QTest::mouseClick(F_Preview->B_Sair, Qt::LeftButton);
    });
    relogio.start();
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    ASSERT_NE(visto, nullptr);
    EXPECT_FALSE(impresso);
    EXPECT_EQ(F_Preview, nullptr);
    EXPECT_FALSE(w.Q_Relatorio.isOpen());
    EXPECT_TRUE(w.findChildren<TF_Preview *>().isEmpty());
    EXPECT_EQ(w.ppReportAmbos->deviceType(), vorne::report::DeviceType::Screen);
    for (const char *t : {"Relatório de Estoque", "10 - Almoxarifado Central", "3 Meses ",
                          "Parafuso sextavado M8 x 30 zincado", "Total Almoxarifado"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(t))) << t;
    EXPECT_FALSE(w.botaoClicado());
}

// Failures of a run: a message and a silent end, or the error dialog; never a preview, and
// the window works afterwards.
TEST_F(ReportTest, SemClasseXYZNadaAbre)
{
    TF_Rel_Estoque_Novo &w = janela();
    for (QCheckBox *b : {w.Check_X, w.Check_Y, w.Check_Z})
        QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(imprimirTexto().isEmpty());
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    ASSERT_EQ(mensagens->messages().size(), 2);
    EXPECT_EQ(mensagens->messages()[0].kind, vorne::ui::MessageKind::Error);
    EXPECT_EQ(mensagens->messages()[1].text, QStringLiteral("Você deve ao menos marcar uma das opções !"));
    EXPECT_FALSE(w.Q_Relatorio.isOpen());
    EXPECT_EQ(F_Preview, nullptr);
    EXPECT_TRUE(erros.isEmpty());
    QTest::mouseClick(w.Check_Y, Qt::LeftButton);
    EXPECT_TRUE(imprimirTexto().contains(QStringLiteral("Porca borboleta M6")));
}

TEST_F(ReportTest, EmpresaSemDireitosRecusaARodada)
{
    TF_Rel_Estoque_Novo &w = janela();
    digitar(w.Edit5, QStringLiteral("2"));  // ANA has rights to company 1 only
    mensagens->clear();
    EXPECT_TRUE(imprimirTexto().isEmpty());
    ASSERT_FALSE(mensagens->messages().isEmpty());
    EXPECT_EQ(mensagens->messages().last().text, QStringLiteral("Você não possui direitos para a Empresa Digitada !"));
    EXPECT_EQ(mensagens->messages().last().kind, vorne::ui::MessageKind::Error);
    EXPECT_FALSE(w.Q_Relatorio.isOpen());
    digitar(w.Edit5, QStringLiteral("1"));
    EXPECT_TRUE(imprimirTexto().contains(QStringLiteral("Empresa: 1 - Metalúrgica Teste Ltda.")));
}

TEST_F(TabelaAusente, ConsultaQueFalhaNaoAbreVisualizacao)
{
    TF_Rel_Estoque_Novo &w = janela();
    {
        vorne::erp::ErpDatabase banco(s_banco->folder);
        banco.exec(QStringLiteral("ALTER TABLE VORNE_MAT.HISTORICO_BLOQUEIO_MATERIAL RENAME TO HISTORICO_AUSENTE"));
    }
    QTimer fechar;
    QObject::connect(&fechar, &QTimer::timeout, [] {
        if (F_Preview)
            F_Preview->close();
    });
    fechar.start(20);
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].contains(QStringLiteral("historico_bloqueio_material"), Qt::CaseInsensitive))
        << erros[0].toStdString();
    EXPECT_EQ(F_Preview, nullptr);
    EXPECT_TRUE(w.findChildren<TF_Preview *>().isEmpty());
    EXPECT_FALSE(w.Q_Relatorio.isOpen());
    EXPECT_FALSE(w.botaoClicado());
    // The window works again once the table is back.
    {
        vorne::erp::ErpDatabase banco(s_banco->folder);
        banco.exec(QStringLiteral("ALTER TABLE VORNE_MAT.HISTORICO_AUSENTE RENAME TO HISTORICO_BLOQUEIO_MATERIAL"));
    }
    EXPECT_TRUE(imprimirTexto().contains(QStringLiteral("Total 70,000 61,000 -9,000")));
}

} // namespace
