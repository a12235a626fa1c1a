// The stock report run end to end on a demo database of 100,000 stock records (25,000
// materials in 4 warehouses): the report window, kind "Ambos", both breaks, the material
// layout ppReportAmbos.
//   - preview: from the click on "&Visualiza" to the first page available to the preview
//     window, and to the last page generated;
//   - print to PDF: from the click on "&Imprime" (print dialog replaced by a PDF file) to the
//     complete file;
// with pages per second, the process's CPU time and its peak resident memory.
// Targets: first page under 2 s, whole PDF under 8 s.
//
//   bench_report [--materials N] [--warehouses N] [--keep DIR] [--pdf FILE]
// A --keep folder that already holds a database is reused; --pdf keeps the printed file.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>

#include "bench/support/bench_database.h"
#include "forms/f_preview.h"
#include "platform/core/format.h"
#include "platform/data_access/database.h"
#include "platform/report_engine/output.h"
#include "platform/report_engine/report_viewer.h"
#include "platform/widgets/application.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/toolbar.h"
#include "report/U_Rel_Estoque_Novo.h"

namespace {

using vorne::bench::cpuMs;

// Peak and current resident set, in MiB.
double statusMiB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    vorne::ui::Application aplicacao;  // the library's, on the program's QApplication
    vorne::formatSettings() = vorne::FormatSettings::brazil();
    vorne::bench::BenchOptions padrao;
    padrao.demo.materials = 25000;
    padrao.demo.warehouses = 4;
    padrao.demo.companies = 2;
    padrao.demo.months = 6;
    const vorne::bench::BenchOptions opcoes = vorne::bench::readOptions(padrao);
    const vorne::erp::DemoOptions &o = opcoes.demo;
    const QString &keep = opcoes.keep;
    QString pdfFile;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--pdf"))
            pdfFile = args[i + 1];
    QTemporaryDir tmp;
    const QString folder = keep.isEmpty() ? tmp.filePath(QStringLiteral("erp")) : keep;
    try {
        const vorne::bench::BenchAccount account = vorne::bench::prepareDemoDatabase(folder, o);
        vorne::db::Database db(QStringLiteral("Data_Base"));
        db.setParamLines(account.paramLines(folder));
        db.open();
        vorne::ui::MessageBoxInterceptor mensagens;
        aplicacao.setExceptionHook([](const std::exception &e) {
            std::fprintf(stderr, "error: %s\n", e.what());
        });
        const double memoriaAntes = statusMiB("VmRSS:");

        TF_Rel_Estoque_Novo w;
        w.show();
        if (!QTest::qWaitForWindowActive(&w))
            std::fprintf(stderr, "the report window did not become active\n");
        QTest::mouseClick(w.rbAmbos, Qt::LeftButton);

        // Preview: first page, then every page.
        double primeira = -1, ultima = -1, cpuPrimeira = 0, cpuUltima = 0;
        int paginas = 0;
        QElapsedTimer relogio;
        double cpu0 = 0;
        QTimer sonda;
        sonda.setInterval(0);
        QObject::connect(&sonda, &QTimer::timeout, [&] {
            if (!F_Preview || !F_Preview->ppViewer1->document())
                return;
            const auto doc = F_Preview->ppViewer1->document();
            if (primeira < 0 && doc->pageCount() >= 1) {
                primeira = double(relogio.nsecsElapsed()) / 1e6;
                cpuPrimeira = cpuMs() - cpu0;
            }
            if (doc->isFinished()) {
                ultima = double(relogio.nsecsElapsed()) / 1e6;
                cpuUltima = cpuMs() - cpu0;
                paginas = doc->pageCount();
                sonda.stop();
                F_Preview->close();
            }
        });
        sonda.start();
        cpu0 = cpuMs();
        relogio.start();
        QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
        std::printf("preview, Ambos, both breaks: first page after %.0f ms (cpu %.0f ms)%s; %d pages after %.0f ms "
                    "(cpu %.0f ms), %.0f pages/s\n",
                    primeira, cpuPrimeira, primeira >= 0 && primeira < 2000 ? "" : "  (over the 2 s target)", paginas,
                    ultima, cpuUltima, ultima > primeira ? paginas / ((ultima - primeira) / 1000.0) : 0.0);

        const double picoPreview = statusMiB("VmHWM:");
        // The print run's own peak: freed memory goes back to the system first (the
        // allocator keeps it otherwise), then the kernel restarts the high-water mark.
        malloc_trim(0);
        const double memoriaEntre = statusMiB("VmRSS:");
        {
            QFile refs(QStringLiteral("/proc/self/clear_refs"));
            if (refs.open(QIODevice::WriteOnly))
                refs.write("5");
        }

        // Print to a PDF file through the print operation.
        QTemporaryDir saida;
        const QString arquivo = pdfFile.isEmpty() ? saida.filePath(QStringLiteral("Report.pdf")) : pdfFile;
        vorne::report::setPrintDialogHook([&](QPrinter &p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(arquivo);
            return true;
        });
        cpu0 = cpuMs();
        relogio.restart();
        QTest::mouseClick(w.B_Imprime, Qt::LeftButton);
        const double pdf = double(relogio.nsecsElapsed()) / 1e6;
        const double cpuPdf = cpuMs() - cpu0;
        std::printf("print to PDF: complete file after %.0f ms (cpu %.0f ms)%s, %.1f MiB\n", pdf, cpuPdf,
                    pdf < 8000 ? "" : "  (over the 8 s target)",
                    double(QFileInfo(arquivo).size()) / (1024.0 * 1024.0));
        std::printf("memory: %.0f MiB resident before the runs, peak %.0f MiB in the preview; %.0f MiB "
                    "resident after it, peak %.0f MiB in the print\n",
                    memoriaAntes, picoPreview, memoriaEntre, statusMiB("VmHWM:"));
        for (const auto &m : mensagens.messages())
            std::printf("message: %s\n", qPrintable(m.text));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_report: %s\n", e.what());
        return 1;
    }
    return 0;
}
