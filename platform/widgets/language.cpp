/*
 * Maps the numbers 1 to 3 to language names and keeps the active one, signalling only real
 * changes.
 */
#include "language.h"

namespace vorne::ui {

LanguageDispatcher::LanguageDispatcher(QObject *parent) : QObject(parent) {}

QStringList LanguageDispatcher::languageNames()
{
    return {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")};
}

QString LanguageDispatcher::languageName(int number)
{
    if (number < 1 || number > languageCount)
        return QString();
    return languageNames().at(number - 1);
}

int LanguageDispatcher::setActiveLanguage(int number)
{
    // With 2 active, a request for 7 selects 1 and emits 1; repeating it emits nothing.
    if (number < 1 || number > languageCount)
        number = 1;
    if (number != m_active) {
        m_active = number;
        emit activeLanguageChanged(number);
    }
    return m_active;
}

} // namespace vorne::ui
