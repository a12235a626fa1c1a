/*
 * Turns raw bytes into a painted report and, in the other direction, builds small archives from
 * drawing commands. The reading half wraps the input in a memory buffer, loads a document from it
 * and paints its pages one over another on a single image, since only the painting code's
 * behaviour matters and not the picture. The building half fills pages by hand and passes them to
 * an archive writer in page order. Both halves first make sure that a Qt application object
 * exists.
 */
#include "fuzz/archive_harness.h"

#include "platform/core/exception.h"
#include "platform/report_engine/archive.h"
#include "platform/report_engine/output.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace fuzzharness {

namespace {

// Fonts and painting need a GUI application; the offscreen platform needs no display.
void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps references to argc and argv, so they must live as long as the
    // application does.
    static int argc = 1;
    static char name[] = "fuzz_archive";
    static char *argv[] = {name, nullptr};
    // Kept to the end of the process: destroying it among the static objects could outlive Qt's own.
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    Q_UNUSED(app);
}

} // namespace

bool readArchiveOne(const uint8_t *data, size_t size)
{
    ensureApplication();
    // No copy is made: the caller's memory must stay valid until this function returns.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    std::shared_ptr<vorne::report::ReportDocument> document;
    // Only loading is guarded. An exception thrown while painting leaves the function, even one of
    // the system's own.
    try {
        document = vorne::report::loadArchive(buffer, QStringLiteral("entrada"));
    } catch (const vorne::Exception &) {
        return false;
    }
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    vorne::report::PagePainter pages(painter, *document, 0.5);
    for (int i = 0; i < document->pageCount(); ++i)
        pages.paint(document->page(i));
    return true;
}

QByteArray sampleArchive(int pages, bool indexedPicture, int compressionLevel)
{
    ensureApplication();
    using namespace vorne::report;
    QImage logo(6, 4, indexedPicture ? QImage::Format_Indexed8 : QImage::Format_ARGB32);
    if (indexedPicture) {
        // Pixels of an indexed image hold table positions, so fill(1) below gives the dark blue
        // entry.
        logo.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 128)});
        logo.fill(1);
    } else {
        logo.fill(qRgba(0, 96, 160, 200));
    }
    QFont regular(QStringLiteral("Arial"));
    regular.setPointSizeF(8);
    QFont bold = regular;
    bold.setBold(true);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ArchiveWriter writer(buffer, QSizeF(100, 80), QStringLiteral("Amostra"));
    writer.setCompressionLevel(compressionLevel);
    writer.addFont(regular);
    for (int p = 1; p <= pages; ++p) {
        if (p == 2)
            writer.addFont(bold);  // fonts come while pages are made
        Page page;
        auto text = [&](DrawCommand::TextKind kind, const QRectF &box, const QString &s, quint16 font,
                        QRgb color = 0xff000000) {
            DrawCommand c;
            c.type = DrawCommand::Text;
            c.textKind = kind;
            c.flags = Qt::AlignLeft | Qt::AlignTop;
            c.font = font;
            c.color = color;
            c.rect = box;
            c.pageNumber = p;
            if (kind == DrawCommand::Plain)
                page.setText(c, s);
            page.commands.push_back(c);
        };
        // Numbers follow the order of the addFont calls: regular is 0, bold is 1 and exists only
        // from page 2 on.
        const quint16 second = p >= 2 ? 1 : 0;
        text(DrawCommand::Plain, QRectF(5, 5, 60, 5), QStringLiteral("Relatório Estoque Mínimo"), second, 0xffc00000);
        text(DrawCommand::Plain, QRectF(5, 15, 40, 4), QStringLiteral("Material %1").arg(p), 0);
        text(DrawCommand::PageNumber, QRectF(5, 70, 10, 4), {}, 0);
        text(DrawCommand::PageCount, QRectF(20, 70, 10, 4), {}, 0);
        text(DrawCommand::PageNofM, QRectF(60, 70, 35, 4), {}, second);
        DrawCommand line;
        line.type = DrawCommand::Line;
        line.weight = 0.75f;
        // The two corners serve as end points: a horizontal line from x 5 to x 95, in a rectangle
        // of zero height.
        line.rect = QRectF(QPointF(5, 12), QPointF(95, 12));
        page.commands.push_back(line);
        DrawCommand picture;
        picture.type = DrawCommand::Image;
        picture.rect = QRectF(80, 2, 15, 10);
        // The position counts within this page's own pictures, and each page starts with an empty
        // list.
        picture.index = 0;
        page.pictures.push_back(logo);
        page.commands.push_back(picture);
        writer.appendPage(page);
    }
    // The archive must be finished before its bytes are taken from the buffer.
    writer.finish(pages);
    return buffer.data();
}

} // namespace fuzzharness
