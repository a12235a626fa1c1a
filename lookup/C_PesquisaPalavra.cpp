/*
 * Builds the window that the lookup dialogs share and runs their SQL statement through it. The
 * base constructor makes the query, its row source, the tool bar and the panel; the word-search
 * constructor then adds the search controls before it creates the grid and the menus. A title
 * click rewrites the query's entries and hands them to AbrirCom, which reopens the query and has
 * MostrarQuery bring the grid into line with it. The grid and the dialog read the same Query, so a
 * grid row number is also a record number. OK and Cancela only set the modal result.
 */
#include "lookup/C_PesquisaPalavra.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "lookup/QueryGridSource.h"
#include "lookup/U_Pesquisa.h"
#include "platform/data_access/query.h"
#include "platform/widgets/contextmenu.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/guarded.h"
#include "platform/widgets/toolbar.h"
#include "platform/widgets/waitcursor.h"

using vorne::ui::connectGuarded;

// Members are initialised in declaration order, and Query is declared before m_fonte, which keeps
// its pointer; swapping the declarations would hand the source an uninitialised pointer. DBGrid1
// is not set here: a derived constructor has to call CriarGrade, since MostrarQuery and the
// destructor use the grid unconditionally.
TF_PesquisaBase::TF_PesquisaBase(QWidget *parent)
    : TF_Global_Form5(parent),
      Query(new vorne::db::Query(QStringLiteral("Data_Base"))),
      m_fonte(new TQueryGridSource(Query))
{
    setWindowTitle(QStringLiteral("Pesquisa "));
    // The base writes in white on its tool bar; the dialog's own controls are black.
    QPalette paleta = palette();
    paleta.setColor(QPalette::WindowText, Qt::black);
    setPalette(paleta);

    vorne::ui::ToolBar *barra = Panel_ToolBar->ToolBar1;
    auto botao = [barra](const QString &legenda, const char *nome) {
        vorne::ui::ToolButton *b = barra->addButton(legenda);
        b->setObjectName(QLatin1String(nome));
        EstiloBotaoBarra(b, QSize(70, 26));
        return b;
    };
    B_OK = botao(QStringLiteral("&OK"), "B_OK");
    B_Cancela = botao(QStringLiteral("&Cancela"), "B_Cancela");
    barra->addSeparator(8);
    B_Tabela = botao(QStringLiteral("&Tabela"), "B_Tabela");
    B_Tabela->hide(); // no action

    // Created here and not in the derived classes because their search controls and PopupMenu2
    // take it as their parent.
    Panel1 = new QWidget(clientArea());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    connectGuarded(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(); });
    connectGuarded(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(); });
}

TF_PesquisaBase::~TF_PesquisaBase()
{
    // The grid goes with the widgets; it must not read the source meanwhile.
    DBGrid1->setRowSource(nullptr);
    // The source goes first because it holds a plain pointer to the query. Both are deleted in
    // this body, while the child widgets are still alive; the base destructors remove those later.
    delete m_fonte;
    delete Query;
}

void TF_PesquisaBase::CriarGrade()
{
    // Title clicks sort through the dialog's statement, never in the grid.
    DBGrid1 = new vorne::ui::DataGrid(clientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Besides leaving the order to the SQL, this keeps grid row n equal to query record n, which
    // ValorAtual relies on when it passes the current row straight to valueAt.
    DBGrid1->setLocalSorting(false);
    DBGrid1->setWordWrap(false);
    DBGrid1->setShowIndicator(true);
    DBGrid1->setRowSource(m_fonte);
}

// Needs Panel1 and DBGrid1 to exist already, so it is called after CriarGrade.
QVBoxLayout *TF_PesquisaBase::EmpilharPainelEGrade()
{
    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 1);
    return layout;
}

QAction *TF_PesquisaBase::CriarMenus(QWidget *dono, const std::function<void()> &pesquisar,
                                     const std::function<void()> &localizar)
{
    PopupMenu1 = new vorne::ui::ContextMenu(dono);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->addItem(QStringLiteral("&Pesquisar"), QKeySequence(Qt::Key_F3));
    PopupMenu1->addSeparator();
    OK1 = PopupMenu1->addItem(QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    Cancela1 = PopupMenu1->addItem(QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape));
    PopupMenu2 = new vorne::ui::ContextMenu(Panel1);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    // Return is assigned twice: in the menu on dono it accepts the dialog, in this one on Panel1
    // it runs localizar.
    QAction *itemPainel = PopupMenu2->addItem(QStringLiteral("&Localizar"), QKeySequence(Qt::Key_Return));

    connectGuarded(Pesquisar1, &QAction::triggered, this, pesquisar);
    connectGuarded(OK1, &QAction::triggered, this, [this] { B_OKClick(); });
    connectGuarded(Cancela1, &QAction::triggered, this, [this] { B_CancelaClick(); });
    connectGuarded(itemPainel, &QAction::triggered, this, localizar);
    return itemPainel;
}

// Columns are rebuilt only when the field names differ from the current titles, in content or in
// order. Reopening a query with Código and Nome under the titles Código and Nome just refreshes
// the rows. A closed query also skips the rebuild, so the old titles remain and a title click
// still finds its column name after a failed search.
void TF_PesquisaBase::MostrarQuery()
{
    const QStringList nomes = Query->isOpen() ? Query->fieldNames() : QStringList();
    QStringList titulos;
    for (const vorne::ui::GridColumn &c : DBGrid1->gridModel()->columns())
        titulos << c.caption;
    if (Query->isOpen() && nomes != titulos) {
        DBGrid1->setColumnsForFields(nomes);
        DBGrid1->sizeColumnsToContents(320);
    }
    DBGrid1->refreshRows();
}

void TF_PesquisaBase::B_OKClick() { setModalResult(vorne::ui::ModalResult::Ok); }

void TF_PesquisaBase::B_CancelaClick() { setModalResult(vorne::ui::ModalResult::Cancel); }

void TF_PesquisaBase::DBGrid1DblClick() { B_OKClick(); }

// Links neighbours in pairs: for a, b, c it calls setTabOrder(a, b) and then setTabOrder(b, c). An
// empty list or a single widget changes nothing.
void EncadearTabulacao(std::initializer_list<QWidget *> ordem)
{
    QWidget *anterior = nullptr;
    for (QWidget *w : ordem) {
        if (anterior)
            QWidget::setTabOrder(anterior, w);
        anterior = w;
    }
}

TF_PesquisaPalavra::TF_PesquisaPalavra(const QStringList &operadores, QWidget *parent)
    : TF_PesquisaBase(parent)
{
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
    // The three buttons share the parent Panel1, so Qt makes them mutually exclusive and checking
    // one clears this default.
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));

    CriarGrade();
    // Pesquisar is pure virtual here. Wrapping it in a lambda delays the call until the user
    // triggers it, when the derived object is complete; it must not be called from this
    // constructor.
    Localizar1 = CriarMenus(this, [this] { Pesquisar(); }, [this] { Localizar1Click(); });
}

TF_PesquisaPalavra::~TF_PesquisaPalavra() = default;

QString TF_PesquisaPalavra::Predicado(const QString &operador, const QString &valor) const
{
    return U_Pesquisa::Predicado(operador, valor);
}


// Upper case is the fallback: it is returned whenever neither of the other two buttons is checked.
U_Pesquisa::ModoCaixa TF_PesquisaPalavra::ModoCaixaAtual() const
{
    if (RadioMinuscula->isChecked())
        return U_Pesquisa::ModoCaixa::Minusculas;
    if (RadioIdentico->isChecked())
        return U_Pesquisa::ModoCaixa::Identico;
    return U_Pesquisa::ModoCaixa::Maiusculas;
}

// With column Nome, upper-case mode, operator Contendo and the text ana, the result is WHERE
// Upper("Nome") LIKE '%ANA%' followed by a space.
QString TF_PesquisaPalavra::LinhaPesquisaAtual() const
{
    return U_Pesquisa::LinhaPesquisa(ComboBox1->currentText(), ModoCaixaAtual(),
                                     ComboBox2->currentText(), Word_Search->text());
}

void TF_PesquisaPalavra::AbrirCom(const QStringList &entradas)
{
    // The destructor refreshes the grid on both the normal and the exception path, so after a
    // failed open the grid no longer offers rows of the closed query. Destructors are noexcept by
    // default, so an override of MostrarQuery must not let an exception escape.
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

// The index is 0-based: with nine items, 8 selects the last one, while 9 or -1 clears the
// selection.
void TF_PesquisaPalavra::Selecionar(QComboBox *combo, int i)
{
    combo->setCurrentIndex(i >= 0 && i < combo->count() ? i : -1);
}

void TF_PesquisaPalavra::DBGrid1TitleClick(int Column)
{
    if (Column < 0 || Column >= DBGrid1->gridModel()->columnCount())
        return;
    vorne::ui::WaitCursor ampulheta;
    // Titles are the statement's column names, also while a failed search left it closed.
    QStringList entradas = Query->text();
    // Works on a copy of the entries, so if the markers are missing the exception leaves the query
    // open and unchanged. Only the sort region is replaced; the current search condition stays in
    // force.
    U_Pesquisa::TrocarRegiaoOrdenacao(
        entradas, U_Pesquisa::LinhaOrdenacao(DBGrid1->gridModel()->column(Column).caption));
    AbrirCom(entradas);
}

// The focus moves only after the search has returned; if Pesquisar throws, the user stays in the
// search panel.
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

// The button is only built here. The caller has to store it, connect its click and enable it.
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
    // Emptying the optional after the first move is what lets later showings keep the user's
    // position.
    if (m_posicaoInicial) {
        move(*m_posicaoInicial);
        m_posicaoInicial.reset();
    }
}

// Disabling the action also disables its F3 shortcut; otherwise the key would still search with
// the controls of a hidden panel.
void TF_PesquisaPalavra::MostrarPesquisa(bool mostrar, QWidget *botaoPesquisa)
{
    botaoPesquisa->setVisible(mostrar);
    Panel1->setVisible(mostrar);
    Pesquisar1->setEnabled(mostrar);
}

// Closing alone would not repaint the grid; MostrarQuery makes it read the row count again, which
// is now zero.
void TF_PesquisaPalavra::FecharQuery()
{
    Query->close();
    MostrarQuery();
}
