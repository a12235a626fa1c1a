// "&Imprime" through the system's print queue: a private CUPS server (its own folder and
// socket, started and stopped here) with a PDF queue of cups-pdf; the report window prints
// to it (the print dialog replaced by choosing the queue) and the job's PDF is read back.
//
// Needs Debian's cups and printer-driver-cups-pdf, and root: cups-pdf runs as a backend only
// under a root cupsd and reads its settings from /etc/cups, where this test writes a file of
// its own for the time it runs. Skipped, saying why, where that is not possible.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "platform/report_engine/output.h"
#include "platform/widgets/toolbar.h"
#include "tests/report/report_fixture.h"

using namespace reporttest;

namespace {

const QString kCupsd = QStringLiteral("/usr/sbin/cupsd");
const QString kLpadmin = QStringLiteral("/usr/sbin/lpadmin");
const QString kBackend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");
const QString kPpd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
const QString kFila = QStringLiteral("VorneTestePDF");

// The private server: folder, configuration, the process, and the cups-pdf settings file.
struct ServidorCups {
    QTemporaryDir pasta{QStringLiteral("/tmp/vorne-cups-XXXXXX")};
    QProcess cupsd;
    QString nomeCupsPdf;
    QString confCupsPdf;
    QString saida;
    QString socket;
    QString motivo;  // why the server could not be started

    bool iniciar()
    {
        for (const QString &f : {kCupsd, kLpadmin, kBackend, kPpd})
            if (!QFileInfo::exists(f)) {
                motivo = QStringLiteral("%1 is missing (install cups and printer-driver-cups-pdf)").arg(f);
                return false;
            }
        if (geteuid() != 0) {
            motivo = QStringLiteral("cups-pdf runs only under a root cupsd; the test is not running as root");
            return false;
        }
        if (!QFileInfo(QStringLiteral("/etc/cups")).isWritable()) {
            motivo = QStringLiteral("/etc/cups is not writable for the cups-pdf settings of the test queue");
            return false;
        }
        const QDir d(pasta.path());
        // The filters run as the cups user: the folders must be open to it.
        QFile::setPermissions(d.path(), QFileDevice::Permissions(0x7755));
        for (const char *sub : {"etc", "etc/ppd", "spool", "cache", "state", "log", "tmp", "out", "cupspdf-spool"})
            d.mkpath(QLatin1String(sub));
        for (const char *sub : {"tmp", "out", "cupspdf-spool", "spool"})
            QFile::setPermissions(d.filePath(QLatin1String(sub)), QFileDevice::Permissions(0x7777));
        socket = d.filePath(QStringLiteral("cups.sock"));
        saida = d.filePath(QStringLiteral("out"));
        escrever(d.filePath(QStringLiteral("etc/cupsd.conf")),
                 QStringLiteral("LogLevel warn\nListen %1\nBrowsing Off\nWebInterface No\n"
                                "DefaultAuthType None\nDefaultEncryption Never\n"
                                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                     .arg(socket));
        escrever(d.filePath(QStringLiteral("etc/cups-files.conf")),
                 QStringLiteral("ServerRoot %1/etc\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                                "StateDir %1/state\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                                "PageLog %1/log/page_log\nFileDevice No\nSystemGroup root\n")
                     .arg(d.path()));
        nomeCupsPdf = QStringLiteral("vornetest%1").arg(getpid());
        confCupsPdf = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(nomeCupsPdf);
        escrever(confCupsPdf, QStringLiteral("Out %1\nSpool %2\nAnonDirName %1\nLog %3\nGrp root\nLogType 0\n")
                                  .arg(saida, d.filePath(QStringLiteral("cupspdf-spool")), d.filePath(QStringLiteral("log"))));

        cupsd.start(kCupsd, {QStringLiteral("-f"), QStringLiteral("-c"), d.filePath(QStringLiteral("etc/cupsd.conf")),
                             QStringLiteral("-s"), d.filePath(QStringLiteral("etc/cups-files.conf"))});
        if (!cupsd.waitForStarted(10000)) {
            motivo = QStringLiteral("cupsd did not start");
            return false;
        }
        if (!QTest::qWaitFor([&] { return QFileInfo::exists(socket) || cupsd.state() != QProcess::Running; }, 20000)
            || cupsd.state() != QProcess::Running) {
            motivo = QStringLiteral("cupsd did not come up: ") + QString::fromLocal8Bit(cupsd.readAllStandardError())
                     + lerLog(QStringLiteral("error_log"));
            return false;
        }
        QProcess lpadmin;
        lpadmin.start(kLpadmin, {QStringLiteral("-h"), socket, QStringLiteral("-p"), kFila, QStringLiteral("-E"),
                                 QStringLiteral("-v"), QStringLiteral("cups-pdf:/") + nomeCupsPdf,
                                 QStringLiteral("-P"), kPpd});
        if (!lpadmin.waitForFinished(30000) || lpadmin.exitCode() != 0) {
            motivo = QStringLiteral("lpadmin could not add the PDF queue: ")
                     + QString::fromLocal8Bit(lpadmin.readAllStandardError());
            return false;
        }
        return true;
    }

    void parar()
    {
        if (cupsd.state() == QProcess::Running) {
            cupsd.terminate();
            if (!cupsd.waitForFinished(10000))
                cupsd.kill();
        }
        if (!confCupsPdf.isEmpty())
            QFile::remove(confCupsPdf);
    }

    QString lerLog(const QString &nome) const
    {
        QFile f(QDir(pasta.path()).filePath(QStringLiteral("log/") + nome));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    static void escrever(const QString &arquivo, const QString &texto)
    {
        QFile f(arquivo);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(texto.toUtf8());
    }
};

ServidorCups *g_servidor = nullptr;

class ImpressaoCups : public ReportTest {
protected:
    static void SetUpTestSuite()
    {
        g_servidor = new ServidorCups;
        // The CUPS client reads the server once, at its first use: before anything prints.
        qputenv("CUPS_SERVER", QFile::encodeName(g_servidor->socket.isEmpty()
                                                     ? QDir(g_servidor->pasta.path()).filePath(QStringLiteral("cups.sock"))
                                                     : g_servidor->socket));
        if (!g_servidor->iniciar())
            return;
        ReportTest::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        if (g_servidor && g_servidor->motivo.isEmpty())
            ReportTest::TearDownTestSuite();
        if (g_servidor)
            g_servidor->parar();
        delete g_servidor;
        g_servidor = nullptr;
    }
    void SetUp() override
    {
        if (!g_servidor->motivo.isEmpty())
            GTEST_SKIP() << "no private CUPS server with a PDF queue: " << g_servidor->motivo.toStdString();
        ReportTest::SetUp();
    }

    // Prints the report of the window on the test queue (the print dialog answered by
    // choosing the queue, and a page range when `ate` is given) and returns the PDF the job
    // became, or an empty text after a failed check.
    QString imprimirNaFila(TF_Rel_Estoque_Novo &w, int de = 0, int ate = 0)
    {
        // One job's file at a time in the output folder.
        for (const QFileInfo &f : QDir(g_servidor->saida).entryInfoList(QDir::Files))
            QFile::remove(f.filePath());
        QString fila;
        vorne::report::setPrintDialogHook([&](QPrinter &impressora) {
            impressora.setPrinterName(kFila);
            fila = impressora.printerName();
            if (ate > 0) {
                impressora.setPrintRange(QPrinter::PageRange);
                impressora.setFromTo(de, ate);
            }
            return impressora.outputFormat() == QPrinter::NativeFormat;
        });
        QTest::mouseClick(w.B_Imprime, Qt::LeftButton);
        vorne::report::setPrintDialogHook({});
        EXPECT_EQ(fila, kFila);
        EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();

        // cups-pdf names the file after the job's title, the document name "Report".
        QString arquivo;
        const bool chegou = QTest::qWaitFor([&] {
            const QFileInfoList pdfs = QDir(g_servidor->saida).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files);
            if (pdfs.isEmpty() || pdfs.first().size() == 0)
                return false;
            arquivo = pdfs.first().filePath();
            return true;
        }, 90000);
        EXPECT_TRUE(chegou) << "no PDF from the queue; cupsd log:\n"
                            << g_servidor->lerLog(QStringLiteral("error_log")).toStdString();
        return arquivo;
    }

    // The page count of a PDF the queue made, once cups-pdf has finished writing it.
    static int paginas(const QString &arquivo, int esperadas)
    {
        const QRegularExpression contagem(QStringLiteral("Pages:\\s+(\\d+)\\b"));
        int lidas = -1;
        // A count that never becomes the expected one is returned as last read.
        (void)QTest::qWaitFor([&] {
            QProcess p;
            p.start(QStringLiteral("pdfinfo"), {arquivo});
            p.waitForFinished(30000);
            const QRegularExpressionMatch m = contagem.match(QString::fromUtf8(p.readAllStandardOutput()));
            lidas = m.hasMatch() ? m.captured(1).toInt() : -1;
            return lidas == esperadas;
        }, 30000);
        return lidas;
    }
};

TEST_F(ImpressaoCups, ImprimeNaFilaDoSistema)
{
    ASSERT_TRUE(QPrinterInfo::printerInfo(kFila).printerName() == kFila)
        << "the queue is not visible to the print support";
    TF_Rel_Estoque_Novo &w = janela();
    QTest::mouseClick(w.rbAmbos, Qt::LeftButton);
    const QString arquivo = imprimirNaFila(w);
    ASSERT_FALSE(arquivo.isEmpty());
    EXPECT_TRUE(QFileInfo(arquivo).fileName().contains(QStringLiteral("Report"))) << arquivo.toStdString();
    // cups-pdf rebuilds the job from PostScript with Ghostscript, which keeps the pages and
    // the glyphs but not the text mapping of Qt's embedded fonts: pdftotext reads the page
    // structure (two pages, embedded fonts), not the words. The words themselves are
    // checked on the PDF printed to a file by the other tests (test_report_run.cpp).
    EXPECT_EQ(paginas(arquivo, 2), 2);
    EXPECT_EQ(textoDoPdf(arquivo).count(QLatin1Char('\f')), 2);
    QProcess fontes;
    fontes.start(QStringLiteral("pdffonts"), {arquivo});
    fontes.waitForFinished(30000);
    // The texts are there as glyphs of embedded fonts (a header, a rule, then one line each).
    EXPECT_GT(QString::fromUtf8(fontes.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).size(), 2);
    EXPECT_EQ(w.ppReportAmbos->deviceType(), vorne::report::DeviceType::Printer);
}

// A page range reaches the printer whole: its last page too, and a range of the last page
// alone. Printers go through Qt's print engine, not the PDF writer of the other range tests.
TEST_F(ImpressaoCups, FaixaDePaginasChegaInteira)
{
    TF_Rel_Estoque_Novo &w = janela();
    QTest::mouseClick(w.rbAmbos, Qt::LeftButton); // two pages
    const struct {
        int de, ate, paginas;
    } faixas[] = {{1, 2, 2}, {2, 2, 1}};
    for (const auto &f : faixas) {
        SCOPED_TRACE(f.de * 10 + f.ate);
        const QString arquivo = imprimirNaFila(w, f.de, f.ate);
        ASSERT_FALSE(arquivo.isEmpty());
        EXPECT_EQ(paginas(arquivo, f.paginas), f.paginas);
    }
}

} // namespace
