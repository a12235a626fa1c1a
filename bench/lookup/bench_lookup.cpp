// Times F_PesquisaGlobal2 on all materials of a demo database with 25,000 materials (the
// report window's material lookup): from Open to the grid's first paint, a "Contendo" search
// typed with Enter until the grid has painted its result, and a title click until the sorted
// rows have painted. Target: each under 300 ms. Each figure is the wall time and the
// process's CPU time (the machine is shared), per run.
//
//   bench_lookup [--materials N] [--runs N] [--keep DIR]
// A --keep folder that already holds a database is reused. Runs on the offscreen platform
// unless QT_QPA_PLATFORM says otherwise.

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "bench/support/bench_database.h"
#include "data/U_DataModule_Library.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "platform/data_access/database.h"
#include "platform/widgets/datagrid.h"

namespace {

using vorne::bench::cpuMs;

struct Medida {
    QElapsedTimer relogio;
    double cpu0 = 0;
    void iniciar()
    {
        cpu0 = cpuMs();
        relogio.start();
    }
    void relatar(const char *o_que, int run, int linhas)
    {
        const double wall = double(relogio.nsecsElapsed()) / 1e6;
        const double cpu = cpuMs() - cpu0;
        std::printf("%-28s run %d: %6.1f ms wall, %6.1f ms cpu, %d rows%s\n", o_que, run, wall, cpu, linhas,
                    wall < 300 ? "" : "  (over the 300 ms target)");
    }
};

// Ends the measure when the grid's viewport has finished painting: the filter paints it
// itself and then stops the clock.
class PrimeiraPintura : public QObject {
public:
    std::function<void()> aoPintar;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Paint || !aoPintar)
            return false;
        static_cast<QWidget *>(o)->removeEventFilter(this);
        const bool tratado = o->event(e);
        auto f = std::move(aoPintar);
        aoPintar = nullptr;
        f();
        return tratado;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vorne::bench::BenchOptions padrao;
    padrao.demo.materials = 25000;
    padrao.demo.warehouses = 1;
    padrao.demo.companies = 1;
    padrao.demo.months = 1;
    const vorne::bench::BenchOptions opcoes = vorne::bench::readOptions(padrao);
    const vorne::erp::DemoOptions &o = opcoes.demo;
    const QString &keep = opcoes.keep;
    const int runs = opcoes.runs;
    QTemporaryDir tmp;
    const QString folder = keep.isEmpty() ? tmp.filePath(QStringLiteral("erp")) : keep;

    try {
        const vorne::bench::BenchAccount conta = vorne::bench::prepareDemoDatabase(folder, o);

        // The plug-in's connection "Data_Base", logged on by itself as the benchmark user.
        TDataModule_Library dm;
        dm.Database1.setBeforeConnect({});
        dm.Database1.setAfterConnect({});
        dm.Database1.setParamLines(conta.paramLines(folder));
        dm.Database1.open();

        // The report window's material lookup with no family chosen.
        const QString sql = QStringLiteral("SELECT CODIGO_MATERIAL \"Código\", NOME \"Material\" FROM VORNE_MAT.MATERIAL");
        TF_PesquisaGlobal2 dlg;
        PrimeiraPintura pintura;
        for (int run = 1; run <= runs; ++run) {
            Medida m;
            QTimer::singleShot(0, &dlg, [&] {
                // Open to first paint is measured by the filter; then the search and the sort.
                if (!QTest::qWaitForWindowExposed(&dlg))
                    std::fprintf(stderr, "the dialog was not exposed\n");
                QCoreApplication::processEvents();
                dlg.Word_Search->setFocus();
                dlg.Word_Search->setText(QStringLiteral("parafuso"));
                m.iniciar();
                QTest::keyClick(dlg.Word_Search, Qt::Key_Return);
                dlg.DBGrid1->viewport()->repaint();
                m.relatar("search \"Contendo\" parafuso", run, dlg.DBGrid1->gridModel()->rowCount());

                // The sort of all rows: the search text emptied first.
                dlg.Word_Search->setFocus();
                dlg.Word_Search->clear();
                QTest::keyClick(dlg.Word_Search, Qt::Key_Return);
                QHeaderView *h = dlg.DBGrid1->horizontalHeader();
                m.iniciar();
                QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, h->height() / 2));
                dlg.DBGrid1->viewport()->repaint();
                m.relatar("title sort (all rows)", run, dlg.DBGrid1->gridModel()->rowCount());
                dlg.B_CancelaClick();
            });
            dlg.DBGrid1->viewport()->installEventFilter(&pintura);
            pintura.aoPintar = [&] { m.relatar("open to first paint", run, dlg.DBGrid1->gridModel()->rowCount()); };
            m.iniciar();
            dlg.Open(sql, 1, 2, 1, pgWordSearch);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_lookup: %s\n", e.what());
        return 1;
    }
    return 0;
}
