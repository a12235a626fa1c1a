#pragma once
// Exceptions never cross the Qt event loop. Every event handler of a library window is
// connected through this helper: it runs the handler inside try/catch and hands whatever
// escapes to the application object (Application::handleException). No other code of the
// system writes its own catch-all.
//
//   connectGuarded(button, &QToolButton::clicked, this, [this] { B_ImprimeClick(); });
//   connectGuarded(button, &QToolButton::clicked, this, &TF_X::B_SairClick);
//   connect(action, &QAction::triggered, this, guarded([this] { ... }));
//
// The handler may take fewer arguments than the signal carries: it receives the leading
// ones it can take, as with a plain Qt connection.

#include <QObject>

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/widgets/widgets_export.h"

namespace vorne::ui {

// Runs fn; an exception that escapes goes to the application object. Returns true when fn
// ended normally, false when it raised (the silent abort included).
VORNE_WIDGETS_EXPORT bool runGuarded(const std::function<void()> &fn) noexcept;

template <class F>
class Guarded {
public:
    explicit Guarded(F f) : m_f(std::move(f)) {}

    // Constrained so that Qt counts the arguments the handler really takes.
    template <class... A>
        requires std::invocable<F &, A...>
    void operator()(A &&...args) const
    {
        runGuarded([&] { std::invoke(m_f, std::forward<A>(args)...); });
    }

private:
    mutable F m_f;
};

template <class F>
    requires(!std::is_member_function_pointer_v<std::decay_t<F>>)
Guarded<std::decay_t<F>> guarded(F &&fn)
{
    return Guarded<std::decay_t<F>>(std::forward<F>(fn));
}

// A member function of obj as a guarded handler.
template <class O, class M>
    requires std::is_member_function_pointer_v<M>
auto guarded(O *obj, M method)
{
    return guarded([obj, method](auto &&...args)
                       -> decltype(std::invoke(method, obj, std::forward<decltype(args)>(args)...)) {
        return std::invoke(method, obj, std::forward<decltype(args)>(args)...);
    });
}

template <class Sender, class Signal, class F>
    requires(!std::is_member_function_pointer_v<std::decay_t<F>>)
QMetaObject::Connection connectGuarded(const Sender *sender, Signal signal, const QObject *context,
                                       F &&fn)
{
    return QObject::connect(sender, signal, context, guarded(std::forward<F>(fn)));
}

template <class Sender, class Signal, class R, class M>
    requires std::is_member_function_pointer_v<M>
QMetaObject::Connection connectGuarded(const Sender *sender, Signal signal, R *receiver, M method)
{
    return QObject::connect(sender, signal, receiver, guarded(receiver, method));
}

} // namespace vorne::ui
