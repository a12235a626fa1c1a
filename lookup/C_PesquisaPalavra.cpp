#include "lookup/C_PesquisaPalavra.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QShowEvent>

#include "lookup/QueryGridSource.h"
#include "lookup/U_Pesquisa.h"
#include "platform/data_access/query.h"
#include "platform/widgets/contextmenu.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/guarded.h"
#include "platform/widgets/toolbar.h"
#include "platform/widgets/waitcursor.h"

using vorne::ui::connectGuarded;

TBotoesPesquisa IniciarJanelaPesquisa(TF_Global_Form5 *janela)
{
    janela->setWindowTitle(QStringLiteral("Pesquisa "));
    // The base writes in white on its tool bar; the dialog's own controls are black.
    QPalette paleta = janela->palette();
    paleta.setColor(QPalette::WindowText, Qt::black);
    janela->setPalette(paleta);

    vorne::ui::ToolBar *barra = janela->Panel_ToolBar->ToolBar1;
    auto botao = [barra](const QString &legenda, const char *nome) {
        vorne::ui::ToolButton *b = barra->addButton(legenda);
        b->setObjectName(QLatin1String(nome));
        EstiloBotaoBarra(b, QSize(70, 26));
        return b;
    };
    TBotoesPesquisa botoes;
    botoes.OK = botao(QStringLiteral("&OK"), "B_OK");
    botoes.Cancela = botao(QStringLiteral("&Cancela"), "B_Cancela");
    barra->addSeparator(8);
    botoes.Tabela = botao(QStringLiteral("&Tabela"), "B_Tabela");
    botoes.Tabela->hide(); // no action
    return botoes;
}

vorne::ui::DataGrid *CriarGradePesquisa(QWidget *pai, TQueryGridSource *fonte)
{
    auto *grade = new vorne::ui::DataGrid(pai);
    grade->setObjectName(QStringLiteral("DBGrid1"));
    // Title clicks sort through the dialog's statement, never in the grid.
    grade->setLocalSorting(false);
    grade->setWordWrap(false);
    grade->setShowIndicator(true);
    grade->setRowSource(fonte);
    return grade;
}

void MostrarColunas(vorne::ui::DataGrid *grade, vorne::db::Query *query)
{
    const QStringList nomes = query->isOpen() ? query->fieldNames() : QStringList();
    QStringList titulos;
    for (const vorne::ui::GridColumn &c : grade->gridModel()->columns())
        titulos << c.caption;
    if (query->isOpen() && nomes != titulos) {
        grade->setColumnsForFields(nomes);
        grade->sizeColumnsToContents(320);
    }
    grade->refreshRows();
}

TMenusPesquisa CriarMenusPesquisa(QObject *janela, QWidget *dono, QWidget *donoPainel,
                                  const TBotoesPesquisa &botoes, const TAcoesPesquisa &acoes)
{
    TMenusPesquisa m;
    m.Menu = new vorne::ui::ContextMenu(dono);
    m.Menu->setObjectName(QStringLiteral("PopupMenu1"));
    m.Pesquisar = m.Menu->addItem(QStringLiteral("&Pesquisar"), QKeySequence(Qt::Key_F3));
    m.Menu->addSeparator();
    m.OK = m.Menu->addItem(QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    m.Cancela = m.Menu->addItem(QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape));
    m.MenuPainel = new vorne::ui::ContextMenu(donoPainel);
    m.MenuPainel->setObjectName(QStringLiteral("PopupMenu2"));
    m.Localizar = m.MenuPainel->addItem(QStringLiteral("&Localizar"), QKeySequence(Qt::Key_Return));

    connectGuarded(botoes.OK, &QToolButton::clicked, janela, acoes.OK);
    connectGuarded(botoes.Cancela, &QToolButton::clicked, janela, acoes.Cancela);
    connectGuarded(m.Pesquisar, &QAction::triggered, janela, acoes.Pesquisar);
    connectGuarded(m.OK, &QAction::triggered, janela, acoes.OK);
    connectGuarded(m.Cancela, &QAction::triggered, janela, acoes.Cancela);
    connectGuarded(m.Localizar, &QAction::triggered, janela, acoes.Localizar);
    return m;
}

TF_PesquisaPalavra::TF_PesquisaPalavra(const QStringList &operadores, QWidget *parent)
    : TF_Global_Form5(parent),
      Query(new vorne::db::Query(QStringLiteral("Data_Base"))),
      m_fonte(new TQueryGridSource(Query))
{
    const TBotoesPesquisa botoes = IniciarJanelaPesquisa(this);
    B_OK = botoes.OK;
    B_Cancela = botoes.Cancela;
    B_Tabela = botoes.Tabela;

    Panel1 = new QWidget(clientArea());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(operadores);
    QFont negrito = ComboBox2->font();
    negrito.setBold(true);
    ComboBox2->setFont(negrito);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));

    DBGrid1 = CriarGradePesquisa(clientArea(), m_fonte);

    const TMenusPesquisa menus = CriarMenusPesquisa(
        this, this, Panel1, botoes,
        {[this] { B_OKClick(); }, [this] { B_CancelaClick(); }, [this] { Pesquisar(); },
         [this] { Localizar1Click(); }});
    PopupMenu1 = menus.Menu;
    Pesquisar1 = menus.Pesquisar;
    OK1 = menus.OK;
    Cancela1 = menus.Cancela;
    PopupMenu2 = menus.MenuPainel;
    Localizar1 = menus.Localizar;
}

TF_PesquisaPalavra::~TF_PesquisaPalavra()
{
    // The grid goes with the widgets; it must not read the source meanwhile.
    DBGrid1->setRowSource(nullptr);
    delete m_fonte;
    delete Query;
}

QString TF_PesquisaPalavra::Predicado(const QString &operador, const QString &valor) const
{
    return U_Pesquisa::Predicado(operador, valor);
}

void TF_PesquisaPalavra::B_OKClick() { setModalResult(vorne::ui::ModalResult::Ok); }

void TF_PesquisaPalavra::B_CancelaClick() { setModalResult(vorne::ui::ModalResult::Cancel); }

U_Pesquisa::ModoCaixa TF_PesquisaPalavra::ModoCaixaAtual() const
{
    if (RadioMinuscula->isChecked())
        return U_Pesquisa::ModoCaixa::Minusculas;
    if (RadioIdentico->isChecked())
        return U_Pesquisa::ModoCaixa::Identico;
    return U_Pesquisa::ModoCaixa::Maiusculas;
}

QString TF_PesquisaPalavra::LinhaPesquisaAtual() const
{
    return U_Pesquisa::LinhaPesquisa(ComboBox1->currentText(), ModoCaixaAtual(),
                                     ComboBox2->currentText(), Word_Search->text());
}

void TF_PesquisaPalavra::MostrarQuery() { MostrarColunas(DBGrid1, Query); }

void TF_PesquisaPalavra::AbrirCom(const QStringList &entradas)
{
    struct Mostrar {
        TF_PesquisaPalavra *f;
        ~Mostrar() { f->MostrarQuery(); }
    } mostrar{this};
    Query->setText(entradas); // closes the query
    Query->open();
}

QVariant TF_PesquisaPalavra::ValorAtual(int coluna) const
{
    const int linha = DBGrid1->currentRow();
    if (!Query->isOpen() || linha < 0 || coluna < 0 || coluna >= Query->fieldCount())
        return QVariant();
    return Query->valueAt(linha, coluna);
}

void TF_PesquisaPalavra::Selecionar(QComboBox *combo, int i)
{
    combo->setCurrentIndex(i >= 0 && i < combo->count() ? i : -1);
}

void TF_PesquisaPalavra::DBGrid1DblClick() { B_OKClick(); }

void TF_PesquisaPalavra::DBGrid1TitleClick(int Column)
{
    if (Column < 0 || Column >= DBGrid1->gridModel()->columnCount())
        return;
    vorne::ui::WaitCursor ampulheta;
    // Titles are the statement's column names, also while a failed search left it closed.
    QStringList entradas = Query->text();
    U_Pesquisa::TrocarRegiaoOrdenacao(
        entradas, U_Pesquisa::LinhaOrdenacao(DBGrid1->gridModel()->column(Column).caption));
    AbrirCom(entradas);
}

void TF_PesquisaPalavra::Localizar1Click()
{
    Pesquisar();
    DBGrid1->setFocus();
}

void TF_PesquisaPalavra::LigarGrade()
{
    connectGuarded(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    connectGuarded(DBGrid1, &vorne::ui::DataGrid::titleClicked, this,
                   [this](int column) { DBGrid1TitleClick(column); });
}

vorne::ui::ToolButton *TF_PesquisaPalavra::CriarBotaoLocalizar()
{
    auto *b = Panel_ToolBar->ToolBar1->addButton(QStringLiteral("&Localizar"),
                                                 QStringLiteral("Localiza um registro"));
    b->setObjectName(QStringLiteral("B_Localiza"));
    EstiloBotaoBarra(b, QSize(70, 26));
    b->setEnabled(false);
    QPalette apagado = b->palette();
    apagado.setColor(QPalette::Disabled, QPalette::ButtonText, Qt::gray);
    b->setPalette(apagado);
    Pesquisar1->setText(QStringLiteral("&Localizar"));
    return b;
}

void TF_PesquisaPalavra::showEvent(QShowEvent *event)
{
    TF_Global_Form5::showEvent(event);
    if (m_posicaoInicial) {
        move(*m_posicaoInicial);
        m_posicaoInicial.reset();
    }
}

void TF_PesquisaPalavra::FecharQuery()
{
    Query->close();
    MostrarQuery();
}
