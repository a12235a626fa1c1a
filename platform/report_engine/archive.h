#pragma once
// The report archive: a generated report's pages kept in a file (".raf") that shows exactly
// the same pages later, without the data they came from. The same format serves as a page
// file: pages are appended one by one while they are made, and read back by number.
//
// Layout (integers little-endian, CRC-32 as zlib computes it):
//   header   "VORNERAF", u16 format version, u16 flags (0), u32 CRC of those 12 bytes
//   records  one after another, each: u8 kind, u32 size, `size` bytes, u32 CRC of the three;
//            the bytes laid out as qCompress does (a big-endian u32 plain size, then a zlib
//            stream).
//            kind 1 picture: format, size, resolution, colour table and pixel rows, exactly
//                   as the QImage holds them; written once per distinct picture, before the
//                   first page that shows it
//            kind 2 page: the ids of its pictures, its text buffer (UTF-16) and its
//                   drawing commands field by field (every type, then every font, ...: alike
//                   values side by side compress best), page numbers still to be resolved
//            kind 3 index, always last: page size in mm, document name, page count for
//                   "Página N de M", the font table (QFont::toString) and the kind and size
//                   of every record before it, so that page N is found without a scan
//   trailer  u64 offset of the index record, u32 CRC of those 8 bytes, "VORNEEND"
// A page file is read while it is written: a reader made on its writer takes the page size,
// the fonts and the places of the records from the writer's memory instead of the index,
// and reads (and checks) each record as it lies in the file.
// A reader refuses what it cannot trust: every count, length and offset is checked against
// the file before anything is allocated; any changed byte fails a CRC; a file that does not
// end in the trailer was cut short; a format version above kArchiveVersion is a newer program's.

#include <QFont>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

#include "platform/report_engine/document.h"

class QIODevice;

namespace vorne::report {

constexpr int kArchiveVersion = 1;

class ArchiveWriterPrivate;
class ArchiveReaderPrivate;

// Writes an archive page by page. Throws vorne::Exception (naming the file) when it cannot
// write. A file is written under a temporary name in the same folder and takes its name only
// in finish(), so a save that fails or is abandoned leaves nothing under that name.
class VORNE_REPORT_EXPORT ArchiveWriter {
public:
    ArchiveWriter(const QString &fileName, const QSizeF &pageSizeMm, const QString &documentName);
    // Writes to an empty device open for writing (not owned): offsets count from its start.
    // Messages name the document, there being no file name.
    ArchiveWriter(QIODevice &device, const QSizeF &pageSizeMm, const QString &documentName);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter &) = delete;
    ArchiveWriter &operator=(const ArchiveWriter &) = delete;

    // Adds the next font of the font table and returns its id; ids follow the document's, so
    // fonts are added in the document's order. They may come while pages are appended.
    int addFont(const QFont &font);
    // Appends a page; its pictures are stored once per archive whatever the pages sharing them.
    void appendPage(const Page &page);
    // zlib's level for the records that follow: -1 its default (the initial setting), 0 stores
    // them as they are, 1 fastest ... 9 smallest.
    void setCompressionLevel(int level);
    int pagesWritten() const;
    // Bytes written so far (records end at a page boundary).
    qint64 bytesWritten() const;
    // Writes the index and the trailer. `pageCount` is the "M" of the page-count texts.
    void finish(int pageCount);

private:
    friend class ArchiveReader;
    friend class ArchiveReaderPrivate;
    std::unique_ptr<ArchiveWriterPrivate> d;
};

// Reads an archive: the constructor opens and validates it (header, trailer, index); pages
// are read and checked when asked for. Throws vorne::Exception naming the file for a file that
// cannot be opened, is not an archive, is damaged or cut short, or comes from a newer version.
class VORNE_REPORT_EXPORT ArchiveReader {
public:
    explicit ArchiveReader(const QString &fileName);
    // Reads the file `writer` is writing, through a second device open for reading on the same
    // file (not owned); pages appear as the writer adds them. The writer must outlive the
    // reader; `name` names the file in messages.
    ArchiveReader(QIODevice &device, const QString &name, const ArchiveWriter &writer);
    // Reads from a device open for reading (not owned); `name` names it in messages.
    ArchiveReader(QIODevice &device, const QString &name);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader &) = delete;
    ArchiveReader &operator=(const ArchiveReader &) = delete;

    int pageCount() const;
    // The "M" of "Página N de M".
    int pageCountForText() const;
    QSizeF pageSize() const;  // mm
    const QString &documentName() const;
    const std::vector<QFont> &fonts() const;
    // Page `index` (0-based). Pictures shared by several pages are decoded once and shared.
    std::unique_ptr<Page> readPage(int index);

private:
    std::unique_ptr<ArchiveReaderPrivate> d;
};

// Saves every page of a document (generation must have ended).
VORNE_REPORT_EXPORT void saveArchive(const ReportDocument &document, const QString &fileName);
// A finished document with every page of the archive.
VORNE_REPORT_EXPORT std::shared_ptr<ReportDocument> loadArchive(const QString &fileName);
// The same from a device open for reading; `name` names it in messages.
VORNE_REPORT_EXPORT std::shared_ptr<ReportDocument> loadArchive(QIODevice &device, const QString &name);
// "<documents folder>/ReportArchive.raf": where printing to an archive goes by default.
VORNE_REPORT_EXPORT QString defaultArchiveFileName();

} // namespace vorne::report
