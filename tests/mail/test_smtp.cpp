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
#include "tests/support/smtp_server.h"

namespace {

// Each fixture test starts its own server with a fresh random password, fills m_settings to match
// it and sends through vorne::mail::send. It then reads back what arrived through line(), or
// expects a vorne::Exception. SetUp depends on its order: the password must exist before the
// server starts, and the port is read from the running server. The last test needs no server: it
// writes an INI file, points VORNE_SETTINGS at it and checks what smtpSettings reads or rejects.
class Smtp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so a machine without the Python
        // module reports skipped tests, not failed ones.
        if (!testsupport::SmtpServer::available())
            GTEST_SKIP() << "python3-aiosmtpd is not installed: no local SMTP server to send to";
        m_password = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ASSERT_TRUE(m_server.start(QStringLiteral("relatorios"), m_password)) << m_server.error().toStdString();

        m_settings.host = QStringLiteral("127.0.0.1");
        m_settings.port = m_server.port();
        m_settings.security = vorne::mail::SmtpSettings::Security::None;
        m_settings.user = QStringLiteral("relatorios");
        m_settings.password = m_password;
        m_settings.sender = QStringLiteral("relatorios@vorne.local");
    }
    QByteArray line() { return m_server.line(); }

    testsupport::SmtpServer m_server;
    QString m_password;
    vorne::mail::SmtpSettings m_settings;
};

} // namespace

TEST_F(Smtp, DeliversRecipientsSubjectAndAttachmentBytes)
{
    QByteArray bytes;
    // 7 and 256 share no factor, so the values run through all 256 before repeating: 0, 7, ...
    // 252, then 3 at i = 37. 5000 bytes hold 19 full rounds.
    for (int i = 0; i < 5000; ++i)
        bytes.append(char(i * 7 % 256)); // every byte value, NUL and line breaks included
    vorne::mail::Message m;
    m.to = {QStringLiteral("compras@vorne.local"), QStringLiteral("ana@vorne.local")};
    // The accents and the dash are outside ASCII, so the subject matches below only if its header
    // encoding survives the round trip.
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
    // Trimmed because a line break may follow the body in transit; m.body has no outer white space
    // to lose.
    EXPECT_EQ(got[QStringLiteral("body")].toString().trimmed(), m.body);
    const QJsonArray anexos = got[QStringLiteral("attachments")].toArray();
    // Fatal, so that anexos[0] is read only when the entry exists.
    ASSERT_EQ(anexos.size(), 1);
    const QJsonObject anexo = anexos[0].toObject();
    EXPECT_EQ(anexo[QStringLiteral("name")].toString(), QStringLiteral("Relatório Estoque.xlsx"));
    EXPECT_EQ(QByteArray::fromBase64(anexo[QStringLiteral("data")].toString().toLatin1()), bytes);
}

TEST_F(Smtp, RefusedLogonIsAnErrorWithoutThePassword)
{
    // The wrong password ends with the right one, so the single search for m_password below
    // catches an error text that quotes either.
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
    // In order: a line break that would start a second RCPT command, an address without "@", and a
    // display name around the address.
    for (const QString &to : {QStringLiteral("a@vorne.local>\r\nRCPT TO:<b@vorne.local"),
                              QStringLiteral("sem-arroba"), QStringLiteral("Ana <ana@vorne.local>")}) {
        SCOPED_TRACE(to.toStdString());
        vorne::mail::Message m{{to}, QStringLiteral("x"), QStringLiteral("x"), {}};
        EXPECT_THROW(vorne::mail::send(m_settings, m), vorne::Exception);
    }
    // Nothing reached the server: the next message is the first it reports.
    vorne::mail::send(m_settings, {{QStringLiteral("ok@vorne.local")}, QStringLiteral("ok"), QStringLiteral("ok"), {}});
    // Had a refused message been delivered, its subject "x" would come out here first.
    EXPECT_EQ(QJsonDocument::fromJson(line()).object()[QStringLiteral("subject")].toString(), QStringLiteral("ok"));
}

TEST(SmtpSettings, ReadFromTheMailGroup)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vorne.ini"));
    // Truncate drops the previous case's keys, so each text is read alone.
    const auto settingsWith = [&](const QByteArray &mail) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Mail]\n" + mail);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    };
    // The variable holds for the whole process, so it is unset at the end, before dir deletes the
    // file it names.
    qputenv("VORNE_SETTINGS", path.toLocal8Bit());

    settingsWith("host=smtp.vorne.local\nSecurity=tls\nUser=r\nPassword=p w\nSender=r@vorne.local\n");
    const vorne::mail::SmtpSettings s = vorne::mail::smtpSettings();
    EXPECT_EQ(s.host, QStringLiteral("smtp.vorne.local"));
    EXPECT_EQ(s.security, vorne::mail::SmtpSettings::Security::Tls);
    // The text has no Port key: that reads as 0 and is not an error.
    EXPECT_EQ(s.port, 0);
    EXPECT_EQ(s.password, QStringLiteral("p w"));

    // Each text breaks one rule and keeps host and sender valid otherwise, so the exception can be
    // tied to that rule; 99999 is above the highest port, 65535.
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
