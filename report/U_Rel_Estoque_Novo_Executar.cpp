// TF_Rel_Estoque_Novo: the run that both report buttons start.

#include "report/U_Rel_Estoque_Novo.h"
#include "report/U_Rel_Estoque_Novo_p.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include "data/U_VORNE.h"
#include "forms/f_preview.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/report_engine/output.h"
#include "platform/report_engine/report.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/numberedit.h"
#include "platform/widgets/radiogroup.h"
#include "platform/widgets/toolbar.h"
#include "report/ParametrosRelatorio.h"
#include "report/U_Sugestao_Compra.h"
#include "forms/f_preview_extras.h"

using namespace U_Rel_Estoque_Novo_p;

using vorne::report::Report;

// Collects the filters from the window, turns them into an opened query with a matching layout,
// and sends the result to the preview or the printer. Imprime first calls PrepararRelatorio, which
// checks the input, takes a ParametrosRelatorio from ParametrosDaJanela, and uses it to choose the
// path, complete the statement and bind its values. ParametrosDaJanela leaves dataBase to the run
// and takes ignoraZero from the member Ignora_Zero, so that member must be set first. A month text
// that is no integer fails here as it does in the run.
ParametrosRelatorio TF_Rel_Estoque_Novo::ParametrosDaJanela() const
{
    using P = ParametrosRelatorio;
    P p;
    p.tipo = rbMinimo->isChecked() ? P::Tipo::Minimo : rbMaximo->isChecked() ? P::Tipo::Maximo : P::Tipo::Ambos;
    p.empresa = Edit5->value();
    p.almoxarifado = Edit1->value();
    p.endereco = edtEndereco->value();
    p.familia = Edit2->value();
    p.grupo = Edit3->value();
    p.identificacao = Edit4->value();
    p.material = edtMaterial->value();
    p.meses = vorne::strToInt(ComboBox1->currentText());
    p.x = Check_X->isChecked();
    p.y = Check_Y->isChecked();
    p.z = Check_Z->isChecked();
    p.bloqueados = !CbMateriaisAtivos->isChecked();
    p.ignoraZero = Ignora_Zero;
    p.duracao = RDuracao->itemIndex() == 1 ? P::Duracao::Meses : P::Duracao::Dias;
    p.ordem = rgOrdenacao->itemIndex() == 0 ? P::Ordem::Codigo : P::Ordem::Nome;
    p.quebraAlmoxarifado = cbAlmoxarifado->isChecked();
    p.quebraFamiliaGrupo = cbFamiliaGrupo->isChecked();
    p.dataFinal = RelogioLocal().date();
    return p;
}

TF_Rel_Estoque_Novo::Execucao TF_Rel_Estoque_Novo::PrepararRelatorio()
{
    using vorne::report::Band;
    using vorne::report::Label;

    // 1. Month count (a text that is no integer ends the run here, before any change).
    meses = vorne::strToInt(ComboBox1->currentText());

    // 2. Period captions of all six layouts.
    const QString periodo = QString::number(meses)
                            + (meses > 1 ? QStringLiteral(" Meses ") : QStringLiteral(" Mês "));
    // The plural starts at 2: a count of 1 gives "1 Mês " and 3 gives "3 Meses ". All six are set
    // because the kind and path are not yet chosen.
    ppReportMin->component<Label>(QStringLiteral("ppLabel62")).setCaption(periodo);
    ppReportMax->component<Label>(QStringLiteral("ppLabel63")).setCaption(periodo);
    ppReportAmbos->component<Label>(QStringLiteral("ppLabel56")).setCaption(periodo);
    ppReportMinFamilia->component<Label>(QStringLiteral("ppLabel115")).setCaption(periodo);
    ppReportMaxFamilia->component<Label>(QStringLiteral("ppLabel149")).setCaption(periodo);
    ppReportAmbosFamilia->component<Label>(QStringLiteral("ppLabel182")).setCaption(periodo);

    // 3.
    Ignora_Zero = cbMinimo0->isChecked();

    // 4. At least one XYZ class.
    if (!Check_X->isChecked() && !Check_Y->isChecked() && !Check_Z->isChecked()) {
        vorne::ui::showError(QStringLiteral("Você deve ao menos marcar uma das opções !"));
        // Nothing below may run after this call. The captions, meses and Ignora_Zero have already
        // changed by now, but no query has been touched.
        vorne::abortSilently();
    }

    // 5. Company rights.
    if (Edit5->value() != 0 && !EmpresaPermitida(Edit5->value())) {
        // A company value of 0 skips the rights check, so EmpresaPermitida is asked only about a
        // nonzero code.
        vorne::ui::showError(QStringLiteral("Você não possui direitos para a Empresa Digitada !"));
        vorne::abortSilently();
    }

    // Must stay after step 3: the parameters take Ignora_Zero from the member, and an earlier call
    // would carry the value of the previous run.
    ParametrosRelatorio parametros = ParametrosDaJanela();

    // 6. Path.
    const bool familia = parametros.porFamilia();
    vorne::db::Query &q = familia ? Q_Relatorio_Familia : Q_Relatorio;

    // 7. Statement text of this run, from the design-time text kept when the window was shown.
    q.setText(familia ? SQL_Familia : SQL);
    // The order goes into the statement as text, not as a bound value, and only on the material
    // path.
    if (!familia)
        U_VORNE::SubstituirNoSQL(q, QStringLiteral(":ORDEM"), parametros.substituicaoOrdem());
    // The substitution uses up the marker, which is why the text is set afresh above; otherwise
    // the filter of one run would remain in the next.
    U_VORNE::SubstituirNoSQL(q, QStringLiteral("/*FILTRO*/"), parametros.filtro());
    Report *layout = nullptr;
    switch (parametros.tipo) {
    case ParametrosRelatorio::Tipo::Minimo:
        layout = familia ? ppReportMinFamilia.get() : ppReportMin.get();
        break;
    case ParametrosRelatorio::Tipo::Maximo:
        layout = familia ? ppReportMaxFamilia.get() : ppReportMax.get();
        break;
    case ParametrosRelatorio::Tipo::Ambos:
        layout = familia ? ppReportAmbosFamilia.get() : ppReportAmbos.get();
        break;
    }

    // 8. Parameters; the server's clock is asked here.
    q.close();
    // ParametrosDaJanela fills dataFinal from the local clock, but dataBase comes from the server.
    // It has to be set before bind, which hands the values to the query.
    parametros.dataBase = U_VORNE::DataHoraServidor().date();
    parametros.bind(q);

    // 9.
    q.open();

    // 10. Group bands of the material layouts follow the break boxes; the groups keep
    // breaking either way.
    if (!familia) {
        // Only the visibility of the bands changes. All three material layouts are set, whichever
        // one this run uses, so none keeps the state of an earlier run.
        const bool almox = cbAlmoxarifado->isChecked();
        const bool famGrupo = cbFamiliaGrupo->isChecked();
        const struct {
            Report *relatorio;
            const char *almoxCab, *almoxRod, *famCab, *famRod;
        } bandas[] = {
            {ppReportMin.get(), "ppGroupHeaderBand2", "ppGroupFooterBand2", "ppGroupHeaderBand4", "ppGroupFooterBand4"},
            {ppReportMax.get(), "ppGroupHeaderBand1", "ppGroupFooterBand1", "ppGroupHeaderBand3", "ppGroupFooterBand3"},
            {ppReportAmbos.get(), "ppGroupHeaderBand5", "ppGroupFooterBand5", "ppGroupHeaderBand6", "ppGroupFooterBand6"},
        };
        for (const auto &b : bandas) {
            b.relatorio->component<Band>(QLatin1String(b.almoxCab)).setVisible(almox);
            b.relatorio->component<Band>(QLatin1String(b.almoxRod)).setVisible(almox);
            b.relatorio->component<Band>(QLatin1String(b.famCab)).setVisible(famGrupo);
            b.relatorio->component<Band>(QLatin1String(b.famRod)).setVisible(famGrupo);
        }
    }

    // Applied to every layout with the box on or off, so a column shown by one run is hidden again
    // by the next when the box is cleared.
    for (const auto &coluna : SugestaoCompra)
        coluna->Aplicar(cbSugestaoCompra->isChecked());
    return {*layout, q};
}

void TF_Rel_Estoque_Novo::Imprime(QObject *Sender)
{
    // Execucao holds references, so the layout and query can still be changed through this const
    // object. Both belong to the window and outlive the run.
    const Execucao execucao = PrepararRelatorio();
    Report *layout = &execucao.Layout;
    vorne::db::Query &q = execucao.Consulta;

    // 11. Output.
    if (Sender == static_cast<QObject *>(B_Visualiza)) {
        layout->setDeviceType(vorne::report::DeviceType::Screen);
        // The preview goes and the query closes however the preview ends.
        struct Liberar {
            // Declared before the preview is created, so its destructor also runs when Execute
            // throws. It deletes the preview before closing the query behind the layout, and
            // clears the global pointer so that it does not dangle.
            vorne::db::Query &consulta;
            ~Liberar()
            {
                delete F_Preview;
                F_Preview = nullptr;
                consulta.close();
            }
        } liberar{q};
        // The window is the Qt parent, but the preview is deleted at the end of this block; Qt
        // then removes it from its parent, so it is not deleted twice.
        F_Preview = new TF_Preview(this);
        F_Preview->Extras->SugestaoCompra = cbSugestaoCompra->isChecked();
        F_Preview->Execute(layout);
    } else {
        layout->setDeviceType(vorne::report::DeviceType::Printer);
        vorne::report::printReport(*layout, this);
    }
}
