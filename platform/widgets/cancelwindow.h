#pragma once
// A small window that lets the user stop a long operation running on the GUI thread (a
// database query): "Aguarde..." and a "Cancelar" button, Esc doing the same. The operation
// polls it from inside its work; nothing shows for the first half second, so quick
// operations never flash a window. While shown it is application-modal: the events
// processed in poll() give input to it alone.
//
//   vorne::ui::CancelWindow janela;
//   while (working) { ...; if (janela.poll(elapsedMs)) stop(); }
//   janela.finish();

#include <QString>
#include <memory>

#include "platform/widgets/widgets_export.h"

class QDialog;

namespace vorne::ui {

class VORNE_WIDGETS_EXPORT CancelWindow {
public:
    // text: what is being waited for; delayMs: how long an operation runs before the window
    // shows.
    explicit CancelWindow(QString text = QStringLiteral("Consultando o banco de dados..."), int delayMs = 500);
    ~CancelWindow();
    CancelWindow(const CancelWindow &) = delete;
    CancelWindow &operator=(const CancelWindow &) = delete;

    // The operation has run elapsedMs: shows the window once past the delay and handles the
    // pending events. True once the user asked to cancel (until finish()).
    bool poll(int elapsedMs);
    // The operation ended: hides the window and forgets the request.
    void finish();
    // The window while it exists (null before the first showing).
    QDialog *window() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vorne::ui
