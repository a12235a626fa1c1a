#pragma once
// Failures are exceptions. Every exception of the system derives from vorne::Exception,
// which carries a message a person can read. vorne::Abort is the silent abort: it ends a
// user action without any message, and the application object never shows it.

#include <QString>
#include <exception>
#include <string>

#include "platform/core/core_export.h"

namespace vorne {

class VORNE_CORE_EXPORT Exception : public std::exception {
public:
    explicit Exception(QString message);
    ~Exception() override;

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// The silent abort: an action ends here quietly.
class VORNE_CORE_EXPORT Abort : public Exception {
public:
    Abort();
    ~Abort() override;
};

// Raises the silent abort.
[[noreturn]] VORNE_CORE_EXPORT void abortSilently();

// A text that is not a valid number or date for the conversion asked of it.
class VORNE_CORE_EXPORT ConvertError : public Exception {
public:
    using Exception::Exception;
    ~ConvertError() override;
};

// The message of any exception: ours, a standard one, or a placeholder for the unknown.
VORNE_CORE_EXPORT QString messageOf(const std::exception &e);

} // namespace vorne
