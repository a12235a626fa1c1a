// The deployment settings file, read for every connection and by the programs.

#include "platform/data_access/settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>
#include <sys/stat.h>

#include "platform/data_access/connection_p.h"
#include "platform/data_access/error.h"

namespace vorne::db {

// The environment variable wins outright: when it names something that is not a file the result is
// empty, with no fallback to vorne.ini.
QString deploymentSettingsPath()
{
    const QString env = qEnvironmentVariable("VORNE_SETTINGS");
    if (!env.isEmpty())
        return QFileInfo(env).isFile() ? env : QString();
    // applicationDirPath() needs an application object. Without one the link to the running
    // program is resolved and its last part cut off: /opt/x/bin/app gives /opt/x/bin.
    const QString dir = QCoreApplication::instance()
        ? QCoreApplication::applicationDirPath()
        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    const QString path = dir + QStringLiteral("/vorne.ini");
    return QFileInfo(path).isFile() ? path : QString();
}

void checkSettingsText(const QByteArray &bytes, const QString &path)
{
    // QSettings would read other encodings as something else (a UTF-16 file as nothing, a
    // Latin-1 byte of a user name as a replacement character): refuse, naming the line.
    QByteArrayView text(bytes);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    int line = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n')
            continue;
        const QByteArrayView current = text.sliced(start, i - start);
        // Stateless makes a character cut off at the end of the line an error instead of a
        // remainder kept for a next call.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The conversion happens when the result becomes a QString, so this must come before
        // hasError().
        const QString decoded = utf8.decode(current);
        // A zero byte is valid UTF-8 and needs its own test; it is what ASCII letters in UTF-16
        // contain.
        if (utf8.hasError() || current.contains('\0'))
            throw DatabaseError(QStringLiteral("O arquivo de configuração %1 não é texto UTF-8 válido (linha %2); salve-o "
                                               "com a codificação UTF-8")
                                    .arg(path)
                                    .arg(line),
                0);
        Q_UNUSED(decoded);
        ++line;
        start = i + 1;
    }
}

// Without a settings file the map is empty, which is no error. Permissions and encoding are
// checked before QSettings parses the file, and the password rule covers the whole file, whichever
// group is asked for.
QMap<QString, QString> deploymentSettingsGroup(const QString &group)
{
    QMap<QString, QString> out;
    const QString path = deploymentSettingsPath();
    if (path.isEmpty())
        return out;
    // Whoever may change the file chooses the account, the aliases and the module folder.
    requireNotWritableByOthers(path, QStringLiteral("The deployment settings file"), 022);
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw DatabaseError(QStringLiteral("The deployment settings file %1 cannot be read").arg(path));
        checkSettingsText(file.readAll(), path);
    }
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        throw DatabaseError(QStringLiteral("The deployment settings file %1 cannot be read").arg(path));
    // QSettings reads an unquoted value with commas as a list: "a,b" arrives as two texts and is
    // joined to "a,b" again, where toString() would give an empty text.
    auto text = [](const QVariant &v) {
        return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
    };
    bool holdsPassword = false;
    for (const QString &key : settings.allKeys()) {
        // Only the part after the last slash counts, so a group called Passwords does not trigger
        // the rule; a key with an empty value does not either.
        const QString name = key.section(QLatin1Char('/'), -1);
        if (name.contains(QLatin1String("password"), Qt::CaseInsensitive) && !text(settings.value(key)).isEmpty())
            holdsPassword = true;
    }
    if (holdsPassword) {
        struct stat st{};
        // Any right for group or others refuses the file: mode 0640 leaves 040 under the mask,
        // 0600 leaves 0. A failing stat() refuses as well, since the mode is then unknown.
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || (st.st_mode & 077) != 0)
            throw DatabaseError(QStringLiteral("The deployment settings file %1 holds a password and other users can read it; "
                                               "allow only its owner to read it (chmod 600 %1)")
                                    .arg(path));
    }
    // Does not stop at the first match: groups whose names differ only in case are merged, and for
    // an identical key the later one wins.
    for (const QString &g : settings.childGroups()) {
        if (g.compare(group, Qt::CaseInsensitive) != 0)
            continue;
        settings.beginGroup(g);
        for (const QString &key : settings.childKeys())
            out.insert(key, text(settings.value(key)));
        settings.endGroup();
    }
    return out;
}

} // namespace vorne::db
