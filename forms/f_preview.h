#pragma once
// TF_Preview: the library's print preview. A maximised modal window around the report
// engine's viewer, with page navigation, a go-to-page box, a zoom list, a status line, a
// print button and a context menu with the window's shortcuts.
//
// The report run creates one per preview, owned by its report window, keeps it in
// F_Preview while it is open, calls Execute with the layout (output already set to the
// screen) and releases it afterwards. The report is generated when the page box first
// gets the focus, which happens as the window opens. "Arquivo" keeps the pages in a report
// archive that opens again without the database; "E-mail" hands them, as a PDF, to the
// desktop's mail client.

#include "platform/widgets/form.h"

#include <functional>

class QComboBox;
class QLabel;
class QAction;
class TNumEdit;
class TPreviewExtras;

namespace vorne::report {
class Report;
class ReportDocument;
class ReportViewer;
} // namespace vorne::report

namespace vorne::ui {
class ContextMenu;
class ToolBar;
class ToolButton;
} // namespace vorne::ui

class TF_Preview : public vorne::ui::Form {
    Q_OBJECT

public:
    explicit TF_Preview(QWidget *Owner = nullptr);
    ~TF_Preview() override;

    // Shows Report (not owned) in the viewer, modally; returns when the window closes.
    void Execute(vorne::report::Report *Report);

    // True once the report has been generated into the viewer during the current showing.
    bool Executed = false;

    // Asks where "Arquivo" saves the pages, given the suggested file; an empty answer cancels.
    // Replaceable for tests and unattended use; the file dialog when empty.
    static std::function<QString(QWidget *Parent, const QString &Suggested)> EscolherArquivo;

    vorne::ui::ToolBar *ToolBar1;
    vorne::ui::ToolButton *B_Sair;
    vorne::ui::ToolButton *B_Imprime;
    vorne::ui::ToolButton *B_Arquivo;
    vorne::ui::ToolButton *B_Email;
    vorne::ui::ToolButton *SpeedButton3;
    vorne::ui::ToolButton *SpeedButton4;
    vorne::ui::ToolButton *SpeedButton5;
    vorne::ui::ToolButton *SpeedButton6;
    TNumEdit *NumEdit1;
    QComboBox *AdrockComboBox1;
    vorne::report::ReportViewer *ppViewer1;
    QLabel *L_Status;
    vorne::ui::ContextMenu *PopupMenu1;
    QAction *Imprime1;
    QAction *Irparapgina1;
    QAction *Zoom1;
    QAction *Sair1;
    // Search bar (Ctrl+F) and Exportar (forms/f_preview_extras.h).
    TPreviewExtras *Extras;

protected:
    void formShow() override;
    // Closing stops the report being made behind the pages shown.
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    void NumEdit1Enter(QObject *Sender);
    void NumEdit1Exit(QObject *Sender);
    void NumEdit1KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void AdrockComboBox1Change();
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void B_ImprimeClick();
    void B_ArquivoClick();
    void B_EmailClick();
    void B_SairClick();
    const vorne::report::ReportDocument &DocumentoCompleto();
    void Imprime1Click();
    void Irparapgina1Click();
    void Zoom1Click();
    void Sair1Click();
};

// The preview window while a preview is open (set and cleared by the report run).
extern TF_Preview *F_Preview;
