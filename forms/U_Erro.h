#pragma once
// TF_Erro: the error dialog. Its Translate is the library's exception handler (installed by
// DBSync): it asks the ERP database for the wording a user should read and shows it, keeping
// the raw text as the technical message that "Copiar informações técnicas" puts on the
// clipboard. A failure of the database's on-line accounting ("CTB_ONLINE" in the text) is
// not shown here: the inconsistencies are recorded and listed instead.

#include <QString>

#include <exception>

#include "platform/widgets/form.h"

class QAction;
class QLabel;
class QPlainTextEdit;
namespace vorne::ui {
class ContextMenu;
class ToolButton;
}

class TF_Erro : public vorne::ui::Form {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget *parent = nullptr);

    QLabel *Image1;
    QLabel *Image2;
    QPlainTextEdit *Memo1;
    vorne::ui::ToolButton *SpeedButton1;
    vorne::ui::ContextMenu *PopupMenu1;
    QAction *Copiarinformaestcnicas1;
    QAction *Fechar1;

    // The raw text of the last exception shown.
    QString sMensagemTecnica;

    // The application object's exception handler. Sender is not used.
    void Translate(QObject *Sender, const std::exception &E);

    void SpeedButton1Click(QObject *Sender);
    void Copiarinformaestcnicas1Click(QObject *Sender);

    // The whole text of Memo1 as shown, line breaks as CR LF.
    QString TextoMemo1() const { return m_textoMemo; }
    // Puts a text into Memo1, its line breaks normalised to CR LF.
    void DefinirTextoMemo1(const QString &texto);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void TratarFalhaContabil();
    QString m_textoMemo;
};

// The one error dialog of the library, created at load and freed by LibExit.
extern TF_Erro *F_Erro;
