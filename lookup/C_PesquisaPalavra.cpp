#include "lookup/C_PesquisaPalavra.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "lookup/QueryGridSource.h"
#include "platform/data_access/query.h"
#include "platform/widgets/contextmenu.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/guarded.h"
#include "platform/widgets/toolbar.h"

using vorne::ui::connectGuarded;

TF_PesquisaPalavra::TF_PesquisaPalavra(const QStringList &operadores, QWidget *parent)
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
    B_OK = barra->addButton(QStringLiteral("&OK"));
    B_OK->setObjectName(QStringLiteral("B_OK"));
    EstiloBotaoBarra(B_OK, QSize(70, 26));
    B_Cancela = barra->addButton(QStringLiteral("&Cancela"));
    B_Cancela->setObjectName(QStringLiteral("B_Cancela"));
    EstiloBotaoBarra(B_Cancela, QSize(70, 26));
    barra->addSeparator(8);
    B_Tabela = barra->addButton(QStringLiteral("&Tabela"));
    B_Tabela->setObjectName(QStringLiteral("B_Tabela"));
    EstiloBotaoBarra(B_Tabela, QSize(70, 26));
    B_Tabela->hide(); // no action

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

    DBGrid1 = new vorne::ui::DataGrid(clientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Title clicks sort through the dialog's statement, never in the grid.
    DBGrid1->setLocalSorting(false);
    DBGrid1->setWordWrap(false);
    DBGrid1->setRowSource(m_fonte);

    PopupMenu1 = new vorne::ui::ContextMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->addItem(QStringLiteral("&Pesquisar"), QKeySequence(Qt::Key_F3));
    PopupMenu1->addSeparator();
    OK1 = PopupMenu1->addItem(QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    Cancela1 = PopupMenu1->addItem(QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape));
    PopupMenu2 = new vorne::ui::ContextMenu(Panel1);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = PopupMenu2->addItem(QStringLiteral("&Localizar"), QKeySequence(Qt::Key_Return));

    connectGuarded(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(); });
    connectGuarded(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(); });
    connectGuarded(Pesquisar1, &QAction::triggered, this, [this] { Pesquisar(); });
    connectGuarded(OK1, &QAction::triggered, this, [this] { B_OKClick(); });
    connectGuarded(Cancela1, &QAction::triggered, this, [this] { B_CancelaClick(); });
    connectGuarded(Localizar1, &QAction::triggered, this, [this] { Localizar(); });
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

void TF_PesquisaPalavra::MostrarQuery()
{
    const QStringList nomes = Query->isOpen() ? Query->fieldNames() : QStringList();
    QStringList titulos;
    for (const vorne::ui::GridColumn &c : DBGrid1->gridModel()->columns())
        titulos << c.caption;
    // The same statement re-opened keeps its columns (and the widths the user gave them).
    if (Query->isOpen() && nomes != titulos) {
        DBGrid1->setColumnsForFields(nomes);
        DBGrid1->sizeColumnsToContents(320);
    }
    DBGrid1->refreshRows();
}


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
