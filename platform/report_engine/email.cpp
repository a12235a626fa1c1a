#include "email.h"

#include "output.h"

#include "platform/core/exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStringList>

#include <cstdlib>
#include <mutex>

namespace vorne::report {

namespace {

// Folders handed to mail clients, removed at exit: a client may attach the file only when
// the user presses "send", long after xdg-email has returned.
struct MailFolders {
    std::mutex lock;
    QStringList folders;
    ~MailFolders()
    {
        for (const QString &folder : folders)
            QDir(folder).removeRecursively();
    }
};

MailFolders &mailFolders()
{
    static MailFolders folders;
    return folders;
}

// A folder of our own (mode 0700, a name nobody can guess): the report may hold data the
// user's colleagues on the same machine must not read.
QString privateFolder()
{
    QByteArray templ = QDir(QDir::tempPath()).filePath(QStringLiteral("vorne-email-XXXXXX")).toLocal8Bit();
    if (!::mkdtemp(templ.data()))
        throw Exception(QStringLiteral("Não foi possível criar uma pasta temporária para o anexo do e-mail"));
    const QString folder = QString::fromLocal8Bit(templ);
    MailFolders &all = mailFolders();
    const std::lock_guard<std::mutex> guard(all.lock);
    all.folders << folder;
    return folder;
}

// The subject as a file name the recipient will see: no folder separators nor control
// characters, never empty.
QString attachmentName(const QString &subject)
{
    QString name;
    for (const QChar ch : subject)
        name += (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.category() == QChar::Other_Control)
                    ? QLatin1Char('_')
                    : ch;
    name = name.trimmed();
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("Relatorio");
    return name.left(120) + QStringLiteral(".pdf");
}

// xdg-email's documented exit codes.
QString failureText(int code)
{
    switch (code) {
    case 3:
        return QStringLiteral("Nenhum programa de e-mail está configurado neste computador. "
                              "Configure um programa de e-mail e tente de novo.");
    case 4:
        return QStringLiteral("O programa de e-mail não pôde ser aberto.");
    default:
        return QStringLiteral("O programa de e-mail não pôde ser aberto (código %1).").arg(code);
    }
}

// How long to wait for xdg-email: it returns as soon as the client has been started, but a
// terminal client may keep it until the user is done, which is not a failure.
constexpr int kStartWaitMs = 15000;

} // namespace

void emailDocument(const ReportDocument &document, const QString &subject)
{
    const QString folder = privateFolder();
    const QString file = QDir(folder).filePath(attachmentName(subject));
    writePdf(document, file);

    // Parented to the application so that a client still running after the wait is neither
    // killed nor waited for by this call.
    auto *process = new QProcess(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->setProgram(QStringLiteral("xdg-email"));
    // Arguments, never a command line: the subject is the user's text.
    process->setArguments({QStringLiteral("--utf8"), QStringLiteral("--subject"), subject,
                           QStringLiteral("--attach"), file});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start();
    if (!process->waitForStarted()) {
        process->deleteLater();
        throw Exception(QStringLiteral("Não foi possível abrir o programa de e-mail: o comando "
                                       "xdg-email não foi encontrado (pacote xdg-utils)."));
    }
    if (!process->waitForFinished(kStartWaitMs))
        return;
    if (process->exitStatus() != QProcess::NormalExit)
        throw Exception(failureText(-1));
    if (process->exitCode() != 0)
        throw Exception(failureText(process->exitCode()));
}

} // namespace vorne::report
