#pragma once
// The localiser of the built-in texts of our own controls (the grid's header menu and its
// "no data" text). Without an active localiser those texts are the controls' own, in English.
//
// Translation file: "traducaodevexpress.ini" in the host program's folder, UTF-8 text:
//
//   ; comment lines start with ';' or '#'
//   [Languages]
//   Count=2                  number of languages the file defines, positions 0 to Count-1
//   Name0=English            display name of each position (optional)
//   Name1=Português (Brasil)
//
//   [Language1]              one group per position with KEY=translated text
//   GridSortAscending=Classificar em ordem crescente
//   GridSortDescending=Classificar em ordem decrescente
//   GridClearSorting=Remover classificação
//   GridNoData=<Nenhum dado para exibir>
//
// Group names and the keys of [Languages] are not case-sensitive; text keys are the names
// listed by builtinTextKey(). Values are taken literally after the first '=' (no quoting,
// commas are ordinary characters), with blanks at both ends removed. A missing or
// non-numeric Count means the file defines no languages. A key missing from the selected
// language keeps the control's own text.
//
// Loading selects the language at position 1 (the second one the file defines); with only
// one language, that one; with none, no translation. An existing file that cannot be read
// raises vorne::Exception naming the file.

#include <QHash>
#include <QObject>
#include <QStringList>

#include "platform/widgets/widgets_export.h"

namespace vorne::ui {

enum class BuiltinText { GridSortAscending, GridSortDescending, GridClearSorting, GridNoData };

VORNE_WIDGETS_EXPORT QString builtinTextKey(BuiltinText id);
// The text in the active localiser's language, or the control's own text.
VORNE_WIDGETS_EXPORT QString builtinText(BuiltinText id);

class VORNE_WIDGETS_EXPORT Localizer : public QObject {
    Q_OBJECT
public:
    static QString fileName() { return QStringLiteral("traducaodevexpress.ini"); }

    explicit Localizer(QObject *parent = nullptr);
    ~Localizer() override; // deactivates

    // Loads folder/traducaodevexpress.ini when it exists and selects the default language.
    // Returns false (and changes nothing) when the file does not exist.
    bool loadFromFolder(const QString &folder);
    // Loads the given file; raises when it is missing or unreadable.
    void loadFromFile(const QString &path);

    QStringList languages() const { return m_names; }
    // The position-1 rule: 1 with two or more languages, 0 with one, -1 with none.
    static int defaultLanguagePosition(int languageCount);
    int languageIndex() const { return m_index; }
    void setLanguageIndex(int index); // -1: no translation

    // The translation of key in the selected language, or an empty text.
    QString translate(const QString &key) const;

    // The active localiser translates the built-in texts; activating one deactivates the
    // previous one.
    void setActive(bool on);
    bool isActive() const;
    static Localizer *active();

signals:
    void changed();

private:
    QStringList m_names;
    QList<QHash<QString, QString>> m_texts;
    int m_index = -1;
};

} // namespace vorne::ui
