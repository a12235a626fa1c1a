#pragma once
// TF_ProcessarContabilizacaoInconsistencia: the list of the inconsistencies that the
// database recorded when its on-line accounting failed, with a printed report headed by the
// current company and the period. Opened only by the error dialog's Translate, modally and
// only when the list has rows; released afterwards.

#include <QString>

#include <memory>

#include "data/QueryPipeline.h"
#include "forms/U_Single_Form5.h"
#include "platform/data_access/query.h"

namespace vorne::report { class Report; }
namespace vorne::ui {
class DataGrid;
class ToolButton;
}

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    // Opens Q_Inconsistencia (a failure there makes the creation fail), then runs FormCreate.
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget *parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QWidget *ToolButton1;
    vorne::ui::ToolButton *B_Imprime;
    vorne::ui::DataGrid *cxGrid1;
    // The grid's table view is the grid itself.
    vorne::ui::DataGrid *cxGrid1DBTableView1;
    vorne::db::Query Q_Inconsistencia;
    // The report's data pipeline over Q_Inconsistencia (the grid's data source).
    TQueryPipeline Q_Relatorio;
    std::unique_ptr<vorne::report::Report> Relatorio;

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    // Opens Q_Inconsistencia (when closed) and shows its rows in the grid with their count.
    void AbrirInconsistencias();

    void FormCreate(QObject *Sender);
    void B_ImprimeClick(QObject *Sender);
    void RelatorioBeforePrint(QObject *Sender);

protected:
    void formShow() override;
};

// The list shown by the error dialog, while it is shown (nullptr otherwise).
extern TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia;
