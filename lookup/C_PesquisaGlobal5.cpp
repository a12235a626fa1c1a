/*
 * Offers a caller's SELECT as a searchable list that accepts by itself when a search finds one
 * row. Open wraps the statement, adds the caller's sort, opens it and fills the column list from
 * its fields, all before the dialog appears. ROWID gets special care: it is removed from the
 * column list and hidden in the grid after each refresh, yet it stays in the query and can still
 * be the returned column. The value m_tag, set by Open before showing, tells FormShow where to put
 * the focus.
 */
#include "lookup/C_PesquisaGlobal5.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "lookup/QueryGridSource.h"
#include "platform/data_access/query.h"
#include "platform/widgets/contextmenu.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/guarded.h"
#include "platform/widgets/toolbar.h"
#include "platform/widgets/waitcursor.h"

using vorne::ui::connectGuarded;

TF_PesquisaGlobal5 *F_PesquisaGlobal5 = nullptr;

namespace {

// The name is upper-cased first, so "RowId" and "rowid" count as well.
bool ehRowid(const QString &nome)
{
    return U_Pesquisa::MaiusculasAscii(nome) == QLatin1String("ROWID");
}

} // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget *parent)
    : TF_PesquisaPalavra(U_Pesquisa::OperadoresPesquisa5(), parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    setFixedSize(540, 438);

    B_Localiza = CriarBotaoLocalizar();
    PosicaoInicial(QPoint(209, 128));

    // One row: column, operator, text, then the case buttons stacked at the right.
    auto *linha = new QHBoxLayout(Panel1);
    linha->setContentsMargins(6, 4, 6, 4);
    linha->addWidget(ComboBox1);
    linha->addWidget(ComboBox2);
    linha->addWidget(Word_Search, 1);
    auto *caixa = new QVBoxLayout();
    caixa->setSpacing(0);
    caixa->addWidget(RadioMaiuscula);
    caixa->addWidget(RadioMinuscula);
    caixa->addWidget(RadioIdentico);
    linha->addLayout(caixa);
    ComboBox1->setMinimumWidth(130);
    ComboBox2->setMinimumWidth(90);

    EmpilharPainelEGrade();
    EncadearTabulacao({ComboBox1, ComboBox2, Word_Search, RadioMaiuscula, DBGrid1});

    // Enter searches only in the search text; in the lists and case buttons it reaches the
    // form's menu and accepts.
    PopupMenu2->detachFrom(Panel1);
    PopupMenu2->attachTo(Word_Search);
    PopupMenu1->attachTo(DBGrid1);

    connectGuarded(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });
    connectGuarded(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(); });
    LigarGrade();
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() = default;

QVariant TF_PesquisaGlobal5::Open(const QString &SQL, qint32 ResultField, qint32 DefaultField,
                                  qint32 DefaultOperator, pgStyle Style, const QString &OrderField)
{
    struct Fechar {
        TF_PesquisaGlobal5 *f;
        ~Fechar() { f->FecharQuery(); }
    } fechar{this};

    QStringList entradas =
        U_Pesquisa::EnvolverSql(QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"));
    // The caller's initial sort; a title click replaces it. The name is the caller's own
    // text (never the user's), quoted as it is.
    if (!OrderField.isEmpty())
        entradas.append(QStringLiteral("ORDER BY \"") + OrderField.trimmed() + QLatin1Char('"'));
    // The sort is already part of the text opened here, so the first list appears in the order the
    // caller asked for.
    Query->close();
    AbrirCom(entradas);

    if (Style == pgWordSearch) {
        MostrarPesquisa(true, B_Localiza);
        ComboBox1->clear();
        ComboBox1->addItems(Query->fieldNames());
        // Selected before ROWID is taken out, so DefaultField counts the statement's own columns.
        // With Código, ROWID, Nome a value of 3 selects Nome at index 2; after the removal Qt
        // keeps it selected at index 1.
        Selecionar(ComboBox1, DefaultField - 1);
        // ROWID is chosen by position like any column, then no longer offered.
        for (int i = ComboBox1->count() - 1; i >= 0; --i) {
            if (ehRowid(ComboBox1->itemText(i))) {
                // Noted before the removal, because Qt would move the selection to a neighbouring
                // item; the list is left with nothing selected instead of a column nobody chose.
                const bool eraAtual = ComboBox1->currentIndex() == i;
                ComboBox1->removeItem(i);
                if (eraAtual)
                    ComboBox1->setCurrentIndex(-1);
                break;
            }
        }
        Selecionar(ComboBox2, DefaultOperator - 1);
        // Must be set before showModal, as FormShow reads it while the dialog is being shown.
        m_tag = 1;
    } else {
        MostrarPesquisa(false, B_Localiza);
        m_tag = 0;
    }

    if (showModal() != vorne::ui::ModalResult::Ok)
        return QVariant();
    return ValorAtual(ResultField - 1);
}

void TF_PesquisaGlobal5::formShow() { FormShow(); }

void TF_PesquisaGlobal5::FormShow()
{
    if (m_tag == 1) {
        Word_Search->setFocus();
        // The text of the previous use is still there; selecting it lets the first key typed
        // replace it.
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

// The columns are checked again after each refresh by the base class, because the next statement
// may have ROWID at another position or not at all.
void TF_PesquisaGlobal5::MostrarQuery()
{
    TF_PesquisaPalavra::MostrarQuery();
    QueryAfterOpen();
}

// Goes by the column title and only hides the column, so the field numbers that ValorAtual works
// with do not shift.
void TF_PesquisaGlobal5::QueryAfterOpen()
{
    const auto &colunas = DBGrid1->gridModel()->columns();
    for (int i = 0; i < colunas.size(); ++i)
        if (ehRowid(colunas.at(i).caption))
            DBGrid1->setColumnHidden(i, true);
}

// The text is not trimmed here, so a single space is enough to enable the button.
void TF_PesquisaGlobal5::Word_SearchChange() { B_Localiza->setEnabled(!Word_Search->text().isEmpty()); }

// A search without a match leaves the dialog open for another try; exactly one match closes it
// with that row as the answer.
void TF_PesquisaGlobal5::B_LocalizaClick()
{
    {
        // The inner block ends the wait cursor before the dialog may be accepted.
        vorne::ui::WaitCursor ampulheta;
        QStringList entradas = Query->text();
        U_Pesquisa::TrocarRegiaoPesquisa(entradas, LinhaPesquisaAtual());
        AbrirCom(entradas);
    }
    // One match is the answer; with more the first row is current (as the grid shows).
    if (Query->recordCount() == 1)
        B_OKClick();
}

void TF_PesquisaGlobal5::Pesquisar() { B_LocalizaClick(); }
