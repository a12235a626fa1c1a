#pragma once
// A real SMTP server for tests (Debian's python3-aiosmtpd), started on a free local port. It
// requires a login with the account given to start() and reports each message that arrived
// as one JSON line: envelope ("from", "to"), "login", decoded "subject", plain "body" and
// "attachments" ({"name", "type", "data" in base64}).
//
// The consumer's target names the interpreter with vorne_debian_python() (VORNE_PYTHON3).

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace testsupport {

class SmtpServer {
public:
    ~SmtpServer() { stop(); }

    // Whether python3-aiosmtpd is there to run the server.
    static bool available()
    {
        return QProcess::execute(QStringLiteral(VORNE_PYTHON3),
                                 {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")})
               == 0;
    }

    // Starts the server; false (with the reason in error()) when it did not come up.
    bool start(const QString &user, const QString &password)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(VORNE_PYTHON3), {QStringLiteral("-c"), QString::fromLatin1(script()), user, password});
        if (!m_process.waitForStarted())
            return false;
        const QByteArray first = line();
        if (!first.startsWith("PORT ")) {
            m_error = QString::fromUtf8(first + m_process.readAllStandardError());
            return false;
        }
        m_port = first.mid(5).trimmed().toInt();
        return true;
    }
    int port() const { return m_port; }
    QString error() const { return m_error; }

    // The server's next output line (waits for it; empty when none comes).
    QByteArray line()
    {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(30000))
                return QByteArray();
        return m_process.readLine().trimmed();
    }
    // Takes what the server has printed so far into the reader's buffer, so that a large
    // message (a report attached) never fills the pipe and stalls the server in mid-reply.
    // Call it while waiting for a program that sends.
    void drain() { m_process.waitForReadyRead(0); }
    // The next message that arrived.
    QJsonObject message() { return QJsonDocument::fromJson(line()).object(); }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel(); // the server stops at the end of its input
            if (!m_process.waitForFinished(10000))
                m_process.kill();
        }
    }

private:
    static const char *script()
    {
        return R"(
import asyncio, base64, json, socket, sys, email
from email import policy
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult

user, password = sys.argv[1].encode(), sys.argv[2].encode()

def authenticator(server, session, envelope, mechanism, auth_data):
    ok = auth_data.login == user and auth_data.password == password
    # handled=False: the server answers 535 itself on a refusal.
    return AuthResult(success=ok, handled=False, auth_data=auth_data)

class Handler:
    async def handle_DATA(self, server, session, envelope):
        msg = email.message_from_bytes(envelope.original_content or envelope.content, policy=policy.default)
        print(json.dumps({
            "from": envelope.mail_from, "to": envelope.rcpt_tos,
            "subject": str(msg["subject"]), "login": session.auth_data.login.decode() if session.auth_data else None,
            "body": msg.get_body(("plain",)).get_content(),
            "attachments": [{"name": a.get_filename(), "type": a.get_content_type(),
                             "data": base64.b64encode(a.get_payload(decode=True)).decode()} for a in msg.iter_attachments()],
        }), flush=True)
        return "250 OK"

s = socket.socket(); s.bind(("127.0.0.1", 0)); port = s.getsockname()[1]; s.close()
c = Controller(Handler(), hostname="127.0.0.1", port=port, authenticator=authenticator,
               auth_require_tls=False, auth_required=True)
c.start()
print("PORT", port, flush=True)
sys.stdin.read()
c.stop()
)";
    }

    QProcess m_process;
    QString m_error;
    int m_port = 0;
};

} // namespace testsupport
