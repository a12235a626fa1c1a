/*
 * Runs a function and reports as a bool whether it ended normally, passing anything thrown to
 * handleException(), with non-standard exceptions wrapped first.
 */
#include "guarded.h"

#include "application.h"
#include "platform/core/exception.h"

namespace vorne::ui {

bool runGuarded(const std::function<void()> &fn) noexcept
{
    try {
        fn();
        return true;
    } catch (const std::exception &e) {
        handleException(e);
    } catch (...) {
        handleException(Exception(QStringLiteral("Erro desconhecido.")));
    }
    return false;
}

} // namespace vorne::ui
