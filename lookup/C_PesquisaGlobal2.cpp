/*
 * Lets the user search and sort a caller's SELECT by its result columns, by wrapping it as "SELECT
 * * FROM ( ... )". Open runs the statement before showing the dialog, since the column list is
 * filled from the field names of the open query. Each search then takes the current statement
 * text, replaces its search part with the line made from the panel and opens it again.
 */
#include "lookup/C_PesquisaGlobal2.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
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

TF_PesquisaGlobal2 *F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *parent)
    : TF_PesquisaPalavra(U_Pesquisa::OperadoresPesquisa2(), parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    setFixedSize(705, 440);

    B_Pesquisa = new vorne::ui::ToolButton(QStringLiteral("&Pesquisar"), Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));

    // First row: column, operator, text, search button; second row: the case buttons.
    auto *grade = new QGridLayout(Panel1);
    grade->setContentsMargins(6, 6, 6, 4);
    grade->addWidget(ComboBox1, 0, 0);
    grade->addWidget(ComboBox2, 0, 1);
    grade->addWidget(Word_Search, 0, 2);
    grade->addWidget(B_Pesquisa, 0, 3);
    auto *caixa = new QHBoxLayout();
    caixa->addWidget(RadioMaiuscula);
    caixa->addWidget(RadioMinuscula);
    caixa->addWidget(RadioIdentico);
    caixa->addStretch(1);
    grade->addLayout(caixa, 1, 0, 1, 4);
    grade->setColumnStretch(2, 1);
    ComboBox1->setMinimumWidth(160);
    ComboBox2->setMinimumWidth(100);

    EmpilharPainelEGrade();
    EncadearTabulacao({ComboBox1, ComboBox2, Word_Search, RadioMaiuscula, DBGrid1});

    // The form's menu serves the grid too; the search panel's Enter searches.
    PopupMenu1->attachTo(DBGrid1);

    connectGuarded(B_Pesquisa, &QToolButton::clicked, this, [this] { B_PesquisaClick(); });
    LigarGrade();
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() = default;

QVariant TF_PesquisaGlobal2::Open(const QString &SQL, qint32 ResultField, qint32 DefaultField,
                                  qint32 DefaultOperator, pgStyle Style)
{
    // The query is open only while the dialog is shown, however Open ends.
    struct Fechar {
        // Runs on a cancel and on an exception as well; on acceptance it runs after ValorAtual has
        // read the chosen row.
        TF_PesquisaGlobal2 *f;
        ~Fechar() { f->FecharQuery(); }
    } fechar{this};

    Query->close();
    AbrirCom(U_Pesquisa::EnvolverSql(QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")")));

    if (Style == pgWordSearch) {
        MostrarPesquisa(true, B_Pesquisa);
        // The instance serves many calls, so the columns of the previous statement have to go
        // first.
        ComboBox1->clear();
        ComboBox1->addItems(Query->fieldNames());
        Selecionar(ComboBox1, DefaultField - 1);
        // Callers count from 1 and the lists from 0: DefaultOperator 1 selects index 0,
        // "Contendo".
        Selecionar(ComboBox2, DefaultOperator - 1);
    } else {
        MostrarPesquisa(false, B_Pesquisa);
    }

    if (showModal() != vorne::ui::ModalResult::Ok)
        return QVariant();
    return ValorAtual(ResultField - 1);
}

void TF_PesquisaGlobal2::formShow() { FormShow(); }

// The test uses isHidden because it reads the panel's own flag; isVisible would also be false
// while the window around it is not yet on screen.
void TF_PesquisaGlobal2::FormShow()
{
    // The search text stays from the previous use; it applies once the user searches.
    if (!Panel1->isHidden() && Word_Search->isEnabled())
        Word_Search->setFocus();
    else
        DBGrid1->setFocus();
}

// The edit is made on a copy of the text the query holds now, not on the SQL given to Open, so an
// earlier search is the starting point of the next one.
void TF_PesquisaGlobal2::B_PesquisaClick()
{
    vorne::ui::WaitCursor ampulheta;
    QStringList entradas = Query->text();
    U_Pesquisa::TrocarRegiaoPesquisa(entradas, LinhaPesquisaAtual());
    AbrirCom(entradas);
}

// The base class's search hook and the button share one handler, so both give the same result.
void TF_PesquisaGlobal2::Pesquisar() { B_PesquisaClick(); }
