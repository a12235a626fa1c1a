#pragma once
// What the preview offers beyond paging and printing, kept apart from TF_Preview itself:
// - a search bar (Ctrl+F) over the pages' texts, without regard to case or accents: the text,
//   Anterior/Próxima (Enter and Shift+Enter in the text), "N de M" matches; matches are
//   marked on the page and the viewer goes to the page of the current one. Esc closes it.
// - "Exportar": the report's rows (the rows of the report query behind the layout) saved
//   as an XLSX workbook or a CSV file, the same files as the vorne-report tool.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "platform/report_engine/page_search.h"

class QLabel;
class QTimer;
class QLineEdit;
class TF_Preview;

namespace vorne::ui {
class ToolButton;
}

class TPreviewExtras : public QWidget {
    Q_OBJECT
public:
    // Adds the search bar (hidden until Ctrl+F) under the preview's tool bar and the
    // Exportar button to the tool bar.
    explicit TPreviewExtras(TF_Preview *Preview);

    // Whether Exportar adds the suggested order quantity (set by the report run).
    bool SugestaoCompra = false;

    // Asks where Exportar saves the rows, given the suggested file name; an empty answer
    // cancels. ".xlsx" gives a workbook, ".csv" a CSV file (the spreadsheet convention).
    // Replaceable for tests; the file dialog when empty.
    static std::function<QString(QWidget *Parent, const QString &Suggested)> EscolherPlanilha;

    QLineEdit *E_Pesquisa;
    vorne::ui::ToolButton *B_Anterior;
    vorne::ui::ToolButton *B_Proxima;
    vorne::ui::ToolButton *B_Fechar;
    QLabel *L_Ocorrencias;
    vorne::ui::ToolButton *B_Exportar;

    void AbrirPesquisa();
    void Proxima();
    void Anterior();
    int OcorrenciaAtual() const { return m_atual; } // -1 when none
    int Ocorrencias() const { return m_busca ? m_busca->count() : 0; }
    // Whether the pages are still being read for the current search.
    bool Pesquisando() const;

    // How long a search reads pages before the bar answers (after its first match); the rest
    // is read in short turns of the event loop, the count growing. Tests set it to 0.
    static int TempoPesquisaImediata;

private:
    void Pesquisar();
    void MostrarAtual(bool IrParaPagina = true);
    void ContinuarPesquisa();
    void TerminarPesquisa();
    void FecharPesquisa();
    void B_ExportarClick();

    TF_Preview *m_preview;
    std::unique_ptr<vorne::report::PageSearch> m_busca;
    QTimer *m_continuar;
    int m_atual = -1;
};
