#pragma once
// TF_PesquisaGlobal: the simple pick-list dialog.
//
// The caller writes its own statement into the dialog's query `Query` and sets ResultField
// and WordSearch; Open() shows the dialog modally and returns the value of column
// ResultField (1-based) of the chosen row, typed as the column, or a null QVariant when the
// user cancels. With WordSearch the caller's statement holds a LIKE condition on the
// parameter :WordSearch, which the dialog fills with the upper-cased search pattern
// ("%text%", "text%" or "%text" by the search mode); the statement text itself is changed
// only by a title click (OrdenarPorColuna).
//
//   // (the query's methods come with "platform/data_access/query.h")
//   F_PesquisaGlobal->Query->clearText();
//   F_PesquisaGlobal->Query->addLine("SELECT Nome \"Descrição\", CODIGO_Familia \"Código\"");
//   F_PesquisaGlobal->Query->addLine("  FROM VORNE_MAT.Familia");
//   F_PesquisaGlobal->Query->addLine(" WHERE nome like :wordsearch ");
//   F_PesquisaGlobal->ResultField = 2;
//   F_PesquisaGlobal->WordSearch = true;
//   QVariant codigo = F_PesquisaGlobal->Open();   // null when cancelled

#include <QVariant>

#include "lookup/C_PesquisaPalavra.h"

class QLabel;

class TF_PesquisaGlobal : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget *parent = nullptr);

    // Set by the caller before Open, read after it.
    qint32 ResultField = 1;
    bool WordSearch = false;
    // After an accepted Open: every column of the chosen row, in column order.
    QVariantList Results;

    // Shows the dialog modally. OK: the value of column ResultField of the current row (null
    // when the list is empty), and Results replaced by that row. Cancel: null, Results kept.
    // The query is closed before Open returns.
    QVariant Open();
    // The element of Results at index - 1; outside 1..Results.size() a null value.
    QVariant GetResults(qint32 index) const;

    // Components (the query, tool bar, grid and menus are TF_PesquisaBase's; callers clear
    // Query and write its statement lines).
    QLabel *Label1;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QRadioButton *RadioButton3;
    QLineEdit *Word_Search;
    vorne::ui::ToolButton *B_Pesquisa;
    QAction *Pesquisar2;

    // Handlers.
    void FormShow();
    void B_PesquisaClick();
    void DBGrid1TitleClick(int Column);
    void Pesquisar2Click();

protected:
    void formShow() override;

private:
    void DefinirPadrao();
};

// Sorts the grid's query by the clicked column (0-based grid column): cuts the statement at
// its first "where" and "order by", re-joins it with " order by " and the quoted column,
// alternating ascending and descending on the same column, and re-opens the query with its
// parameter values. A failing re-open shows "Erro no filtro!", restores the previous
// statement and ends silently. Does nothing when the grid shows no query.
void OrdenarPorColuna(vorne::ui::DataGrid *Grid, int Column);

// The one instance, created at load and owned by the library's application object.
extern TF_PesquisaGlobal *F_PesquisaGlobal;
