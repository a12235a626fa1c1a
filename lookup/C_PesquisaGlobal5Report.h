#pragma once
// TF_PesquisaGlobal5Report: the lookup that can return several rows. The caller fills the
// search parameters and calls Open, which returns the result column of each chosen row as
// text, in a list that belongs to the caller, or nothing when the user cancels.
//
//   F_PesquisaGlobal5Report->parametrosPesquisa.Sql =
//       "SELECT Codigo_Almoxarifado \"Código\", Nome, ativo FROM VORNE_MAT.ALMOXARIFADO";
//   if (auto codigos = F_PesquisaGlobal5Report->Open())
//       Edit1->setValue(codigos->value(0).toDouble());
//
// The parameters go back to their defaults after every Open, so each call starts from the
// defaults plus what its caller set just before it.

#include <QStringList>
#include <QVariant>

#include <optional>

#include "lookup/C_PesquisaPalavra.h"

class QCheckBox;

struct TParametrosPesquisa {
    // The caller's SELECT statement, usable as a derived table.
    QString Sql;
    // 1-based result column among the statement's columns, SEL not counted.
    QVariant ResultField = 1;
    // 1-based item of the search-column list (without SEL and the situation column).
    QVariant DefaultField = 2;
    // 1-based item of the operator list; 3 is "Contendo".
    QVariant DefaultOperator = 3;
    // Name, upper case, of the situation column (1 active, 0 inactive); empty: detected.
    QString nomeCampoAtivo;
    // Not consulted: the dialog always shows its search panel.
    pgStyle Style = pgWordSearch;
    // Selection mode: the statement's first column is SEL (holding 0); the user ticks rows.
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal5Report : public TF_PesquisaPalavra {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget *parent = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    TParametrosPesquisa parametrosPesquisa;

    // Accepted: the chosen rows' result values as text (numbers in the default format, null
    // as an empty entry). Cancelled, or failed before the list existed: nothing. Failures
    // are absorbed; the parameters are reset in every case.
    std::optional<QStringList> Open();

    vorne::ui::DataGrid *cxGrid1;   // the grid: SEL at position 0, data 1-9, situation 10
    vorne::ui::ToolButton *B_Localiza;
    QWidget *pnlAtivo;
    QCheckBox *chkAtivos;
    QCheckBox *chkInativos;
    QWidget *pnlMultiplasSelecao;
    vorne::ui::ToolButton *b_SelecionarTodos;
    vorne::ui::ToolButton *b_DesmarcarTodos;
    vorne::ui::ToolButton *b_InverterSelecao;

    void FormShow();
    void B_LocalizaClick();
    void Word_SearchChange();
    void cxGrid1DBTableView1DblClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();

protected:
    void formShow() override;
    void Pesquisar() override;
    void MostrarQuery() override;

private:
    void PrepararConsulta();
    void LimparParametros();
    // Binds the grid's fixed positions to the statement's columns (Open, steps 6 to 10).
    void VincularColunas();
    std::optional<QStringList> Resultado();

    int m_tag = 0;
    bool m_mostrando = false;   // the search run by showing never accepts a single row
    int m_colunaSel = -1;       // statement column of SEL, -1 none
    int m_colunaAtivo = -1;     // statement column of the situation, -1 none
};

// The one instance, created at load and owned by the library's application object.
extern TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report;
