// E-mail through a local SMTP server (aiosmtpd, started by the test on a free port) that
// checks the account's password and reports each message that arrived as one JSON line:
// envelope, decoded subject, body and attachments.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include "platform/core/exception.h"
#include "platform/mail/smtp.h"

namespace {

const char *const kServer = R"(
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
                             "data": base64.b64encode(a.get_content()).decode()} for a in msg.iter_attachments()],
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

class Smtp : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QProcess::execute(QStringLiteral(VORNE_PYTHON3), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")}) != 0)
            GTEST_SKIP() << "python3-aiosmtpd is not installed: no local SMTP server to send to";
        m_password = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_server.start(QStringLiteral(VORNE_PYTHON3),
                       {QStringLiteral("-c"), QString::fromLatin1(kServer), QStringLiteral("relatorios"), m_password});
        ASSERT_TRUE(m_server.waitForStarted());
        const QByteArray first = line();
        ASSERT_TRUE(first.startsWith("PORT ")) << first.toStdString() << m_server.readAllStandardError().toStdString();
        m_port = first.mid(5).trimmed().toInt();

        m_settings.host = QStringLiteral("127.0.0.1");
        m_settings.port = m_port;
        m_settings.security = vorne::mail::SmtpSettings::Security::None;
        m_settings.user = QStringLiteral("relatorios");
        m_settings.password = m_password;
        m_settings.sender = QStringLiteral("relatorios@vorne.local");
    }
    void TearDown() override
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.closeWriteChannel(); // the server stops at the end of its input
            if (!m_server.waitForFinished(10000))
                m_server.kill();
        }
    }
    // The server's next output line (waits for it).
    QByteArray line()
    {
        while (!m_server.canReadLine())
            if (!m_server.waitForReadyRead(30000))
                return QByteArray();
        return m_server.readLine().trimmed();
    }

    QProcess m_server;
    QString m_password;
    int m_port = 0;
    vorne::mail::SmtpSettings m_settings;
};

} // namespace

TEST_F(Smtp, DeliversRecipientsSubjectAndAttachmentBytes)
{
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i)
        bytes.append(char(i * 7 % 256)); // every byte value, NUL and line breaks included
    vorne::mail::Message m;
    m.to = {QStringLiteral("compras@vorne.local"), QStringLiteral("ana@vorne.local")};
    m.subject = QStringLiteral("Relatório Estoque — mínimo");
    m.body = QStringLiteral("Segue o relatório de estoque mínimo.");
    m.attachments.push_back({QStringLiteral("Relatório Estoque.xlsx"), bytes,
                             QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")});
    vorne::mail::send(m_settings, m);

    const QJsonObject got = QJsonDocument::fromJson(line()).object();
    EXPECT_EQ(got[QStringLiteral("from")].toString(), QStringLiteral("relatorios@vorne.local"));
    EXPECT_EQ(got[QStringLiteral("to")].toArray(),
              QJsonArray({QStringLiteral("compras@vorne.local"), QStringLiteral("ana@vorne.local")}));
    EXPECT_EQ(got[QStringLiteral("login")].toString(), QStringLiteral("relatorios"));
    EXPECT_EQ(got[QStringLiteral("subject")].toString(), m.subject);
    EXPECT_EQ(got[QStringLiteral("body")].toString().trimmed(), m.body);
    const QJsonArray anexos = got[QStringLiteral("attachments")].toArray();
    ASSERT_EQ(anexos.size(), 1);
    const QJsonObject anexo = anexos[0].toObject();
    EXPECT_EQ(anexo[QStringLiteral("name")].toString(), QStringLiteral("Relatório Estoque.xlsx"));
    EXPECT_EQ(QByteArray::fromBase64(anexo[QStringLiteral("data")].toString().toLatin1()), bytes);
}

TEST_F(Smtp, RefusedLogonIsAnErrorWithoutThePassword)
{
    m_settings.password = QStringLiteral("errada-") + m_password;
    vorne::mail::Message m{{QStringLiteral("compras@vorne.local")}, QStringLiteral("x"), QStringLiteral("x"), {}};
    try {
        vorne::mail::send(m_settings, m);
        FAIL() << "sent with a wrong password";
    } catch (const vorne::Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("127.0.0.1"))) << e.what();
        EXPECT_FALSE(e.message().contains(m_password)) << e.what();
    }
}

TEST_F(Smtp, AddressThatCouldSplitACommandIsRefusedBeforeSending)
{
    for (const QString &to : {QStringLiteral("a@vorne.local>\r\nRCPT TO:<b@vorne.local"),
                              QStringLiteral("sem-arroba"), QStringLiteral("Ana <ana@vorne.local>")}) {
        SCOPED_TRACE(to.toStdString());
        vorne::mail::Message m{{to}, QStringLiteral("x"), QStringLiteral("x"), {}};
        EXPECT_THROW(vorne::mail::send(m_settings, m), vorne::Exception);
    }
    // Nothing reached the server: the next message is the first it reports.
    vorne::mail::send(m_settings, {{QStringLiteral("ok@vorne.local")}, QStringLiteral("ok"), QStringLiteral("ok"), {}});
    EXPECT_EQ(QJsonDocument::fromJson(line()).object()[QStringLiteral("subject")].toString(), QStringLiteral("ok"));
}

TEST(SmtpSettings, ReadFromTheMailGroup)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vorne.ini"));
    const auto settingsWith = [&](const QByteArray &mail) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Mail]\n" + mail);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    };
    qputenv("VORNE_SETTINGS", path.toLocal8Bit());

    settingsWith("host=smtp.vorne.local\nSecurity=tls\nUser=r\nPassword=p w\nSender=r@vorne.local\n");
    const vorne::mail::SmtpSettings s = vorne::mail::smtpSettings();
    EXPECT_EQ(s.host, QStringLiteral("smtp.vorne.local"));
    EXPECT_EQ(s.security, vorne::mail::SmtpSettings::Security::Tls);
    EXPECT_EQ(s.port, 0);
    EXPECT_EQ(s.password, QStringLiteral("p w"));

    const char *const bad[] = {
        "Sender=r@vorne.local\n",                                   // no host
        "Host=smtp.vorne.local\n",                                  // no sender
        "Host=smtp.vorne.local\nSender=r@vorne.local\nPort=99999\n", // not a port
        "Host=smtp.vorne.local\nSender=r@vorne.local\nSecurity=SSLv2\n",
        "Host=smtp.vorne.local/x\nSender=r@vorne.local\n",          // not a host name
    };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        settingsWith(text);
        EXPECT_THROW(vorne::mail::smtpSettings(), vorne::Exception);
    }
    qunsetenv("VORNE_SETTINGS");
}
