#pragma once
// TF_PesquisaPalavra: what the word-search dialogs (TF_PesquisaGlobal2, TF_PesquisaGlobal5,
// TF_PesquisaGlobal5Report) have in common: the tool bar with "&OK", "&Cancela" and the
// hidden "&Tabela", the search panel's column and operator lists, search text and case
// buttons, the grid over the dialog's query, the form's menu (search F3, OK Enter, Cancela
// Esc) and the search text's menu (Enter). Each dialog lays the controls out and wires its
// own search; see U_Pesquisa.h for the statement protocol.

#include <QVariant>

#include "forms/U_Global_Form5.h"
#include "lookup/U_Pesquisa.h"

class QAction;
class QComboBox;
class QLineEdit;
class QRadioButton;
namespace vorne::db { class Query; }
namespace vorne::ui {
class ContextMenu;
class DataGrid;
class ToolButton;
}
class TQueryGridSource;

class TF_PesquisaPalavra : public TF_Global_Form5 {
    Q_OBJECT
public:
    ~TF_PesquisaPalavra() override;

    // The predicate grammar of the search line (U_Pesquisa::Predicado).
    QString Predicado(const QString &operador, const QString &valor) const;

    // The dialog's query on "Data_Base", its statement held as entries (lines).
    vorne::db::Query *Query;

    vorne::ui::ToolButton *B_OK;
    vorne::ui::ToolButton *B_Cancela;
    vorne::ui::ToolButton *B_Tabela;
    QWidget *Panel1;
    QComboBox *ComboBox1;     // columns
    QComboBox *ComboBox2;     // operators
    QLineEdit *Word_Search;
    QRadioButton *RadioMaiuscula;
    QRadioButton *RadioMinuscula;
    QRadioButton *RadioIdentico;
    vorne::ui::DataGrid *DBGrid1;
    vorne::ui::ContextMenu *PopupMenu1;
    QAction *Pesquisar1;
    QAction *OK1;
    QAction *Cancela1;
    vorne::ui::ContextMenu *PopupMenu2;
    QAction *Localizar1;

    void B_OKClick();
    void B_CancelaClick();

protected:
    TF_PesquisaPalavra(const QStringList &operadores, QWidget *parent);

    // The search (F3, the search button) and the search panel's Enter (search, then the
    // grid) of the derived dialog.
    virtual void Pesquisar() = 0;
    virtual void Localizar() = 0;

    // The search line of the current column, operator, case mode and search text.
    QString LinhaPesquisaAtual() const;
    U_Pesquisa::ModoCaixa ModoCaixaAtual() const;
    // Shows the query's rows in the grid, one column per statement column (after every
    // opening or closing of the query; a closed query shows an empty list).
    virtual void MostrarQuery();
    // Runs the statement entries: replaces the query's text, opens it, and shows the rows
    // also when opening fails (the failure goes on).
    void AbrirCom(const QStringList &entradas);
    // The value of a 0-based statement column in the grid's current row; null with no row
    // or no such column.
    QVariant ValorAtual(int coluna) const;
    // Item i of a combo box, or no selection when i is outside the list.
    static void Selecionar(QComboBox *combo, int i);

    TQueryGridSource *m_fonte;
};
