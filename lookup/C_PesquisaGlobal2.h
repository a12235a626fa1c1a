#pragma once
// TF_PesquisaGlobal2: the word-search pick list. Takes any SELECT statement, wraps it as a
// derived table (U_Pesquisa.h), lets the user search by column, operator and value with a
// choice of case handling, and sort by clicking a column title; returns one column of the
// chosen row.
//
//   QVariant codigo = F_PesquisaGlobal2->Open(
//       "SELECT CODIGO_MATERIAL \"Código\", NOME \"Material\" FROM VORNE_MAT.MATERIAL",
//       1, 2, 1, pgWordSearch);            // null when cancelled

#include "lookup/C_PesquisaPalavra.h"

class TF_PesquisaGlobal2 : public TF_PesquisaPalavra {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget *parent = nullptr);
    ~TF_PesquisaGlobal2() override;

    // SQL: the caller's statement, usable as a derived table. ResultField: 1-based column
    // returned. DefaultField: 1-based item of the column list selected at first.
    // DefaultOperator: 1-based item of the operator list ("Contendo", "Iniciado",
    // "Finalizado", "=", "<", "<=", ">", ">=", "<>"). Style: pgWordSearch shows the search
    // panel. Returns the value of column ResultField of the chosen row, typed as the
    // column, or null when the user cancels. A failure opening the statement reaches the
    // caller before the dialog is shown.
    QVariant Open(const QString &SQL, qint32 ResultField, qint32 DefaultField,
                  qint32 DefaultOperator, pgStyle Style);

    vorne::ui::ToolButton *B_Pesquisa;

    void FormShow();
    void B_PesquisaClick();

protected:
    void formShow() override;
    void Pesquisar() override;
};

// The one instance, created at load and owned by the library's application object.
extern TF_PesquisaGlobal2 *F_PesquisaGlobal2;
