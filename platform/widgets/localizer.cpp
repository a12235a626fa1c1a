/*
 * Reads translations from an INI-like file and serves them by key for one selected language.
 * loadFromFile() parses into local tables, then replaces the names and texts together and selects
 * the default position. At most one Localizer is active at a time, held in a static pointer;
 * builtinText() asks it first and falls back to the compiled-in English text. Each load, language
 * switch or activation call emits changed().
 */
#include "localizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/core/exception.h"
#include "platform/core/value.h"

namespace vorne::ui {

namespace {

// Not owned: the destructor clears it, so it cannot outlive the object it points to.
Localizer *s_active = nullptr;

struct Builtin {
    BuiltinText id;
    const char *key;
    const char *text;
};

constexpr Builtin builtins[] = {
    {BuiltinText::GridSortAscending, "GridSortAscending", "Sort Ascending"},
    {BuiltinText::GridSortDescending, "GridSortDescending", "Sort Descending"},
    {BuiltinText::GridClearSorting, "GridClearSorting", "Clear Sorting"},
    {BuiltinText::GridNoData, "GridNoData", "<No data to display>"},
};

const Builtin &builtin(BuiltinText id)
{
    for (const Builtin &b : builtins)
        if (b.id == id)
            return b;
    // An id without a table row yields the first entry, so a new BuiltinText value needs its own
    // row.
    return builtins[0];
}

} // namespace

QString builtinTextKey(BuiltinText id) { return QString::fromLatin1(builtin(id).key); }

QString builtinText(BuiltinText id)
{
    if (s_active) {
        // An empty result means no language is selected, the key is absent or its text is blank;
        // all three show the built-in text.
        const QString t = s_active->translate(builtinTextKey(id));
        if (!t.isEmpty())
            return t;
    }
    return QString::fromUtf8(builtin(id).text);
}

Localizer::Localizer(QObject *parent) : QObject(parent) {}

Localizer::~Localizer()
{
    if (s_active == this)
        s_active = nullptr;
}

bool Localizer::loadFromFolder(const QString &folder)
{
    const QString path = QDir(folder).filePath(fileName());
    // A missing file is a normal outcome and keeps the current texts, whereas one that exists but
    // cannot be read throws from loadFromFile().
    if (!QFileInfo::exists(path))
        return false;
    loadFromFile(path);
    return true;
}

void Localizer::loadFromFile(const QString &path)
{
    QFile file(path);
    if (QFileInfo(path).isDir())
        throw Exception(QStringLiteral("Cannot open file \"%1\". It is a folder.")
                            .arg(QDir::toNativeSeparators(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
    // Every throw happens before the members are assigned, so a failed load leaves the previous
    // languages in use.
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Cannot read file \"%1\". %2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));

    // Groups by lower-case name, each a list of key/value pairs in file order.
    QHash<QString, QHash<QString, QString>> groups;
    QString group;
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const auto lines = QStringView(text).split(u'\n');
    for (QStringView raw : lines) {
        // Trimming also removes the carriage return of Windows line ends.
        const QStringView line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2).trimmed().toString().toLower();
            // A group name that appears twice continues the same group, because the lookup returns
            // the existing entry.
            groups[group];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines with no equals sign or with nothing before it. Only the first sign splits,
        // so "a = b=c" gives key "a" and value "b=c".
        if (eq <= 0)
            continue;
        auto &values = groups[group];
        const QString key = line.left(eq).trimmed().toString();
        if (!values.contains(key)) // the first occurrence counts
            values.insert(key, line.mid(eq + 1).trimmed().toString());
    }

    // Keys of [Languages] are not case-sensitive.
    QHash<QString, QString> header;
    const auto h = groups.value(QStringLiteral("languages"));
    for (auto it = h.cbegin(); it != h.cend(); ++it)
        header.insert(it.key().toLower(), it.value());
    // A language file names at most a few languages; a wrong count reads as none.
    const int count = int(vorne::wholeNumber(header.value(QStringLiteral("count")), 0, 1000).value_or(0));

    QStringList names;
    QList<QHash<QString, QString>> texts;
    // A count of 2 reads name0 with group language0, then name1 with language1. A missing name or
    // group adds an empty entry, which keeps both lists the same length and their positions
    // matched.
    for (int i = 0; i < count; ++i) {
        names.append(header.value(QStringLiteral("name%1").arg(i)));
        texts.append(groups.value(QStringLiteral("language%1").arg(i)));
    }
    m_names = names;
    m_texts = texts;
    // A reload discards the language chosen earlier through setLanguageIndex().
    m_index = defaultLanguagePosition(int(m_names.size()));
    emit changed();
}

int Localizer::defaultLanguagePosition(int languageCount)
{
    if (languageCount <= 0)
        return -1;
    // One language gives position 0; two, three or more give position 1, the second in the file.
    return languageCount >= 2 ? 1 : languageCount - 1;
}

void Localizer::setLanguageIndex(int index)
{
    // An index out of range selects no language, so translate() then returns empty strings.
    m_index = (index >= 0 && index < m_texts.size()) ? index : -1;
    emit changed();
}

QString Localizer::translate(const QString &key) const
{
    if (m_index < 0 || m_index >= m_texts.size())
        return QString();
    return m_texts.at(m_index).value(key);
}

void Localizer::setActive(bool on)
{
    // Activating replaces whichever Localizer was active, and that one emits no signal.
    // Deactivating one that is not active leaves the current one in place.
    if (on)
        s_active = this;
    else if (s_active == this)
        s_active = nullptr;
    emit changed();
}

bool Localizer::isActive() const { return s_active == this; }

Localizer *Localizer::active() { return s_active; }

} // namespace vorne::ui
