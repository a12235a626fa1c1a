#pragma once
// The interface-language dispatcher: three numbered languages, 1 "Portuguese",
// 2 "Spanish", 3 "English", and an active one (1 at start).
//
// The windows carry no translations bound to the dispatcher; it records which language the
// host asked for. A number outside 1 to 3 makes language 1 active, as a missing or
// non-numeric setting does, so a host with a newer language list cannot break the start.

#include <QObject>
#include <QStringList>

#include "platform/widgets/widgets_export.h"

namespace vorne::ui {

class VORNE_WIDGETS_EXPORT LanguageDispatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int languageCount = 3;

    explicit LanguageDispatcher(QObject *parent = nullptr);

    static QStringList languageNames();
    // Empty for a number outside 1 to 3.
    static QString languageName(int number);

    int activeLanguage() const { return m_active; }
    QString activeLanguageName() const { return languageName(m_active); }
    // Returns the number made active.
    int setActiveLanguage(int number);

signals:
    void activeLanguageChanged(int number);

private:
    int m_active = 1;
};

} // namespace vorne::ui
