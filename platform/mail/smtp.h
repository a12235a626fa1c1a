#pragma once
// Sending a file by e-mail through an SMTP server (libcurl), for programs that run without a
// desktop (the command-line report, jobs started by cron).
//
// The server comes from the [Mail] group of the deployment settings file, read by the same
// reader as the connection settings (which refuses a file holding a password that others can
// read):
//   [Mail]
//   Host=smtp.example.com.br
//   Port=587                  ; default 587 with STARTTLS, 465 with TLS, 25 without
//   Security=STARTTLS         ; STARTTLS (default), TLS (implicit, smtps) or None
//   User=relatorios
//   Password=...              ; never on a command line
//   Sender=relatorios@example.com.br
// The password is handed to libcurl only; no message of ours ever holds it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace vorne::mail {

struct SmtpSettings {
    enum class Security { StartTls, Tls, None };
    QString host;
    int port = 0; // 0: the default of the security
    Security security = Security::StartTls;
    QString user;
    QString password;
    QString sender;
};

// The [Mail] group of the deployment settings (keys without regard to case). Throws
// vorne::Exception naming what is missing or wrong (no host, no sender, a bad port or
// security) — never the password.
SmtpSettings smtpSettings();

struct Attachment {
    QString fileName;  // the name the recipient sees
    QByteArray bytes;
    QString mimeType = QStringLiteral("application/octet-stream");
};

struct Message {
    QStringList to;    // plain addresses: "ana@example.com.br"
    QString subject;
    QString body;      // plain text
    std::vector<Attachment> attachments;
};

// Sends the message. Throws vorne::Exception with a one-line reason (an address that is not
// one, the server refused, could not connect...) when it was not accepted.
void send(const SmtpSettings &settings, const Message &message);

} // namespace vorne::mail
