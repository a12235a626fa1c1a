/*
 * Runs a modal pick list over a statement the caller has already put into Query. Showing the
 * dialog reopens that query, with an empty search pattern when WordSearch is set; a search binds a
 * new pattern and opens it again without touching the text. A title click goes to
 * OrdenarPorColuna, which does rewrite the text and works on any grid fed by a TQueryGridSource.
 * Local guard objects refresh the grid after each close and open, so the rows shown agree with the
 * query even when an open throws.
 */
#include "lookup/C_PesquisaGlobal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "lookup/QueryGridSource.h"
#include "lookup/U_Pesquisa.h"
#include "platform/core/exception.h"
#include "platform/data_access/query.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/guarded.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/toolbar.h"
#include "platform/widgets/waitcursor.h"

using vorne::ui::connectGuarded;

TF_PesquisaGlobal *F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget *parent)
    : TF_PesquisaBase(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    setFixedSize(426, 336);

    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    RadioButton1 = new QRadioButton(QStringLiteral("Conteúdo"), Panel1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setToolTip(QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("Iniciado por"), Panel1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setToolTip(QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton3 = new QRadioButton(QStringLiteral("Finalizado por"), Panel1);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton3->setToolTip(QStringLiteral("Considera o final do campo para executar a pesquisa"));
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    B_Pesquisa = new vorne::ui::ToolButton(QStringLiteral("&Pesquisar"), Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));

    auto *painel = new QVBoxLayout(Panel1);
    painel->setContentsMargins(6, 4, 6, 4);
    auto *modos = new QHBoxLayout();
    modos->addWidget(Label1);
    modos->addWidget(RadioButton1);
    modos->addWidget(RadioButton2);
    modos->addWidget(RadioButton3);
    modos->addStretch(1);
    auto *texto = new QHBoxLayout();
    texto->addWidget(Word_Search, 1);
    texto->addWidget(B_Pesquisa);
    painel->addLayout(modos);
    painel->addLayout(texto);

    CriarGrade();

    EmpilharPainelEGrade();
    EncadearTabulacao({Word_Search, RadioButton1, DBGrid1});

    // The grid's menu acts while the grid has the focus, the panel's while a control of the
    // search panel has it.
    Pesquisar2 = CriarMenus(DBGrid1, [this] { B_PesquisaClick(); }, [this] { Pesquisar2Click(); });

    connectGuarded(B_Pesquisa, &QToolButton::clicked, this, [this] { B_PesquisaClick(); });
    connectGuarded(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    connectGuarded(DBGrid1, &vorne::ui::DataGrid::titleClicked, this,
                   [this](int column) { DBGrid1TitleClick(column); });
}

QVariant TF_PesquisaGlobal::Open()
{
    // The destructor runs after the return value has been built, so the row below is still read
    // from an open query; a cancel or an exception closes the query too.
    struct Fechar {
        TF_PesquisaGlobal *f;
        ~Fechar()
        {
            f->Query->close();
            f->MostrarQuery();
        }
    } fechar{this};

    if (showModal() != vorne::ui::ModalResult::Ok)
        return QVariant();
    // The whole row; an empty list gives one null per column.
    const int linha = DBGrid1->currentRow();
    // With the query closed, the count falls back to the size of the previous Results, so the list
    // keeps its length but holds only nulls.
    const int colunas = Query->isOpen() ? Query->fieldCount() : int(Results.size());
    QVariantList valores;
    valores.reserve(colunas);
    for (int c = 0; c < colunas; ++c)
        valores.append(linha >= 0 && Query->isOpen() ? Query->valueAt(linha, c) : QVariant());
    Results = valores;
    // Positions count from 1: ResultField 2 returns the element at index 1 of the row just stored.
    return GetResults(ResultField);
}

QVariant TF_PesquisaGlobal::GetResults(qint32 index) const
{
    return index >= 1 && index <= Results.size() ? Results.at(index - 1) : QVariant();
}

void TF_PesquisaGlobal::formShow() { FormShow(); }

void TF_PesquisaGlobal::FormShow()
{
    // Without WordSearch the statement need not have the parameter, so the menu's search is
    // switched off together with the panel.
    Pesquisar1->setEnabled(WordSearch);
    // Cleared before DefinirPadrao reads it, so the first list uses "%%", or "%" in the other two
    // modes, which matches every non-null value. The search mode itself stays from the previous
    // use.
    Word_Search->clear();
    struct Mostrar {
        TF_PesquisaGlobal *f;
        ~Mostrar() { f->MostrarQuery(); }
    } mostrar{this};
    Query->close();
    if (WordSearch) {
        Panel1->show();
        Word_Search->setFocus();
        DefinirPadrao();
    } else {
        Panel1->hide();
        DBGrid1->setFocus();
    }
    Query->open();
}

void TF_PesquisaGlobal::DefinirPadrao()
{
    // With " abc " typed, the three modes give "%ABC%", "ABC%" and "%ABC". As only the pattern is
    // upper-cased, lower-case data is found only if the statement or the database's comparison
    // allows for it.
    const QString texto = U_Pesquisa::MaiusculasAscii(Word_Search->text()).trimmed();
    QString padrao;
    if (RadioButton2->isChecked())
        padrao = texto + QLatin1Char('%');
    else if (RadioButton3->isChecked())
        padrao = QLatin1Char('%') + texto;
    else
        padrao = QLatin1Char('%') + texto + QLatin1Char('%');
    // Found without regard to case, as the caller may write :wordsearch.
    QString nome = QStringLiteral("WordSearch");
    for (const QString &p : Query->paramNames())
        if (p.compare(nome, Qt::CaseInsensitive) == 0)
            nome = p;
    Query->setParamText(nome, padrao);
}

void TF_PesquisaGlobal::B_PesquisaClick()
{
    struct Mostrar {
        TF_PesquisaGlobal *f;
        ~Mostrar() { f->MostrarQuery(); }
    } mostrar{this};
    // A new pattern is all a search needs; since the statement text is left alone, a sort chosen
    // by a title click survives it.
    DefinirPadrao();
    Query->close();
    Query->open();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(int Column) { OrdenarPorColuna(DBGrid1, Column); }

// The focus moves only after a successful search; if the open throws, it stays where it was.
void TF_PesquisaGlobal::Pesquisar2Click()
{
    B_PesquisaClick();
    DBGrid1->setFocus();
}

void OrdenarPorColuna(vorne::ui::DataGrid *Grid, int Column)
{
    vorne::ui::WaitCursor ampulheta;
    // A null grid, or one fed by another kind of row source, gives null here and the click has no
    // effect.
    auto *fonte = Grid ? dynamic_cast<TQueryGridSource *>(Grid->gridModel()->rowSource()) : nullptr;
    if (!fonte || Column < 0 || Column >= Grid->gridModel()->columnCount())
        return;
    vorne::db::Query *q = fonte->query();

    // S is both the input of the rewrite and the text put back on failure; either way the query
    // ends up with one entry containing line breaks instead of the caller's separate lines.
    QString S;
    for (const QString &linha : q->text())
        S += linha + QLatin1Char('\n');
    struct Parametro {
        QString nome;
        QVariant valor;
    };
    // Bound values are copied out before setText replaces the statement and are put back by name,
    // skipping names the new text no longer has.
    QList<Parametro> parametros;
    for (const QString &nome : q->paramNames())
        if (q->isParamBound(nome))
            parametros.append({nome, q->paramValue(nome)});
    auto devolverParametros = [&] {
        for (const Parametro &p : parametros)
            if (q->hasParam(p.nome))
                q->setParam(p.nome, p.valor);
    };

    // The rows shown again however the sort ends.
    struct Mostrar {
        vorne::ui::DataGrid *g;
        ~Mostrar() { g->refreshRows(); }
    } mostrar{Grid};

    // Titles are the statement's column names.
    const QString N = U_Pesquisa::SqlOrdenadoPorColuna(S, Grid->gridModel()->column(Column).caption);
    q->setText(QStringList{N});
    devolverParametros();
    try {
        q->close();
        q->open();
    } catch (const vorne::Abort &) {
        // An Abort passes through without the filter message, and the newly sorted text stays in
        // the query.
        throw;
    } catch (const std::exception &) {
        vorne::ui::showError(QStringLiteral("Erro no filtro!"));
        q->setText(S);
        devolverParametros();
        q->close();
        q->open();
        // Raised after the old list is open again, so the caller does not go on as if the sort had
        // worked; the guard refreshes the grid as this unwinds.
        vorne::abortSilently();
    }
}
