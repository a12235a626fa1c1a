#include "document.h"

namespace vorne::report {

ReportDocument::ReportDocument(const QSizeF &pageSizeMm, const QString &documentName)
    : m_pageSize(pageSizeMm), m_documentName(documentName)
{
}

ReportDocument::~ReportDocument() = default;

int ReportDocument::fontId(const QFont &font)
{
    // Reports use a handful of fonts, so a linear search beats hashing here.
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i] == font)
            return int(i);
    m_fonts.push_back(font);
    return int(m_fonts.size() - 1);
}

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
    const Page &p = page(index);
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
