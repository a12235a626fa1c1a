#pragma once
// TF_PesquisaGlobal5: the word-search pick list's variant with a search button on the tool
// bar, an initial sort given by the caller, a hidden ROWID column and the acceptance of a
// search that finds exactly one row.

#include "lookup/C_PesquisaPalavra.h"

class TF_PesquisaGlobal5 : public TF_PesquisaPalavra {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget *parent = nullptr);
    ~TF_PesquisaGlobal5() override;

    // As TF_PesquisaGlobal2::Open, with the operator list "Iniciado", "Finalizado",
    // "Contendo", "=", "<", "<=", ">", ">=", "<>" and OrderField, a column name for an
    // initial ascending sort (empty for none).
    QVariant Open(const QString &SQL, qint32 ResultField, qint32 DefaultField,
                  qint32 DefaultOperator, pgStyle Style, const QString &OrderField);

    vorne::ui::ToolButton *B_Localiza;

    void FormShow();
    void B_LocalizaClick();
    void Word_SearchChange();
    void QueryAfterOpen();

protected:
    void formShow() override;
    void Pesquisar() override;
    void MostrarQuery() override;

private:
    int m_tag = 0;
};

// The one instance, created at load and owned by the library's application object.
extern TF_PesquisaGlobal5 *F_PesquisaGlobal5;
