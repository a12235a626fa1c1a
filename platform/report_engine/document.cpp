/*
 * Keeps the pages a generator adds and gives them back, either as they are or resolved into plain
 * texts, lines and images. Pages sit in a vector or, once usePageFile() has been called, in a
 * temporary archive that one handle appends to and another reads. Page access and page counting
 * choose between the two by whether m_file is set. Text commands carry a font id and a placeholder
 * kind, which texts() turns into a font and a string at the moment of the call.
 */
#include "document.h"

#include "archive.h"

#include "platform/core/exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <list>
#include <stdexcept>

namespace vorne::report {

// The pages of a document in a temporary report archive: written as they come, read back
// through a second handle that follows the writer, with the last few pages read kept.
class PageFile {
public:
    // A handful covers the preview's page and its neighbours, and a printer's current page.
    static constexpr size_t kCachedPages = 6;

    PageFile(const QString &folder, const QSizeF &pageSize, const QString &name)
        : m_file(QDir(folder.isEmpty() ? QDir::tempPath() : folder).filePath(QStringLiteral("vorne-pages-XXXXXX.raf")))
    {
        if (!m_file.open())
            throw Exception(QStringLiteral("Não foi possível criar o arquivo temporário de páginas em \"%1\".")
                                .arg(QDir::toNativeSeparators(folder.isEmpty() ? QDir::tempPath() : folder)));
        m_writer = std::make_unique<ArchiveWriter>(m_file, pageSize, name);
        // Pages are written once and read a few times: speed beats size here.
        m_writer->setCompressionLevel(1);
        // QTemporaryFile has its real name, with the X's replaced, only after open(), so the read
        // handle is set up after it.
        m_readFile.setFileName(m_file.fileName());
        if (!m_readFile.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Não foi possível ler o arquivo temporário de páginas \"%1\".")
                                .arg(QDir::toNativeSeparators(m_file.fileName())));
        m_reader = std::make_unique<ArchiveReader>(m_readFile, m_file.fileName(), *m_writer);
    }

    int count() const { return m_writer->pagesWritten(); }
    void addFont(const QFont &font) { m_writer->addFont(font); }

    void add(std::unique_ptr<Page> page)
    {
        // Written before keep() takes the page over; count() then includes it, so the first page
        // is kept as 1 - 1 = 0.
        m_writer->appendPage(*page);
        // The page just made is the one a viewer shows next.
        keep(count() - 1, std::move(page));
    }

    // A hit moves its node to the front with splice(), which leaves references to the page valid.
    // The index is not checked here: ReportDocument::page() does that first.
    const Page &page(int index)
    {
        for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
            if (it->first == index) {
                m_cache.splice(m_cache.begin(), m_cache, it);
                return *m_cache.front().second;
            }
        }
        return keep(index, m_reader->readPage(index));
    }

private:
    const Page &keep(int index, std::unique_ptr<Page> page)
    {
        m_cache.emplace_front(index, std::move(page));
        // The seventh page drops the one unused for longest, and references to that page end here.
        if (m_cache.size() > kCachedPages)
            m_cache.pop_back();
        return *m_cache.front().second;
    }

    // Members are destroyed in reverse order, so the reader and the writer go before the files
    // they were built on.
    QTemporaryFile m_file;
    QFile m_readFile;
    std::unique_ptr<ArchiveWriter> m_writer;
    std::unique_ptr<ArchiveReader> m_reader;
    std::list<std::pair<int, std::unique_ptr<Page>>> m_cache;  // most recent first
};

ReportDocument::ReportDocument(const QSizeF &pageSizeMm, const QString &documentName)
    : m_pageSize(pageSizeMm), m_documentName(documentName)
{
}

ReportDocument::~ReportDocument() = default;

void ReportDocument::usePageFile(const QString &folder)
{
    // Does nothing once a page exists, so a document's pages are not spread over both stores.
    if (m_file || !m_pages.empty())
        return;
    m_file = std::make_unique<PageFile>(folder, m_pageSize, m_documentName);
    // Fonts registered earlier go in by ascending id, the order in which fontId() sends later
    // ones.
    for (const QFont &font : m_fonts)
        m_file->addFont(font);
}

int ReportDocument::pageCount() const
{
    return m_file ? m_file->count() : int(m_pages.size());
}

const Page &ReportDocument::page(int index) const
{
    if (m_file) {
        if (index < 0 || index >= m_file->count())
            throw std::out_of_range("ReportDocument::page");
        return m_file->page(index);
    }
    // A negative index becomes a huge size_t, so at() throws std::out_of_range just as the page
    // file branch does.
    return *m_pages.at(size_t(index));
}

void ReportDocument::addPage(std::unique_ptr<Page> page)
{
    if (m_file)
        m_file->add(std::move(page));
    else
        m_pages.push_back(std::move(page));
}

int ReportDocument::fontId(const QFont &font)
{
    // Reports use a handful of fonts, so a linear search beats hashing here.
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i] == font)
            return int(i);
    m_fonts.push_back(font);
    if (m_file)
        m_file->addFont(font);
    return int(m_fonts.size() - 1);
}

// The page count is looked up on each call, so a text read during generation may change later:
// page 2 can read "Página 2 de 3" now and "Página 2 de 5" at the end.
QString ReportDocument::textOf(const Page &page, const DrawCommand &command) const
{
    switch (command.textKind) {
    case DrawCommand::Plain:
        return page.textOf(command).toString();
    case DrawCommand::PageNumber:
        return QString::number(command.pageNumber);
    case DrawCommand::PageCount:
        return QString::number(pageCountForText());
    case DrawCommand::PageNofM:
        return QStringLiteral("Página %1 de %2").arg(command.pageNumber).arg(pageCountForText());
    }
    return {};
}

std::vector<PageText> ReportDocument::texts(int index) const
{
    std::vector<PageText> out;
    const Page &p = page(index);  // read once: a page file's cache may move on
    for (const DrawCommand &c : p.commands) {
        if (c.type != DrawCommand::Text)
            continue;
        out.push_back({c.rect, font(c.font), QColor::fromRgba(c.color),
                       Qt::Alignment(c.flags), textOf(p, c)});
    }
    return out;
}

std::vector<PageLine> ReportDocument::lines(int index) const
{
    std::vector<PageLine> out;
    for (const DrawCommand &c : page(index).commands)
        if (c.type == DrawCommand::Line)
            out.push_back({QLineF(c.rect.topLeft(), c.rect.bottomRight()), c.weight,
                           QColor::fromRgba(c.color)});
    return out;
}

// QImage shares its pixels by reference count, so the returned pictures outlive the cached page.
std::vector<PageImage> ReportDocument::images(int index) const
{
    std::vector<PageImage> out;
    const Page &p = page(index);
    for (const DrawCommand &c : p.commands)
        if (c.type == DrawCommand::Image)
            out.push_back({c.rect, p.pictures.at(size_t(c.index))});
    return out;
}

} // namespace vorne::report
