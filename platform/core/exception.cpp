/*
 * Builds the exceptions and turns caught ones into readable text.
 */
#include "exception.h"

namespace vorne {

// m_utf8 reads m_message, so m_message must stay declared first; what() returns a pointer into
// m_utf8.
Exception::Exception(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toStdString())
{
}

Exception::~Exception() = default;

Abort::Abort() : Exception(QStringLiteral("Operation aborted")) {}
Abort::~Abort() = default;

ConvertError::~ConvertError() = default;

void abortSilently()
{
    throw Abort();
}

QString messageOf(const std::exception &e)
{
    if (auto *ours = dynamic_cast<const Exception *>(&e))
        return ours->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace vorne
