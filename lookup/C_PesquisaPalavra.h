#pragma once
// TF_PesquisaBase, what every lookup dialog is made of, and TF_PesquisaPalavra, what the
// word-search dialogs (TF_PesquisaGlobal2, TF_PesquisaGlobal5, TF_PesquisaGlobal5Report)
// have in common besides: the search panel's column and operator lists, search text and case
// buttons, the form's menu on the whole form and the search panel's Enter. Each dialog lays
// the controls out and wires its own search; see U_Pesquisa.h for the statement protocol.

#include <QPoint>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <optional>

#include "forms/U_Global_Form5.h"
#include "lookup/U_Pesquisa.h"

class QAction;
class QVBoxLayout;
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

// TF_PesquisaBase: what every lookup dialog is made of. The caption "Pesquisa ", the tool
// bar's "&OK", "&Cancela" and hidden "&Tabela", the search panel Panel1 (its controls are
// the dialog's), the grid over the dialog's query on "Data_Base", and the two menus: the
// main one (search F3, OK Enter, Cancela Esc) and the search panel's (Enter).
class TF_PesquisaBase : public TF_Global_Form5 {
    Q_OBJECT
public:
    ~TF_PesquisaBase() override;

    // The dialog's query on "Data_Base", its statement held as entries (lines).
    vorne::db::Query *Query;

    vorne::ui::ToolButton *B_OK;
    vorne::ui::ToolButton *B_Cancela;
    vorne::ui::ToolButton *B_Tabela;
    QWidget *Panel1;
    vorne::ui::DataGrid *DBGrid1;
    vorne::ui::ContextMenu *PopupMenu1;
    QAction *Pesquisar1;
    QAction *OK1;
    QAction *Cancela1;
    vorne::ui::ContextMenu *PopupMenu2;

    void B_OKClick();
    void B_CancelaClick();
    // Accepts the current row.
    void DBGrid1DblClick();

protected:
    explicit TF_PesquisaBase(QWidget *parent);

    // The grid, created after the search panel's controls (they come first in the focus
    // chain). Title clicks go to the dialog, never sorted in the grid.
    void CriarGrade();
    // The client area: the search panel over the grid, which takes the rest.
    QVBoxLayout *EmpilharPainelEGrade();
    // The menus, the main one on dono, the panel's on Panel1; OK and Cancela are wired here,
    // the search items to the dialog's handlers. Returns the search panel's item.
    QAction *CriarMenus(QWidget *dono, const std::function<void()> &pesquisar,
                        const std::function<void()> &localizar);
    // Shows the query's rows in the grid, one column per statement column titled with its
    // name (after every opening or closing of the query; a closed query shows an empty
    // list). The same statement re-opened keeps its columns and the widths the user gave.
    virtual void MostrarQuery();

    TQueryGridSource *m_fonte;
};

// Chains the tab order through the widgets, in the order given.
void EncadearTabulacao(std::initializer_list<QWidget *> ordem);

class TF_PesquisaPalavra : public TF_PesquisaBase {
    Q_OBJECT
public:
    ~TF_PesquisaPalavra() override;

    // The predicate grammar of the search line (U_Pesquisa::Predicado).
    QString Predicado(const QString &operador, const QString &valor) const;

    QComboBox *ComboBox1;     // columns
    QComboBox *ComboBox2;     // operators
    QLineEdit *Word_Search;
    QRadioButton *RadioMaiuscula;
    QRadioButton *RadioMinuscula;
    QRadioButton *RadioIdentico;
    QAction *Localizar1;

    // Sorts by the clicked column through the statement's sort region.
    void DBGrid1TitleClick(int Column);
    // The search panel's Enter: searches, then the grid.
    void Localizar1Click();

protected:
    TF_PesquisaPalavra(const QStringList &operadores, QWidget *parent);

    // The search of the derived dialog (F3, the search button, the search panel's Enter).
    virtual void Pesquisar() = 0;

    // For dialogs that accept by double click and sort by title click.
    void LigarGrade();
    // The tool bar's "&Localizar" after the hidden "&Tabela", disabled (and looking so)
    // until there is a text to look for; the form menu's search item is named after it.
    vorne::ui::ToolButton *CriarBotaoLocalizar();
    // The place the dialog takes when it first appears; afterwards it stays where the user
    // left it.
    void PosicaoInicial(QPoint posicao) { m_posicaoInicial = posicao; }
    void showEvent(QShowEvent *event) override;
    // Shows or hides the search panel with the dialog's search button, and allows F3 only
    // with them.
    void MostrarPesquisa(bool mostrar, QWidget *botaoPesquisa);
    // Closes the query and shows the grid empty: how every Open ends.
    void FecharQuery();

    // The search line of the current column, operator, case mode and search text.
    QString LinhaPesquisaAtual() const;
    U_Pesquisa::ModoCaixa ModoCaixaAtual() const;
    // Runs the statement entries: replaces the query's text, opens it, and shows the rows
    // also when opening fails (the failure goes on).
    void AbrirCom(const QStringList &entradas);
    // The value of a 0-based statement column in the grid's current row; null with no row
    // or no such column.
    QVariant ValorAtual(int coluna) const;
    // Item i of a combo box, or no selection when i is outside the list.
    static void Selecionar(QComboBox *combo, int i);

private:
    std::optional<QPoint> m_posicaoInicial;
};
