// A report sent by e-mail: the PDF is written into a private folder and handed to the
// desktop's mail client through xdg-email, here a stand-in on PATH that records what it got.

#include "helpers.h"

#include "platform/core/exception.h"
#include "platform/report_engine/email.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace vorne::report;
using namespace vorne::report::test;

namespace {

class Email : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(bin.isValid());
        oldPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit() + ":" + oldPath);
        report.setPaperSize(QSizeF(100, 100));
        report.detail().setHeight(5);
        auto &text = report.detail().addItem<DataText>();
        text.setField("NOME");
        text.setGeometry(QRectF(0, 0, 50, 5));
        pipeline = MemoryPipeline({"NOME"}, {{"Parafuso"}, {"Porca"}});
        report.setDataPipeline(&pipeline);
        document = generateReport(report);
    }
    void TearDown() override { qputenv("PATH", oldPath); }

    // An xdg-email that saves its arguments and a copy of the attachment, then exits with
    // `status`.
    void standIn(int status)
    {
        QFile script(bin.filePath("xdg-email"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1/args'\n"
                                    "while [ $# -gt 0 ]; do\n"
                                    "  if [ \"$1\" = --attach ]; then cp \"$2\" '%1/copy.pdf';\n"
                                    "    stat -c %a \"$(dirname \"$2\")\" > '%1/mode'; fi\n"
                                    "  shift\n"
                                    "done\n"
                                    "exit %2\n")
                         .arg(bin.path())
                         .arg(status)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString read(const QString &name)
    {
        QFile f(bin.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir bin;
    QByteArray oldPath;
    Report report;
    MemoryPipeline pipeline;
    std::shared_ptr<ReportDocument> document;
};

TEST_F(Email, MailClientGetsThePdfAndTheSubject)
{
    standIn(0);
    emailDocument(*document, "Relatório de Estoque Mínimo");
    const QStringList args = read("args").split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(args.size(), 5) << read("args").toStdString();
    EXPECT_EQ(args.mid(0, 3), (QStringList{"--utf8", "--subject", "Relatório de Estoque Mínimo"}));
    EXPECT_EQ(args.at(3), "--attach");
    EXPECT_EQ(QFileInfo(args.at(4)).fileName(), "Relatório de Estoque Mínimo.pdf");
    // Kept for the client until the program ends, in a folder only the user can read.
    EXPECT_TRUE(QFileInfo::exists(args.at(4)));
    EXPECT_EQ(read("mode").trimmed(), "700");
    // The engine's own writer made it, with the report's rows.
    const QString copy = bin.filePath("copy.pdf");
    EXPECT_TRUE(run("pdfinfo", {copy}).contains(QRegularExpression("Producer:\\s+Vorne\\n"))) << qPrintable(run("pdfinfo", {copy}));
    EXPECT_EQ(run("pdftotext", {copy, "-"}).split('\n', Qt::SkipEmptyParts).mid(0, 2), QStringList({"Parafuso", "Porca"}));
}

// The subject is the user's text: it reaches the client as one argument and never names a
// folder for the attachment.
TEST_F(Email, SubjectIsNeverACommandNorAPath)
{
    standIn(0);
    const QString subject = "../x'; touch pwned; echo \"$HOME\"";
    emailDocument(*document, subject);
    const QStringList args = read("args").split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(args.size(), 5);
    EXPECT_EQ(args.at(2), subject);
    EXPECT_FALSE(QFileInfo(args.at(4)).fileName().contains('/'));
    EXPECT_TRUE(QFileInfo(args.at(4)).dir().dirName().startsWith("vorne-email-"));
    EXPECT_FALSE(QFileInfo::exists(bin.filePath("pwned")));
}

TEST_F(Email, NoMailClientIsSaidClearly)
{
    struct Case {
        const char *name;
        int status;  // -1: no xdg-email at all
        const char *says;
    };
    const Case cases[] = {
        {"no xdg-email", -1, "xdg-utils"},
        {"no client configured", 3, "Nenhum programa de e-mail"},
        {"client failed", 4, "não pôde ser aberto"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(bin.filePath("xdg-email"));
        if (c.status >= 0)
            standIn(c.status);
        else
            qputenv("PATH", bin.path().toLocal8Bit());  // nothing else to find
        try {
            emailDocument(*document, "Relatório");
            ADD_FAILURE() << "no error";
        } catch (const vorne::Exception &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << e.message().toStdString();
        }
        qputenv("PATH", bin.path().toLocal8Bit() + ":" + oldPath);
    }
}

} // namespace
