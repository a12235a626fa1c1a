/*
 * Builds the report's bands and groups on demand, finds them and their items by name, and links
 * the report to the owner's handlers and to the row values of whoever is generating. Name lookups
 * are linear and ignore case, and the first match wins, so a duplicate name hides the later
 * component.
 */
#include "report.h"

#include "platform/core/exception.h"

#include <QFont>

namespace vorne::report {

Component::~Component() = default;

Group::Group() = default;

Report::Report() = default;
Report::~Report() = default;

QSizeF Report::pageSize() const
{
    // Landscape swaps the sides: 210.079 x 296.863 becomes 296.863 x 210.079.
    return m_orientation == Orientation::Landscape ? m_paperSize.transposed() : m_paperSize;
}

static Band &ensureBand(std::unique_ptr<Band> &slot, BandKind kind)
{
    if (!slot)
        slot = std::make_unique<Band>(kind);
    return *slot;
}

Band &Report::pageHeader() { return ensureBand(m_pageHeader, BandKind::PageHeader); }
Band &Report::detail() { return ensureBand(m_detail, BandKind::Detail); }
Band &Report::pageFooter() { return ensureBand(m_pageFooter, BandKind::PageFooter); }
Band &Report::summary() { return ensureBand(m_summary, BandKind::Summary); }

Band *Report::findBand(BandKind kind) const
{
    switch (kind) {
    case BandKind::PageHeader: return m_pageHeader.get();
    case BandKind::Detail: return m_detail.get();
    case BandKind::PageFooter: return m_pageFooter.get();
    case BandKind::Summary: return m_summary.get();
    // Group headers and footers belong to their Group, so there is no single band to return.
    default: return nullptr;
    }
}

Group &Report::addGroup(const QString &name)
{
    // Held by pointer, so references returned earlier stay valid when the vector grows.
    m_groups.push_back(std::make_unique<Group>());
    m_groups.back()->setName(name);
    return *m_groups.back();
}

static Component *findIn(Band *band, const QString &name)
{
    if (!band)
        return nullptr;
    if (band->name().compare(name, Qt::CaseInsensitive) == 0)
        return band;
    for (const auto &item : band->items())
        if (item->name().compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

Component *Report::findComponent(const QString &name) const
{
    // Unnamed components have an empty name and would otherwise match the first one met.
    if (name.isEmpty())
        return nullptr;
    if (this->name().compare(name, Qt::CaseInsensitive) == 0)
        return const_cast<Report *>(this);
    // Bands not created yet are null here; findIn skips them, so a search never creates a band.
    for (Band *band : {m_pageHeader.get(), m_detail.get(), m_pageFooter.get(), m_summary.get()})
        if (Component *c = findIn(band, name))
            return c;
    for (const auto &group : m_groups) {
        if (group->name().compare(name, Qt::CaseInsensitive) == 0)
            return group.get();
        if (Component *c = findIn(&group->header(), name))
            return c;
        if (Component *c = findIn(&group->footer(), name))
            return c;
    }
    return nullptr;
}

void Report::throwMissing(const QString &name)
{
    throw Exception(QStringLiteral("Componente '%1' não encontrado no relatório").arg(name));
}

void Report::setHandler(const QString &name, EventHandler handler)
{
    // Rebinding a name replaces its function in place. Adding a new name may move the entries,
    // which invalidates pointers obtained from handler().
    for (auto &entry : m_handlers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = std::move(handler);
            return;
        }
    }
    m_handlers.emplace_back(name, std::move(handler));
}

const EventHandler *Report::handler(const QString &name) const
{
    // A name bound to an empty function counts as unbound, so callers can invoke the result
    // without testing it again.
    for (const auto &entry : m_handlers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0 && entry.second)
            return &entry.second;
    return nullptr;
}

QVariant Report::currentValue(const QString &field) const
{
    return m_valueSource ? m_valueSource(field) : QVariant();
}

void Report::setValueSource(const void *owner, std::function<QVariant(const QString &)> source)
{
    m_valueSourceOwner = owner;
    m_valueSource = std::move(source);
}

void Report::clearValueSource(const void *owner)
{
    // If A installs a source and B then replaces it, A's late clear does nothing and B's values
    // stay available.
    if (m_valueSourceOwner == owner) {
        m_valueSourceOwner = nullptr;
        m_valueSource = {};
    }
}

void installFontSubstitutes()
{
    // The static initialiser runs once per process, even with concurrent callers, so repeated
    // calls do not add the substitutes again.
    static const bool done = [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"),
                                  QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
        return true;
    }();
    (void)done;
}

} // namespace vorne::report
