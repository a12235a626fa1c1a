// The stock report run end to end on a demo database of 100,000 stock records (25,000
// materials in 4 warehouses) or as many as --records asks: the report window, kind "Ambos",
// both breaks, the material layout ppReportAmbos.
//   - preview: from the click on "&Visualiza" to the first page available to the preview
//     window, and to the last page generated; then the preview goes to its last page;
//   - print to PDF: from the click on "&Imprime" (print dialog replaced by a PDF file) to the
//     complete file;
// with pages per second, the process's CPU time and its peak resident memory in each.
// Targets: first page under 0.5 s at 100,000 records and under 1 s at 1,000,000; peak memory
// under 200 MiB and 500 MiB; time linear in the records.
//
// --family runs the family path instead (warehouse break off: the material rows grouped by
// family and group, layout ppReportAmbosFamilia).
//
//   bench_report [--records N | --materials N] [--warehouses N] [--family] [--keep DIR] [--pdf FILE]
//                [--print-only]
// A --keep folder that already holds a database is reused; --pdf keeps the printed file;
// --print-only skips the preview (to profile the print alone).

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <malloc.h>
#include <sys/resource.h>

#include "bench/support/bench_database.h"
#include "forms/f_preview.h"
#include "platform/core/format.h"
#include "platform/data_access/database.h"
#include "platform/data_access/query.h"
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

// The peak of the process's anonymous memory (its own heap, not the database file pages that
// SQLite maps and the kernel counts in the resident set), sampled every 10 ms by a thread of
// its own, since the event loop does not run while the print job prints.
class AnonPeak {
public:
    AnonPeak()
        : m_thread([this] {
              while (!m_stop.load()) {
                  const double now = statusMiB("RssAnon:");
                  double seen = m_peak.load();
                  while (now > seen && !m_peak.compare_exchange_weak(seen, now)) {
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    ~AnonPeak()
    {
        m_stop.store(true);
        m_thread.join();
    }
    // The peak since the last call, which starts the next period.
    double take() { return m_peak.exchange(statusMiB("RssAnon:")); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_peak{0};
    std::thread m_thread;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    vorne::ui::Application aplicacao;  // the library's, on the program's QApplication
    vorne::formatSettings() = vorne::FormatSettings::brazil();
    const vorne::bench::BenchOptions padrao = vorne::bench::stockReportDefaults();
    vorne::bench::BenchOptions opcoes = vorne::bench::readOptions(padrao);
    QString pdfFile;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--pdf"))
            pdfFile = args[i + 1];
        if (args[i] == QLatin1String("--records"))  // one stock record per material and warehouse
            opcoes.demo.materials = std::max(1, args[i + 1].toInt() / std::max(1, opcoes.demo.warehouses));
    }
    const vorne::erp::DemoOptions &o = opcoes.demo;
    const QString &keep = opcoes.keep;
    QTemporaryDir tmp;
    const QString folder = keep.isEmpty() ? tmp.filePath(QStringLiteral("erp")) : keep;
    try {
        const vorne::bench::BenchAccount account = vorne::bench::prepareDemoDatabase(folder, o);
        vorne::db::Database db(QStringLiteral("Data_Base"));
        db.setParamLines(account.paramLines(folder));
        db.open();
        // Counted, not taken from the options: a kept folder may hold another size.
        qint64 registros = 0;
        {
            vorne::db::Query contagem(db.databaseName());
            contagem.setText(QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE"));
            contagem.open();
            registros = contagem.field(0).asInteger();
        }
        vorne::ui::MessageBoxInterceptor mensagens;
        aplicacao.setExceptionHook([](const std::exception &e) {
            std::fprintf(stderr, "error: %s\n", e.what());
        });
        const double memoriaAntes = statusMiB("VmRSS:");
        AnonPeak anonima;

        TF_Rel_Estoque_Novo w;
        w.show();
        if (!QTest::qWaitForWindowActive(&w))
            std::fprintf(stderr, "the report window did not become active\n");
        QTest::mouseClick(w.rbAmbos, Qt::LeftButton);
        const bool familia = args.contains(QStringLiteral("--family"));
        if (familia && w.cbAlmoxarifado->isChecked())
            QTest::mouseClick(w.cbAlmoxarifado, Qt::LeftButton);

        // Preview: first page, then every page, then the last page shown.
        double primeira = -1, ultima = -1, cpuPrimeira = 0, cpuUltima = 0;
        int paginas = 0;
        bool ordenada = false;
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
                ordenada = (familia ? w.Q_Relatorio_Familia : w.Q_Relatorio).sortedBeforeFirstRow();
            }
            if (doc->isFinished()) {
                ultima = double(relogio.nsecsElapsed()) / 1e6;
                cpuUltima = cpuMs() - cpu0;
                paginas = doc->pageCount();
                sonda.stop();
                F_Preview->ppViewer1->lastPage();
                F_Preview->ppViewer1->repaint();
                F_Preview->close();
            }
        });
        const bool previa = !args.contains(QStringLiteral("--print-only"));
        sonda.start();
        cpu0 = cpuMs();
        relogio.start();
        if (previa)
            QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
        const double alvoPrimeira = registros > 100000 ? 1000 : 500;
        if (!previa) {
            sonda.stop();
            std::printf("%lld stock records\n", qlonglong(registros));
        } else {
            std::printf("%lld stock records; the rows %s sorted before the first one\n", qlonglong(registros),
                        ordenada ? "were" : "were not");
            std::printf("preview, Ambos, %s: first page after %.0f ms (cpu %.0f ms)%s; %d pages after %.0f ms "
                        "(cpu %.0f ms), %.0f pages/s\n",
                        familia ? "family path" : "both breaks", primeira, cpuPrimeira,
                        primeira >= 0 && primeira < alvoPrimeira ? "" : "  (over the target)", paginas, ultima,
                        cpuUltima, ultima > primeira ? paginas / ((ultima - primeira) / 1000.0) : 0.0);
        }

        const double picoPreview = statusMiB("VmHWM:");
        const double anonimaPreview = anonima.take();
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
        std::printf("print to PDF: complete file after %.0f ms (cpu %.0f ms), %.1f MiB\n", pdf, cpuPdf,
                    double(QFileInfo(arquivo).size()) / (1024.0 * 1024.0));
        std::printf("memory: %.0f MiB resident before the runs, peak %.0f MiB in the preview; %.0f MiB "
                    "resident after it, peak %.0f MiB in the print\n",
                    memoriaAntes, picoPreview, memoriaEntre, statusMiB("VmHWM:"));
        std::printf("anonymous memory (without the mapped database files): peak %.0f MiB in the preview, %.0f MiB in "
                    "the print\n",
                    anonimaPreview, anonima.take());
        for (const auto &m : mensagens.messages())
            std::printf("message: %s\n", qPrintable(m.text));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_report: %s\n", e.what());
        return 1;
    }
    return 0;
}
