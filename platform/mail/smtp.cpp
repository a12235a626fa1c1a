/*
 * Reads the mail server's settings and hands a message with its attachments to that server through
 * libcurl. smtpSettings() turns the [Mail] group into an SmtpSettings and refuses values it cannot
 * use. send() checks the addresses and the host again, since a caller may fill the struct by hand,
 * then sets envelope, headers and MIME parts on one curl handle and performs the transfer. Handle,
 * lists and MIME tree sit in smart pointers, so a throw on the way frees them.
 */
#include "platform/mail/smtp.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>

#include <curl/curl.h>

#include <memory>

#include "platform/core/exception.h"
#include "platform/data_access/settings.h"

namespace vorne::mail {

namespace {

// Walks the map because QMap's own lookup regards case. If two keys differ only in case, the first
// in map order wins: "HOST" before "Host". Blanks around a value are dropped, the password's
// included.
QString valueNoCase(const QMap<QString, QString> &group, const QString &key)
{
    for (auto it = group.begin(); it != group.end(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.value().trimmed();
    return QString();
}

// A bare address: no display name, no line break, nothing a header or an SMTP command could
// be split with.
bool isHost(const QString &h)
{
    // One letter or digit, or several with dots and hyphens between: "mail-1" passes, "mail-" and
    // "mail:25" do not. Without colon or slash a host cannot add a port or a path to the URL that
    // send() builds.
    static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$)"));
    return re.match(h).hasMatch();
}

bool isAddress(const QString &a)
{
    // The excluded characters include the comma that joins the recipients in the To header and the
    // angle brackets put around each envelope address. The domain needs a dot, so "ana@localhost"
    // is refused.
    static const QRegularExpression re(QStringLiteral(R"(^[^\s<>()\[\],;:"@]+@[^\s<>()\[\],;:"@]+\.[^\s<>()\[\],;:"@]+$)"));
    return re.match(a).hasMatch();
}

// A header text in RFC 2047 form when it is not plain ASCII (accented subjects and names).
QByteArray headerText(const QString &text)
{
    QString flat = text;
    // Each run of line breaks becomes one space, which keeps the text on one header line.
    flat.replace(QRegularExpression(QStringLiteral("[\\r\\n]+")), QStringLiteral(" "));
    // One character outside 0x20 to 0x7E, a tab included, sends the whole text through base64:
    // "Relatório" is encoded for its "ó" alone.
    bool ascii = true;
    for (QChar c : flat)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (ascii)
        return flat.toLatin1();
    return "=?UTF-8?B?" + flat.toUtf8().toBase64() + "?=";
}

// The pointer type picks the release function, so one deleter serves the handle, the lists and the
// MIME tree.
struct CurlFree {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
    void operator()(curl_mime *m) const { curl_mime_free(m); }
};

void initCurl()
{
    // Initialised once per process, even when several threads arrive together. The result is kept:
    // after a failure each later call throws without trying again.
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    if (!done)
        throw Exception(QStringLiteral("Não foi possível iniciar o envio de e-mail (libcurl)."));
}

} // namespace

SmtpSettings smtpSettings()
{
    const QMap<QString, QString> group = vorne::db::deploymentSettingsGroup(QStringLiteral("Mail"));
    SmtpSettings s;
    s.host = valueNoCase(group, QStringLiteral("Host"));
    s.user = valueNoCase(group, QStringLiteral("User"));
    s.password = valueNoCase(group, QStringLiteral("Password"));
    s.sender = valueNoCase(group, QStringLiteral("Sender"));
    const QString security = valueNoCase(group, QStringLiteral("Security")).toUpper();
    if (security.isEmpty() || security == QLatin1String("STARTTLS"))
        s.security = SmtpSettings::Security::StartTls;
    else if (security == QLatin1String("TLS") || security == QLatin1String("SSL"))
        s.security = SmtpSettings::Security::Tls;
    else if (security == QLatin1String("NONE"))
        s.security = SmtpSettings::Security::None;
    else
        throw Exception(QStringLiteral("Configuração de e-mail: Security=%1 não é STARTTLS, TLS nem None.").arg(security));
    // Without a Port the field keeps 0, which send() resolves from the security. A written "0" is
    // refused, as are "70000" and "abc".
    const QString port = valueNoCase(group, QStringLiteral("Port"));
    if (!port.isEmpty()) {
        bool ok = false;
        s.port = port.toInt(&ok);
        if (!ok || s.port <= 0 || s.port > 65535)
            throw Exception(QStringLiteral("Configuração de e-mail: Port=%1 não é uma porta.").arg(port));
    }
    if (!isHost(s.host))
        throw Exception(QStringLiteral("Configuração de e-mail: falta Host (ou não é um nome de servidor) no grupo [Mail] de %1.")
                            .arg(vorne::db::deploymentSettingsPath()));
    if (!isAddress(s.sender))
        throw Exception(QStringLiteral("Configuração de e-mail: Sender no grupo [Mail] não é um endereço de e-mail."));
    return s;
}

void send(const SmtpSettings &settings, const Message &message)
{
    if (message.to.isEmpty())
        throw Exception(QStringLiteral("Nenhum destinatário para o e-mail."));
    for (const QString &a : message.to)
        if (!isAddress(a))
            throw Exception(QStringLiteral("\"%1\" não é um endereço de e-mail.").arg(a));
    if (!isAddress(settings.sender))
        throw Exception(QStringLiteral("\"%1\" não é um endereço de e-mail.").arg(settings.sender));
    if (!isHost(settings.host))
        throw Exception(QStringLiteral("\"%1\" não é um nome de servidor de e-mail.").arg(settings.host));
    initCurl();

    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl)
        throw Exception(QStringLiteral("Não foi possível iniciar o envio de e-mail (libcurl)."));
    CURL *c = curl.get();

    const bool tls = settings.security == SmtpSettings::Security::Tls;
    const int port = settings.port ? settings.port
                     : tls ? 465
                     : settings.security == SmtpSettings::Security::StartTls ? 587
                                                                              : 25;
    // With smtps the connection is encrypted from its first byte; with smtp it starts plain, and
    // STARTTLS is asked for below.
    const QByteArray url = (tls ? "smtps://" : "smtp://") + settings.host.toLatin1() + ':' + QByteArray::number(port);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // CURLUSESSL_ALL makes the transfer fail when the server offers no TLS, instead of going on
    // unencrypted with user and password.
    if (settings.security == SmtpSettings::Security::StartTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray user = settings.user.toUtf8(), password = settings.password.toUtf8();
    // No user means no login is attempted, for relays that accept mail without one; a password
    // alone is ignored.
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = '<' + settings.sender.toUtf8() + '>';
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    // libcurl keeps the pointer to this list and to the header list without copying them, so both
    // must live until curl_easy_perform() returns.
    std::unique_ptr<curl_slist, CurlFree> recipients;
    for (const QString &a : message.to)
        recipients.reset(curl_slist_append(recipients.release(), ('<' + a.toUtf8() + '>').constData()));
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());

    std::unique_ptr<curl_slist, CurlFree> headers;
    const auto header = [&](const QByteArray &line) {
        headers.reset(curl_slist_append(headers.release(), line.constData()));
    };
    header("Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
    header("From: " + from);
    header("To: " + message.to.join(QStringLiteral(", ")).toUtf8());
    header("Subject: " + headerText(message.subject));
    // A fresh UUID before the sender's own domain makes the identifier unique to each message
    // sent.
    header("Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@'
           + settings.sender.section(QLatin1Char('@'), 1).toUtf8() + '>');
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, CurlFree> mime(curl_mime_init(c));
    // The text goes in as the first part and the attachments follow in their order.
    // curl_mime_data() copies the bytes it is given.
    const QByteArray body = message.body.toUtf8();
    curl_mimepart *text = curl_mime_addpart(mime.get());
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    std::vector<QByteArray> keep; // curl_mime_filename copies; the names stay valid meanwhile
    for (const Attachment &a : message.attachments) {
        curl_mimepart *part = curl_mime_addpart(mime.get());
        curl_mime_data(part, a.bytes.constData(), size_t(a.bytes.size()));
        keep.push_back(a.mimeType.toLatin1());
        curl_mime_type(part, keep.back().constData());
        keep.push_back(a.fileName.toUtf8());
        curl_mime_filename(part, keep.back().constData());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    // Seconds: 30 to connect, 600 for the whole transfer, attachments included. NOSIGNAL keeps
    // libcurl from using signals for its timeouts, which matters in programs with threads.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 600L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // libcurl may leave the buffer empty, and then the generic text of the code serves. The
        // test for an empty password matters: replacing an empty string would put "***" between
        // all characters.
        QString reason = QString::fromUtf8(error).trimmed();
        if (reason.isEmpty())
            reason = QString::fromUtf8(curl_easy_strerror(rc));
        // libcurl's texts never hold the password; this keeps it so should one ever echo it.
        if (!settings.password.isEmpty())
            reason.replace(settings.password, QStringLiteral("***"));
        // The reason is filled in last, since a later arg() would take a "%1" inside a server's
        // reply for a place to fill.
        throw Exception(QStringLiteral("O e-mail não foi enviado (%1:%2): %3")
                            .arg(settings.host).arg(port).arg(reason));
    }
}

} // namespace vorne::mail
