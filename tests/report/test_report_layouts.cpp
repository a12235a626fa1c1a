// The six layouts filled with the longest values their columns hold (the widths of the ERP's
// columns, wide letters, large quantities and codes) and printed to PDF: no word of the
// printed pages may stand over another, so every figure reads back as itself.

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/report_engine/output.h"
#include "platform/report_engine/pipeline.h"
#include "platform/report_engine/report.h"
#include "platform/widgets/numberedit.h"
#include "tests/report/report_fixture.h"
#include "tests/support/pdf_words.h"

using namespace reporttest;

namespace {

QString largo(int tamanho)
{
    return QString(tamanho, QLatin1Char('W'));
}

// Three stock records of one material (so the family layout's repeats are suppressed on two)
// with every column at its widest.
vorne::report::MemoryPipeline linhasLargas()
{
    const QStringList colunas = {
        "USUARIO", "CODIGO_EMPRESA", "CODIGO_ALMOXARIFADO", "NOME_ALMOXARIFADO",
        "DESCRICAO_ALMOXARIFADO", "CODIGO_FAMILIA", "NOME_FAMILIA", "DESCRICAO_FAMILIA",
        "CODIGO_GRUPO", "NOME_GRUPO", "DESCRICAO_GRUPO", "FAMILIA_GRUPO", "CODIGO_MATERIAL",
        "NOME", "ESTOQUE_MINIMO", "ESTOQUE_MAXIMO", "ESTOQUE", "UND", "XYZ",
        "CODIGO_IDENTIFICACAO", "MEDIA_CONSUMO_MAXIMO", "QUANTIDADE_PENDENTE",
        "QUANTIDADE_SOLICITADA", "DESCRICAO", "DURACAO", "QTDE_P_ESTOQUE_MINIMO"};
    vorne::report::MemoryPipeline linhas(colunas);
    const QString codigo60 = QStringLiteral("999999 - ") + largo(60);
    for (int i = 0; i < 3; ++i) {
        linhas.addRow({largo(30), 999999, 999999, largo(60), codigo60, 999999, largo(60), codigo60,
                       999999, largo(60), codigo60, largo(60) + " - " + largo(60), 9999999999.0 + i,
                       largo(120), 9999999.999, 9999999.999, -9999999.999, largo(6), "W", 999999,
                       9999999.999, 9999999.999, 9999999.999, largo(60), 99999.999, -19999999.998});
    }
    return linhas;
}

TEST_F(ReportTest, NenhumTextoSobreOutroNosSeisLayouts)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    TF_Rel_Estoque_Novo &w = janela();
    // The header's filter lines with codes and names at their widest.
    for (vorne::ui::NumberEdit *e : std::initializer_list<vorne::ui::NumberEdit *>{w.Edit5, w.Edit1, w.edtEndereco, w.Edit2, w.Edit3, w.Edit4})
        e->setValue(999999);
    w.edtMaterial->setValue(9999999999.0);
    w.Label6->setText(largo(100));
    for (QLabel *l : std::initializer_list<QLabel *>{w.Label10, w.lblEndereco, w.Label11, w.Label12, w.Label3})
        l->setText(largo(60));
    w.lblNomeMaterial->setText(largo(120));

    QTemporaryDir pasta;
    const std::pair<const char *, vorne::report::Report *> layouts[] = {
        {"ppReportMin", w.ppReportMin.get()},
        {"ppReportMax", w.ppReportMax.get()},
        {"ppReportAmbos", w.ppReportAmbos.get()},
        {"ppReportMinFamilia", w.ppReportMinFamilia.get()},
        {"ppReportMaxFamilia", w.ppReportMaxFamilia.get()},
        {"ppReportAmbosFamilia", w.ppReportAmbosFamilia.get()}};
    for (const auto &[nome, layout] : layouts) {
        SCOPED_TRACE(nome);
        vorne::report::MemoryPipeline linhas = linhasLargas();
        vorne::report::DataPipeline *anterior = layout->dataPipeline();
        layout->setDataPipeline(&linhas);
        const QString arquivo = pasta.filePath(QLatin1String(nome) + QStringLiteral(".pdf"));
        vorne::report::writePdf(*layout, arquivo);
        layout->setDataPipeline(anterior);
        const std::vector<fixture::PdfWord> palavras = fixture::pdfWords(arquivo);
        ASSERT_GT(palavras.size(), 50u);
        EXPECT_EQ(fixture::overlappingWords(palavras).join(QLatin1Char('\n')).toStdString(), "");
        // The quantities read back whole, each a word of its own.
        int quantidades = 0;
        for (const fixture::PdfWord &p : palavras)
            quantidades += p.text == QStringLiteral("9.999.999,999") ? 1 : 0;
        EXPECT_GE(quantidades, 3);
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// Every caption of the six layouts fits its box: a cut caption ("ons. Médio") is a layout
// fault, not data.
TEST_F(ReportTest, LegendasCabemNasSuasCaixas)
{
    TF_Rel_Estoque_Novo &w = janela();
    // Measured as the engine lays out: on a 1200 dpi device, where hinting bends nothing.
    QImage dispositivo(1, 1, QImage::Format_ARGB32);
    dispositivo.setDotsPerMeterX(int(1200 / 0.0254 + 0.5));
    dispositivo.setDotsPerMeterY(int(1200 / 0.0254 + 0.5));
    auto larguraMm = [&](const QFont &fonte, const QString &texto) {
        return QFontMetricsF(fonte, &dispositivo).horizontalAdvance(texto) * 25.4 / 1200;
    };
    for (vorne::report::Report *layout : {w.ppReportMin.get(), w.ppReportMax.get(), w.ppReportAmbos.get(),
                                          w.ppReportMinFamilia.get(), w.ppReportMaxFamilia.get(),
                                          w.ppReportAmbosFamilia.get()}) {
        std::vector<const vorne::report::Band *> bandas;
        for (auto tipo : {vorne::report::BandKind::PageHeader, vorne::report::BandKind::Detail,
                          vorne::report::BandKind::PageFooter, vorne::report::BandKind::Summary})
            if (const vorne::report::Band *b = layout->findBand(tipo))
                bandas.push_back(b);
        for (const auto &g : layout->groups()) {
            bandas.push_back(&g->header());
            bandas.push_back(&g->footer());
        }
        for (const vorne::report::Band *banda : bandas)
            for (const auto &item : banda->items()) {
                const auto *legenda = dynamic_cast<const vorne::report::Label *>(item.get());
                if (!legenda || legenda->autoSize() || legenda->caption().isEmpty())
                    continue;
                EXPECT_LE(larguraMm(legenda->font(), legenda->caption()), legenda->geometry().width() + 0.1)
                    << layout->name().toStdString() << ": \"" << legenda->caption().toStdString() << "\"";
            }
    }
}

} // namespace
