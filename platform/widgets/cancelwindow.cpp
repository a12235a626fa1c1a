/*
 * Builds the cancel dialog on the first poll() past the delay and keeps it for later operations.
 * poll() processes the waiting events, during which a click or Esc rejects the dialog and sets the
 * cancelled flag that poll() then returns. Once set, the flag is returned at once, without
 * handling events, until finish() clears it.
 */
#include "platform/widgets/cancelwindow.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorne::ui {

struct CancelWindow::Private {
    QString text;
    int delayMs;
    // The active window may be the dialog's parent and destroy it first; the pointer is then null,
    // and the next poll() past the delay builds a new one.
    QPointer<QDialog> dialog;
    bool cancelled = false;
};

CancelWindow::CancelWindow(QString text, int delayMs) : d(new Private{std::move(text), delayMs, {}, false}) {}

CancelWindow::~CancelWindow()
{
    delete d->dialog.data();
}

QDialog *CancelWindow::window() const { return d->dialog.data(); }

bool CancelWindow::poll(int elapsedMs)
{
    if (elapsedMs < d->delayMs || d->cancelled)
        return d->cancelled;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false; // no windows in this process
    if (!d->dialog) {
        auto *dialog = new QDialog(QApplication::activeWindow(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        dialog->setObjectName(QStringLiteral("CancelWindow"));
        dialog->setWindowTitle(QStringLiteral("Aguarde"));
        dialog->setWindowModality(Qt::ApplicationModal);
        auto *layout = new QVBoxLayout(dialog);
        auto *label = new QLabel(d->text, dialog);
        layout->addWidget(label);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        auto *cancel = new QPushButton(QStringLiteral("Cancelar"), dialog);
        cancel->setObjectName(QStringLiteral("Cancelar"));
        buttons->addWidget(cancel);
        buttons->addStretch();
        layout->addLayout(buttons);
        // Esc rejects the dialog, as the button does.
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        // The captured this stays valid because the destructor deletes the dialog, and the
        // connection goes with it.
        QObject::connect(dialog, &QDialog::rejected, dialog, [this] { d->cancelled = true; });
        d->dialog = dialog;
    }
    if (!d->dialog->isVisible())
        d->dialog->show();
    QApplication::processEvents();
    return d->cancelled;
}

void CancelWindow::finish()
{
    // hide() does not emit rejected, so ending an operation is not taken for a cancel.
    if (d->dialog)
        d->dialog->hide();
    d->cancelled = false;
}

} // namespace vorne::ui
