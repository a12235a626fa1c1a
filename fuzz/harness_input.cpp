// What one input does for the targets of outside input that is not SQL: the numeric edit's key
// and paste filter, and the deployment settings reader.

#include "fuzz/harness.h"

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "forms/numedit.h"
#include "platform/core/format.h"
#include "platform/data_access/error.h"
#include "platform/data_access/settings.h"

namespace fuzzharness {
namespace {

[[noreturn]] void finding(const char *what, const QString &detail = QString())
{
    std::fprintf(stderr, "fuzz finding: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

QApplication &application()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return *app;
    if (QCoreApplication::instance())
        finding("a non-GUI application object exists already");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

// An edit that counts beeps instead of sounding them.
class QuietEdit : public TNumEdit {
public:
    using TNumEdit::TNumEdit;

protected:
    void Beep() override {}
};

void key(QWidget *w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, k, mods, text);
    QApplication::sendEvent(w, &press);
}

// What the filter promises whatever was typed or pasted: an optional leading minus, digits,
// at most one decimal separator (none without decimals) and at most Decimals digits after it.
void checkText(const TNumEdit &edit, const QChar separator)
{
    const QString t = edit.text();
    int separators = 0, decimals = 0;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('-') && i == 0)
            continue;
        if (c == separator) {
            ++separators;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            finding("the numeric edit holds a character the filter refuses:", t);
        if (separators)
            ++decimals;
    }
    if (separators > 1 || (separators && edit.Decimals() == 0) || decimals > edit.Decimals())
        finding("the numeric edit holds a malformed number:", t);
    if (!std::isfinite(edit.Value()))
        finding("the numeric edit's value is not finite:", t);
}

} // namespace

void editOne(const uint8_t *data, size_t size)
{
    application();
    static QuietEdit *edit = [] {
        auto *e = new QuietEdit;
        e->resize(34, 24); // the preview's page box
        e->show();
        return e;
    }();
    if (size == 0)
        return;
    // The page box as a Brazilian user has it (decimal comma, thousands full stop).
    const vorne::FormatSettings previous = vorne::formatSettings();
    vorne::formatSettings() = vorne::FormatSettings::brazil();
    struct Restore {
        vorne::FormatSettings settings;
        ~Restore() { vorne::formatSettings() = settings; }
    } restore{previous};
    const QChar separator = vorne::formatSettings().decimalSeparator;
    // The first byte chooses the decimals; the rest is text: \x01 minus, \x02 backspace,
    // \x03 home, \x04 end, \x05 select all, \x06 left; \x10 starts and ends a paste (the
    // second half of the pastes goes through the clipboard and Ctrl+V); other characters
    // are typed.
    edit->SetDecimals(quint8(data[0] % 4));
    edit->SetValue(1);
    edit->setFocus();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    bool viaClipboard = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case 0x01: key(edit, Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-")); break;
        case 0x02: key(edit, Qt::Key_Backspace); break;
        case 0x03: key(edit, Qt::Key_Home); break;
        case 0x04: key(edit, Qt::Key_End); break;
        case 0x05: edit->selectAll(); break;
        case 0x06: key(edit, Qt::Key_Left); break;
        case 0x10: {
            qsizetype end = text.indexOf(QChar(0x10), i + 1);
            if (end < 0)
                end = text.size();
            const QString pasted = text.mid(i + 1, end - i - 1);
            if (viaClipboard) {
                QApplication::clipboard()->setText(pasted);
                key(edit, Qt::Key_V, Qt::ControlModifier);
            } else {
                edit->PasteText(pasted);
            }
            viaClipboard = !viaClipboard;
            i = end;
            break;
        }
        default: key(edit, 0, Qt::NoModifier, QString(c)); break;
        }
        checkText(*edit, separator);
    }
}

void settingsOne(const uint8_t *data, size_t size)
{
    static QTemporaryDir *dir = new QTemporaryDir;
    const QString path = dir->filePath(QStringLiteral("vorne.ini"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            finding("cannot write the settings file");
        f.write(reinterpret_cast<const char *>(data), qint64(size));
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    const QByteArray previous = qgetenv("VORNE_SETTINGS");
    qputenv("VORNE_SETTINGS", QFile::encodeName(path));
    const bool replacement = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size))
                                 .contains("\xEF\xBF\xBD");
    for (const char *group : {"Connection", "Aliases", "Modules", "Limits"}) {
        try {
            const QMap<QString, QString> values = vorne::db::deploymentSettingsGroup(QString::fromLatin1(group));
            // An accepted file is read as it is written: never a character made up for a
            // byte that was not UTF-8.
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                if (!replacement && (it.key().contains(QChar(0xFFFD)) || it.value().contains(QChar(0xFFFD))))
                    finding("a settings value was read with a replacement character:", it.value());
        } catch (const vorne::db::DatabaseError &) {
            // Refused with a message naming the file: the expected way to fail.
        }
    }
    qputenv("VORNE_SETTINGS", previous);
}

} // namespace fuzzharness
