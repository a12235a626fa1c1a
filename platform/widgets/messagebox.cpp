/*
 * Shows a message with a single OK button, or only records it while an interceptor is alive.
 * showMessage() packs kind, caption and text into a ShownMessage and looks at s_interceptor, the
 * head of a chain linked through m_previous. An interceptor's constructor puts it at the head and
 * its destructor takes it off again, so interceptors must be destroyed in the reverse order of
 * their creation.
 */
#include "messagebox.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>

#include "application.h"

namespace vorne::ui {

namespace {
MessageBoxInterceptor *s_interceptor = nullptr;
}

QString messageCaption(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Error:
        return QStringLiteral("Erro");
    case MessageKind::Warning:
        return QStringLiteral("Aviso");
    case MessageKind::Information:
        return QStringLiteral("Informação");
    }
    // Reached only by a value outside the three enumerators; the caption is then a null string.
    return QString();
}

MessageBoxInterceptor::MessageBoxInterceptor() : m_previous(s_interceptor)
{
    s_interceptor = this;
}

MessageBoxInterceptor::MessageBoxInterceptor(std::function<void(const ShownMessage &)> onShown)
    : m_onShown(std::move(onShown)), m_previous(s_interceptor)
{
    s_interceptor = this;
}

MessageBoxInterceptor::~MessageBoxInterceptor()
{
    // Interceptors are scoped, so the most recent one is the one going away.
    if (s_interceptor == this)
        s_interceptor = m_previous;
}

void showMessage(const QString &text, MessageKind kind)
{
    const ShownMessage shown{kind, messageCaption(kind), text};
    if (MessageBoxInterceptor *interceptor = s_interceptor) {
        // Stored before the callback runs, so the callback already finds this message in
        // messages().
        interceptor->m_messages.append(shown);
        if (interceptor->m_onShown)
            interceptor->m_onShown(shown);
        return;
    }

    // Over the window the user is working in; the hidden application window otherwise.
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    if (!parent)
        if (Application *app = Application::instance())
            parent = app->handle();

    QMessageBox::Icon icon = QMessageBox::Critical;
    if (kind == MessageKind::Warning)
        icon = QMessageBox::Warning;
    else if (kind == MessageKind::Information)
        icon = QMessageBox::Information;

    // exec() runs a nested event loop in which the parent may be destroyed and take the box with
    // it; the QPointer is then null and the delete below does nothing.
    QPointer<QMessageBox> box = new QMessageBox(icon, shown.caption, text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("vorneMessageBox"));
    box->setWindowModality(Qt::ApplicationModal);
    box->button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box->setEscapeButton(QMessageBox::Ok);
    box->exec();
    delete box.data();
}

} // namespace vorne::ui
