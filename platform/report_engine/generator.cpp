/*
 * Turns the rows of a report's data pipeline into pages of drawing commands. start() collects
 * bands, fields, sums and handlers; each generatePage() call then fills one page from a queue of
 * actions, which advanceRow() refills row by row after comparing the new row with the previous one
 * to find group breaks. prepare() runs a band's handlers and fixes its texts and sizes, place()
 * writes it as commands, and split() cuts a band too tall for a page. Two row snapshots are kept
 * so that the footers of an ended group still print that group's values.
 */
#include "generator.h"

#include "measure_p.h"
#include "pipeline.h"

#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/core/value.h"

#include <QHash>
#include <QSet>

#include <deque>
#include <optional>
#include <unordered_map>

namespace vorne::report {

namespace {

constexpr double kEpsilon = 1e-6;            // mm; positions come from thousandths
constexpr double kMmPerPoint = 25.4 / 72.0;

// A component's state that the engine keeps between prints.
struct ItemRuntime {
    Item *item = nullptr;
    int field = -1;               // data text / sum: index into the row snapshot
    int sum = -1;                 // sum: index into GeneratorPrivate::m_sums
    QString lastText;             // suppressed repeats: the text of the previous line
    int lastPage = 0;             // ...and the page it stood on
    bool hasLast = false;
    // Points into GeneratorPrivate::handlers, or null when the item has no handler.
    const EventHandler *onPrint = nullptr;
    QFont font;                   // the font last looked up in the document's table...
    int fontId = -1;              // ...and its id (fonts compare fast when shared)
};

struct BandRuntime {
    std::vector<ItemRuntime> items;
    const EventHandler *beforePrint = nullptr;
};

// One item of a band ready to be placed: its text (or lines when wrapped), font and colour as
// they were when its on-print handler ran.
struct PreparedItem {
    ItemRuntime *rt = nullptr;
    QRectF box;                    // mm relative to the band (auto-size applied)
    QString text;
    std::vector<QString> lines;    // word-wrapped texts only
    int firstLine = 0;             // continuation of a band split over pages
    int font = 0;
    QRgb color = 0xff000000;
    double lineHeight = 0;
    bool wrapped = false;
    bool continued = false;        // a continuation: only the remaining lines print
    bool number = false;           // condensed rather than cut when wider than its box
};

// A band after its handlers have run. Its height may exceed band->height() when wrapped texts made
// it grow.
struct PreparedBand {
    Band *band = nullptr;
    double height = 0;
    int snapshot = 1;
    std::vector<PreparedItem> items;
};

// One step of the layout. `prepared` holds the laid-out band while the action waits for the next
// page, so its handlers do not run a second time, and later the remainder of a split band.
struct Action {
    enum Type { Header, Footer, Detail, Summary, ResetSums, Accumulate, End };
    Type type;
    int level = 0;     // groups: level; ResetSums: the outermost level that broke
    int snapshot = 1;  // 0: the previous row, 1: the current row
    std::unique_ptr<PreparedBand> prepared;
};

} // namespace

class GeneratorPrivate {
public:
    explicit GeneratorPrivate(Report &r) : report(r) {}

    Report &report;
    DataPipeline *pipe = nullptr;
    std::shared_ptr<ReportDocument> doc;
    Measurer measurer;
    QDateTime printDateTime;
    // When false, a finished page goes to lastPage for takeLastPage() instead of into the
    // document.
    bool keepPages = true;
    // Works out the page breaks without writing commands or keeping pages.
    bool countOnly = false;
    bool started = false;
    bool finished = false;
    bool contentDone = false;
    // The first advance uses the row that first() stands on; later ones call next().
    bool firstRowRead = false;

    // Row snapshots of the fields that items and groups read.
    QStringList fields;
    std::vector<int> positions;  // the pipeline's column of each field, -1: by name
    QHash<QString, int> fieldIndex;
    // [0] is the previous row, [1] the current one. After the end of the data [1] still holds the
    // last row, for the closing footers and the summary.
    std::vector<QVariant> snap[2];
    // The snapshot that handlers read through the value source; set by prepare(), null until the
    // first band.
    const std::vector<QVariant> *printing = nullptr;

    // PreparedItem::rt points into these item vectors, so they must not change once start() has
    // filled them.
    std::unordered_map<const Band *, BandRuntime> bands;
    std::vector<double> sums;
    std::vector<int> sumResetLevel;  // -1: never resets
    std::vector<int> sumField;       // per sum: index into the row snapshot
    // Sums that count a repeated part once per key (Sum::setCountOnce).
    struct CountOnce {
        int sum = -1;
        int field = -1;            // the repeated part
        std::vector<int> key;      // key fields; the first one groups the rows
        QVariant run;              // value of the first key field of the rows seen
        QSet<QString> seen;        // the other key fields, while the first one keeps its value
    };
    std::vector<CountOnce> countOnce;
    std::vector<int> breakField;     // per group level
    std::vector<bool> open;          // per group level: header placed, footer not yet
    std::vector<EventHandler> handlers;
    QHash<QString, int> handlerIndex;

    // The front action is the one in work; it stays there over a page break until its band is
    // completely placed.
    std::deque<Action> queue;

    // The page being made.
    std::unique_ptr<Page> page;
    // Overwritten by the next page if nobody has taken it.
    std::unique_ptr<Page> lastPage;
    int pageNumber = 0;
    // Where the next band goes, in mm from the top of the page.
    double y = 0;
    double contentBottom = 0;
    // Set by bands from the queue, not by page headers or reprinted group headers. On a page
    // without content a band must be placed or split, otherwise it would move from page to page
    // without end.
    bool pageHasContent = false;
    // The row of the band placed last, from which the page footer takes its values.
    int lastSnapshot = 1;

    // Returns the field's index in the row snapshots and adds the field on first use. Names match
    // whatever their case, so "Total" and "TOTAL" share one slot.
    int fieldOf(const QString &name)
    {
        const QString key = name.toUpper();
        auto it = fieldIndex.constFind(key);
        if (it != fieldIndex.constEnd())
            return *it;
        fields << name;
        fieldIndex.insert(key, int(fields.size() - 1));
        return int(fields.size() - 1);
    }

    // Copies the owner's handler (so registering more during generation is harmless);
    // pointers into `handlers` are taken in a second pass, once the vector stops growing.
    void bind(const QString &name)
    {
        if (name.isEmpty())
            return;
        const QString key = name.toUpper();
        if (handlerIndex.contains(key))
            return;
        // A missing handler stops the report in start(), before any page is made.
        const EventHandler *h = report.handler(name);
        if (!h)
            throw Exception(QStringLiteral("Relatório %1: o evento \"%2\" não tem tratador registrado")
                                .arg(report.name(), name));
        handlers.push_back(*h);
        handlerIndex.insert(key, int(handlers.size() - 1));
    }

    // Whether `row` repeats a key already counted by `once` (and records it when not).
    static bool repeatsKey(CountOnce &once, const std::vector<QVariant> &row)
    {
        const QVariant &first = row[size_t(once.key.front())];
        // Only the keys of the current run are remembered, which keeps the set small but needs
        // rows grouped by the first key field: a value that comes back later is counted again.
        if (!(first == once.run)) {
            once.run = first;
            once.seen.clear();
        }
        // The separator before each part keeps "ab", "c" apart from "a", "bc". With a single key
        // field this stays empty, so the first row of a run counts and the rest are repeats.
        QString rest;
        for (size_t k = 1; k < once.key.size(); ++k) {
            const QVariant &v = row[size_t(once.key[k])];
            rest += v.isNull() ? QStringLiteral("\x1fnull") : QChar(0x1f) + v.toString();
        }
        if (once.seen.contains(rest))
            return true;
        once.seen.insert(rest);
        return false;
    }

    void registerBand(Band &band);
    void resolveHandlers(Band &band);
    void start(bool runReportBeforePrint);
    void installValueSource();
    void readRow(std::vector<QVariant> &into);
    void advanceRow();
    bool generatePage();
    void beginPage();
    void endPage();
    std::unique_ptr<PreparedBand> prepare(Band &band, int snapshot);
    void place(PreparedBand &band, double top, bool isContent);
    std::unique_ptr<PreparedBand> split(PreparedBand &band, double available);
    void call(const EventHandler *handler, Component &sender)
    {
        if (handler)
            (*handler)(sender);
    }
};

// ---------------------------------------------------------------------------------------------

void GeneratorPrivate::registerBand(Band &band)
{
    // First pass over a band: gives each data text and sum its snapshot index, and each sum its
    // slot in the parallel vectors sums, sumField and sumResetLevel.
    BandRuntime &rt = bands[&band];
    bind(band.beforePrint());
    rt.items.clear();
    for (const auto &item : band.items()) {
        ItemRuntime ir;
        ir.item = item.get();
        bind(item->onPrint());
        if (auto *t = dynamic_cast<DataText *>(item.get())) {
            ir.field = fieldOf(t->field());
        } else if (auto *s = dynamic_cast<Sum *>(item.get())) {
            ir.field = fieldOf(s->field());
            ir.sum = int(sums.size());
            sums.push_back(0);
            sumField.push_back(ir.field);
            // Stays -1 for a sum without a reset group. ResetSums compares with levels from 0 up,
            // so such a sum runs through the whole report.
            int level = -1;
            const auto &groups = report.groups();
            for (size_t g = 0; g < groups.size(); ++g)
                if (groups[g]->name().compare(s->resetGroup(), Qt::CaseInsensitive) == 0)
                    level = int(g);
            if (level < 0 && !s->resetGroup().isEmpty())
                throw Exception(QStringLiteral("Relatório %1: o total \"%2\" reinicia no grupo \"%3\", que não existe")
                                    .arg(report.name(), s->name(), s->resetGroup()));
            sumResetLevel.push_back(level);
            if (!s->onceKey().isEmpty()) {
                CountOnce once;
                once.sum = ir.sum;
                // Without a field of its own the repeated part is the summed field itself, so a
                // repeated row adds nothing in the end.
                once.field = fieldOf(s->onceField().isEmpty() ? s->field() : s->onceField());
                for (const QString &k : s->onceKey())
                    once.key.push_back(fieldOf(k));
                countOnce.push_back(std::move(once));
            }
        }
        rt.items.push_back(ir);
    }
}

// Second pass, after bind() has stored a handler for every name or thrown. The lookup relies on
// that: for an unknown name value() would return 0, the index of another handler.
void GeneratorPrivate::resolveHandlers(Band &band)
{
    auto find = [this](const QString &name) -> const EventHandler * {
        return name.isEmpty() ? nullptr : &handlers[size_t(handlerIndex.value(name.toUpper()))];
    };
    BandRuntime &rt = bands[&band];
    rt.beforePrint = find(band.beforePrint());
    for (ItemRuntime &ir : rt.items)
        ir.onPrint = find(ir.item->onPrint());
}

// Call once per generator: breakField, sums and their companions are appended to, not cleared.
void GeneratorPrivate::start(bool runReportBeforePrint)
{
    installFontSubstitutes();
    pipe = report.dataPipeline();
    if (!pipe)
        throw Exception(QStringLiteral("Relatório %1 sem fonte de dados").arg(report.name()));
    doc = std::make_shared<ReportDocument>(report.pageSize(), report.documentName());
    // Taken once, so that all pages show the same moment.
    if (!printDateTime.isValid())
        printDateTime = QDateTime::currentDateTime();

    std::vector<Band *> all;
    for (BandKind k : {BandKind::PageHeader, BandKind::Detail, BandKind::PageFooter, BandKind::Summary})
        if (Band *b = report.findBand(k))
            all.push_back(b);
    // The order of the groups gives their levels, 0 being the outermost, and breakField gets one
    // entry per level in that order.
    for (const auto &g : report.groups()) {
        all.push_back(&g->header());
        all.push_back(&g->footer());
        breakField.push_back(fieldOf(g->breakField()));
    }
    open.assign(report.groups().size(), false);
    const EventHandler *before = nullptr;
    bind(report.beforePrint());
    for (Band *b : all)
        registerBand(*b);
    for (Band *b : all)
        resolveHandlers(*b);
    if (!report.beforePrint().isEmpty())
        before = &handlers[size_t(handlerIndex.value(report.beforePrint().toUpper()))];

    // Installed before the report's own handler runs, so that the handler can already ask for
    // field values.
    installValueSource();
    started = true;
    if (runReportBeforePrint)
        call(before, report);
    // The first readRow() looks the columns up, after the before-print handler has run.
    positions.clear();
    pipe->first();
}

void GeneratorPrivate::installValueSource()
{
    report.setValueSource(this, [this](const QString &field) -> QVariant {
        // The snapshot comes first: while a group footer prints, the pipeline already stands on
        // the next row, and a handler must see the row that ended the group.
        auto it = fieldIndex.constFind(field.toUpper());
        if (it != fieldIndex.constEnd() && printing && size_t(*it) < printing->size())
            return (*printing)[size_t(*it)];
        // Other fields come from the pipeline's current row. One it rejects with an Exception
        // gives an invalid value instead of ending the report.
        try {
            return pipe->fieldValue(field);
        } catch (const Exception &) {
            return {};
        }
    });
}

void GeneratorPrivate::readRow(std::vector<QVariant> &into)
{
    // Every row reads the same fields: their columns are looked up by name once.
    while (positions.size() < size_t(fields.size()))
        positions.push_back(pipe->fieldPosition(fields.at(int(positions.size()))));
    into.resize(size_t(fields.size()));
    for (int i = 0; i < fields.size(); ++i) {
        const int at = positions[size_t(i)];
        into[size_t(i)] = at >= 0 ? pipe->fieldValueAt(at) : pipe->fieldValue(fields.at(i));
    }
}

// Queues the actions of one more row. With two groups, a change in the outer one gives footer 1,
// footer 0, reset from 0, header 0, header 1, accumulate, detail; a change in the inner one gives
// footer 1, reset from 1, header 1, accumulate, detail.
void GeneratorPrivate::advanceRow()
{
    const int levels = int(report.groups().size());
    auto push = [this](Action::Type type, int level, int snapshot) {
        Action a{type, level, snapshot, nullptr};
        queue.push_back(std::move(a));
    };
    if (!firstRowRead) {
        firstRowRead = true;
        // Without rows only the summary is queued, and the snapshots stay empty.
        if (pipe->eof()) {
            push(Action::Summary, 0, 1);
            push(Action::End, 0, 1);
            return;
        }
        readRow(snap[1]);
        for (int l = 0; l < levels; ++l)
            push(Action::Header, l, 1);
        push(Action::Accumulate, 0, 1);
        push(Action::Detail, 0, 1);
        return;
    }
    pipe->next();
    // No swap here: the last row is still snapshot 1, so these footers print with 1 where those of
    // a group break use 0.
    if (pipe->eof()) {
        for (int l = levels - 1; l >= 0; --l)
            push(Action::Footer, l, 1);
        push(Action::Summary, 0, 1);
        push(Action::End, 0, 1);
        return;
    }
    // The current row becomes the previous one, and readRow() reuses the older vector's storage.
    std::swap(snap[0], snap[1]);
    readRow(snap[1]);
    int broke = -1;
    // Stops at the outermost change. The inner groups break with it even when their own fields are
    // unchanged.
    for (int l = 0; l < levels && broke < 0; ++l) {
        const size_t f = size_t(breakField[size_t(l)]);
        if (!(snap[0][f] == snap[1][f]))
            broke = l;
    }
    if (broke >= 0) {
        for (int l = levels - 1; l >= broke; --l)
            push(Action::Footer, l, 0);
        // After the footers, which still print the old totals, and before Accumulate, so that the
        // new row counts towards the new group.
        push(Action::ResetSums, broke, 1);
        for (int l = broke; l < levels; ++l)
            push(Action::Header, l, 1);
    }
    // Before the detail, so a sum placed in the detail band includes its own row.
    push(Action::Accumulate, 0, 1);
    push(Action::Detail, 0, 1);
}

// Lays out one print of a band from the given snapshot and returns null when the band is hidden.
// Sums and handler changes are captured as they stand now, even if the band is placed on a later
// page.
std::unique_ptr<PreparedBand> GeneratorPrivate::prepare(Band &band, int snapshot)
{
    BandRuntime &brt = bands[&band];
    // Set before any handler runs, so that handlers read the same row as the band's items.
    printing = &snap[size_t(snapshot)];
    call(brt.beforePrint, band);
    // Tested after the handler, which may hide or show the band for this row.
    if (!band.isVisible())
        return nullptr;
    auto out = std::make_unique<PreparedBand>();
    out->band = &band;
    out->snapshot = snapshot;
    out->height = band.height();
    out->items.reserve(brt.items.size());
    const std::vector<QVariant> &row = snap[size_t(snapshot)];

    for (ItemRuntime &ir : brt.items) {
        Item &item = *ir.item;
        // The handler of a hidden item does not run, so an item cannot show itself again; the
        // band's handler can do that.
        if (!item.isVisible())
            continue;
        // Font and colour changed by the on-print handler apply to this print only. Made
        // only then: a default QFont asks the application for its font, per item and row.
        std::optional<QFont> savedFont;
        QColor savedColor;
        if (ir.onPrint) {
            savedFont = item.font();
            savedColor = item.fontColor();
            (*ir.onPrint)(item);
            if (!item.isVisible())
                continue;
        }
        PreparedItem p;
        p.rt = &ir;
        p.box = item.geometry();
        p.color = item.fontColor().rgba();
        const ComponentKind kind = item.kind();
        // A counting run skips texts that cannot change a band's height. Wrapped data texts are
        // still fetched, because their line count does.
        bool needsText = !countOnly;
        bool autoSize = false;
        if (kind == ComponentKind::DataText) {
            auto &t = static_cast<DataText &>(item);
            p.wrapped = t.wordWrap();
            autoSize = t.autoSize();
            // Without any row (an empty report) there is no value: the text prints empty.
            if ((needsText || p.wrapped) && size_t(ir.field) < row.size()) {
                const QVariant &value = row[size_t(ir.field)];
                p.text = displayText(value, t.mask());
                p.number = isNumber(value);
            }
        } else if (kind == ComponentKind::Label) {
            auto &l = static_cast<Label &>(item);
            p.text = l.caption();
            autoSize = l.autoSize();
        } else if (kind == ComponentKind::Sum) {
            auto &s = static_cast<Sum &>(item);
            if (needsText) {
                const double v = sums[size_t(ir.sum)];
                p.text = displayText(v, s.mask());
            }
            p.number = true;
        } else if (kind == ComponentKind::SystemVariable) {
            auto &v = static_cast<SystemVariable &>(item);
            p.number = v.variable() != SystemVariableKind::PrintDateTime;  // page numbers
            // The page number kinds get no text here; place() writes them as placeholders.
            if (v.variable() == SystemVariableKind::PrintDateTime && needsText)
                p.text = formatDateTime(v.format().isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn")
                                                             : v.format(),
                                        printDateTime);
        }
        if (kind != ComponentKind::Line && kind != ComponentKind::Image) {
            // The cached id stays right because the document's font table only grows.
            if (ir.fontId < 0 || !(ir.font == item.font())) {
                ir.font = item.font();
                ir.fontId = doc->fontId(ir.font);
            }
            p.font = ir.fontId;
        }
        // Limited to texts of fixed width: numbers are condensed instead, wrapped texts grow
        // downwards, and auto-sized boxes take the width of their text.
        if (!autoSize && !p.wrapped && !p.number && !countOnly && !p.text.isEmpty())
            p.text = measurer.visiblePart(item.font(), p.font, p.text, p.box.width(),
                                          item.alignment() & Qt::AlignHorizontal_Mask);
        // The box shrinks or grows around its alignment. A box from 10 to 50 mm with a text 20 mm
        // wide becomes 30 to 50 when right-aligned, 20 to 40 when centred, and 10 to 30 otherwise.
        if (autoSize && !countOnly) {
            const double w = measurer.width(item.font(), p.font, p.text);
            const Qt::Alignment h = item.alignment() & Qt::AlignHorizontal_Mask;
            if (h & Qt::AlignRight)
                p.box.setLeft(p.box.right() - w);
            else if (h & Qt::AlignHCenter)
                p.box = QRectF(p.box.center().x() - w / 2, p.box.top(), w, p.box.height());
            else
                p.box.setWidth(w);
        }
        if (p.wrapped) {
            p.lineHeight = measurer.lineHeight(item.font(), p.font);
            p.lines = measurer.wrap(item.font(), p.font, p.text, p.box.width());
            const double textHeight = p.lineHeight * double(p.lines.size());
            // Keeps the designed gap below the text. In a band 10 mm high, a box from 2 to 7 mm
            // holding four lines of 4 mm gives 2 + 16 + 3 = 21 mm. The tallest text decides, and
            // the band does not get lower than designed.
            const double grown = p.box.top() + std::max(textHeight, p.box.height())
                                 + (band.height() - p.box.bottom());
            out->height = std::max(out->height, grown);
        }
        if (ir.onPrint) {
            item.setFont(*savedFont);
            item.setFontColor(savedColor);
        }
        out->items.push_back(std::move(p));
    }
    return out;
}

// Cuts a band that is taller than a whole page: what lies within `available` mm stays, the
// remaining lines of its word-wrapped texts go to a continuation band.
std::unique_ptr<PreparedBand> GeneratorPrivate::split(PreparedBand &band, double available)
{
    // Changes `band` itself, which loses the lines handed on. The result is null when no lines are
    // left over.
    auto rest = std::make_unique<PreparedBand>();
    rest->band = band.band;
    rest->snapshot = band.snapshot;
    double restHeight = 0;
    for (PreparedItem &p : band.items) {
        // Everything but wrapped text stays whole in the first part and is not repeated in the
        // continuation.
        if (!p.wrapped || p.lineHeight <= 0)
            continue;
        // At least one line is taken, so each page makes progress even when a line is taller than
        // the space. With 100 mm available, a box top of 2 mm and lines of 4 mm, 98 / 4 gives 24
        // lines.
        const int fit = std::max(1, int((available - p.box.top() + kEpsilon) / p.lineHeight));
        // `lines` still holds those printed on earlier pages, so they are subtracted. Of 60 lines,
        // 24 fit and 36 go on; the next part starts at its band's top, so 100 / 4 = 25 fit there
        // and 11 remain.
        const int total = int(p.lines.size()) - p.firstLine;
        if (total <= fit)
            continue;
        // Copied before p.lines is cut below, since the continuation needs the full list for its
        // firstLine to be right.
        PreparedItem r = p;
        r.firstLine = p.firstLine + fit;
        r.continued = true;
        r.box.moveTop(0);
        restHeight = std::max(restHeight, r.lineHeight * (total - fit));
        rest->items.push_back(std::move(r));
        p.lines.resize(size_t(p.firstLine + fit));
    }
    band.height = available;
    if (rest->items.empty())
        return nullptr;
    rest->height = restHeight;
    return rest;
}

// Writes a prepared band at `top` mm from the page's top edge.
void GeneratorPrivate::place(PreparedBand &band, double top, bool isContent)
{
    if (isContent)
        pageHasContent = true;
    lastSnapshot = band.snapshot;
    // A counting run leaves only after the two fields above are set, since page breaks and the
    // page footer depend on them.
    if (countOnly)
        return;
    const double left = report.margins().left();
    Page &pg = *page;
    for (PreparedItem &p : band.items) {
        Item &item = *p.rt->item;
        const QRectF box = p.box.translated(left, top);
        const ComponentKind kind = item.kind();
        DrawCommand c;
        switch (kind) {
        case ComponentKind::Line: {
            const auto &line = static_cast<const Line &>(item);
            // Moves the axis inwards by half the thickness so that the whole stroke lies inside
            // the box: a 2 pt line is about 0.706 mm thick and runs 0.353 mm from the edge.
            const double half = line.weight() * kMmPerPoint / 2;
            c.type = DrawCommand::Line;
            c.weight = float(line.weight());
            c.color = p.color;
            switch (line.position()) {
            case LinePosition::Top:
                c.rect = QRectF(QPointF(box.left(), box.top() + half), QPointF(box.right(), box.top() + half));
                break;
            case LinePosition::Bottom:
                c.rect = QRectF(QPointF(box.left(), box.bottom() - half), QPointF(box.right(), box.bottom() - half));
                break;
            case LinePosition::Left:
                c.rect = QRectF(QPointF(box.left() + half, box.top()), QPointF(box.left() + half, box.bottom()));
                break;
            case LinePosition::Right:
                c.rect = QRectF(QPointF(box.right() - half, box.top()), QPointF(box.right() - half, box.bottom()));
                break;
            }
            pg.commands.push_back(c);
            break;
        }
        case ComponentKind::Image: {
            const auto &img = static_cast<const Image &>(item);
            const QImage &pic = img.picture();
            if (pic.isNull() || box.isEmpty())
                break;
            QSizeF size = box.size();
            // An unstretched picture keeps its own size, even beyond the box. Without a stored
            // resolution 96 dpi is assumed, so 378 pixels make about 100 mm.
            if (!img.stretch()) {
                const double dpmX = pic.dotsPerMeterX() > 0 ? pic.dotsPerMeterX() : 96 / 0.0254;
                const double dpmY = pic.dotsPerMeterY() > 0 ? pic.dotsPerMeterY() : 96 / 0.0254;
                size = QSizeF(pic.width() * 1000.0 / dpmX, pic.height() * 1000.0 / dpmY);
            } else if (img.keepAspect()) {
                // The largest size with the picture's proportions that fits the box. Stretched
                // without keepAspect(), the picture fills the box exactly.
                size = QSizeF(pic.size()).scaled(box.size(), Qt::KeepAspectRatio);
            }
            QRectF r(box.topLeft(), size);
            if (img.center())
                r.moveCenter(box.center());
            c.type = DrawCommand::Image;
            c.rect = r;
            // Taken before the push, so it is the index the picture is about to get.
            c.index = int(pg.pictures.size());
            pg.pictures.push_back(pic);
            pg.commands.push_back(c);
            break;
        }
        default: {
            c.type = DrawCommand::Text;
            c.font = quint16(p.font);
            c.color = p.color;
            // Only the horizontal alignment comes from the item; texts stand at the top of their
            // box.
            c.flags = quint16((item.alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
            if (p.number)
                c.flags |= DrawCommand::Condense;
            if (kind == ComponentKind::SystemVariable) {
                const auto v = static_cast<const SystemVariable &>(item).variable();
                if (v != SystemVariableKind::PrintDateTime) {
                    // The command carries no text of its own and its index stays -1;
                    // ReportDocument::textOf() makes the text from the kind and the page number.
                    c.textKind = v == SystemVariableKind::PageNumber ? DrawCommand::PageNumber
                                 : v == SystemVariableKind::PageCount ? DrawCommand::PageCount
                                                                      : DrawCommand::PageNofM;
                    c.pageNumber = pageNumber;
                    c.rect = box;
                    pg.commands.push_back(c);
                    break;
                }
            }
            // Decided here rather than in prepare(), because a band prepared on one page may be
            // placed on the next. Continuations are left out, or the rest of a split text would
            // count as a repeat of its own beginning.
            if (kind == ComponentKind::DataText && !p.continued) {
                const auto &t = static_cast<const DataText &>(item);
                ItemRuntime &rt = *p.rt;
                if (t.suppressRepeated()) {
                    // For three equal values with a page break before the third, the first prints
                    // and the second is left blank; the third prints only with reprintOnNewPage().
                    const bool same = rt.hasLast && rt.lastText == p.text
                                      && !(t.reprintOnNewPage() && rt.lastPage != pageNumber);
                    rt.lastText = p.text;
                    rt.hasLast = true;
                    rt.lastPage = pageNumber;
                    if (same)
                        break;
                }
            }
            if (p.wrapped) {
                for (size_t i = size_t(p.firstLine); i < p.lines.size(); ++i) {
                    // Counted from firstLine, so a continuation starts at the top of its box.
                    c.rect = QRectF(box.left(), box.top() + p.lineHeight * double(i - size_t(p.firstLine)),
                                    box.width(), p.lineHeight);
                    // An empty line makes no command but keeps its height, since positions follow
                    // from the line number.
                    if (p.lines[i].isEmpty())
                        continue;
                    pg.setText(c, p.lines[i]);
                    pg.commands.push_back(c);
                }
                break;
            }
            if (p.text.isEmpty())
                break;
            c.rect = box;
            pg.setText(c, p.text);
            pg.commands.push_back(c);
            break;
        }
        }
    }
}

// Starts a page with its page header and the reprinted headers of open groups. Expects the queue
// to hold the page's first action.
void GeneratorPrivate::beginPage()
{
    ++pageNumber;
    page = std::make_unique<Page>();
    pageHasContent = false;
    const QSizeF size = report.pageSize();
    const QMarginsF m = report.margins();
    y = m.top();
    Band *footer = report.findBand(BandKind::PageFooter);
    // On a page 297 mm high with a bottom margin of 10 and a footer of 12, content ends at 275 mm.
    contentBottom = size.height() - m.bottom() - (footer && footer->isVisible() ? footer->height() : 0);

    // The headers show the row of the first band on the page: the previous row when a group footer
    // was carried over.
    const int front = queue.empty() ? 1 : queue.front().snapshot;
    if (Band *header = report.findBand(BandKind::PageHeader)) {
        if (auto prepared = prepare(*header, front)) {
            place(*prepared, y, false);
            y += prepared->height;
        }
    }
    // Groups that go on from the previous page; a group whose header is about to print
    // starts here and is not open yet.
    const auto &groups = report.groups();
    for (size_t l = 0; l < groups.size(); ++l) {
        if (!open[l] || !groups[l]->reprintHeader())
            continue;
        if (auto prepared = prepare(groups[l]->header(), front)) {
            place(*prepared, y, false);
            y += prepared->height;
        }
    }
}

// Adds the page footer and hands the page on according to countOnly and keepPages.
void GeneratorPrivate::endPage()
{
    if (Band *footer = report.findBand(BandKind::PageFooter)) {
        if (footer->isVisible()) {
            // A fixed place at the bottom, however little content there is; beginPage() kept this
            // space free.
            const double top = report.pageSize().height() - report.margins().bottom() - footer->height();
            if (auto prepared = prepare(*footer, lastSnapshot))
                place(*prepared, top, false);
        }
    }
    if (countOnly) {
        page.reset();
        return;
    }
    if (keepPages) {
        // Kept pages lose the slack of their growth.
        page->commands.shrink_to_fit();
        page->text.squeeze();
        doc->addPage(std::move(page));
    } else {
        lastPage = std::move(page);
    }
}

// Makes one page and returns true, also for the last page; false means that there was nothing left
// to make.
bool GeneratorPrivate::generatePage()
{
    if (!started)
        throw Exception(QStringLiteral("Relatório %1: geração não iniciada").arg(report.name()));
    if (finished)
        return false;
    // Another generator of the same report may have printed in between (a PDF while a
    // preview is still generating).
    if (report.valueSourceOwner() != this)
        installValueSource();
    if (contentDone) {
        finished = true;
        return false;
    }
    // beginPage() takes the row for its headers from the front of the queue, so it must not be
    // empty.
    if (queue.empty())
        advanceRow();
    beginPage();
    const auto &groups = report.groups();
    while (true) {
        if (queue.empty())
            advanceRow();
        Action &a = queue.front();
        Band *band = nullptr;
        switch (a.type) {
        case Action::End:
            queue.pop_front();
            contentDone = true;
            break;
        case Action::ResetSums:
            // A break at level 1 clears the sums of levels 1 and deeper, and leaves those of level
            // 0 and the report totals (-1) alone.
            for (size_t i = 0; i < sums.size(); ++i)
                if (sumResetLevel[i] >= a.level)
                    sums[i] = 0;
            // A key already counted in the old group must count again in the new one.
            for (CountOnce &once : countOnce)
                if (sumResetLevel[size_t(once.sum)] >= a.level)
                    once.seen.clear();
            queue.pop_front();
            continue;
        case Action::Accumulate:
            for (size_t i = 0; i < sums.size(); ++i) {
                const QVariant &v = snap[1][size_t(sumField[i])];
                // A null adds nothing.
                if (!v.isNull())
                    sums[i] += v.toDouble();
            }
            // The loop above added the full value for every sum, so a repeated key takes its
            // repeated part out again. Rows of 30 and 25 that both contain the same 10 give 30 +
            // 25 - 10 = 45.
            for (CountOnce &once : countOnce)
                if (repeatsKey(once, snap[1]))
                    sums[size_t(once.sum)] -= snap[1][size_t(once.field)].toDouble();
            queue.pop_front();
            continue;
        case Action::Header:
            band = &groups[size_t(a.level)]->header();
            break;
        case Action::Footer:
            band = &groups[size_t(a.level)]->footer();
            break;
        case Action::Detail:
            band = report.findBand(BandKind::Detail);
            break;
        case Action::Summary:
            band = report.findBand(BandKind::Summary);
            break;
        }
        if (contentDone)
            break;
        // Reads `a` before pop_front() destroys it; nothing may use `a` after this has run.
        auto done = [&] {
            if (a.type == Action::Header)
                open[size_t(a.level)] = true;
            else if (a.type == Action::Footer)
                open[size_t(a.level)] = false;
            queue.pop_front();
        };
        // A report without a detail or summary band just passes over the action.
        if (!band) {
            done();
            continue;
        }
        // Already filled when the band was left over from the previous page.
        if (!a.prepared) {
            a.prepared = prepare(*band, a.snapshot);
            if (!a.prepared) {  // hidden band
                done();
                continue;
            }
        }
        double needed = a.prepared->height;
        // With a header of 8 mm, an inner header of 6 and a detail of 5, the header needs 19 mm,
        // and with 18 left it moves to the next page. The bands that follow count with their
        // designed heights, as they are not prepared yet.
        if (a.type == Action::Header) {
            // Keep a group header with the first line of its group.
            for (size_t i = 1; i < queue.size(); ++i) {
                const Action &n = queue[i];
                if (n.type == Action::Header && groups[size_t(n.level)]->header().isVisible())
                    needed += groups[size_t(n.level)]->header().height();
                if (n.type == Action::Detail) {
                    if (Band *d = report.findBand(BandKind::Detail); d && d->isVisible())
                        needed += d->height();
                    break;
                }
            }
        }
        const double available = contentBottom - y;
        // On a page without content a header goes in even when its first line does not fit after
        // it; a new page would offer no more room.
        if (needed <= available + kEpsilon || (!pageHasContent && a.prepared->height <= available + kEpsilon)) {
            place(*a.prepared, y, true);
            y += a.prepared->height;
            done();
            continue;
        }
        if (!pageHasContent) {
            // Taller than a whole page: print what fits and carry the rest over.
            auto rest = split(*a.prepared, available);
            place(*a.prepared, y, true);
            y += a.prepared->height;
            if (rest) {
                // The action stays at the front for the next page, so a split group header counts
                // as open only once its last part is placed.
                a.prepared = std::move(rest);
            } else {
                done();
            }
            break;
        }
        // The prepared band stays in the queue, and the next call places it first.
        break;  // the page is full
    }
    endPage();
    if (contentDone) {
        finished = true;
        doc->setFinished(true);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

ReportGenerator::ReportGenerator(Report &report) : d(std::make_unique<GeneratorPrivate>(report)) {}

// The value source holds a pointer to this generator's state, so it is withdrawn before that state
// is destroyed.
ReportGenerator::~ReportGenerator()
{
    d->report.clearValueSource(d.get());
}

void ReportGenerator::start(bool runReportBeforePrint)
{
    d->start(runReportBeforePrint);
}

bool ReportGenerator::generatePage()
{
    return d->generatePage();
}

// Already true once the last page has been made, before generatePage() first returns false.
bool ReportGenerator::isFinished() const
{
    return d->finished;
}

// Null before start(). The shared pointer keeps the document alive after the generator is gone.
std::shared_ptr<ReportDocument> ReportGenerator::document() const
{
    return d->doc;
}

void ReportGenerator::setKeepPages(bool keep)
{
    d->keepPages = keep;
}

void ReportGenerator::setCountOnly(bool on)
{
    d->countOnly = on;
}

// Gives the page away: a second call returns null until another page is made.
std::unique_ptr<Page> ReportGenerator::takeLastPage()
{
    return std::move(d->lastPage);
}

void ReportGenerator::setPrintDateTime(const QDateTime &when)
{
    d->printDateTime = when;
}

// Counts pages in a counting run too, where the document receives none.
int ReportGenerator::pagesMade() const
{
    return d->pageNumber;
}

// Tells whether some band shows the total number of pages. A plain page number does not count, as
// it is known when its page is made. Visibility is ignored, since handlers can change it.
bool usesPageCount(const Report &report)
{
    auto check = [](const Band *band) {
        if (!band)
            return false;
        for (const auto &item : band->items())
            if (auto *v = dynamic_cast<const SystemVariable *>(item.get()))
                if (v->variable() == SystemVariableKind::PageCount
                    || v->variable() == SystemVariableKind::PageNofM)
                    return true;
        return false;
    };
    for (BandKind k : {BandKind::PageHeader, BandKind::Detail, BandKind::PageFooter, BandKind::Summary})
        if (check(report.findBand(k)))
            return true;
    for (const auto &g : report.groups())
        if (check(&g->header()) || check(&g->footer()))
            return true;
    return false;
}

// Runs the whole report in one go. Even a report without rows yields a page, which holds its
// headers, summary and footer as far as they exist and are visible.
std::shared_ptr<ReportDocument> generateReport(Report &report)
{
    ReportGenerator generator(report);
    generator.start();
    while (generator.generatePage()) {
    }
    return generator.document();
}

} // namespace vorne::report
