// Report engine benchmark: a 10,000-row stock report (two nested groups, 14 columns, A4
// landscape, about 370 pages) written to PDF by the engine, against the same texts and lines
// drawn straight onto a QPdfWriter with QPainter, and against the same pages drawn by
// ReportLab's canvas (reportlab_peer.py, when python3 has reportlab).
//
// Usage: bench_report_engine [rows] [output folder] [--pdf-only]
// --pdf-only writes the engine's PDF once and nothing else, for timing the whole process
// against the peer (reportlab_peer.py on the pages.tsv a full run leaves in the folder).
// Ends with "rows=N pages=P seconds=S": the engine's PDF, best wall time of 3.

#include "platform/core/format.h"
#include "platform/report_engine/generator.h"
#include "platform/report_engine/output.h"
#include "platform/report_engine/pipeline.h"
#include "bench/report_engine/stock_bench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <map>

using namespace vorne::report;

namespace {

// Resident set size and its peak, in MiB.
double statusMiB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray want(key);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(want))
            return line.mid(want.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}


// What the straight drawing draws: the engine's texts and lines, already in device units.
struct Primitive {
    bool isText;
    int font;
    QRgb color;
    int flags;
    QRectF rect;  // text box, or line from topLeft to bottomRight
    double width;
    QString text;
};

// The pages as reportlab_peer.py reads them: one command a line, millimetres from the top-left.
void dumpDisplayList(const ReportDocument &doc, const QString &folder, const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&f);
    const QSizeF mm = doc.pageSize();
    out << "size\t" << mm.width() * 72 / 25.4 << '\t' << mm.height() * 72 / 25.4 << '\n';
    for (int i = 0; i < doc.fontCount(); ++i) {
        const QFont &font = doc.font(i);
        out << "font\t" << i << '\t' << int(font.bold()) << '\t' << int(font.italic()) << '\t'
            << font.pointSizeF() << '\n';
    }
    std::map<qint64, QString> pictures;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const Page &page = doc.page(p);
        out << "page\n";
        for (const DrawCommand &c : page.commands) {
            const QRectF &r = c.rect;
            if (c.type == DrawCommand::Text) {
                QString text = doc.textOf(page, c);
                text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
                out << "text\t" << c.font << '\t' << r.x() << '\t' << r.y() << '\t' << r.width() << '\t'
                    << r.height() << '\t' << c.flags << '\t' << QString::number(c.color & 0xffffff, 16)
                    << '\t' << text << '\n';
            } else if (c.type == DrawCommand::Line) {
                out << "line\t" << r.left() << '\t' << r.top() << '\t' << r.right() << '\t' << r.bottom()
                    << '\t' << c.weight << '\t' << QString::number(c.color & 0xffffff, 16) << '\n';
            } else {
                const QImage &picture = page.pictures[size_t(c.index)];
                QString &name = pictures[picture.cacheKey()];
                if (name.isEmpty()) {
                    name = QStringLiteral("picture%1.png").arg(pictures.size());
                    picture.save(QDir(folder).filePath(name));
                }
                out << "image\t" << r.x() << '\t' << r.y() << '\t' << r.width() << '\t' << r.height()
                    << '\t' << name << '\n';
            }
        }
    }
}

// Runs the ReportLab peer on the dumped pages; its output line, or why it did not run.
QString runPeer(const QString &dump, const QString &pdf, int rows)
{
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return QStringLiteral("skipped: no python3");
    QProcess peer;
    peer.start(python, {QStringLiteral(REPORTLAB_PEER), dump, pdf, QString::number(rows)});
    if (!peer.waitForFinished(600000) || peer.exitCode() != 0)
        return QStringLiteral("skipped: %1").arg(QString::fromUtf8(peer.readAllStandardError()).trimmed().section('\n', -1));
    return QString::fromUtf8(peer.readAllStandardOutput()).trimmed();
}

double field(const QString &line, const QString &name)
{
    for (const QString &part : line.split(' '))
        if (part.startsWith(name + '='))
            return part.mid(name.size() + 1).toDouble();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir tmp;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    vorne::formatSettings() = vorne::FormatSettings::brazil();

    MemoryPipeline pipeline;
    vorne::bench::fillStockRows(pipeline, rows);
    auto report = vorne::bench::makeStockReport(pipeline);

    struct Clock {
        QElapsedTimer wall;
        double cpu0 = 0;
        void start() { wall.restart(); cpu0 = vorne::bench::processCpuMs(); }
        double wallMs() const { return wall.nsecsElapsed() / 1e6; }
        double cpuMsSince() const { return vorne::bench::processCpuMs() - cpu0; }
    };
    struct Best {
        double wall = 1e18, cpu = 1e18;
        void take(const Clock &c) { wall = std::min(wall, c.wallMs()); cpu = std::min(cpu, c.cpuMsSince()); }
    };
    Clock clock;

    if (argc > 3 && QByteArray(argv[3]) == "--pdf-only") {
        clock.start();
        int written = 0;
        writePdf(*report, QDir(folder).filePath("engine.pdf"), [&written](int page) { written = page; });
        std::printf("rows=%d pages=%d seconds=%.3f\n", rows, written, clock.wallMs() / 1000);
        return 0;
    }

    // 1. Time until the first page exists (what a preview waits for): the first try is cold
    // (fonts loaded, caches empty).
    Best firstPage;
    double firstPageCold = 0;
    for (int i = 0; i < 5; ++i) {
        clock.start();
        ReportGenerator generator(*report);
        generator.start();
        generator.generatePage();
        if (i == 0)
            firstPageCold = clock.wallMs();
        firstPage.take(clock);
    }

    // 2. The engine writes the PDF, streaming. The first run comes before anything else holds
    // pages in memory, and samples RSS as pages are written.
    std::map<int, double> rss;
    double firstPdfPage = 0;
    const QString enginePdf = QDir(folder).filePath("engine.pdf");
    Best engine;
    auto engineRun = [&](bool sample) {
        clock.start();
        writePdf(*report, enginePdf, [&](int page) {
            if (page == 1)
                firstPdfPage = clock.wallMs();
            if (sample && (page == 50 || page % 100 == 0))
                rss[page] = statusMiB("VmRSS:");
        });
        engine.take(clock);
    };
    engineRun(true);
    const double rssAfterPdf = statusMiB("VmRSS:");

    // 3. Pagination alone, every page kept as a display list (what the viewer holds).
    clock.start();
    const auto doc = generateReport(*report);
    Best layout;
    layout.take(clock);
    const int pages = doc->pageCount();
    // 3b. Writing the kept pages alone: the PDF writer's share of the engine's time.
    Best writeOnly;
    for (int i = 0; i < 3; ++i) {
        clock.start();
        writePdf(*doc, QDir(folder).filePath("kept.pdf"));
        writeOnly.take(clock);
    }

    // 4. The same texts and lines drawn straight onto a QPdfWriter. They are taken from the
    // generated document beforehand, so only the drawing is timed.
    const double s = 1200 / 25.4;
    std::vector<std::vector<Primitive>> prims(static_cast<size_t>(pages));
    std::vector<QFont> fonts;
    for (int i = 0; i < doc->fontCount(); ++i)
        fonts.push_back(doc->font(i));
    for (int p = 0; p < pages; ++p) {
        const Page &page = doc->page(p);
        for (const DrawCommand &c : page.commands) {
            if (c.type == DrawCommand::Text)
                prims[size_t(p)].push_back({true, c.font, c.color, c.flags,
                                            QRectF(c.rect.topLeft() * s, c.rect.size() * s), 0,
                                            doc->textOf(page, c)});
            else if (c.type == DrawCommand::Line)
                prims[size_t(p)].push_back({false, 0, c.color, 0,
                                            QRectF(c.rect.topLeft() * s, c.rect.bottomRight() * s),
                                            c.weight * 25.4 / 72 * s, {}});
        }
    }
    const QString straightPdf = QDir(folder).filePath("straight.pdf");
    Best straight;
    auto straightRun = [&] {
        clock.start();
        QPdfWriter writer(straightPdf);
        writer.setResolution(1200);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(0, 0, 0, 0)));
        QPainter painter(&writer);
        for (int p = 0; p < pages; ++p) {
            if (p > 0)
                writer.newPage();
            int font = -1;
            QRgb color = 0;
            bool textPen = false;
            for (const Primitive &pr : prims[size_t(p)]) {
                if (pr.isText) {
                    if (pr.font != font) {
                        painter.setFont(fonts[size_t(pr.font)]);
                        font = pr.font;
                    }
                    if (!textPen || pr.color != color) {
                        painter.setPen(QColor::fromRgba(pr.color));
                        color = pr.color;
                        textPen = true;
                    }
                    painter.drawText(pr.rect, pr.flags | Qt::TextDontClip | Qt::TextSingleLine, pr.text);
                } else {
                    QPen pen(QColor::fromRgba(pr.color), pr.width);
                    pen.setCapStyle(Qt::FlatCap);
                    painter.setPen(pen);
                    textPen = false;
                    painter.drawLine(pr.rect.topLeft(), pr.rect.bottomRight());
                }
            }
        }
        painter.end();
        straight.take(clock);
    };
    // The machine is shared: alternate the two and keep the best round of each.
    for (int round = 0; round < 3; ++round) {
        straightRun();
        if (round < 2)
            engineRun(false);
    }

    // 5. ReportLab draws the same pages (from a dump, so only its drawing is timed).
    const QString dump = QDir(folder).filePath("pages.tsv");
    dumpDisplayList(*doc, folder, dump);
    const QString peer = runPeer(dump, QDir(folder).filePath("reportlab.pdf"), rows);

    std::printf("rows                          %d\n", rows);
    std::printf("pages                         %d\n", pages);
    std::printf("first page exists             %.1f ms cold, %.1f ms warm   (target < 50 ms)\n",
                firstPageCold, firstPage.wall);
    std::printf("first PDF page written        %.0f ms\n", firstPdfPage);
    std::printf("pagination only, all pages    %.0f ms wall, %.0f ms CPU   (display lists kept)\n",
                layout.wall, layout.cpu);
    std::printf("PDF writing only (best of 3)  %.0f ms wall, %.0f ms CPU   (pages already made)\n",
                writeOnly.wall, writeOnly.cpu);
    std::printf("engine PDF (best of 3)        %.0f ms wall, %.0f ms CPU   %.1f pages/s (CPU)\n",
                engine.wall, engine.cpu, pages / engine.cpu * 1000);
    std::printf("straight PDF (best of 3)      %.0f ms wall, %.0f ms CPU   %.1f pages/s (CPU)\n",
                straight.wall, straight.cpu, pages / straight.cpu * 1000);
    std::printf("engine / straight             %.2f CPU, %.2f wall   (target <= 1.25)\n",
                engine.cpu / straight.cpu, engine.wall / straight.wall);
    for (const auto &[page, mib] : rss)
        std::printf("RSS at page %-4d              %.1f MiB\n", page, mib);
    std::printf("RSS after the PDF             %.1f MiB\n", rssAfterPdf);
    std::printf("peak RSS (whole run)          %.1f MiB   (the run later holds all display lists)\n",
                statusMiB("VmHWM:"));
    std::printf("PDF sizes                     engine %lld KiB, straight %lld KiB\n",
                QFileInfo(enginePdf).size() / 1024, QFileInfo(straightPdf).size() / 1024);
    std::printf("engine PDF rows/s              %.0f (CPU), %.0f (wall)\n", rows / engine.cpu * 1000,
                rows / engine.wall * 1000);
    std::printf("Qt straight PDF rows/s         %.0f (CPU), %.0f (wall)\n", rows / straight.cpu * 1000,
                rows / straight.wall * 1000);
    if (peer.startsWith(QLatin1String("peer="))) {
        const double peerCpu = field(peer, QStringLiteral("cpu")), peerWall = field(peer, QStringLiteral("seconds"));
        std::printf("ReportLab rows/s (best of 3)   %.0f (CPU), %.0f (wall)   %s\n", rows / peerCpu,
                    rows / peerWall, qPrintable(peer));
        std::printf("engine / ReportLab rows/s      %.2f CPU, %.2f wall   (target >= 4)\n",
                    peerCpu * 1000 / engine.cpu, peerWall * 1000 / engine.wall);
    } else {
        std::printf("ReportLab peer                 %s\n", qPrintable(peer));
    }
    std::printf("rows=%d pages=%d seconds=%.3f\n", rows, pages, engine.wall / 1000);
    return 0;
}
