// TF_Rel_Estoque_Novo: the six layouts loaded and bound to their pipelines, and their
// handlers (logo, filter header, red negative difference).

#include "report/U_Rel_Estoque_Novo.h"
#include "report/U_Rel_Estoque_Novo_p.h"
#include "report/U_Sugestao_Compra.h"

#include <QLabel>

#include "data/U_VORNE.h"
#include "platform/core/format.h"
#include "platform/report_engine/report.h"
#include "platform/report_engine/template_loader.h"
#include "platform/widgets/numberedit.h"

using namespace U_Rel_Estoque_Novo_p;

// The layouts are compiled in as a resource of their own; a static link keeps its object
// only when something refers to it, hence the explicit initialisation.
static void IniciarRecursosLayouts()
{
    static const bool iniciado = [] {
        // The initialiser of a local static runs once, on the first call, so later windows do not
        // register the resource again.
        Q_INIT_RESOURCE(U_Rel_Estoque_Novo);
        return true;
    }();
    Q_UNUSED(iniciado);
}

using vorne::report::Component;
using vorne::report::Report;

// Loads the six templates and ties each to its pipeline, its handlers and its purchase suggestion
// column. Meant to run once per window and before any run: a second call would replace the reports
// while SugestaoCompra kept the entries built on the old ones.
void TF_Rel_Estoque_Novo::CarregarLayouts()
{
    IniciarRecursosLayouts();
    auto carregar = [](const char *nome) {
        return vorne::report::loadTemplate(QStringLiteral(":/reports/%1.json").arg(QLatin1String(nome)));
    };
    ppReportMin = carregar("ppReportMin");
    ppReportMax = carregar("ppReportMax");
    ppReportAmbos = carregar("ppReportAmbos");
    ppReportMinFamilia = carregar("ppReportMinFamilia");
    ppReportMaxFamilia = carregar("ppReportMaxFamilia");
    ppReportAmbosFamilia = carregar("ppReportAmbosFamilia");

    using Handler = void (TF_Rel_Estoque_Novo::*)(Component &);
    // One row per layout. The texts are the names under which the handlers are registered with the
    // report, and each method pointer belongs to the name before it.
    struct Ligacao {
        Report *relatorio;
        TQueryPipeline *pipeline;
        const char *antesDeImprimir;
        Handler relatorioAntes;
        const char *cabecalho;
        Handler cabecalhoAntes;
        const char *diferenca;
        Handler diferencaPrint;
    };
    // The three material layouts read from ppBDEPipeline1 and the three family layouts from
    // ppBDEPipeline2, matching the query that PrepararRelatorio picks. The two maximum layouts
    // carry null for the difference, as they have no handler to colour it.
    const Ligacao ligacoes[] = {
        {ppReportMin.get(), &ppBDEPipeline1, "ppReportMinBeforePrint", &TF_Rel_Estoque_Novo::ppReportMinBeforePrint,
         "ppHeaderBand1BeforePrint", &TF_Rel_Estoque_Novo::ppHeaderBand1BeforePrint,
         "ppDBText85Print", &TF_Rel_Estoque_Novo::ppDBText85Print},
        {ppReportMax.get(), &ppBDEPipeline1, "ppReportMaxBeforePrint", &TF_Rel_Estoque_Novo::ppReportMaxBeforePrint,
         "ppHeaderBand2BeforePrint", &TF_Rel_Estoque_Novo::ppHeaderBand2BeforePrint, nullptr, nullptr},
        {ppReportAmbos.get(), &ppBDEPipeline1, "ppReportAmbosBeforePrint", &TF_Rel_Estoque_Novo::ppReportAmbosBeforePrint,
         "ppHeaderBand3BeforePrint", &TF_Rel_Estoque_Novo::ppHeaderBand3BeforePrint,
         "ppDBText86Print", &TF_Rel_Estoque_Novo::ppDBText86Print},
        {ppReportMinFamilia.get(), &ppBDEPipeline2, "ppReportMinFamiliaBeforePrint",
         &TF_Rel_Estoque_Novo::ppReportMinFamiliaBeforePrint, "ppHeaderBand4BeforePrint",
         &TF_Rel_Estoque_Novo::ppHeaderBand4BeforePrint, "ppDBText82Print", &TF_Rel_Estoque_Novo::ppDBText82Print},
        {ppReportMaxFamilia.get(), &ppBDEPipeline2, "ppReportMaxFamiliaBeforePrint",
         &TF_Rel_Estoque_Novo::ppReportMaxFamiliaBeforePrint, "ppHeaderBand5BeforePrint",
         &TF_Rel_Estoque_Novo::ppHeaderBand5BeforePrint, nullptr, nullptr},
        {ppReportAmbosFamilia.get(), &ppBDEPipeline2, "ppReportAmbosFamiliaBeforePrint",
         &TF_Rel_Estoque_Novo::ppReportAmbosFamiliaBeforePrint, "ppHeaderBand6BeforePrint",
         &TF_Rel_Estoque_Novo::ppHeaderBand6BeforePrint, "ppDBText87Print", &TF_Rel_Estoque_Novo::ppDBText87Print},
    };
    for (const Ligacao &l : ligacoes) {
        // Built on a reference to the report, so the report has to be loaded already.
        SugestaoCompra.push_back(std::make_unique<TSugestaoCompraLayout>(*l.relatorio));
        l.relatorio->setDataPipeline(l.pipeline);
        const auto ligar = [this, &l](const char *nome, Handler h) {
            // The stored lambda copies the method pointer and keeps only this. It must not refer
            // to l, since the ligacoes table ends with this method while the handlers are called
            // at print time.
            l.relatorio->setHandler(QLatin1String(nome), [this, h](Component &s) { (this->*h)(s); });
        };
        ligar(l.antesDeImprimir, l.relatorioAntes);
        ligar(l.cabecalho, l.cabecalhoAntes);
        if (l.diferenca)
            ligar(l.diferenca, l.diferencaPrint);
    }
}

// Puts the company logo into the named image of a layout, using the image's tag as a "already
// asked" mark: 0 before the first attempt, 1 afterwards. Each layout has its own image and
// therefore its own mark, so the logo is fetched separately for each one printed.
void TF_Rel_Estoque_Novo::CarregarLogotipo(Report &Relatorio, const QString &Imagem)
{
    auto &imagem = Relatorio.component<vorne::report::Image>(Imagem);
    // Fetched once in the life of the window, also when there was none to fetch.
    if (!imagem.isVisible() || imagem.tag() != 0)
        return;
    // Marked before the fetch, so a fetch that fails or finds no logo is not repeated at every
    // print. A hidden image returns above without the mark and can still get its logo once it is
    // visible.
    imagem.setTag(1);
    const std::optional<QImage> logo = U_VORNE::LogotipoEmpresa();
    // Without a logo the image receives an empty picture.
    imagem.setPicture(logo ? *logo : QImage());
}

// Writes the seven filters into a header as "code - name". Valores lists label names in the fixed
// order of textos: company, warehouse, address, family, group, identification, material. It may be
// shorter than seven but never longer, because its size alone bounds the index into textos.
void TF_Rel_Estoque_Novo::PreencherFiltros(Report &Relatorio, const QStringList &Valores)
{
    // Shows the code as it stands in the field: "12" with the name "Parafusos" gives "12 -
    // Parafusos", and an empty field gives "0 - " and the name.
    const auto codigo = [](const vorne::ui::NumberEdit *e, const QLabel *l) {
        return e->text().isEmpty() ? QStringLiteral("0 - ") + l->text()
                                   : e->text() + QStringLiteral(" - ") + l->text();
    };
    // Formats the numeric value instead of the text, so this form needs no case for an empty
    // field.
    const auto numero = [](const vorne::ui::NumberEdit *e, const QLabel *l) {
        return vorne::floatToStr(e->value()) + QStringLiteral(" - ") + l->text();
    };
    // The fields are read when the header prints, not when the query was opened, so the captions
    // show what the window holds at that moment.
    const QString textos[] = {codigo(Edit5, Label6), codigo(Edit1, Label10), numero(edtEndereco, lblEndereco),
                              codigo(Edit2, Label11), codigo(Edit3, Label12), codigo(Edit4, Label3),
                              numero(edtMaterial, lblNomeMaterial)};
    for (int i = 0; i < Valores.size(); ++i)
        Relatorio.component<vorne::report::Label>(Valores[i]).setCaption(textos[i]);
}

// Colours the printed difference of the current row, red below zero and black otherwise: -3 prints
// red, 0 and 5 print black. The sign is taken from the data row, not from the printed text.
void TF_Rel_Estoque_Novo::CorDiferenca(Report &Relatorio, Component &Sender)
{
    // The cast is unchecked, so this may only be registered for components that really are an
    // Item.
    auto &texto = static_cast<vorne::report::Item &>(Sender);
    const QVariant v = Relatorio.currentValue(QStringLiteral("QTDE_P_ESTOQUE_MINIMO"));
    // A null difference counts as 0 and so prints black.
    const double diferenca = v.isNull() ? 0 : v.toDouble();
    // Black is set explicitly because the same component prints row after row; without it, the red
    // of one negative row would carry over to the rows below.
    texto.setFontColor(diferenca < 0 ? QColor(255, 0, 0) : QColor(Qt::black));
}

void TF_Rel_Estoque_Novo::ppReportMinBeforePrint(Component &)
{
    // Each of these six handlers names its own report and image. The pair must match the template,
    // as the image is looked up by name in that report.
    CarregarLogotipo(*ppReportMin, QStringLiteral("ppImage1"));
}

void TF_Rel_Estoque_Novo::ppReportMaxBeforePrint(Component &)
{
    CarregarLogotipo(*ppReportMax, QStringLiteral("ppImage2"));
}

void TF_Rel_Estoque_Novo::ppReportAmbosBeforePrint(Component &)
{
    CarregarLogotipo(*ppReportAmbos, QStringLiteral("ppImage3"));
}

void TF_Rel_Estoque_Novo::ppReportMinFamiliaBeforePrint(Component &)
{
    CarregarLogotipo(*ppReportMinFamilia, QStringLiteral("ppImage4"));
}

void TF_Rel_Estoque_Novo::ppReportMaxFamiliaBeforePrint(Component &)
{
    CarregarLogotipo(*ppReportMaxFamilia, QStringLiteral("ppImage5"));
}

void TF_Rel_Estoque_Novo::ppReportAmbosFamiliaBeforePrint(Component &)
{
    CarregarLogotipo(*ppReportAmbosFamilia, QStringLiteral("ppImage6"));
}

void TF_Rel_Estoque_Novo::ppHeaderBand1BeforePrint(Component &)
{
    // The position in this list decides which filter a label shows; the numbers in the label names
    // play no part. The third entry, ppLabel224, receives the address and the last one the
    // material. The other five header handlers follow the same order with the labels of their own
    // layouts.
    PreencherFiltros(*ppReportMin, {QStringLiteral("ppLabel71"), QStringLiteral("ppLabel72"),
                                    QStringLiteral("ppLabel224"), QStringLiteral("ppLabel75"),
                                    QStringLiteral("ppLabel77"), QStringLiteral("ppLabel79"),
                                    QStringLiteral("ppLabelNomeMaterial1")});
}

void TF_Rel_Estoque_Novo::ppHeaderBand2BeforePrint(Component &)
{
    PreencherFiltros(*ppReportMax, {QStringLiteral("ppLabel81"), QStringLiteral("ppLabel82"),
                                    QStringLiteral("ppLabel227"), QStringLiteral("ppLabel85"),
                                    QStringLiteral("ppLabel87"), QStringLiteral("ppLabel89"),
                                    QStringLiteral("ppLabelNomeMaterial2")});
}

void TF_Rel_Estoque_Novo::ppHeaderBand3BeforePrint(Component &)
{
    PreencherFiltros(*ppReportAmbos, {QStringLiteral("ppLabel90"), QStringLiteral("ppLabel91"),
                                      QStringLiteral("ppLabel230"), QStringLiteral("ppLabel94"),
                                      QStringLiteral("ppLabel96"), QStringLiteral("ppLabel98"),
                                      QStringLiteral("ppLabelNomeMaterial3")});
}

void TF_Rel_Estoque_Novo::ppHeaderBand4BeforePrint(Component &)
{
    // The family layouts show the same seven filters as the material ones, including address and
    // material.
    PreencherFiltros(*ppReportMinFamilia, {QStringLiteral("ppLabel118"), QStringLiteral("ppLabel119"),
                                           QStringLiteral("ppLabel233"), QStringLiteral("ppLabel122"),
                                           QStringLiteral("ppLabel124"), QStringLiteral("ppLabel126"),
                                           QStringLiteral("ppLabelNomeMaterial4")});
}

void TF_Rel_Estoque_Novo::ppHeaderBand5BeforePrint(Component &)
{
    PreencherFiltros(*ppReportMaxFamilia, {QStringLiteral("ppLabel152"), QStringLiteral("ppLabel153"),
                                           QStringLiteral("ppLabel236"), QStringLiteral("ppLabel156"),
                                           QStringLiteral("ppLabel158"), QStringLiteral("ppLabel160"),
                                           QStringLiteral("ppLabelNomeMaterial5")});
}

void TF_Rel_Estoque_Novo::ppHeaderBand6BeforePrint(Component &)
{
    PreencherFiltros(*ppReportAmbosFamilia, {QStringLiteral("ppLabel186"), QStringLiteral("ppLabel187"),
                                             QStringLiteral("ppLabel238"), QStringLiteral("ppLabel190"),
                                             QStringLiteral("ppLabel192"), QStringLiteral("ppLabel194"),
                                             QStringLiteral("ppLabelNomeMaterial6")});
}

void TF_Rel_Estoque_Novo::ppDBText85Print(Component &Sender)
{
    // The report is passed along with the sender because the current value is read from the
    // report, and each layout has its own. Passing another layout here would take the sign from
    // the wrong data.
    CorDiferenca(*ppReportMin, Sender);
}

void TF_Rel_Estoque_Novo::ppDBText86Print(Component &Sender)
{
    CorDiferenca(*ppReportAmbos, Sender);
}

void TF_Rel_Estoque_Novo::ppDBText82Print(Component &Sender)
{
    CorDiferenca(*ppReportMinFamilia, Sender);
}

void TF_Rel_Estoque_Novo::ppDBText87Print(Component &Sender)
{
    // Last of the four difference handlers; like the others it only supplies its layout, so a
    // change of the colour rule belongs in CorDiferenca.
    CorDiferenca(*ppReportAmbosFamilia, Sender);
}
