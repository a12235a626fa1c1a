/*
 * Turns the JSON text of a report template into a Report, or throws at the first fault.
 * loadTemplate reads the bytes and hands them to loadTemplateJson, which makes a fresh Loader for
 * that one document. Loader::load sets up the page and the default font, then reads the bands, and
 * each band reads its items, through small typed getters that return a value or a default, or
 * throw. Names and the sums' reset groups are gathered across the whole document, so the order
 * matters: default font before the items, reset groups checked after the last group.
 */
#include "template_loader.h"

#include "platform/core/exception.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace vorne::report {

namespace {

// Reads one template; every fault names the template and the place in it. Unknown keys are
// faults too, so a misspelt setting is found when the template is first loaded rather than
// by a wrong page.
class Loader {
public:
    explicit Loader(QString origin) : m_origin(std::move(origin)) {}

    std::unique_ptr<Report> load(const QByteArray &json);

private:
    // QFont carries no colour, so the two travel together. An item's font is a copy of the default
    // Font with the keys given in the JSON laid over it.
    struct Font {
        QFont font;
        QColor color;
    };

    // As this never returns, callers test, call fail and go on below as if the value were good,
    // with no else or return. The three-argument arg() fills its places in one pass, so a percent
    // sign inside a name or message is not taken for another placeholder.
    [[noreturn]] void fail(const QString &where, const QString &what) const
    {
        throw Exception(QStringLiteral("Modelo de relatório %1: %2: %3")
                            .arg(m_origin.isEmpty() ? QStringLiteral("(sem nome)") : m_origin,
                                 where, what));
    }
    void checkKeys(const QJsonObject &o, const QString &where,
                   std::initializer_list<const char *> allowed) const;
    double mm(const QJsonObject &o, const char *key, const QString &where, double def = 0) const;
    QString text(const QJsonObject &o, const char *key, const QString &where,
                 const QString &def = {}) const;
    bool flag(const QJsonObject &o, const char *key, const QString &where, bool def) const;
    double number(const QJsonObject &o, const char *key, const QString &where, double def) const;
    QJsonObject object(const QJsonObject &o, const char *key, const QString &where) const;
    Font font(const QJsonObject &o, const QString &where, const Font &base) const;
    void band(Band &band, const QJsonObject &o, const QString &where);
    void item(Band &band, const QJsonObject &o, const QString &where);

    QString m_origin;
    // Complete only once load() has read the root's "font", which it does before any band; item()
    // then uses it as the base for each item.
    Font m_defaultFont;
    // Upper-cased names of the report, its bands, groups and items in one set, so a band "Total"
    // and an item "TOTAL" collide. Empty names are not entered, so several unnamed bands or items
    // may exist.
    QSet<QString> m_names;
    QStringList m_resetGroups;  // checked once all groups are known
    Report *m_report = nullptr;
};

// The comparison is exact, so "Height" does not pass for "height". A new setting has to be added
// to the list its caller passes as well as being read, or templates that use it are refused.
void Loader::checkKeys(const QJsonObject &o, const QString &where,
                       std::initializer_list<const char *> allowed) const
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool known = false;
        for (const char *key : allowed)
            known = known || it.key() == QLatin1String(key);
        if (!known)
            fail(where, QStringLiteral("chave desconhecida \"%1\"").arg(it.key()));
    }
}

// The default stands in only for a missing key. A key that is present but holds null, or a quoted
// number such as "10", fails. The text, flag and object getters keep the same rule for their own
// types.
double Loader::number(const QJsonObject &o, const char *key, const QString &where, double def) const
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return def;
    if (!v.isDouble())
        fail(where, QStringLiteral("\"%1\" deve ser um número").arg(QLatin1String(key)));
    return v.toDouble();
}

// Callers give the default and get the result in millimetres. The default is scaled up first so
// that it goes through the same division as a stored value: 6.35 becomes 6350 and comes back as
// 6.35, while a stored 12700 gives 12.7.
double Loader::mm(const QJsonObject &o, const char *key, const QString &where, double def) const
{
    return number(o, key, where, def * 1000.0) / 1000.0;
}

QString Loader::text(const QJsonObject &o, const char *key, const QString &where,
                     const QString &def) const
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return def;
    if (!v.isString())
        fail(where, QStringLiteral("\"%1\" deve ser um texto").arg(QLatin1String(key)));
    return v.toString();
}

bool Loader::flag(const QJsonObject &o, const char *key, const QString &where, bool def) const
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return def;
    if (!v.isBool())
        fail(where, QStringLiteral("\"%1\" deve ser true ou false").arg(QLatin1String(key)));
    return v.toBool();
}

// A missing key gives an empty object, so a caller can read its settings straight away and get the
// defaults: a template without "paper" goes through the same lines as one that has it.
QJsonObject Loader::object(const QJsonObject &o, const char *key, const QString &where) const
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return {};
    if (!v.isObject())
        fail(where, QStringLiteral("\"%1\" deve ser um objeto").arg(QLatin1String(key)));
    return v.toObject();
}

// Each key falls back to the value in base, so {"bold": true} over Arial 10 black gives Arial 10
// bold black, and an empty object gives base back.
Loader::Font Loader::font(const QJsonObject &o, const QString &where, const Font &base) const
{
    const QString at = where + QStringLiteral(".font");
    checkKeys(o, at, {"family", "size", "bold", "italic", "underline", "color"});
    Font f = base;
    f.font.setFamily(text(o, "family", at, f.font.family()));
    // pointSizeF() is -1 for a font sized in pixels, so base must have its size in points, or a
    // missing "size" would fail the test below.
    const double size = number(o, "size", at, f.font.pointSizeF());
    if (size <= 0)
        fail(at, QStringLiteral("tamanho de fonte inválido"));
    f.font.setPointSizeF(size);
    f.font.setBold(flag(o, "bold", at, f.font.bold()));
    f.font.setItalic(flag(o, "italic", at, f.font.italic()));
    f.font.setUnderline(flag(o, "underline", at, f.font.underline()));
    if (o.contains(QLatin1String("color"))) {
        const QColor c = QColor::fromString(text(o, "color", at));
        if (!c.isValid())
            fail(at, QStringLiteral("cor inválida \"%1\"").arg(text(o, "color", at)));
        f.color = c;
    }
    return f;
}

// Fills a band that the report or group already owns. With an empty object, as for a group that
// has no "footer", the band ends up unnamed, visible, 0 high and without items from the template.
void Loader::band(Band &band, const QJsonObject &o, const QString &where)
{
    checkKeys(o, where, {"name", "height", "visible", "beforePrint", "items"});
    band.setName(text(o, "name", where));
    // The name is entered before the items are read, so an item cannot take the name of its own
    // band.
    if (!band.name().isEmpty() && !m_names.contains(band.name().toUpper()))
        m_names.insert(band.name().toUpper());
    else if (!band.name().isEmpty())
        fail(where, QStringLiteral("nome repetido \"%1\"").arg(band.name()));
    band.setHeight(mm(o, "height", where));
    if (band.height() < 0)
        fail(where, QStringLiteral("altura negativa"));
    band.setVisible(flag(o, "visible", where, true));
    band.setBeforePrint(text(o, "beforePrint", where));
    const QJsonValue items = o.value(QLatin1String("items"));
    if (items.isUndefined())
        return;
    if (!items.isArray())
        fail(where, QStringLiteral("\"items\" deve ser uma lista"));
    const QJsonArray list = items.toArray();
    for (int i = 0; i < list.size(); ++i) {
        // The path grows with the nesting: the third item in the first group's header is
        // groups[0].header.items[2].
        const QString at = QStringLiteral("%1.items[%2]").arg(where).arg(i);
        if (!list.at(i).isObject())
            fail(at, QStringLiteral("deve ser um objeto"));
        item(band, list.at(i).toObject(), at);
    }
}

// An unknown word is reported through ok, as this function has no place to name in a message; the
// left alignment returned with it is only a filler.
static Qt::Alignment alignmentOf(const QString &s, bool *ok)
{
    *ok = true;
    if (s == QLatin1String("left"))
        return Qt::AlignLeft;
    if (s == QLatin1String("right"))
        return Qt::AlignRight;
    if (s == QLatin1String("center"))
        return Qt::AlignHCenter;
    *ok = false;
    return Qt::AlignLeft;
}

// Works in two stages. The branch for the type creates the item in the band and reads the settings
// of that type; the shared tail then sets geometry, visibility, onPrint, font and alignment
// through the Item pointer. A new branch must therefore set that pointer before it ends.
void Loader::item(Band &band, const QJsonObject &o, const QString &where)
{
    const QString type = text(o, "type", where);
    const QString name = text(o, "name", where);
    // A named item shows its name beside its path, as in detail.items[2] (Total).
    const QString at = name.isEmpty() ? where : QStringLiteral("%1 (%2)").arg(where, name);
    if (!name.isEmpty()) {
        if (m_names.contains(name.toUpper()))
            fail(at, QStringLiteral("nome repetido \"%1\"").arg(name));
        m_names.insert(name.toUpper());
    }

    Item *item = nullptr;
    if (type == QLatin1String("label")) {
        // Each type has its own list, so a setting that belongs to another type is refused: "mask"
        // fails on a label, and "font" fails on an image.
        checkKeys(o, at, {"type", "name", "left", "top", "width", "height", "visible", "font",
                          "alignment", "onPrint", "caption", "autoSize"});
        auto &label = band.addItem<Label>(name);
        label.setCaption(text(o, "caption", at));
        label.setAutoSize(flag(o, "autoSize", at, false));
        item = &label;
    } else if (type == QLatin1String("dbText")) {
        checkKeys(o, at, {"type", "name", "left", "top", "width", "height", "visible", "font",
                          "alignment", "onPrint", "field", "mask", "autoSize", "wordWrap",
                          "suppressRepeated", "reprintOnNewPage"});
        auto &t = band.addItem<DataText>(name);
        t.setField(text(o, "field", at));
        if (t.field().isEmpty())
            fail(at, QStringLiteral("\"field\" é obrigatório"));
        t.setMask(text(o, "mask", at));
        t.setAutoSize(flag(o, "autoSize", at, false));
        t.setWordWrap(flag(o, "wordWrap", at, false));
        t.setSuppressRepeated(flag(o, "suppressRepeated", at, false));
        t.setReprintOnNewPage(flag(o, "reprintOnNewPage", at, true));
        item = &t;
    } else if (type == QLatin1String("sum")) {
        checkKeys(o, at, {"type", "name", "left", "top", "width", "height", "visible", "font",
                          "alignment", "onPrint", "field", "mask", "resetGroup", "countOnce"});
        auto &s = band.addItem<Sum>(name);
        s.setField(text(o, "field", at));
        if (s.field().isEmpty())
            fail(at, QStringLiteral("\"field\" é obrigatório"));
        s.setMask(text(o, "mask", at));
        s.setResetGroup(text(o, "resetGroup", at));
        // When present, this needs a "key" list with at least one field name, while its "field"
        // falls back to the sum's own. On a sum of TOTAL, {"key": ["ORDER"]} leads to
        // setCountOnce("TOTAL", {"ORDER"}).
        if (o.contains(QLatin1String("countOnce"))) {
            const QString onceAt = at + QStringLiteral(".countOnce");
            const QJsonObject once = object(o, "countOnce", at);
            checkKeys(once, onceAt, {"field", "key"});
            const QString field = text(once, "field", onceAt, s.field());
            const QJsonValue keyValue = once.value(QLatin1String("key"));
            QStringList key;
            for (const QJsonValue &k : keyValue.toArray()) {
                if (!k.isString() || k.toString().isEmpty())
                    fail(onceAt, QStringLiteral("\"key\" deve ser uma lista de campos"));
                key << k.toString();
            }
            // toArray() gives an empty list for a value that is missing or not an array, so the
            // loop above passes over it and this test catches it, together with a list that is
            // really empty.
            if (!keyValue.isArray() || key.isEmpty())
                fail(onceAt, QStringLiteral("\"key\" deve ser uma lista de campos"));
            s.setCountOnce(field, key);
        }
        // Group name and place go in as a pair: even indexes hold names, odd ones the place for
        // the message. load() walks the list in steps of two, so adding one without the other
        // would shift all that follow.
        if (!s.resetGroup().isEmpty())
            m_resetGroups << s.resetGroup() << at;
        item = &s;
    } else if (type == QLatin1String("systemVariable")) {
        checkKeys(o, at, {"type", "name", "left", "top", "width", "height", "visible", "font",
                          "alignment", "onPrint", "variable", "format"});
        auto &v = band.addItem<SystemVariable>(name);
        const QString var = text(o, "variable", at);
        if (var == QLatin1String("printDateTime"))
            v.setVariable(SystemVariableKind::PrintDateTime);
        else if (var == QLatin1String("pageNumber"))
            v.setVariable(SystemVariableKind::PageNumber);
        else if (var == QLatin1String("pageCount"))
            v.setVariable(SystemVariableKind::PageCount);
        else if (var == QLatin1String("pageNofM"))
            v.setVariable(SystemVariableKind::PageNofM);
        else
            fail(at, QStringLiteral("variável desconhecida \"%1\"").arg(var));
        v.setFormat(text(o, "format", at));
        item = &v;
    } else if (type == QLatin1String("image")) {
        checkKeys(o, at, {"type", "name", "left", "top", "width", "height", "visible",
                          "onPrint", "stretch", "keepAspect", "center", "picture"});
        auto &img = band.addItem<Image>(name);
        img.setStretch(flag(o, "stretch", at, true));
        img.setKeepAspect(flag(o, "keepAspect", at, false));
        img.setCenter(flag(o, "center", at, true));
        const QString picture = text(o, "picture", at);
        if (!picture.isEmpty()) {
            // The picture is read while the template loads, so one that cannot be read is reported
            // here and not at printing time. Without "picture" none is set.
            QImage image(picture);
            if (image.isNull())
                fail(at, QStringLiteral("figura \"%1\" não pôde ser lida").arg(picture));
            img.setPicture(image);
        }
        item = &img;
    } else if (type == QLatin1String("line")) {
        checkKeys(o, at, {"type", "name", "left", "top", "width", "height", "visible", "font",
                          "onPrint", "weight", "position"});
        auto &line = band.addItem<Line>(name);
        line.setWeight(number(o, "weight", at, 0.75));
        const QString pos = text(o, "position", at, QStringLiteral("top"));
        if (pos == QLatin1String("top"))
            line.setPosition(LinePosition::Top);
        else if (pos == QLatin1String("bottom"))
            line.setPosition(LinePosition::Bottom);
        else if (pos == QLatin1String("left"))
            line.setPosition(LinePosition::Left);
        else if (pos == QLatin1String("right"))
            line.setPosition(LinePosition::Right);
        else
            fail(at, QStringLiteral("posição de linha desconhecida \"%1\"").arg(pos));
        item = &line;
    } else {
        fail(at, QStringLiteral("tipo de item desconhecido \"%1\"").arg(type));
    }

    item->setGeometry(QRectF(mm(o, "left", at), mm(o, "top", at), mm(o, "width", at),
                             mm(o, "height", at)));
    // Only negative sizes are refused. A width or height of 0 passes, and left and top may be
    // negative.
    if (item->geometry().width() < 0 || item->geometry().height() < 0)
        fail(at, QStringLiteral("largura ou altura negativa"));
    item->setVisible(flag(o, "visible", at, true));
    item->setOnPrint(text(o, "onPrint", at));
    const Font f = font(object(o, "font", at), at, m_defaultFont);
    item->setFont(f.font);
    item->setFontColor(f.color);
    // Without this key the item keeps the alignment it was created with. Images and lines do not
    // list the key, so they never get here with one.
    if (o.contains(QLatin1String("alignment"))) {
        bool ok = false;
        const QString a = text(o, "alignment", at);
        item->setAlignment(alignmentOf(a, &ok));
        if (!ok)
            fail(at, QStringLiteral("alinhamento desconhecido \"%1\"").arg(a));
    }
}

// Meant to run once per Loader, because names and reset groups pile up in the members. The
// unique_ptr holds the report until the end, so a throw at any depth frees it with all that was
// added: the caller gets a whole report or an exception.
std::unique_ptr<Report> Loader::load(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        fail(QStringLiteral("posição %1").arg(error.offset), error.errorString());
    if (!doc.isObject())
        fail(QStringLiteral("raiz"), QStringLiteral("deve ser um objeto"));
    const QJsonObject root = doc.object();
    const QString where = QStringLiteral("raiz");
    checkKeys(root, where, {"format", "name", "documentName", "title", "paper", "margins", "font",
                            "beforePrint", "pageHeader", "detail", "pageFooter", "summary",
                            "groups"});
    // A missing "format" reads as empty text and fails too, so each template must state it. The
    // key check comes first, so a template with unknown keys is reported for those before its
    // format is looked at.
    if (text(root, "format", where) != QLatin1String("vorne-report/1"))
        fail(where, QStringLiteral("\"format\" deve ser \"vorne-report/1\""));

    auto report = std::make_unique<Report>();
    m_report = report.get();
    report->setName(text(root, "name", where));
    // This is the first name entered, so it cannot clash yet; a band, group or item that repeats
    // it later fails.
    if (!report->name().isEmpty())
        m_names.insert(report->name().toUpper());
    report->setDocumentName(text(root, "documentName", where, QStringLiteral("Report")));
    report->setTitle(text(root, "title", where));
    report->setBeforePrint(text(root, "beforePrint", where));

    const QString atPaper = QStringLiteral("paper");
    const QJsonObject paper = object(root, "paper", where);
    checkKeys(paper, atPaper, {"code", "width", "height", "orientation"});
    // The conversion drops a fraction: 9.7 becomes 9.
    report->setPaperSizeCode(int(number(paper, "code", atPaper, 9)));
    report->setPaperSize(QSizeF(mm(paper, "width", atPaper, 210.079),
                                mm(paper, "height", atPaper, 296.863)));
    if (report->paperSize().width() <= 0 || report->paperSize().height() <= 0)
        fail(atPaper, QStringLiteral("tamanho de papel inválido"));
    const QString orientation = text(paper, "orientation", atPaper, QStringLiteral("portrait"));
    // "portrait" calls no setter, so it leaves the orientation a new Report starts with.
    if (orientation == QLatin1String("landscape"))
        report->setOrientation(Orientation::Landscape);
    else if (orientation != QLatin1String("portrait"))
        fail(atPaper, QStringLiteral("orientação desconhecida \"%1\"").arg(orientation));

    const QString atMargins = QStringLiteral("margins");
    const QJsonObject margins = object(root, "margins", where);
    checkKeys(margins, atMargins, {"left", "top", "right", "bottom"});
    report->setMargins(QMarginsF(mm(margins, "left", atMargins, 6.35),
                                 mm(margins, "top", atMargins, 6.35),
                                 mm(margins, "right", atMargins, 6.35),
                                 mm(margins, "bottom", atMargins, 19.05)));

    // These values are the base for the root's own "font", which may change some of them and keep
    // the rest.
    m_defaultFont.font = QFont(QStringLiteral("Arial"));
    m_defaultFont.font.setPointSizeF(10);
    m_defaultFont.color = Qt::black;
    m_defaultFont = font(object(root, "font", where), where, m_defaultFont);

    // Ties each JSON key to the accessor of a band of the report; the key also serves as the place
    // in messages. An absent key is skipped and leaves its band untouched, whereas a group's
    // missing header or footer still goes through band() with an empty object.
    const std::pair<const char *, Band &(Report::*)()> bands[] = {
        {"pageHeader", &Report::pageHeader},
        {"detail", &Report::detail},
        {"pageFooter", &Report::pageFooter},
        {"summary", &Report::summary},
    };
    for (const auto &[key, get] : bands) {
        if (root.contains(QLatin1String(key)))
            band((report.get()->*get)(), object(root, key, where), QLatin1String(key));
    }

    const QJsonValue groups = root.value(QLatin1String("groups"));
    if (!groups.isUndefined() && !groups.isArray())
        fail(where, QStringLiteral("\"groups\" deve ser uma lista"));
    const QJsonArray list = groups.toArray();
    for (int i = 0; i < list.size(); ++i) {
        const QString at = QStringLiteral("groups[%1]").arg(i);
        if (!list.at(i).isObject())
            fail(at, QStringLiteral("deve ser um objeto"));
        const QJsonObject g = list.at(i).toObject();
        checkKeys(g, at, {"name", "breakField", "reprintHeader", "header", "footer"});
        const QString name = text(g, "name", at);
        if (name.isEmpty())
            fail(at, QStringLiteral("\"name\" é obrigatório"));
        if (m_names.contains(name.toUpper()))
            fail(at, QStringLiteral("nome repetido \"%1\"").arg(name));
        m_names.insert(name.toUpper());
        Group &group = report->addGroup(name);
        group.setBreakField(text(g, "breakField", at));
        if (group.breakField().isEmpty())
            fail(at, QStringLiteral("\"breakField\" é obrigatório"));
        group.setReprintHeader(flag(g, "reprintHeader", at, false));
        band(group.header(), object(g, "header", at), at + QStringLiteral(".header"));
        band(group.footer(), object(g, "footer", at), at + QStringLiteral(".footer"));
    }
    // This has to wait until the last group is added, since a sum in the detail band or in the
    // first group's footer may name a group further down the list. The cast gives null both when
    // nothing is found and when the name belongs to a component of another kind, such as a label.
    for (int i = 0; i < m_resetGroups.size(); i += 2) {
        if (!dynamic_cast<Group *>(report->findComponent(m_resetGroups.at(i))))
            fail(m_resetGroups.at(i + 1),
                 QStringLiteral("grupo \"%1\" não existe").arg(m_resetGroups.at(i)));
    }
    return report;
}

} // namespace

// A new Loader for each call keeps the names of one template from clashing with those of another.
// The font substitutes are installed before the Loader makes its first QFont.
std::unique_ptr<Report> loadTemplateJson(const QByteArray &json, const QString &origin)
{
    installFontSubstitutes();
    return Loader(origin).load(json);
}

// The path is passed on as the origin, so a fault in the JSON names the same file as a failure to
// open it.
std::unique_ptr<Report> loadTemplate(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Modelo de relatório %1 não pôde ser lido: %2")
                            .arg(path, file.errorString()));
    return loadTemplateJson(file.readAll(), path);
}

} // namespace vorne::report
