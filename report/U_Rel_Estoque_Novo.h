#pragma once
// TF_Rel_Estoque_Novo: the stock minimum/maximum report window ("Relatório Estoque").
//
// The filters of the report (kind, company, warehouse, address, family, group,
// identification, material, months of consumption, active or blocked materials, XYZ classes,
// breaks, zero minimums, duration unit, order), each code field checked against the database
// when it is left and filled from a lookup dialog by its button or F3; and the report itself:
// the two report queries with their design-time texts (U_Rel_Estoque_Novo_SQL.h), their data
// pipelines, the six layouts (templates in layouts/) and the run Imprime, which both report
// buttons of the print-form base call.

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "data/QueryPipeline.h"
#include "forms/U_Print_Form.h"
#include "platform/data_access/query.h"
#include "report/ParametrosRelatorio.h"

class QCheckBox;
class TSugestaoCompraLayout;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QToolButton;

namespace vorne::report {
class Component;
class Report;
} // namespace vorne::report

namespace vorne::ui {
class IntegerEdit;
class NumberEdit;
class RadioGroup;
} // namespace vorne::ui

class TF_Rel_Estoque_Novo : public TF_Print_Form {
    Q_OBJECT
public:
    explicit TF_Rel_Estoque_Novo(QWidget *parent = nullptr);
    ~TF_Rel_Estoque_Novo() override;

    // The local clock of the report period (tests fix it; the server's clock is the
    // database's SYSDATE).
    static std::function<QDateTime()> RelogioLocal;

    // Report kind.
    QGroupBox *GroupBox2;
    QRadioButton *rbMinimo;
    QRadioButton *rbMaximo;
    QRadioButton *rbAmbos;
    // Code fields: caption, edit, lookup button, name label.
    QLabel *Label5;
    vorne::ui::NumberEdit *Edit5;
    QToolButton *SpeedButton5;
    QLabel *Label6;
    QLabel *Label9;
    vorne::ui::IntegerEdit *Edit1;
    QToolButton *SpeedButton1;
    QLabel *Label10;
    QLabel *Label13;
    vorne::ui::IntegerEdit *edtEndereco;
    QToolButton *btnEndereco;
    QLabel *lblEndereco;
    QLabel *Label2;
    vorne::ui::IntegerEdit *Edit2;
    QToolButton *SpeedButton2;
    QLabel *Label11;
    QLabel *Label4;
    vorne::ui::IntegerEdit *Edit3;
    QToolButton *SpeedButton3;
    QLabel *Label12;
    QLabel *Label1;
    vorne::ui::IntegerEdit *Edit4;
    QToolButton *SpeedButton4;
    QLabel *Label3;
    QLabel *lblMaterial;
    vorne::ui::IntegerEdit *edtMaterial;
    QToolButton *btnMaterial;
    QLabel *lblNomeMaterial;
    // Months of consumption.
    QLabel *Label7;
    QComboBox *ComboBox1;
    QLabel *Label8;
    QCheckBox *CbMateriaisAtivos;
    QGroupBox *GroupBox5;
    QCheckBox *Check_X;
    QCheckBox *Check_Y;
    QCheckBox *Check_Z;
    QGroupBox *GroupBox1;
    QCheckBox *cbAlmoxarifado;
    QCheckBox *cbFamiliaGrupo;
    QCheckBox *cbMinimo0;
    vorne::ui::RadioGroup *RDuracao;
    vorne::ui::RadioGroup *rgOrdenacao;
    // Adds the suggested order quantity to the printed page and to exported rows.
    QCheckBox *cbSugestaoCompra;

    // The report queries (on "Data_Base", closed until a run opens one), their pipelines and
    // the six layouts.
    vorne::db::Query Q_Relatorio;
    vorne::db::Query Q_Relatorio_Familia;
    TQueryPipeline ppBDEPipeline1;
    TQueryPipeline ppBDEPipeline2;
    std::unique_ptr<vorne::report::Report> ppReportMin;
    std::unique_ptr<vorne::report::Report> ppReportMax;
    std::unique_ptr<vorne::report::Report> ppReportAmbos;
    std::unique_ptr<vorne::report::Report> ppReportMinFamilia;
    std::unique_ptr<vorne::report::Report> ppReportMaxFamilia;
    std::unique_ptr<vorne::report::Report> ppReportAmbosFamilia;
    // The "Sugestão de Compra" column of each of the six layouts.
    std::vector<std::unique_ptr<TSugestaoCompraLayout>> SugestaoCompra;

    // The design-time texts of Q_Relatorio (SQL) and Q_Relatorio_Familia, kept by FormShow.
    QStringList SQL;
    QStringList SQL_Familia;
    bool Ignora_Zero = false;
    int meses = 0;

    // The run: preview when Sender is B_Visualiza, print otherwise.
    void Imprime(QObject *Sender);
    // The run up to its output (steps 1 to 10 of Imprime): the checks (a failing one shows
    // the window's message and ends silently), the statement of the chosen path bound and
    // opened, the layout of the kind and path set up. The query stays open for the output;
    // vorne-report writes its files from here.
    struct Execucao {
        vorne::report::Report &Layout;
        vorne::db::Query &Consulta;
    };
    Execucao PrepararRelatorio();
    // The filters as the run binds them (the server's date is asked by the run itself).
    ParametrosRelatorio ParametrosDaJanela() const;

    void FormShow(QObject *Sender);
    void rbMinimoClick(QObject *Sender);
    void rbMaximoClick(QObject *Sender);
    void rbAmbosClick(QObject *Sender);
    void cbAlmoxarifadoClick(QObject *Sender);
    void cbFamiliaGrupoClick(QObject *Sender);
    void Edit5Exit(QObject *Sender);
    void Edit1Exit(QObject *Sender);
    void edtEnderecoExit(QObject *Sender);
    void Edit2Exit(QObject *Sender);
    void Edit3Exit(QObject *Sender);
    void Edit4Exit(QObject *Sender);
    void edtMaterialExit(QObject *Sender);
    void Edit2Change(QObject *Sender);
    void Edit3Change(QObject *Sender);
    void Edit5KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void Edit1KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void edtEnderecoKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void Edit2KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void Edit3KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void Edit4KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void edtMaterialKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void SpeedButton5Click(QObject *Sender);
    void SpeedButton1Click(QObject *Sender);
    void btnEnderecoClick(QObject *Sender);
    void SpeedButton2Click(QObject *Sender);
    void SpeedButton3Click(QObject *Sender);
    void SpeedButton4Click(QObject *Sender);
    void btnMaterialClick(QObject *Sender);

    // Handlers of the layouts.
    void ppReportMinBeforePrint(vorne::report::Component &Sender);
    void ppReportMaxBeforePrint(vorne::report::Component &Sender);
    void ppReportAmbosBeforePrint(vorne::report::Component &Sender);
    void ppReportMinFamiliaBeforePrint(vorne::report::Component &Sender);
    void ppReportMaxFamiliaBeforePrint(vorne::report::Component &Sender);
    void ppReportAmbosFamiliaBeforePrint(vorne::report::Component &Sender);
    void ppHeaderBand1BeforePrint(vorne::report::Component &Sender);
    void ppHeaderBand2BeforePrint(vorne::report::Component &Sender);
    void ppHeaderBand3BeforePrint(vorne::report::Component &Sender);
    void ppHeaderBand4BeforePrint(vorne::report::Component &Sender);
    void ppHeaderBand5BeforePrint(vorne::report::Component &Sender);
    void ppHeaderBand6BeforePrint(vorne::report::Component &Sender);
    void ppDBText85Print(vorne::report::Component &Sender);
    void ppDBText86Print(vorne::report::Component &Sender);
    void ppDBText82Print(vorne::report::Component &Sender);
    void ppDBText87Print(vorne::report::Component &Sender);

protected:
    void formShow() override;

private:
    void CriarControles();
    void LigarEventos();
    void CarregarLayouts();
    void CarregarLogotipo(vorne::report::Report &Relatorio, const QString &Imagem);
    void PreencherFiltros(vorne::report::Report &Relatorio, const QStringList &Valores);
    void CorDiferenca(vorne::report::Report &Relatorio, vorne::report::Component &Sender);
    bool EmpresaPermitida(double Codigo);
};
