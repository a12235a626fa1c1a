#pragma once
// The banded report model.
//
// A Report is a page set-up plus bands: a page header and a page footer on every page, one
// detail band per data row, a summary after the last row, and groups (outermost first) whose
// header prints when the group's break field changes value and whose footer prints when it
// ends. Bands hold items placed in millimetres relative to the band's top-left corner, the
// band's left edge being the page's left margin.
//
// Everything that a template describes is a Component with a name; the owner finds
// components by name to change captions, visibility or pictures at run time. Event handlers
// are named in the template and bound to functions that the owner registers on the report
// under the same name before the report is generated (an unbound name is an error then).
//
// Units: millimetres for positions and sizes, points for font sizes and line weights.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "platform/report_engine/report_engine_export.h"

namespace vorne::report {

class Band;
class DataPipeline;
class Group;
class Report;

enum class ComponentKind { Report, Band, Group, Label, DataText, Sum, SystemVariable, Image, Line };

class VORNE_REPORT_EXPORT Component {
public:
    virtual ~Component();
    virtual ComponentKind kind() const = 0;

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    // Free integer for the owner (e.g. a "loaded" mark); 0 initially, never used by the engine.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

private:
    QString m_name;
    bool m_visible = true;
    int m_tag = 0;
};

// What an event handler receives: the component whose event fired. Inside an item's on-print
// handler the report's currentValue() gives the row being printed.
using EventHandler = std::function<void(Component &sender)>;

// ---------------------------------------------------------------------------------------------
// Items

class VORNE_REPORT_EXPORT Item : public Component {
public:
    // Position and size in mm relative to the band.
    const QRectF &geometry() const { return m_geometry; }
    void setGeometry(const QRectF &mm) { m_geometry = mm; }

    // Font family, point size, bold, italic; "Arial" is drawn with Liberation Sans.
    const QFont &font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }
    const QColor &fontColor() const { return m_color; }
    void setFontColor(const QColor &color) { m_color = color; }

    // Horizontal alignment of text in its box (Qt::AlignLeft, AlignRight or AlignHCenter).
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }

    // Handler run just before the item prints, each time it prints. Changes it makes to the
    // item's font or colour apply to that print only: the engine restores them afterwards.
    const QString &onPrint() const { return m_onPrint; }
    void setOnPrint(const QString &handler) { m_onPrint = handler; }

private:
    QRectF m_geometry;
    QFont m_font;
    QColor m_color = Qt::black;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QString m_onPrint;
};

// Fixed text. With auto-size the box takes the text's width: it grows to the right for left
// alignment, to the left for right alignment and both ways for centred text.
class VORNE_REPORT_EXPORT Label : public Item {
public:
    ComponentKind kind() const override { return ComponentKind::Label; }
    const QString &caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on) { m_autoSize = on; }

private:
    QString m_caption;
    bool m_autoSize = false;
};

// A field of the current row. Numbers and dates go through the format mask when there is one
// (vorne::formatFloat / formatDateTime); NULL prints nothing.
class VORNE_REPORT_EXPORT DataText : public Item {
public:
    ComponentKind kind() const override { return ComponentKind::DataText; }
    const QString &field() const { return m_field; }
    void setField(const QString &field) { m_field = field; }
    const QString &mask() const { return m_mask; }
    void setMask(const QString &mask) { m_mask = mask; }
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on) { m_autoSize = on; }

    // Word wrap: the text breaks at word boundaries (and at its own line breaks, keeping empty
    // lines) within the box's width, and the band grows to show every line.
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on) { m_wordWrap = on; }

    // Prints only when the text differs from the one printed on the previous line; with
    // reprintOnNewPage it prints again on the first line of a new page.
    bool suppressRepeated() const { return m_suppressRepeated; }
    void setSuppressRepeated(bool on) { m_suppressRepeated = on; }
    bool reprintOnNewPage() const { return m_reprintOnNewPage; }
    void setReprintOnNewPage(bool on) { m_reprintOnNewPage = on; }

private:
    QString m_field;
    QString m_mask;
    bool m_autoSize = false;
    bool m_wordWrap = false;
    bool m_suppressRepeated = false;
    bool m_reprintOnNewPage = true;
};

// Running sum of a numeric field over the detail rows printed so far; it restarts at zero when
// the group named by resetGroup starts again, or never (whole report) when that is empty.
class VORNE_REPORT_EXPORT Sum : public Item {
public:
    ComponentKind kind() const override { return ComponentKind::Sum; }
    const QString &field() const { return m_field; }
    void setField(const QString &field) { m_field = field; }
    const QString &mask() const { return m_mask; }
    void setMask(const QString &mask) { m_mask = mask; }
    const QString &resetGroup() const { return m_resetGroup; }
    void setResetGroup(const QString &group) { m_resetGroup = group; }

    // A value that several rows repeat (a material's stock over all its warehouses, printed on
    // each of them) must be counted once: the part `onceField` of each row's value counts only
    // on the first row of each distinct `onceKey` within the sum's scope, and is taken off on
    // the rows that repeat the key. With onceField equal to field the whole value counts once
    // per key. The rows of one value of the key's first field must come together (the
    // report's order); the engine forgets the keys seen when that field changes.
    const QString &onceField() const { return m_onceField; }
    const QStringList &onceKey() const { return m_onceKey; }
    void setCountOnce(const QString &field, const QStringList &key)
    {
        m_onceField = field;
        m_onceKey = key;
    }

private:
    QString m_field;
    QString m_mask;
    QString m_resetGroup;
    QString m_onceField;
    QStringList m_onceKey;
};

// Values the engine knows: print date-time (taken once when generation starts, shown with the
// format, default "dd/mm/yyyy hh:nn"), page number, page count, and "Página N de M".
enum class SystemVariableKind { PrintDateTime, PageNumber, PageCount, PageNofM };

class VORNE_REPORT_EXPORT SystemVariable : public Item {
public:
    ComponentKind kind() const override { return ComponentKind::SystemVariable; }
    SystemVariableKind variable() const { return m_variable; }
    void setVariable(SystemVariableKind variable) { m_variable = variable; }
    const QString &format() const { return m_format; }
    void setFormat(const QString &format) { m_format = format; }

private:
    SystemVariableKind m_variable = SystemVariableKind::PageNofM;
    QString m_format;
};

// A picture in a box: stretched to fill the box (aspect ratio ignored unless keepAspect), or
// at its natural size; centred in the box when it does not fill it. An empty picture prints
// nothing.
class VORNE_REPORT_EXPORT Image : public Item {
public:
    ComponentKind kind() const override { return ComponentKind::Image; }
    const QImage &picture() const { return m_picture; }
    void setPicture(const QImage &picture) { m_picture = picture; }
    bool stretch() const { return m_stretch; }
    void setStretch(bool on) { m_stretch = on; }
    bool keepAspect() const { return m_keepAspect; }
    void setKeepAspect(bool on) { m_keepAspect = on; }
    bool center() const { return m_center; }
    void setCenter(bool on) { m_center = on; }

private:
    QImage m_picture;
    bool m_stretch = true;
    bool m_keepAspect = false;
    bool m_center = true;
};

// A rule along one edge of its box (top or bottom edge for a horizontal rule, left or right
// for a vertical one), weight in points.
enum class LinePosition { Top, Bottom, Left, Right };

class VORNE_REPORT_EXPORT Line : public Item {
public:
    ComponentKind kind() const override { return ComponentKind::Line; }
    double weight() const { return m_weight; }
    void setWeight(double points) { m_weight = points; }
    LinePosition position() const { return m_position; }
    void setPosition(LinePosition position) { m_position = position; }

private:
    double m_weight = 0.75;
    LinePosition m_position = LinePosition::Top;
};

// ---------------------------------------------------------------------------------------------
// Bands and groups

enum class BandKind { PageHeader, GroupHeader, Detail, GroupFooter, PageFooter, Summary };

class VORNE_REPORT_EXPORT Band : public Component {
public:
    explicit Band(BandKind bandKind) : m_bandKind(bandKind) {}
    ComponentKind kind() const override { return ComponentKind::Band; }
    BandKind bandKind() const { return m_bandKind; }

    // Design height in mm; a band grows beyond it only for word-wrapped data texts.
    double height() const { return m_height; }
    void setHeight(double mm) { m_height = mm; }

    // Handler run before the band prints, each time it prints (for the page header: before
    // every page's header).
    const QString &beforePrint() const { return m_beforePrint; }
    void setBeforePrint(const QString &handler) { m_beforePrint = handler; }

    // Items in drawing order; the band owns them.
    const std::vector<std::unique_ptr<Item>> &items() const { return m_items; }
    template <class T> T &addItem(const QString &name = {})
    {
        auto item = std::make_unique<T>();
        item->setName(name);
        T &ref = *item;
        m_items.push_back(std::move(item));
        return ref;
    }

private:
    BandKind m_bandKind;
    double m_height = 0;
    QString m_beforePrint;
    std::vector<std::unique_ptr<Item>> m_items;
};

// A group breaks when its field's value differs from the previous row's. It never starts a
// new page; its header can be reprinted at the top of each page on which the group goes on.
class VORNE_REPORT_EXPORT Group : public Component {
public:
    Group();
    ComponentKind kind() const override { return ComponentKind::Group; }
    const QString &breakField() const { return m_breakField; }
    void setBreakField(const QString &field) { m_breakField = field; }
    bool reprintHeader() const { return m_reprintHeader; }
    void setReprintHeader(bool on) { m_reprintHeader = on; }
    Band &header() { return m_header; }
    const Band &header() const { return m_header; }
    Band &footer() { return m_footer; }
    const Band &footer() const { return m_footer; }

private:
    QString m_breakField;
    bool m_reprintHeader = false;
    Band m_header{BandKind::GroupHeader};
    Band m_footer{BandKind::GroupFooter};
};

// ---------------------------------------------------------------------------------------------
// The report

enum class Orientation { Portrait, Landscape };

// Where the owner sends the report next: the screen viewer or the printer. A setting the
// owner reads back; the engine's output functions do not depend on it.
enum class DeviceType { Screen, Printer };

class VORNE_REPORT_EXPORT Report : public Component {
public:
    Report();
    ~Report() override;
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    ComponentKind kind() const override { return ComponentKind::Report; }

    // Paper in its portrait sense (A4: 210.079 x 296.863 mm, code 9); pageSize() applies the
    // orientation.
    QSizeF paperSize() const { return m_paperSize; }
    void setPaperSize(const QSizeF &mm) { m_paperSize = mm; }
    int paperSizeCode() const { return m_paperCode; }
    void setPaperSizeCode(int code) { m_paperCode = code; }
    Orientation orientation() const { return m_orientation; }
    void setOrientation(Orientation orientation) { m_orientation = orientation; }
    QSizeF pageSize() const;
    QMarginsF margins() const { return m_margins; }
    void setMargins(const QMarginsF &mm) { m_margins = mm; }
    // Name of the print job and of the PDF document.
    const QString &documentName() const { return m_documentName; }
    void setDocumentName(const QString &name) { m_documentName = name; }

    // The report's title as a person names it (the e-mail subject); the document name when
    // none is set.
    QString title() const { return m_title.isEmpty() ? m_documentName : m_title; }
    void setTitle(const QString &title) { m_title = title; }

    DeviceType deviceType() const { return m_deviceType; }
    void setDeviceType(DeviceType type) { m_deviceType = type; }

    // Runs once per output (preview, PDF or print), before the first page.
    const QString &beforePrint() const { return m_beforePrint; }
    void setBeforePrint(const QString &handler) { m_beforePrint = handler; }

    // Bands; a report has at most one of each of these, created on first use.
    Band &pageHeader();
    Band &detail();
    Band &pageFooter();
    Band &summary();
    Band *findBand(BandKind kind) const;  // page header, detail, page footer or summary
    // Groups, outermost first.
    Group &addGroup(const QString &name);
    const std::vector<std::unique_ptr<Group>> &groups() const { return m_groups; }

    // Finds a component (report, band, group or item) by name; case-insensitive.
    Component *findComponent(const QString &name) const;
    // The same, throwing vorne::Exception when there is none of that name and kind.
    template <class T> T &component(const QString &name) const
    {
        T *found = dynamic_cast<T *>(findComponent(name));
        if (!found)
            throwMissing(name);
        return *found;
    }

    // The rows to print; not owned; must outlive generation.
    DataPipeline *dataPipeline() const { return m_pipeline; }
    void setDataPipeline(DataPipeline *pipeline) { m_pipeline = pipeline; }

    // Binds a handler name used in the template to the owner's function.
    void setHandler(const QString &name, EventHandler handler);
    const EventHandler *handler(const QString &name) const;

    // During generation: the value of a field in the row being printed (for a group footer,
    // the group's last row). Null outside generation or for a field no item or group reads
    // and the pipeline lacks.
    QVariant currentValue(const QString &field) const;

    // Engine internals: the generator that is printing installs its row values here; a
    // generator only clears its own.
    void setValueSource(const void *owner, std::function<QVariant(const QString &)> source);
    void clearValueSource(const void *owner);
    const void *valueSourceOwner() const { return m_valueSourceOwner; }

private:
    [[noreturn]] static void throwMissing(const QString &name);

    QSizeF m_paperSize{210.079, 296.863};
    int m_paperCode = 9;
    Orientation m_orientation = Orientation::Portrait;
    QMarginsF m_margins{6.35, 6.35, 6.35, 19.05};
    QString m_documentName = QStringLiteral("Report");
    QString m_title;
    DeviceType m_deviceType = DeviceType::Screen;
    QString m_beforePrint;
    std::unique_ptr<Band> m_pageHeader, m_detail, m_pageFooter, m_summary;
    std::vector<std::unique_ptr<Group>> m_groups;
    DataPipeline *m_pipeline = nullptr;
    std::vector<std::pair<QString, EventHandler>> m_handlers;
    std::function<QVariant(const QString &)> m_valueSource;
    const void *m_valueSourceOwner = nullptr;
};

// Arial and its metric twin: called by the engine before it measures or draws; harmless to
// call again.
VORNE_REPORT_EXPORT void installFontSubstitutes();

} // namespace vorne::report
