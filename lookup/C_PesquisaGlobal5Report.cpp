/*
 * Runs a lookup described by parametrosPesquisa, which the caller fills before each Open, and
 * returns the chosen values as texts. Open starts the query once to learn its columns,
 * VincularColunas ties them to the grid's fixed positions, and FormShow then runs the first real
 * search. Each search rebuilds the statement from the parameters and adds the column condition and
 * the active/inactive condition. With multiple selection the marks live in the query's SEL field,
 * where Resultado collects them. When Open ends, the parameters are reset and the query is closed.
 */
#include "lookup/C_PesquisaGlobal5Report.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "lookup/QueryGridSource.h"
#include "platform/core/exception.h"
#include "platform/data_access/query.h"
#include "platform/widgets/application.h"
#include "platform/widgets/contextmenu.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/guarded.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/toolbar.h"
#include "platform/widgets/waitcursor.h"

using vorne::ui::connectGuarded;

TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report = nullptr;

namespace {

// The grid's designed positions: SEL, nine data columns, the situation.
constexpr int PosicaoSel = 0;
constexpr int PosicoesDados = 9;
// Also the highest valid index of the column list, so the column check in VincularColunas depends
// on it.
constexpr int PosicaoAtivo = 10;

// Gives a fresh set of 11 columns, indexes 0 to 10, not yet tied to any field. VincularColunas
// starts from it on each lookup, so no binding or title of the previous statement is left behind.
QList<vorne::ui::GridColumn> colunasProjetadas()
{
    QList<vorne::ui::GridColumn> colunas;
    vorne::ui::GridColumn sel;
    sel.checkBox = true;
    sel.editable = true;
    sel.width = 41;
    sel.alignment = Qt::AlignCenter;
    sel.headerAlignment = Qt::AlignCenter;
    colunas.append(sel);
    for (int i = 1; i <= PosicoesDados; ++i) {
        vorne::ui::GridColumn dado;
        dado.headerAlignment = Qt::AlignCenter;
        dado.visible = false;
        colunas.append(dado);
    }
    vorne::ui::GridColumn ativo;
    ativo.visible = false; // only for colouring
    colunas.append(ativo);
    return colunas;
}

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget *parent)
    : TF_PesquisaPalavra(U_Pesquisa::OperadoresPesquisa5(), parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    setFixedSize(526, 380);
    // Both names point to the same grid, so what the base class does to DBGrid1 happens to
    // cxGrid1.
    cxGrid1 = DBGrid1;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setShowIndicator(false); // a table view without the data grid's indicator

    B_Localiza = CriarBotaoLocalizar();
    PosicaoInicial(QPoint(209, 128));
    Localizar1->setText(QStringLiteral("Localizar"));

    pnlAtivo = new QWidget(Panel1);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    auto *situacao = new QHBoxLayout(pnlAtivo);
    situacao->setContentsMargins(0, 0, 0, 0);
    situacao->addWidget(chkAtivos);
    situacao->addWidget(chkInativos);
    situacao->addStretch(1);

    // Left: the search fields with the situation panel under them; right: the case buttons.
    auto *painel = new QHBoxLayout(Panel1);
    painel->setContentsMargins(6, 4, 6, 4);
    auto *esquerda = new QVBoxLayout();
    auto *campos = new QHBoxLayout();
    campos->addWidget(ComboBox1);
    campos->addWidget(ComboBox2);
    campos->addWidget(Word_Search, 1);
    esquerda->addLayout(campos);
    esquerda->addWidget(pnlAtivo);
    painel->addLayout(esquerda, 1);
    auto *caixa = new QVBoxLayout();
    caixa->setSpacing(0);
    caixa->addWidget(RadioMaiuscula);
    caixa->addWidget(RadioMinuscula);
    caixa->addWidget(RadioIdentico);
    painel->addLayout(caixa);
    ComboBox1->setMinimumWidth(120);
    ComboBox2->setMinimumWidth(90);

    pnlMultiplasSelecao = new QWidget(clientArea());
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    auto *marcas = new QHBoxLayout(pnlMultiplasSelecao);
    marcas->setContentsMargins(4, 2, 4, 2);
    auto botaoMarca = [this, marcas](const char *nome, const QString &simbolo, const QString &dica) {
        auto *b = new vorne::ui::ToolButton(simbolo, pnlMultiplasSelecao);
        b->setObjectName(QLatin1String(nome));
        b->setHint(dica);
        b->setFixedSize(28, 24);
        marcas->addWidget(b);
        return b;
    };
    b_SelecionarTodos = botaoMarca("b_SelecionarTodos", QStringLiteral("☑"), QStringLiteral("Selecionar Todos"));
    b_DesmarcarTodos = botaoMarca("b_DesmarcarTodos", QStringLiteral("☐"), QStringLiteral("Desmarcar Todos"));
    b_InverterSelecao = botaoMarca("b_InverterSelecao", QStringLiteral("⇄"), QStringLiteral("Inverter Seleção"));
    marcas->addStretch(1);

    // Added after the search panel and the grid have been stacked, which puts the marking buttons
    // last in that layout.
    EmpilharPainelEGrade()->addWidget(pnlMultiplasSelecao);
    EncadearTabulacao({ComboBox1, ComboBox2, Word_Search, chkAtivos, chkInativos, RadioMaiuscula, cxGrid1});

    cxGrid1->setColumns(colunasProjetadas());
    // The selected row in white on dark blue; inactive rows in red.
    cxGrid1->setSelectionColors(Qt::white, QColor(10, 36, 106));
    // Black is set first and red replaces it only while the situation panel is in use; any text
    // other than "1" in the situation position counts as inactive.
    cxGrid1->gridModel()->setCellStyleHook([this](int row, int, vorne::ui::CellStyle &style) {
        style.textColor = Qt::black;
        if (!pnlAtivo->isHidden()
            && vorne::ui::cellText(cxGrid1->gridModel()->value(row, PosicaoAtivo)) != QLatin1String("1"))
            style.textColor = Qt::red;
    });

    // Enter searches in the search text only; elsewhere it accepts.
    PopupMenu2->detachFrom(Panel1);
    PopupMenu2->attachTo(Word_Search);

    connectGuarded(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });
    connectGuarded(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(); });
    connectGuarded(chkAtivos, &QCheckBox::clicked, this, [this] { B_LocalizaClick(); });
    connectGuarded(chkInativos, &QCheckBox::clicked, this, [this] { B_LocalizaClick(); });
    // A double click has its own handler here, because with multiple selection the row must be
    // marked before the dialog is accepted.
    connectGuarded(cxGrid1, &QAbstractItemView::doubleClicked, this,
                   [this] { cxGrid1DBTableView1DblClick(); });
    connectGuarded(b_SelecionarTodos, &QToolButton::clicked, this, [this] { b_SelecionarTodosClick(); });
    connectGuarded(b_DesmarcarTodos, &QToolButton::clicked, this, [this] { b_DesmarcarTodosClick(); });
    connectGuarded(b_InverterSelecao, &QToolButton::clicked, this, [this] { b_InverterSelecaoClick(); });

    LimparParametros();
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() = default;

void TF_PesquisaGlobal5Report::LimparParametros() { parametrosPesquisa = TParametrosPesquisa(); }

// Starts again from the caller's Sql each time, so conditions added by an earlier search are
// dropped. It also opens the query, which Open needs in order to read the field names.
void TF_PesquisaGlobal5Report::PrepararConsulta()
{
    Query->close();
    AbrirCom(U_Pesquisa::EnvolverSql(QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql,
                                     QStringLiteral(") T ")));
}

std::optional<QStringList> TF_PesquisaGlobal5Report::Open()
{
    // The parameters serve one call, and the query is open only while the dialog is shown,
    // however Open ends.
    struct Encerrar {
        TF_PesquisaGlobal5Report *f;
        ~Encerrar()
        {
            f->LimparParametros();
            f->FecharQuery();
        }
    } encerrar{this};

    // Stays empty on a cancel and on a failure caught by runGuarded. An accepted dialog with
    // several rows and none marked gives an empty list instead, so callers can tell the two apart.
    std::optional<QStringList> resultado;
    // Failures of Open's own steps end the lookup with what was built so far; they are
    // reported like any failure of a window, so a broken statement does not pass for a
    // cancelled lookup.
    vorne::ui::runGuarded([&] {
        TParametrosPesquisa &p = parametrosPesquisa;
        const bool multipla = p.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multipla);
        // The check-box position exists in both modes and is merely hidden when one row is to be
        // chosen.
        cxGrid1->setColumnHidden(PosicaoSel, !multipla);

        // A caller that names no situation column gets ATIVO when the statement mentions it in any
        // letter case. This has to be settled first, since the panel, the column binding and each
        // search depend on the name.
        if (p.nomeCampoAtivo.isEmpty() && U_Pesquisa::MaiusculasAscii(p.Sql).contains(QLatin1String("ATIVO")))
            p.nomeCampoAtivo = QStringLiteral("ATIVO");
        pnlAtivo->setVisible(!p.nomeCampoAtivo.isEmpty());

        PrepararConsulta();
        MostrarPesquisa(true, B_Localiza);
        // Needs the open query for its field names, and must come before the selections below
        // because it fills the column list.
        VincularColunas();

        // By now SEL and the situation column are gone from the list, so DefaultField counts what
        // remains: with SEL, Código, Nome, ATIVO a value of 2 selects Nome. A text that is not a
        // number converts to 0 and asks for index -1.
        Selecionar(ComboBox1, p.DefaultField.toInt() - 1);
        Selecionar(ComboBox2, p.DefaultOperator.toInt() - 1);
        m_tag = 1;

        if (showModal() != vorne::ui::ModalResult::Ok)
            return;
        resultado = Resultado();
    });
    return resultado;
}

// Places query field i at grid position i with multiple selection, where SEL must be the first
// column, and at i + 1 otherwise, as position 0 is kept for the check box. The situation column is
// expected last, so that it falls just behind the visible data columns.
void TF_PesquisaGlobal5Report::VincularColunas()
{
    const TParametrosPesquisa &p = parametrosPesquisa;
    const bool multipla = p.utilizaMultiplasSelecao;
    const QStringList nomes = Query->fieldNames();
    // Each data column needs a position of its own; more would be silently cut off.
    int dados = int(nomes.size());
    for (const QString &nome : nomes) {
        // The field name is upper-cased but nomeCampoAtivo is used as given, so a caller has to
        // pass it in upper case for the two to match.
        const QString n = U_Pesquisa::MaiusculasAscii(nome);
        if ((!p.nomeCampoAtivo.isEmpty() && n == p.nomeCampoAtivo) || (multipla && n == QLatin1String("SEL")))
            --dados;
    }
    // The highest field index that still has a position. With multiple selection that is 10, for
    // SEL, nine data columns and the situation; otherwise 9, as field 9 lands at position 10.
    // Beyond it, the binding loop would index past the end of the list.
    const int ultima = multipla ? PosicaoAtivo : PosicaoAtivo - 1;
    if (nomes.size() > ultima + 1 || dados > PosicoesDados)
        throw vorne::Exception(
            QStringLiteral("A pesquisa tem %1 colunas; esta tela mostra no máximo %2 colunas de dados%3%4.")
                .arg(nomes.size())
                .arg(PosicoesDados)
                .arg(multipla ? QStringLiteral(", além da coluna SEL") : QString())
                .arg(p.nomeCampoAtivo.isEmpty() ? QString()
                                                : QStringLiteral(" e da coluna ") + p.nomeCampoAtivo));

    ComboBox1->clear();
    ComboBox1->addItems(nomes);
    QList<vorne::ui::GridColumn> colunas = colunasProjetadas();
    // Both indexes outlive this call and belong to the current statement; -1 means that the column
    // is absent.
    m_colunaSel = -1;
    m_colunaAtivo = -1;
    for (int i = 0; i < nomes.size(); ++i) {
        const QString nome = U_Pesquisa::MaiusculasAscii(nomes.at(i));
        if (nome == p.nomeCampoAtivo)
            m_colunaAtivo = i;
        const int posicao = multipla ? i : i + 1;
        if (multipla && nome == QLatin1String("SEL"))
            m_colunaSel = i;
        colunas[posicao].field = i;
        colunas[posicao].caption = nomes.at(i);
    }
    // Without a matching field the index is -1, which leaves the position tied to no column.
    if (!p.nomeCampoAtivo.isEmpty()) {
        // The situation position follows the situation column, for colouring only.
        colunas[PosicaoAtivo].field = m_colunaAtivo;
        colunas[PosicaoAtivo].caption = p.nomeCampoAtivo;
    }
    // Nothing has been removed from the list yet, so the field index is still the item index.
    if (m_colunaAtivo >= 0)
        ComboBox1->removeItem(m_colunaAtivo);
    // SEL is still counted here, hence the n - 1 below. SEL, Código, Nome, ATIVO gives n = 3 and
    // shows positions 1 and 2; Código, Nome, ATIVO without marking gives n = 2 and shows the same
    // two.
    const int n = ComboBox1->count();
    for (int posicao = 1; posicao <= PosicoesDados; ++posicao)
        colunas[posicao].visible = multipla ? posicao <= n - 1 : posicao <= n;
    colunas[PosicaoSel].visible = multipla;
    if (multipla)
        colunas[PosicaoSel].caption.clear();
    cxGrid1->setColumns(colunas);
    cxGrid1->refreshRows();
    cxGrid1->setWordWrap(false);
    // With multiple selection n includes SEL, so the columns are stretched for up to two data
    // columns there and up to three otherwise.
    if (n <= 3) {
        cxGrid1->fitColumnsToView(true);
        // The check-box column keeps its width; the data columns share the rest.
        cxGrid1->horizontalHeader()->setSectionResizeMode(PosicaoSel, QHeaderView::Fixed);
        cxGrid1->setColumnWidth(PosicaoSel, 41);
    } else {
        cxGrid1->sizeColumnsToContents();
        // Keeps the first data column at least 50 pixels wide when its contents are very short.
        cxGrid1->setColumnWidth(1, qMax(cxGrid1->columnWidth(1), 50));
    }
    // Removed last, because the visible range above counts it, and found by its text, because
    // removing the situation column may have shifted the items.
    if (m_colunaSel >= 0)
        ComboBox1->removeItem(ComboBox1->findText(nomes.at(m_colunaSel), Qt::MatchExactly));
}

// Turns the accepted state into texts: one per marked row in query order, or a single one without
// multiple selection. ResultField 1 means the first data column in both modes, since SEL takes up
// index 0 in the one and 1 is subtracted in the other.
std::optional<QStringList> TF_PesquisaGlobal5Report::Resultado()
{
    const TParametrosPesquisa &p = parametrosPesquisa;
    QStringList lista;
    // A null becomes an empty text instead of being left out, so each chosen row keeps its entry.
    auto texto = [](const QVariant &v) { return v.isNull() ? QString() : vorne::ui::cellText(v); };
    const int linhas = Query->isOpen() ? Query->recordCount() : 0;
    if (p.utilizaMultiplasSelecao) {
        // SEL takes position 0, so ResultField counts from there.
        const int coluna = p.ResultField.toInt();
        auto valor = [&](int linha) {
            return coluna >= 0 && coluna < Query->fieldCount() ? Query->valueAt(linha, coluna) : QVariant();
        };
        // A single row is the answer even when it is not marked, which lets B_LocalizaClick accept
        // a lone match without setting SEL.
        if (linhas == 1) {
            lista << texto(valor(0));
        } else {
            for (int linha = 0; linha < linhas; ++linha) {
                // A statement without a SEL column gives null for each row, so nothing counts as
                // marked.
                const QVariant sel = m_colunaSel >= 0 ? Query->valueAt(linha, m_colunaSel) : QVariant();
                if (!sel.isNull() && vorne::ui::cellText(sel) == QLatin1String("1"))
                    lista << texto(valor(linha));
            }
        }
    } else {
        lista << texto(ValorAtual(p.ResultField.toInt() - 1));
    }
    return lista;
}

void TF_PesquisaGlobal5Report::MostrarQuery()
{
    // The positions keep their binding; only the rows are read again.
    cxGrid1->refreshRows();
}

void TF_PesquisaGlobal5Report::formShow() { FormShow(); }

void TF_PesquisaGlobal5Report::FormShow()
{
    if (m_tag == 1) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        cxGrid1->setFocus();
    }
    // Back to "Ativos" only, without a search for each box: one search follows.
    chkInativos->setChecked(false);
    // The searches are connected to clicked, which setChecked does not emit.
    chkAtivos->setChecked(true);
    // While this is set, a first search that finds one row does not close the dialog before the
    // user has seen it.
    m_mostrando = true;
    struct Fim {
        bool &b;
        // Cleared even if the search throws; left set, it would stop later searches from accepting
        // a single match.
        ~Fim() { b = false; }
    } fim{m_mostrando};
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::Word_SearchChange()
{
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5Report::B_LocalizaClick()
{
    // isHidden reads the panel's own flag, which is already right while the dialog is still being
    // shown.
    const bool situacao = !pnlAtivo->isHidden();
    if (situacao && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        vorne::ui::showInformation(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        // Leaves before the query is touched, so the rows of the previous search stay in the grid.
        return;
    }
    {
        vorne::ui::WaitCursor ampulheta;
        // Resets the text to the wrapped statement; otherwise the situation condition of the last
        // search would remain and a second one be added to it.
        PrepararConsulta();
        QStringList entradas = Query->text();
        U_Pesquisa::TrocarRegiaoPesquisa(entradas, LinhaPesquisaAtual());
        // These lines go at the end and begin with AND, so they rely on the search line before
        // them being a condition. With only chkAtivos checked and the column ATIVO, the addition
        // is " AND ATIVO = 1 "; with both boxes checked it is an empty line and no row is filtered
        // out.
        if (situacao) {
            const QString &campo = parametrosPesquisa.nomeCampoAtivo;
            if (chkAtivos->isChecked() && !chkInativos->isChecked())
                entradas.append(QStringLiteral(" AND ") + campo + QStringLiteral(" = 1 "));
            else if (chkInativos->isChecked() && !chkAtivos->isChecked())
                entradas.append(QStringLiteral(" AND ") + campo + QStringLiteral(" = 0 "));
            else
                entradas.append(QString());
        }
        AbrirCom(entradas);
    }
    // One match is the answer, except while the dialog is being shown.
    if (Query->recordCount() == 1 && !m_mostrando)
        B_OKClick();
}

// With multiple selection the clicked row joins the rows already marked and does not replace them.
// An empty list is ignored, so a double click there cannot accept the dialog.
void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick()
{
    if (!Query->isOpen() || Query->isEmpty())
        return;
    // Written as "1", the text Resultado looks for, and before B_OKClick so that the mark is there
    // when the rows are collected.
    if (parametrosPesquisa.utilizaMultiplasSelecao && m_colunaSel >= 0 && cxGrid1->currentRow() >= 0)
        Query->setValueAt(cxGrid1->currentRow(), m_colunaSel, QStringLiteral("1"));
    B_OKClick();
}

// Names the grid position, not the query field. The marks must reach the SEL field tied to that
// position, as Resultado reads them from the query.
void TF_PesquisaGlobal5Report::b_SelecionarTodosClick()
{
    cxGrid1->markAll(PosicaoSel, vorne::ui::MarkAll::Check);
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick()
{
    cxGrid1->markAll(PosicaoSel, vorne::ui::MarkAll::Uncheck);
}

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick()
{
    cxGrid1->markAll(PosicaoSel, vorne::ui::MarkAll::Invert);
}

// Called through the base class, so a search started there follows the same checks and the same
// acceptance of a single match as the button.
void TF_PesquisaGlobal5Report::Pesquisar() { B_LocalizaClick(); }
