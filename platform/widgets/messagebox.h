#pragma once
// Modal message boxes: an icon kind, the text and a single OK button, with the captions of
// a Brazilian Portuguese system ("Erro", "Aviso", "Informação").
//
// The box stands on the application object's hidden window when it exists, else on the
// active window. It runs a nested event loop until OK (or Esc / closing) ends it.
//
// Tests: while a MessageBoxInterceptor lives, boxes are not shown; each one is recorded
// (and passed to the interceptor's callback) and showMessage() returns at once, as if the
// user had pressed OK. A test that wants the real modal loop can instead close the box from
// a timer: it is QApplication::activeModalWidget(), a QMessageBox named "vorneMessageBox".

#include <QList>
#include <QString>

#include <functional>

#include "platform/widgets/widgets_export.h"

namespace vorne::ui {

enum class MessageKind { Error, Warning, Information };

VORNE_WIDGETS_EXPORT QString messageCaption(MessageKind kind);

VORNE_WIDGETS_EXPORT void showMessage(const QString &text, MessageKind kind);
inline void showError(const QString &text) { showMessage(text, MessageKind::Error); }
inline void showWarning(const QString &text) { showMessage(text, MessageKind::Warning); }
inline void showInformation(const QString &text) { showMessage(text, MessageKind::Information); }

struct ShownMessage {
    MessageKind kind;
    QString caption;
    QString text;
};

// Interceptors nest: the most recent one receives the boxes.
class VORNE_WIDGETS_EXPORT MessageBoxInterceptor {
public:
    MessageBoxInterceptor();
    explicit MessageBoxInterceptor(std::function<void(const ShownMessage &)> onShown);
    ~MessageBoxInterceptor();
    MessageBoxInterceptor(const MessageBoxInterceptor &) = delete;
    MessageBoxInterceptor &operator=(const MessageBoxInterceptor &) = delete;

    const QList<ShownMessage> &messages() const { return m_messages; }
    void clear() { m_messages.clear(); }

private:
    friend VORNE_WIDGETS_EXPORT void showMessage(const QString &, MessageKind);
    QList<ShownMessage> m_messages;
    std::function<void(const ShownMessage &)> m_onShown;
    MessageBoxInterceptor *m_previous = nullptr;
};

} // namespace vorne::ui
