/*
 * Lists the recorded accounting inconsistencies in a grid and prints them from a report template,
 * with Q_Inconsistencia feeding both. The constructor sets up columns, query text and report, then
 * loads the rows and prepares the company and period texts. On printing, the document is generated
 * from the template, and RelatorioBeforePrint puts those two texts into its labels. To reload the
 * rows, close the query and call AbrirInconsistencias again.
 */
#include "forms/U_ProcessarContabilizacaoInconsistencia.h"

#include <QBoxLayout>
#include <QHeaderView>

#include "data/U_VORNE.h"
#include "platform/core/format.h"
#include "platform/report_engine/generator.h"
#include "platform/report_engine/output.h"
#include "platform/report_engine/template_loader.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/guarded.h"
#include "platform/widgets/toolbar.h"

// The report template is compiled in as a resource of this unit.
static void registrarRelatorioInconsistencia()
{
    // The macro declares a function where it is used, so this wrapper must stay outside any
    // namespace or the name would not link. It has to run before loadTemplate reads the
    // ":/reports" path.
    Q_INIT_RESOURCE(inconsistencia);
}

// The constructor does not set this pointer. TF_Erro assigns it after creating the window and
// clears it before the deferred deletion, provided it still points to that window.
TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

struct Coluna {
    const char *campo;
    const char *titulo;
    int largura; // 0: the rest of the grid
    Qt::Alignment alinhamento;
};

// One table drives both the grid's columns and the order of the cells in each row, so the two
// cannot drift apart. DESCRICAO must stay last, because the grid stretches its last section.
const Coluna kColunas[] = {
    {"CODIGO_EMPRESA", "Empresa", 76, Qt::AlignRight | Qt::AlignVCenter},
    {"DATA", "Data", 74, Qt::AlignLeft | Qt::AlignVCenter},
    {"CHAVE", "Chave", 69, Qt::AlignRight | Qt::AlignVCenter},
    {"ESPECIE", "Espécie", 126, Qt::AlignLeft | Qt::AlignVCenter},
    {"DOCUMENTO", "Documento", 146, Qt::AlignLeft | Qt::AlignVCenter},
    {"DESCRICAO", "Descrição", 0, Qt::AlignLeft | Qt::AlignVCenter},
};

} // namespace

// cxGrid1DBTableView1 is built from cxGrid1, and Q_Relatorio from Q_Inconsistencia, so each source
// must be declared before the member that uses it.
TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget *parent)
    : TF_Single_Form5(parent),
      ToolButton1(nullptr),
      B_Imprime(new vorne::ui::ToolButton(QStringLiteral("&Imprime"), Panel_ToolBar->ToolBar1)),
      cxGrid1(new vorne::ui::DataGrid(clientArea())),
      cxGrid1DBTableView1(cxGrid1),
      Q_Inconsistencia(QStringLiteral("Data_Base")),
      Q_Relatorio(Q_Inconsistencia)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(885, 560);

    // B_Sair, the divider, the bar's separator panel, then B_Imprime at 74.
    auto *barra = qobject_cast<QBoxLayout *>(Panel_ToolBar->ToolBar1->layout());
    ToolButton1 = new QWidget(Panel_ToolBar->ToolBar1);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setFixedSize(8, 26);
    // The cast gives null when the bar's layout is not a box layout, and the divider is then
    // appended at the end. If B_Sair is not in the layout, indexOf returns -1 and the divider goes
    // to position 0.
    if (barra)
        barra->insertWidget(barra->indexOf(B_Sair) + 1, ToolButton1);
    else
        Panel_ToolBar->ToolBar1->addWidget(ToolButton1);
    B_Imprime->setObjectName(QStringLiteral("B_Imprime"));
    B_Imprime->setHint(QStringLiteral("Imprimir o relatório"));
    EstiloBotaoBarra(B_Imprime, QSize(65, 26));
    Panel_ToolBar->ToolBar1->addWidget(B_Imprime);

    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    QList<vorne::ui::GridColumn> colunas;
    for (const Coluna &c : kColunas) {
        vorne::ui::GridColumn coluna;
        coluna.caption = QString::fromUtf8(c.titulo);
        // The 300 is only a starting width for the description. The other five columns take 76 +
        // 74 + 69 + 126 + 146 = 491, so at the initial window width of 885 stretching leaves it at
        // most 394.
        coluna.width = c.largura > 0 ? c.largura : 300;
        coluna.alignment = c.alinhamento;
        coluna.headerAlignment = Qt::AlignCenter;
        colunas << coluna;
    }
    cxGrid1->setColumns(colunas);
    // The description takes what the other columns leave.
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxGrid1);

    // The grid's DESCRICAO column reads the alias defined here, which holds the first 250
    // characters of descricao_erro; longer text is cut.
    Q_Inconsistencia.setText(QStringList{
        QStringLiteral("select i.*,"),
        QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
        QStringLiteral("  from vorne_fis.inconsistencia_contabilizacao i"),
        QStringLiteral("order by i.data,"),
        QStringLiteral("         i.especie"),
        QStringLiteral(" "),
    });

    registrarRelatorioInconsistencia();
    Relatorio = vorne::report::loadTemplate(QStringLiteral(":/reports/Relatorio_Inconsistencia.json"));
    // The report is given the address of a member, so Q_Relatorio must stay alive for as long as
    // the report uses it.
    Relatorio->setDataPipeline(&Q_Relatorio);
    Relatorio->setHandler(QStringLiteral("RelatorioBeforePrint"),
                          [this](vorne::report::Component &) { RelatorioBeforePrint(this); });

    vorne::ui::connectGuarded(B_Imprime, &QToolButton::clicked, this,
                              [this] { B_ImprimeClick(B_Imprime); });

    // The query opens while the window is built; its failure is the creation's.
    AbrirInconsistencias();
    // The base's creation handler already ran in its constructor.
    vorne::ui::runGuarded([this] { FormCreate(this); });
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() = default;

// Opens the query and copies its rows into the grid. The constructor calls this outside
// runGuarded, so a failure reaches whoever creates the window; TF_Erro then has no window to
// dispose of. TF_Erro also calls it after closing the query, to read the rows again.
void TF_ProcessarContabilizacaoInconsistencia::AbrirInconsistencias()
{
    Q_Inconsistencia.open();
    // Field positions are looked up once, before the row loop, instead of by name for each cell.
    QList<int> indices;
    for (const Coluna &c : kColunas)
        indices << Q_Inconsistencia.fieldIndex(QString::fromLatin1(c.campo));
    QList<QVariantList> linhas;
    linhas.reserve(Q_Inconsistencia.recordCount());
    for (int r = 0; r < Q_Inconsistencia.recordCount(); ++r) {
        QVariantList linha;
        // A negative index means the result has no such field. Its cell gets an empty value, so
        // the cells after it keep their columns.
        for (int i : indices)
            linha << (i >= 0 ? Q_Inconsistencia.valueAt(r, i) : QVariant());
        linhas << linha;
    }
    // With no records the grid gets an empty list and the footer reads "Total:0". With 1234
    // records it reads "Total:1.234" where the regional separator is a point.
    cxGrid1->setRows(linhas);
    // "Total:,0": the text, then the count with the regional thousands separator.
    cxGrid1->setFooterText(0, QStringLiteral("Total:")
                                  + vorne::formatFloat(QStringLiteral("#,0"), Q_Inconsistencia.recordCount()));
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject *Sender)
{
    Q_UNUSED(Sender);
    sEmpresaContabil = U_VORNE::NomeEmpresa(U_VORNE::EmpresaAtual().toDouble());
    // Two reads of the server's clock, as two dates of the period.
    const QString inicio = vorne::dateToStr(U_VORNE::DataHoraServidor().date());
    const QString fim = vorne::dateToStr(U_VORNE::DataHoraServidor().date());
    // Both halves show the same day unless the server's clock passes midnight between the two
    // reads.
    sPeriodoContabil = inicio + QStringLiteral(" a ") + fim;
}

void TF_ProcessarContabilizacaoInconsistencia::formShow()
{
    TF_Single_Form5::formShow();
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Each click generates a new document. The query is not reopened here, and the shared pointer
    // keeps the document alive until printWithDialog returns.
    const std::shared_ptr<vorne::report::ReportDocument> documento = vorne::report::generateReport(*Relatorio);
    vorne::report::printWithDialog(*documento, this);
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Labels are found by name and type, so renaming either one in the template requires the same
    // change here.
    Relatorio->component<vorne::report::Label>(QStringLiteral("pplbEmpresa")).setCaption(sEmpresaContabil);
    Relatorio->component<vorne::report::Label>(QStringLiteral("pplbPeriodo")).setCaption(sPeriodoContabil);
}
