/*
 * Turns laid-out report pages into a PDF file, written object by object while the pages arrive.
 * Each page's drawing commands become operators gathered in `content`; finished objects gather in
 * `out`, which goes to the file in pieces, and `offsets` records where each object starts for the
 * cross-reference table. Texts are shaped through Qt, with the results kept per character, per
 * pair or per whole text, and each glyph drawn is marked as used in its font. Fonts, shared
 * resources, the page tree and the deferred page-count texts can therefore be written only at the
 * end. The expected order is open(), then addFont() and deferPageCount() where wanted, then
 * writePage() for each page, then finish().
 */
#include "pdf_writer_p.h"

#include "document.h"
#include "text_line_p.h"

#include <QSaveFile>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPaintDevice>
#include <QRawFont>
#include <QTextLayout>

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>
#include <cmath>
#include <climits>
#include <map>
#include <unordered_map>
#include <vector>

namespace vorne::report::detail {

namespace {

// Device units: pages are laid out at the resolution Qt's PDF output used, so texts shape to
// the same glyph positions and the page content maps 1:1 onto what the painter drew.
constexpr double kDpi = 1200;
// About 47.244 units to a millimetre, so a box 10 mm wide spans about 472.44 units.
constexpr double kUnitsPerMm = kDpi / 25.4;
// Exactly 0.06, which the three decimals of appendNum() hold without loss; it becomes the scale of
// every page's first matrix.
constexpr double kPointsPerUnit = 72.0 / kDpi;
// When a font's cache of whole texts holds this many, shaped() empties it in one go rather than
// picking out old entries, which bounds the memory of a long report.
constexpr size_t kMaxCachedLines = 16384;
// Glyph positions closer than this to the font's own advances need no adjustment (device units).
constexpr double kPositionTolerance = 0.5;

// A device that only tells its resolution: fonts resolved for it shape as on the PDF device.
class ResolutionDevice : public QPaintDevice {
public:
    // Nothing is ever painted here: the device serves only as the QFont constructor's target in
    // fontState(), so no engine is needed.
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    // The four resolution metrics must agree, since a font given in points takes its pixel size
    // from them: 10 pt at 1200 dpi gives 10 * 1200 / 72, about 166.7 units.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return int(kDpi);
        case PdmWidth:
        case PdmHeight:
            return 14000;
        case PdmWidthMM:
        case PdmHeightMM:
            return 297;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }
};

// Offsets, lengths and object numbers go through here; 24 characters hold any 64-bit integer with
// its sign.
void appendInt(QByteArray &b, long long v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    b.append(buf, r.ptr - buf);
}

// Numbers with at most three decimals, no exponent (PDF has none). Put together on the stack
// and appended at once: a page's content holds thousands of them.
void appendNum(QByteArray &b, double v)
{
    char buf[32];
    char *p = buf;
    // Works in whole thousandths, so rounding happens once and the digits are then cut out with
    // integer arithmetic. -0.0254 becomes -25, then 25 after the sign, and is written "-0.025";
    // -0.0004 becomes 0 and is written "0", without a minus sign.
    long long n = std::llround(v * 1000);
    if (n < 0) {
        *p++ = '-';
        n = -n;
    }
    // The whole part must end within the first 24 bytes, which leaves room for the point and three
    // decimals.
    p = std::to_chars(p, buf + 24, n / 1000).ptr;
    int f = int(n % 1000);
    if (f) {
        *p++ = '.';
        *p++ = char('0' + f / 100);
        f %= 100;
        // Trailing zeros are left out by stopping as soon as the rest is zero: 1.5 leaves 500
        // thousandths, writes the 5, and ends as "1.5". A zero in the middle stays, so 25
        // thousandths give ".025".
        if (f) {
            *p++ = char('0' + f / 10);
            if (f % 10)
                *p++ = char('0' + f % 10);
        }
    }
    b.append(buf, p - buf);
}

// Positions to a hundredth of a device unit (1/120,000 inch).
double rounded(double v)
{
    return std::round(v * 100) / 100;
}

// Writes exactly four characters and no terminator, from the low 16 bits of `v`: 0x1AF gives
// "01AF". Two bytes per glyph is what the Identity-H encoding named in writeFont() expects.
void putHex4(char *p, quint32 v)
{
    static const char digits[] = "0123456789ABCDEF";
    p[0] = digits[(v >> 12) & 15];
    p[1] = digits[(v >> 8) & 15];
    p[2] = digits[(v >> 4) & 15];
    p[3] = digits[v & 15];
}

void appendHex4(QByteArray &b, quint32 v)
{
    char buf[4];
    putHex4(buf, v);
    b.append(buf, 4);
}

// Numbers separated by spaces, then `op` (an operator, or what follows the numbers).
void appendNums(QByteArray &b, std::initializer_list<double> values, const char *op)
{
    // A space follows every number, the last one too, so `op` needs no space in front. It may also
    // carry the start of what comes next, as "cm /" does before a picture's name.
    for (const double v : values) {
        appendNum(b, v);
        b += ' ';
    }
    b += op;
}

// Channels go from 0..255 to 0..1, so 128 is written as 0.502. The alpha is not written; callers
// leave out drawings whose colour has an alpha of zero before they get here. "rg" sets the fill
// colour, "RG" the stroke colour.
void appendColor(QByteArray &b, QRgb c, const char *op)
{
    appendNums(b, {qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0}, op);
    b += '\n';
}

// A text string of the document information: UTF-16 with its byte-order mark, in hex.
QByteArray textString(const QString &s)
{
    // Each UTF-16 unit gives four digits, so "A" becomes <FEFF0041>, and a character outside the
    // basic plane goes out as its two surrogates. Hex also spares escaping brackets and
    // backslashes in a document's name.
    QByteArray b = "<FEFF";
    for (const QChar ch : s)
        appendHex4(b, ch.unicode());
    b += '>';
    return b;
}

// Streams packed with libdeflate: it packs page contents several times faster than zlib at
// the same ratio, and packing is a large share of writing a page.
class Packer {
public:
    Packer() = default;
    ~Packer()
    {
        for (libdeflate_compressor *c : m_compressors)
            if (c)
                libdeflate_free_compressor(c);
    }
    // The packer owns raw compressor pointers, so a copy would free them twice.
    Packer(const Packer &) = delete;
    Packer &operator=(const Packer &) = delete;

    // zlib format, which FlateDecode reads; empty when it could not be packed.
    QByteArray pack(const QByteArray &data, int level)
    {
        // The clamp keeps the level within libdeflate's usual range and within the array below.
        // Compressors are made at the first use of a level and kept, because allocating one for
        // every stream would be costly.
        level = std::clamp(level, 1, 12);
        libdeflate_compressor *&c = m_compressors[size_t(level)];
        if (!c)
            c = libdeflate_alloc_compressor(level);
        if (!c)
            return {};
        // The buffer has the size libdeflate states as its upper bound, so no retry with a larger
        // one is needed; the unused tail is cut off afterwards.
        QByteArray out(qsizetype(libdeflate_zlib_compress_bound(c, size_t(data.size()))), Qt::Uninitialized);
        const size_t size = libdeflate_zlib_compress(c, data.constData(), size_t(data.size()), out.data(),
                                                     size_t(out.size()));
        if (size == 0)
            return {};
        out.truncate(qsizetype(size));
        return out;
    }

private:
    // Indexed by the level itself, 1 to 12, so slot 0 stays null. The braces set all slots to
    // null, which both pack() and the destructor rely on.
    std::array<libdeflate_compressor *, 13> m_compressors{};
};

// Font tables are big-endian. A read past the end gives 0, so a missing or short table yields
// zeros instead of an out-of-range access, and callers build their fallbacks on that.
quint16 u16(const QByteArray &t, qsizetype at)
{
    return at + 2 <= t.size() ? quint16((quint8(t[at]) << 8) | quint8(t[at + 1])) : 0;
}
qint16 s16(const QByteArray &t, qsizetype at) { return qint16(u16(t, at)); }
quint32 u32(const QByteArray &t, qsizetype at)
{
    return (quint32(u16(t, at)) << 16) | u16(t, at + 2);
}
// Unlike the readers, this does not check the range: the bytes must already exist. subsetProgram()
// checks the length of `head` before it patches it.
void put16(QByteArray &t, qsizetype at, quint16 v)
{
    t[at] = char(v >> 8);
    t[at + 1] = char(v);
}
void put32(QByteArray &t, qsizetype at, quint32 v)
{
    put16(t, at, quint16(v >> 16));
    put16(t, at + 2, quint16(v));
}
void append32(QByteArray &t, quint32 v)
{
    t += char(v >> 24);
    t += char(v >> 16);
    t += char(v >> 8);
    t += char(v);
}

// The sum of the table's big-endian 32-bit words, wrapping at 32 bits as the font format has it. A
// last word that is cut short counts as if padded with zeros: the bytes 00 01 02 add 0x00010200.
quint32 tableChecksum(const QByteArray &t)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < t.size(); i += 4) {
        quint32 v = 0;
        for (int k = 0; k < 4; ++k)
            v = (v << 8) | (i + k < t.size() ? quint8(t[i + k]) : 0);
        sum += v;
    }
    return sum;
}

// A font as the PDF holds it: one per font file, whatever its sizes.
struct PdfFont {
    // The instance of the first size met. It is used for its tables and its character-to-glyph
    // mapping, which do not depend on the size.
    QRawFont raw;
    QByteArray resourceName;  // "F1"
    QByteArray glyf, loca;
    bool longLoca = false;
    int unitsPerEm = 1000;
    std::vector<quint16> advances;  // per glyph, font units
    // Decides which outlines, widths and Unicode entries are written. Drawing sets the marks and
    // subsetProgram() adds the parts of composite glyphs, so the list is complete only after that.
    std::vector<bool> used;
    std::vector<QString> unicode;  // per glyph: the text it stands for

    int glyphCount() const { return int(used.size()); }
    double width(quint32 glyph, double size) const
    {
        // A glyph number past the end takes the last advance, so the lookup stays in range. With
        // 2048 units per em, an advance of 1139 at size 200 gives 1139 * 200 / 2048, about 111.23.
        const quint16 a = advances.empty() ? 0 : advances[std::min<size_t>(glyph, advances.size() - 1)];
        return a * size / unitsPerEm;
    }
    quint32 glyphOffset(quint32 g) const
    {
        // The short form of `loca` stores half the byte offset, so a stored 300 means byte 600;
        // the long form stores the offset itself. A glyph's outline runs from its own offset to
        // that of the next glyph number.
        return longLoca ? u32(loca, qsizetype(g) * 4) : quint32(u16(loca, qsizetype(g) * 2)) * 2;
    }
};

// A shaped text, ready to be put anywhere: its glyph runs as content-stream operators.
struct ShapedLine {
    struct Run {
        // An index into the writer's fonts, not a pointer. The operators in `show` hold no
        // position, so the same run can be drawn anywhere after a moveTo().
        int font = 0;
        double size = 0;
        QPointF origin;  // of the first glyph, from the line's top-left
        QByteArray show;  // "[<...> n <...>]TJ"
    };
    double advance = 0;
    std::vector<Run> runs;
};

// Being transparent, it lets the cache be searched with a QStringView, so a hit needs no QString
// built. That works because Qt gives a string and a view of it the same hash.
struct TextHash {
    using is_transparent = void;
    size_t operator()(QStringView s) const noexcept { return qHash(s); }
};

// Reports show thousands of different texts (numbers above all): shaping each through
// QTextLayout would cost more than all the rest of the page. A plain text whose characters
// each make one glyph of one font, and whose neighbours neither join nor change glyphs, is put
// together from each character's glyph and advance and each pair's distance, all taken from
// QTextLayout once; that is how the shaper places such a text (advances and pair kerning).
// Anything else is shaped whole.
constexpr char16_t kSimpleCharLimit = 0x0590;  // the plain texts' characters are below it

// Marks a Latin-1 pair not measured yet. NaN cannot serve for this: it already means "measured,
// must be shaped whole", and it does not compare equal to itself.
constexpr float kUnknownPair = -1e30f;
// Sizes the glyph and position arrays on drawText()'s stack; longer texts take the way through
// shaped().
constexpr qsizetype kMaxSimpleText = 256;

struct CharShape {
    // Unknown means not tried yet; Complex means tried and found unfit, so a text containing the
    // character is shaped whole without measuring it again.
    enum State : quint8 { Unknown, Simple, Complex };
    State state = Unknown;
    quint32 glyph = 0;
    double advance = 0;
};

struct FontState {
    QFont font;  // the document's font resolved for the PDF's resolution
    std::unordered_map<QString, ShapedLine, TextHash, std::equal_to<>> lines;
    double underlinePos = 0, strikeOutPos = 0, lineWidth = 0, ascent = 0;
    std::vector<CharShape> chars = std::vector<CharShape>(kSimpleCharLimit);
    // The key packs the two characters, not their glyph numbers; see pairDistance().
    std::unordered_map<quint32, double> pairs;  // from one glyph to the next; NaN: shaped whole
    // Empty until the first Latin-1 pair is met, then 256 * 256 floats, which is 256 KiB for each
    // font that needs it.
    std::vector<float> latinPairs;  // the same for Latin-1 pairs, the most of them
    // Font, size and baseline are set together by the first character that gives a single glyph.
    // Later characters must agree with all three, as a text put together from the tables is drawn
    // with one font selection and one starting point.
    int simpleFont = -1;  // the PDF font the simple characters come from
    double simpleSize = 0, baseline = 0;
};

struct PdfImage {
    int object = 0;
    QByteArray resourceName;
};

} // namespace

struct PdfWriter::Impl {
    // Written beside the file and put in its place by finish(): until then a file of the same
    // name stays as it was, and a failed or interrupted run leaves nothing half-written.
    QSaveFile file;
    const ReportDocument &document;
    QByteArray out;       // written to the file in large pieces
    // Together with out.size() this is the position of the next byte in the file; every offset in
    // the cross-reference table is computed from that sum.
    qint64 flushed = 0;   // bytes already in the file
    bool failed = false;
    // The index is the object number. Slot 0 stands for the free entry that opens a
    // cross-reference table.
    std::vector<qint64> offsets{0};  // per object number; 0 = not written yet
    std::vector<int> pageObjects;
    double pageWidthPt = 0, pageHeightPt = 0;
    ResolutionDevice device;
    std::vector<std::unique_ptr<FontState>> fontStates;
    std::vector<QFont> givenFonts;  // the document's fonts, when given (addFont)
    std::vector<std::unique_ptr<PdfFont>> fonts;
    QHash<QString, int> fontIndex;  // font file key -> fonts
    std::map<qint64, int> imageByKey;  // QImage::cacheKey -> images
    QHash<QByteArray, int> imageByContent;
    std::vector<PdfImage> images;
    QByteArray content;
    Packer packer;
    // Texts that show the page count, when it is known only at the end: each is a form
    // written by finish() and drawn by its page.
    bool deferPageCount = false;
    struct Deferred {
        int object;
        DrawCommand command;
    };
    std::vector<Deferred> deferred;
    // Drawing state of the page being written.
    int currentFont = -1;
    double currentSize = 0;
    QRgb fillColor = 0, strokeColor = 0;
    bool hasFill = false, hasStroke = false;
    double lineWidth = -1;
    bool inText = false;        // between BT and ET
    // Cleared whenever a text object begins, because the text matrix does not outlive ET; the
    // first moveTo() after BT must therefore write a whole matrix.
    bool hasLineMatrix = false;  // of the text object: where the last text started
    double lineX = 0, lineY = 0, lineMatrixScale = 1;

    // These numbers also appear as plain text in the references "1 0 R" to "4 0 R" written further
    // down, so a change here has to be made there too. Fixing them in advance lets pages name
    // their parent and resources before either is written.
    static constexpr int kCatalog = 1, kPages = 2, kInfo = 3, kResources = 4;

    Impl(const QString &fileName, const ReportDocument &doc) : file(fileName), document(doc)
    {
        // Reserves numbers 0 to 4, so the first call of newObject() returns 5.
        offsets.resize(kResources + 1, 0);
    }

    // Only reserves a number; the object may be written much later, as the deferred texts are.
    // Each number handed out must get its beginObject() before finish() writes the table, or its
    // offset stays 0.
    int newObject()
    {
        offsets.push_back(0);
        return int(offsets.size()) - 1;
    }
    void flush(bool always = false)
    {
        // Below 1 MiB the bytes stay in memory, which saves many small writes.
        if (out.size() < (1 << 20) && !always)
            return;
        // A failed write is only noted: writing goes on, and finish() reports the failure and
        // discards the file.
        if (file.write(out) != out.size())
            failed = true;
        flushed += out.size();
        out.clear();
    }
    void beginObject(int number)
    {
        // Taken before the object's number is written, since a cross-reference entry points at the
        // first digit of "5 0 obj".
        offsets[size_t(number)] = flushed + out.size();
        appendInt(out, number);
        out += " 0 obj\n";
    }
    void endObject()
    {
        out += "\nendobj\n";
        flush();
    }
    void writeStream(int number, const QByteArray &dictionaryEntries, const QByteArray &data,
                     bool compress, int level = 6)
    {
        // When packing gives nothing, the data goes out as it is and the filter entry is left out,
        // so the dictionary still describes the body. /Length counts the bytes really written, not
        // those handed in.
        const QByteArray packed = compress ? packer.pack(data, level) : QByteArray();
        const bool isPacked = compress && !packed.isEmpty();
        const QByteArray &body = isPacked ? packed : data;
        beginObject(number);
        out += "<<";
        out += dictionaryEntries;
        out += " /Length ";
        appendInt(out, body.size());
        if (isPacked)
            out += " /Filter /FlateDecode";
        out += " >>\nstream\n";
        out += body;
        out += "\nendstream";
        endObject();
    }

    FontState &fontState(int id)
    {
        // States are made in order up to the one asked for, so that the index stays the font's id
        // in the document. They are held by pointer, so a reference handed out earlier survives
        // the growth of the vector.
        while (int(fontStates.size()) <= id) {
            auto f = std::make_unique<FontState>();
            const int next = int(fontStates.size());
            // Resolving against the 1200 dpi device is what puts glyph positions and metrics into
            // page units. Fonts given through addFont() take the place of the document's own as
            // soon as there is one, and must then cover every id in use.
            f->font = QFont(givenFonts.empty() ? document.font(next) : givenFonts.at(size_t(next)), &device);
            const QFontMetricsF m(f->font);
            f->underlinePos = m.underlinePos();
            f->strikeOutPos = m.strikeOutPos();
            f->lineWidth = m.lineWidth();
            f->ascent = m.ascent();
            fontStates.push_back(std::move(f));
        }
        return *fontStates[size_t(id)];
    }

    int pdfFont(const QRawFont &raw)
    {
        // The size is left out on purpose: the same face at 8 and 12 points shares one embedded
        // font, and the size goes into the Tf operator instead.
        const QString key = raw.familyName() + QLatin1Char('/') + raw.styleName() + QLatin1Char('/')
            + QString::number(raw.weight()) + QLatin1Char('/') + QString::number(int(raw.style()));
        const auto it = fontIndex.constFind(key);
        if (it != fontIndex.constEnd())
            return *it;
        auto f = std::make_unique<PdfFont>();
        f->raw = raw;
        f->resourceName = "F" + QByteArray::number(qsizetype(fonts.size()) + 1);
        const QByteArray head = raw.fontTable("head");
        const QByteArray hhea = raw.fontTable("hhea");
        const QByteArray maxp = raw.fontTable("maxp");
        const QByteArray hmtx = raw.fontTable("hmtx");
        // Positions as in the TrueType tables: units per em at byte 18 of `head`, the `loca`
        // format at byte 50, the glyph count at byte 4 of `maxp`. The lower limit of 16 keeps a
        // missing table from leading to a division by zero.
        f->unitsPerEm = std::max<int>(16, u16(head, 18));
        f->longLoca = s16(head, 50) != 0;
        f->glyf = raw.fontTable("glyf");
        f->loca = raw.fontTable("loca");
        const int glyphs = std::max<int>(1, u16(maxp, 4));
        const int metrics = u16(hhea, 34);
        f->advances.resize(size_t(glyphs));
        // `hmtx` holds four bytes per entry, advance first, and may stop before the last glyph;
        // glyphs after its end share the last entry's advance. With 3 entries, glyph 10 reads
        // entry 2, at byte 8.
        for (int g = 0; g < glyphs; ++g)
            f->advances[size_t(g)] = u16(hmtx, qsizetype(std::min(g, std::max(0, metrics - 1))) * 4);
        f->used.assign(size_t(glyphs), false);
        f->unicode.resize(size_t(glyphs));
        // Glyph 0 is the one shown for missing characters, which a TrueType font has to contain,
        // so it is kept even if no text draws it.
        f->used[0] = true;
        fonts.push_back(std::move(f));
        fontIndex.insert(key, int(fonts.size()) - 1);
        return int(fonts.size()) - 1;
    }

    // Notes the glyphs of `run` as used, and which characters of `text` each shows.
    static void mapGlyphs(PdfFont &f, const QList<quint32> &glyphs, const QString &text, bool inOrder)
    {
        // Stays true when every glyph in range already has its text; the costly mapping of
        // characters below is then skipped, as it is for most texts once a font has been in use
        // for a while.
        bool known = true;
        for (const quint32 g : glyphs) {
            if (int(g) >= f.glyphCount())
                continue;
            f.used[g] = true;
            known = known && !f.unicode[g].isEmpty();
        }
        if (known)
            return;
        const QList<uint> points = text.toUcs4();
        std::vector<quint32> cmap(size_t(points.size()));
        // One call for the whole text is quicker, but its result can be used only if it gives one
        // glyph per code point. Otherwise each code point is looked up alone, so that cmap[i]
        // belongs to points[i] in either case.
        QList<quint32> direct = f.raw.glyphIndexesForString(text);
        for (qsizetype i = 0; i < points.size(); ++i)
            cmap[size_t(i)] = direct.size() == points.size()
                ? direct[i]
                : f.raw.glyphIndexesForString(QString::fromUcs4(reinterpret_cast<const char32_t *>(&points[i]), 1)).value(0);
        auto setText = [&f](quint32 g, qsizetype from, qsizetype to, const QList<uint> &pts) {
            // The first text given to a glyph stays; later ones do not replace it, since the font
            // has a single Unicode entry per glyph.
            if (int(g) >= f.glyphCount() || !f.unicode[g].isEmpty() || from >= to)
                return;
            f.unicode[g] = QString::fromUcs4(reinterpret_cast<const char32_t *>(pts.constData() + from), to - from);
        };
        // With several runs, or a text that is not plain, glyph order need not follow character
        // order. A glyph then takes the first character that maps to it directly, and one that no
        // character maps to gets no Unicode text here.
        if (!inOrder) {
            for (const quint32 g : glyphs)
                for (qsizetype i = 0; i < points.size(); ++i)
                    if (cmap[size_t(i)] == g) {
                        setText(g, i, i + 1, points);
                        break;
                    }
            return;
        }
        // One left-to-right run: a glyph shows its own character, or (a ligature) the characters
        // up to the one the next glyph shows.
        qsizetype at = 0;
        for (qsizetype gi = 0; gi < glyphs.size() && at < points.size(); ++gi) {
            const quint32 g = glyphs[gi];
            if (cmap[size_t(at)] == g) {
                setText(g, at, at + 1, points);
                ++at;
                continue;
            }
            // For "office" with one glyph for "ffi", the second glyph differs from the one for
            // "f". The next glyph is the one for "c", found at index 4, so the ligature takes
            // characters 1 to 3 and the walk goes on at 4. When the next glyph is not found, or
            // there is none, the rest of the text goes to this one.
            qsizetype end = points.size();
            if (gi + 1 < glyphs.size()) {
                for (qsizetype j = at + 1; j < points.size(); ++j)
                    if (cmap[size_t(j)] == glyphs[gi + 1]) {
                        end = j;
                        break;
                    }
            }
            setText(g, at, end, points);
            at = end;
        }
    }

    // Glyphs as a TJ operation, positions (x from the run's start) kept by adjustments where
    // the font's own advances would put a glyph elsewhere.
    static void appendShow(QByteArray &b, const PdfFont &f, double size, const quint32 *glyphs,
                           const double *xs, qsizetype n)
    {
        // Needs at least one glyph, as xs[0] is read at once. `pen` follows where a PDF reader
        // will be after each glyph, going by the font's own advances.
        b += "[<";
        double pen = xs[0];
        // Glyphs between two adjustments go out as one piece of hex.
        char hex[4 * 64];
        int pending = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const double delta = xs[i] - pen;
            // `pen` is not corrected for small differences, so they add up until they pass the
            // tolerance and one adjustment removes them all. A TJ number is subtracted, in
            // thousandths of the size: a glyph due 2 units further right at size 100 gets -2 *
            // 1000 / 100 = -20.
            if (i > 0 && std::abs(delta) > kPositionTolerance && size > 0) {
                b.append(hex, pending);
                pending = 0;
                b += "> ";
                appendNum(b, -delta * 1000 / size);
                b += " <";
                pen = xs[i];
            }
            // The buffer takes 64 glyphs; it is emptied here without closing the hex string, since
            // no adjustment falls at this point.
            if (pending == int(sizeof hex)) {
                b.append(hex, pending);
                pending = 0;
            }
            putHex4(hex + pending, glyphs[i]);
            pending += 4;
            pen += f.width(glyphs[i], size);
        }
        b.append(hex, pending);
        b += ">]TJ";
    }

    // Needs a glyph list that is not empty, with one position for each glyph; shaped() skips runs
    // that do not meet this.
    ShapedLine::Run makeRun(int fi, double size, const QList<quint32> &glyphs, const QList<QPointF> &positions)
    {
        ShapedLine::Run r;
        r.font = fi;
        r.size = size;
        r.origin = positions[0];
        std::vector<double> xs(size_t(positions.size()));
        for (qsizetype i = 0; i < positions.size(); ++i)
            xs[size_t(i)] = positions[i].x();
        r.show.reserve(glyphs.size() * 5 + 8);
        appendShow(r.show, *fonts[size_t(fi)], size, glyphs.constData(), xs.data(), glyphs.size());
        return r;
    }

    const CharShape &charShape(FontState &fs, char16_t c)
    {
        CharShape &cs = fs.chars[c];
        if (cs.state != CharShape::Unknown)
            return cs;
        // Set before any test, so that each early return leaves the character marked as unfit and
        // it is never laid out again.
        cs.state = CharShape::Complex;
        const auto layout = layOutLine(QString(QChar(c)), fs.font, Qt::LeftToRight);
        const QTextLine line = layout->lineAt(0);
        const QList<QGlyphRun> runs = line.glyphRuns();
        if (runs.size() != 1 || runs[0].glyphIndexes().size() != 1)
            return cs;
        const QRawFont raw = runs[0].rawFont();
        const int fi = pdfFont(raw);
        // The first fitting character sets the font, size and baseline for all. A character that
        // Qt takes from a fallback font, for example, fails the comparison and sends every text
        // holding it through shaped().
        if (fs.simpleFont < 0) {
            fs.simpleFont = fi;
            fs.simpleSize = raw.pixelSize();
            fs.baseline = runs[0].positions()[0].y();
        } else if (fi != fs.simpleFont || raw.pixelSize() != fs.simpleSize
                   || runs[0].positions()[0].y() != fs.baseline) {
            return cs;
        }
        cs.glyph = runs[0].glyphIndexes()[0];
        cs.advance = line.horizontalAdvance();
        PdfFont &f = *fonts[size_t(fi)];
        if (cs.glyph >= quint32(f.glyphCount()))
            return cs;
        // Marked here once and for all: texts put together from the tables do not pass through
        // mapGlyphs(), so without this their glyphs would be missing from the embedded font and
        // from its Unicode map.
        f.used[cs.glyph] = true;
        if (f.unicode[cs.glyph].isEmpty())
            f.unicode[cs.glyph] = QString(QChar(c));
        cs.state = CharShape::Simple;
        return cs;
    }

    // Lays out the two characters together and takes the distance between their glyphs, kerning
    // included. If they join, change glyph or fall into separate runs, the answer is NaN. Both
    // characters must have been through charShape() first, because their glyphs are compared with
    // the stored ones.
    double measurePair(FontState &fs, char16_t a, char16_t b)
    {
        const auto layout = layOutLine(QString(QChar(a)) + QChar(b), fs.font, Qt::LeftToRight);
        const QList<QGlyphRun> runs = layout->lineAt(0).glyphRuns();
        if (runs.size() == 1 && runs[0].glyphIndexes().size() == 2
            && runs[0].glyphIndexes()[0] == fs.chars[a].glyph && runs[0].glyphIndexes()[1] == fs.chars[b].glyph)
            return runs[0].positions()[1].x() - runs[0].positions()[0].x();
        return std::nan("");
    }

    double pairDistance(FontState &fs, char16_t a, char16_t b)
    {
        if (a < 256 && b < 256) {
            if (fs.latinPairs.empty())
                fs.latinPairs.assign(256 * 256, kUnknownPair);
            // The distance is kept as a float, and a NaN result survives the conversion; since it
            // differs from the marker, such a pair is not measured again.
            float &d = fs.latinPairs[size_t(a) * 256 + b];
            if (d == kUnknownPair)
                d = float(measurePair(fs, a, b));
            return d;
        }
        // The first character goes into the upper 16 bits: "A" followed by U+0141 gives the key
        // 0x00410141. The order matters, as kerning of "AV" and "VA" may differ.
        const auto [it, added] = fs.pairs.try_emplace((quint32(a) << 16) | b, 0.0);
        if (added)
            it->second = measurePair(fs, a, b);
        return it->second;
    }

    // The glyphs and their x of a text put together from the tables, and its advance; false
    // when it must be shaped whole.
    bool shapeSimply(FontState &fs, QStringView text, quint32 *glyphs, double *xs, double &advance)
    {
        double x = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            // The limit has to be tested first, because charShape() uses the character as an index
            // into a table of exactly that many entries.
            if (c >= kSimpleCharLimit || charShape(fs, c).state != CharShape::Simple)
                return false;
            if (i > 0) {
                // Both characters are known to be Simple at this point, as measurePair() needs:
                // the current one was just checked, the one before it in the previous round.
                const double d = pairDistance(fs, text[i - 1].unicode(), c);
                if (std::isnan(d))
                    return false;
                x += d;
            }
            glyphs[i] = fs.chars[c].glyph;
            xs[i] = x;
        }
        // The last glyph's x plus its full advance, so the text must not be empty; drawText()
        // returns early for an empty one.
        advance = x + fs.chars[text.back().unicode()].advance;
        return true;
    }

    // The reference points into the cache, which a later call may empty, so it should be used up
    // before the next text is shaped.
    const ShapedLine &shaped(FontState &fs, QStringView text)
    {
        auto it = fs.lines.find(text);
        if (it != fs.lines.end())
            return it->second;
        if (fs.lines.size() >= kMaxCachedLines)
            fs.lines.clear();
        ShapedLine shapedLine;
        QString s = text.toString();
        // One line, as the painter's single-line texts.
        for (QChar &ch : s)
            if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar::LineSeparator
                || ch == QChar::ParagraphSeparator)
                ch = QLatin1Char(' ');
        const auto layout = layOutLine(s, fs.font, Qt::LeftToRight);
        const QTextLine line = layout->lineAt(0);
        shapedLine.advance = line.horizontalAdvance();
        const QList<QGlyphRun> runs = line.glyphRuns();
        // mapGlyphs() receives the whole text for each run, so characters and glyphs can be walked
        // side by side only when a single run covers the text.
        const bool inOrder = runs.size() == 1 && isPlainLine(text, QFont());
        for (const QGlyphRun &run : runs) {
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            if (glyphs.isEmpty() || positions.size() != glyphs.size())
                continue;
            const QRawFont raw = run.rawFont();
            const int fi = pdfFont(raw);
            mapGlyphs(*fonts[size_t(fi)], glyphs, s, inOrder);
            shapedLine.runs.push_back(makeRun(fi, raw.pixelSize(), glyphs, positions));
        }
        // Stored under the text as given, not under the copy with its line breaks replaced,
        // because the search above uses the text as given.
        return fs.lines.emplace(text.toString(), std::move(shapedLine)).first->second;
    }

    // The colour is written only when it changes. It is allowed inside a text object as well as
    // outside, so no endText() is needed and neighbouring texts of different colours can share one
    // BT.
    void setFill(QRgb c)
    {
        if (!hasFill || c != fillColor) {
            appendColor(content, c, "rg");
            fillColor = c;
            hasFill = true;
        }
    }
    void endText()
    {
        if (inText)
            content += "ET\n";
        inText = false;
    }
    void setStroke(QRgb c, double width)
    {
        // PDF does not allow paths inside a text object, so it is closed here. This is why every
        // line() follows a setStroke().
        endText();
        if (!hasStroke || c != strokeColor) {
            appendColor(content, c, "RG");
            strokeColor = c;
            hasStroke = true;
        }
        if (width != lineWidth) {
            appendNum(content, width);
            content += " w\n";
            lineWidth = width;
        }
    }
    void line(double x1, double y1, double x2, double y2)
    {
        appendNums(content, {x1, y1}, "m ");
        appendNums(content, {x2, y2}, "l S\n");
    }

    void beginText()
    {
        if (!inText) {
            content += "BT\n";
            inText = true;
            hasLineMatrix = false;
        }
    }
    // The font stays chosen across ET and BT, as part of the graphics state, so it is tracked for
    // the whole page and not per text object.
    void useFont(int font, double size)
    {
        if (font != currentFont || size != currentSize) {
            content += '/';
            content += fonts[size_t(font)]->resourceName;
            content += ' ';
            appendNum(content, size);
            content += " Tf\n";
            currentFont = font;
            currentSize = size;
        }
    }
    // Starts the next glyphs at (x, y), narrowed by scaleX.
    void moveTo(double x, double y, double scaleX)
    {
        x = rounded(x);
        y = rounded(y);
        // Td moves within the current text matrix, so a narrowed text before or after needs a
        // whole matrix: the old scale would stretch the step, or the new one would not be set.
        if (hasLineMatrix && lineMatrixScale == 1 && scaleX == 1) {
            // From the last text: shorter than a whole matrix. The reader adds up what is
            // written, so the position kept is that sum.
            const double dx = rounded(x - lineX), dy = rounded(lineY - y);
            // The matrix set by Tm turns y over, hence the reversed difference. From (100, 200) to
            // (100, 250) this writes "0 -50 Td", and lineY becomes 200 + 50 = 250.
            appendNums(content, {dx, dy}, "Td");
            lineX += dx;
            lineY -= dy;
        } else {
            appendNums(content, {scaleX, 0, 0, -1, x, y}, "Tm");
            lineX = x;
            lineY = y;
            lineMatrixScale = scaleX;
            hasLineMatrix = true;
        }
    }

    void drawText(const DrawCommand &c, QStringView text)
    {
        if (text.isEmpty() || qAlpha(c.color) == 0)
            return;
        FontState &fs = fontState(c.font);
        const QRectF box(c.rect.x() * kUnitsPerMm, c.rect.y() * kUnitsPerMm,
                         c.rect.width() * kUnitsPerMm, c.rect.height() * kUnitsPerMm);
        // Most texts: put together and written straight away, nothing kept.
        quint32 glyphs[kMaxSimpleText];
        double xs[kMaxSimpleText];
        double advance = 0;
        // The size test comes first, as shapeSimply() fills the two arrays without checking their
        // length. This way draws glyphs alone; underline, strike-out and overline belong to the
        // texts shaped whole below.
        if (text.size() <= kMaxSimpleText && isPlainLine(text, fs.font)
            && shapeSimply(fs, text, glyphs, xs, advance)) {
            // Placement needs the advance, which is why the glyphs are collected first and written
            // afterwards. When shapeSimply() fails, nothing has been added to the content yet, so
            // the other way can start afresh.
            const LinePlacement at = placeLine(box, c.flags, advance);
            setFill(c.color);
            beginText();
            useFont(fs.simpleFont, fs.simpleSize);
            moveTo(at.x, box.y() + fs.baseline, at.scaleX);
            appendShow(content, *fonts[size_t(fs.simpleFont)], fs.simpleSize, glyphs, xs, text.size());
            content += '\n';
            return;
        }
        const ShapedLine &sl = shaped(fs, text);
        const LinePlacement at = placeLine(box, c.flags, sl.advance);
        setFill(c.color);
        beginText();
        for (const ShapedLine::Run &r : sl.runs) {
            useFont(r.font, r.size);
            // The run's offset is narrowed along with its glyphs; without the factor, the later
            // runs of a squeezed line would drift to the right of where they belong.
            moveTo(at.x + r.origin.x() * at.scaleX, box.y() + r.origin.y(), at.scaleX);
            content += r.show;
            content += '\n';
        }
        if (fs.font.underline() || fs.font.strikeOut() || fs.font.overline()) {
            endText();
            const double width = sl.advance * at.scaleX;
            setStroke(c.color, fs.lineWidth);
            // Distances count from the baseline, and y grows downwards: the underline is added to
            // it, the strike-out subtracted. The overline runs along the top of the box.
            const double base = box.y() + fs.ascent;
            if (fs.font.underline())
                line(at.x, base + fs.underlinePos, at.x + width, base + fs.underlinePos);
            if (fs.font.strikeOut())
                line(at.x, base - fs.strikeOutPos, at.x + width, base - fs.strikeOutPos);
            if (fs.font.overline())
                line(at.x, box.y(), at.x + width, box.y());
        }
    }

    // The picture's object, written the first time it is seen: a report repeats its logo on
    // every page, and the file holds it once.
    const PdfImage &image(const QImage &picture)
    {
        // The quick way: the cache key stands for the same pixel data, so a logo shared between
        // pages is found without being converted again.
        const auto byKey = imageByKey.find(picture.cacheKey());
        if (byKey != imageByKey.end())
            return images[size_t(byKey->second)];
        // ARGB32 keeps the colours unmultiplied by the alpha, as a PDF picture with a separate
        // soft mask expects; pictures without alpha need no mask and go to plain RGB.
        QImage img = picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_ARGB32)
                                               : picture.convertToFormat(QImage::Format_RGB888);
        const int w = img.width(), h = img.height();
        QByteArray rgb;
        QByteArray alpha;
        rgb.reserve(qsizetype(w) * h * 3);
        if (img.format() == QImage::Format_RGB888) {
            // QImage pads its rows to four bytes, so they are copied one at a time without the
            // padding: a row of 5 pixels has 15 bytes of data in 16.
            for (int y = 0; y < h; ++y)
                rgb.append(reinterpret_cast<const char *>(img.constScanLine(y)), qsizetype(w) * 3);
        } else {
            alpha.reserve(qsizetype(w) * h);
            for (int y = 0; y < h; ++y) {
                const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
                for (int x = 0; x < w; ++x) {
                    rgb += char(qRed(line[x]));
                    rgb += char(qGreen(line[x]));
                    rgb += char(qBlue(line[x]));
                    alpha += char(qAlpha(line[x]));
                }
            }
        }
        // The same picture reached through another copy (a page read back from storage).
        QByteArray contentKey = QByteArray::number(w) + 'x' + QByteArray::number(h) + ':'
            + QByteArray::number(qHash(rgb)) + ':' + QByteArray::number(qHash(alpha));
        const auto byContent = imageByContent.constFind(contentKey);
        if (byContent != imageByContent.constEnd()) {
            // Remembers this copy's key too, so its next use takes the quick way above.
            imageByKey[picture.cacheKey()] = *byContent;
            return images[size_t(*byContent)];
        }
        QByteArray common = " /Type /XObject /Subtype /Image /Width " + QByteArray::number(w)
            + " /Height " + QByteArray::number(h) + " /BitsPerComponent 8";
        int mask = 0;
        // The alpha becomes a grey picture of the same size, which the main picture names as its
        // /SMask. These objects can be written in the middle of a page because the page's own
        // operators wait in `content`, not in `out`.
        if (!alpha.isEmpty()) {
            mask = newObject();
            writeStream(mask, common + " /ColorSpace /DeviceGray", alpha, true);
        }
        PdfImage pi;
        pi.object = newObject();
        pi.resourceName = "Im" + QByteArray::number(qsizetype(images.size()) + 1);
        QByteArray dict = common + " /ColorSpace /DeviceRGB";
        if (mask)
            dict += " /SMask " + QByteArray::number(mask) + " 0 R";
        writeStream(pi.object, dict, rgb, true);
        images.push_back(pi);
        imageByKey[picture.cacheKey()] = int(images.size()) - 1;
        imageByContent.insert(contentKey, int(images.size()) - 1);
        return images.back();
    }

    void writePage(const Page &page)
    {
        content.truncate(0);  // keeps its room for the next page
        // Each content stream starts from PDF's default graphics state, so whatever the last page
        // set must be forgotten, or a font or colour would be left out here as already set.
        currentFont = -1;
        currentSize = 0;
        hasFill = hasStroke = false;
        lineWidth = -1;
        inText = false;
        // Device units from the top-left corner, as the painter draws.
        appendNums(content, {kPointsPerUnit, 0, 0, -kPointsPerUnit, 0, pageHeightPt}, "cm\n");
        for (const DrawCommand &c : page.commands) {
            switch (c.type) {
            case DrawCommand::Text:
                if (deferPageCount && (c.textKind == DrawCommand::PageCount || c.textKind == DrawCommand::PageNofM)) {
                    // A form cannot be drawn from inside a text object. The page draws it by a
                    // name made from its object number, and finish() fills that object once the
                    // count is known.
                    endText();
                    deferred.push_back({newObject(), c});
                    content += "/Tx";
                    appendInt(content, deferred.back().object);
                    content += " Do\n";
                    break;
                }
                drawText(c, c.textKind == DrawCommand::Plain ? page.textOf(c)
                                                             : QStringView(document.textOf(page, c)));
                break;
            case DrawCommand::Line:
                if (qAlpha(c.color) == 0)
                    break;
                // The weight is in points: 0.5 gives 0.5 * 1200 / 72, about 8.333 units. A
                // negative weight becomes 0, which PDF draws as the thinnest line the device can
                // show.
                setStroke(c.color, std::max(0.0, double(c.weight)) * kDpi / 72.0);
                line(c.rect.left() * kUnitsPerMm, c.rect.top() * kUnitsPerMm,
                     c.rect.right() * kUnitsPerMm, c.rect.bottom() * kUnitsPerMm);
                break;
            case DrawCommand::Image: {
                if (c.index < 0 || size_t(c.index) >= page.pictures.size()
                    || page.pictures[size_t(c.index)].isNull())
                    break;
                // "q" and "Do" are not allowed between BT and ET. The next text opens a new object
                // and so sets its whole matrix again.
                endText();
                const PdfImage &img = image(page.pictures[size_t(c.index)]);
                const QRectF r(c.rect.x() * kUnitsPerMm, c.rect.y() * kUnitsPerMm,
                               c.rect.width() * kUnitsPerMm, c.rect.height() * kUnitsPerMm);
                content += "q ";
                // PDF draws a picture into a unit square with its top at y = 1. The negative
                // height undoes the page's turned y: 1 lands on bottom - height, the top of the
                // box, and 0 on the bottom.
                appendNums(content, {r.width(), 0, 0, -r.height(), r.x(), r.bottom()}, "cm /");
                content += img.resourceName;
                content += " Do Q\n";
                // The text state goes back with Q; the colours set inside q are none.
                break;
            }
            }
        }
        endText();
        const int contents = newObject();
        // The fastest level, because every page passes through here; pictures and fonts use the
        // default of 6.
        writeStream(contents, {}, content, true, 1);
        const int pageObject = newObject();
        beginObject(pageObject);
        out += "<< /Type /Page /Parent 2 0 R /MediaBox [";
        appendNums(out, {0, 0, pageWidthPt, pageHeightPt}, "] /Resources 4 0 R /Contents ");
        appendInt(out, contents);
        out += " 0 R >>";
        endObject();
        pageObjects.push_back(pageObject);
    }

    // The font program with only the glyphs used (and the parts of composite glyphs); the
    // other glyphs stay as empty outlines so glyph numbers do not change.
    QByteArray subsetProgram(PdfFont &f)
    {
        if (f.glyf.isEmpty() || f.loca.isEmpty())
            return {};
        const int n = f.glyphCount();
        // A worklist: a composite glyph may be built from others that are composite themselves, so
        // each part newly marked is looked at in its turn. The test of `used` before adding keeps
        // a glyph from being taken twice and ends the walk even if parts refer to each other.
        std::vector<quint32> pending;
        for (int g = 0; g < n; ++g)
            if (f.used[size_t(g)])
                pending.push_back(quint32(g));
        while (!pending.empty()) {
            const quint32 g = pending.back();
            pending.pop_back();
            const quint32 from = f.glyphOffset(g), to = f.glyphOffset(g + 1);
            // A glyph header has 10 bytes and begins with the number of contours; a negative
            // number means a composite glyph. Empty and simple glyphs have no parts to follow.
            if (to <= from + 10 || s16(f.glyf, from) >= 0)
                continue;
            qsizetype at = from + 10;
            for (;;) {
                const quint16 flags = u16(f.glyf, at);
                const quint16 component = u16(f.glyf, at + 2);
                if (component < n && !f.used[component]) {
                    f.used[component] = true;
                    pending.push_back(component);
                }
                // Steps over one part: flags and glyph number take 4 bytes, the two arguments 4 or
                // 2. Then comes a single scale (2 bytes), one for each axis (4) or a full matrix
                // (8). Flags 0x1 and 0x8 together give 4 + 4 + 2 = 10. Flag 0x20 says that another
                // part follows.
                at += 4 + ((flags & 0x1) ? 4 : 2);
                if (flags & 0x8)
                    at += 2;
                else if (flags & 0x40)
                    at += 4;
                else if (flags & 0x80)
                    at += 8;
                if (!(flags & 0x20) || at >= qsizetype(to))
                    break;
            }
        }
        QByteArray glyf, loca;
        for (int g = 0; g < n; ++g) {
            // An unused glyph gets the same offset as the one after it, which is how `loca` marks
            // an empty outline. The extra entry after the loop closes the last glyph, so there are
            // n + 1.
            append32(loca, quint32(glyf.size()));
            if (!f.used[size_t(g)])
                continue;
            const quint32 from = f.glyphOffset(quint32(g)), to = f.glyphOffset(quint32(g) + 1);
            if (to > from && to <= quint32(f.glyf.size()))
                glyf.append(f.glyf.constData() + from, to - from);
            while (glyf.size() % 4)
                glyf += '\0';
        }
        append32(loca, quint32(glyf.size()));
        QByteArray head = f.raw.fontTable("head");
        if (head.size() < 54)
            return {};
        // The checksum adjustment must count as zero while the sums are taken; the real value is
        // put in at the end, when the whole file is known.
        put32(head, 8, 0);
        // The new `loca` is written with 32-bit offsets whatever the font had, so the format field
        // has to say so.
        put16(head, 50, 1);  // long offsets
        struct Table {
            const char *tag;
            QByteArray data;
        };
        // Listed in ascending order of tag, as the table directory requires; a new table must be
        // put in its place by tag.
        std::vector<Table> tables = {
            {"cvt ", f.raw.fontTable("cvt ")}, {"fpgm", f.raw.fontTable("fpgm")},
            {"glyf", glyf},                    {"head", head},
            {"hhea", f.raw.fontTable("hhea")}, {"hmtx", f.raw.fontTable("hmtx")},
            {"loca", loca},                    {"maxp", f.raw.fontTable("maxp")},
            {"prep", f.raw.fontTable("prep")},
        };
        std::erase_if(tables, [](const Table &t) { return t.data.isEmpty(); });
        // Counted after the missing tables are gone. The header also needs the largest power of
        // two not above the count: 9 tables give 8 with exponent 3, so the fields become 128, 3
        // and 144 - 128 = 16.
        const quint16 count = quint16(tables.size());
        quint16 power = 1, log2 = 0;
        while (power * 2 <= count) {
            power *= 2;
            ++log2;
        }
        QByteArray sfnt;
        append32(sfnt, 0x00010000);
        sfnt += char(count >> 8);
        sfnt += char(count);
        sfnt += char((power * 16) >> 8);
        sfnt += char(power * 16);
        sfnt += char(log2 >> 8);
        sfnt += char(log2);
        sfnt += char((count * 16 - power * 16) >> 8);
        sfnt += char(count * 16 - power * 16);
        // The data starts after the 12-byte header and 16 bytes per table, at 156 for 9 tables.
        // The offsets advance by lengths rounded up to 4, and the loop that appends the data must
        // pad in the same way; the directory itself holds the true lengths.
        quint32 offset = 12 + 16 * count;
        for (const Table &t : tables) {
            sfnt.append(t.tag, 4);
            append32(sfnt, tableChecksum(t.data));
            append32(sfnt, offset);
            append32(sfnt, quint32(t.data.size()));
            offset += (quint32(t.data.size()) + 3) & ~3u;
        }
        qsizetype headAt = 0;
        for (const Table &t : tables) {
            if (qstrncmp(t.tag, "head", 4) == 0)
                headAt = sfnt.size();
            sfnt += t.data;
            while (sfnt.size() % 4)
                sfnt += '\0';
        }
        // The TrueType rule: the constant minus the sum over the whole file, taken while the field
        // is still zero, so that the finished file adds up to the constant.
        put32(sfnt, headAt + 8, 0xB1B0AFBA - tableChecksum(sfnt));
        return sfnt;
    }

    QByteArray toUnicode(const PdfFont &f)
    {
        QByteArray entries;
        int inBlock = 0;
        QByteArray block;
        // Writes the gathered entries with their number in front, which has to be known before the
        // block starts; this is why they are collected apart. Does nothing for an empty block.
        auto close = [&] {
            if (!inBlock)
                return;
            appendInt(entries, inBlock);
            entries += " beginbfchar\n" + block + "endbfchar\n";
            block.clear();
            inBlock = 0;
        };
        for (int g = 0; g < f.glyphCount(); ++g) {
            if (!f.used[size_t(g)] || f.unicode[size_t(g)].isEmpty())
                continue;
            block += '<';
            appendHex4(block, quint32(g));
            block += "> <";
            for (const QChar ch : f.unicode[size_t(g)])
                appendHex4(block, ch.unicode());
            block += ">\n";
            // A bfchar block may hold at most 100 entries.
            if (++inBlock == 100)
                close();
        }
        close();
        return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
               "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
               "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
               "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
            + entries + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    }

    // The font's PostScript name (name 6 of its name table), or family and style.
    static QString postScriptName(const QRawFont &raw)
    {
        const QByteArray t = raw.fontTable("name");
        const int count = u16(t, 2), strings = u16(t, 4);
        for (int i = 0; i < count; ++i) {
            // Records of 12 bytes follow a 6-byte header: platform at 0, name number at 6, length
            // at 8, offset at 10, the last counted from the start of the string area. Without a
            // name table the count reads as 0 and the fallback is used.
            const qsizetype r = 6 + qsizetype(i) * 12;
            if (u16(t, r + 6) != 6)
                continue;
            const int platform = u16(t, r), length = u16(t, r + 8);
            const qsizetype at = strings + u16(t, r + 10);
            if (at + length > t.size())
                continue;
            // These platforms store big-endian UTF-16; platform 1 below uses one byte per
            // character.
            if (platform == 3 || platform == 0) {
                QString name;
                for (int k = 0; k + 1 < length; k += 2)
                    name += QChar(u16(t, at + k));
                return name;
            }
            if (platform == 1)
                return QString::fromLatin1(t.constData() + at, length);
        }
        return raw.familyName() + QLatin1Char('-') + raw.styleName();
    }

    // The six letters PDF wants before the name of a subset font, counted in base 26 from the
    // right: 0 gives AAAAAA, 1 AAAAAB and 27 AAAABB, so subsets of one file stay distinct.
    static QByteArray subsetTag(size_t index)
    {
        QByteArray tag(6, 'A');
        for (int i = 5; i >= 0 && index; --i, index /= 26)
            tag[i] = char('A' + index % 26);
        return tag;
    }

    int writeFont(size_t index)
    {
        PdfFont &f = *fonts[index];
        // Has to come before the widths and the Unicode map are written, as both go by the marks
        // it completes.
        const QByteArray program = subsetProgram(f);  // also marks the parts of composite glyphs
        QByteArray psName;
        // Leaves letters, digits and hyphens of ASCII, which may stand in a PDF name without
        // escapes.
        for (const QChar ch : postScriptName(f.raw))
            if (ch.unicode() < 128 && (ch.isLetterOrNumber() || ch == QLatin1Char('-')))
                psName += char(ch.unicode());
        const QByteArray baseFont = subsetTag(index) + '+' + psName;
        // PDF measures fonts in thousandths of the em: with 2048 units per em, an advance of 1139
        // becomes 556.
        const double k = 1000.0 / f.unitsPerEm;
        const QByteArray head = f.raw.fontTable("head");
        const QByteArray hhea = f.raw.fontTable("hhea");
        const QByteArray os2 = f.raw.fontTable("OS/2");
        const QByteArray post = f.raw.fontTable("post");
        // A 16.16 fixed-point number, whose upper half alone carries the sign: -12.5 is stored as
        // -13 and 32768, and -13 + 0.5 gives it back.
        const double italicAngle = s16(post, 4) + u16(post, 6) / 65536.0;
        const int ascent = int(s16(hhea, 4) * k), descent = int(s16(hhea, 6) * k);
        // The capital height exists from version 2 of the OS/2 table, at byte 88; older or shorter
        // tables fall back to the ascent.
        const int capHeight = u16(os2, 0) >= 2 && os2.size() >= 90 ? int(s16(os2, 88) * k) : ascent;

        int program_ = 0;
        // Without a font program the descriptor carries no /FontFile2, and the reader has to find
        // the font itself.
        if (!program.isEmpty()) {
            program_ = newObject();
            writeStream(program_, " /Length1 " + QByteArray::number(program.size()), program, true);
        }
        const int descriptor = newObject();
        beginObject(descriptor);
        out += "<< /Type /FontDescriptor /FontName /" + baseFont + " /Flags "
            + QByteArray::number(italicAngle != 0 ? 96 : 32) + " /FontBBox [";
        for (int i = 0; i < 4; ++i) {
            appendInt(out, std::lround(s16(head, 36 + 2 * i) * k));
            out += i < 3 ? " " : "]";
        }
        out += " /ItalicAngle ";
        appendNum(out, italicAngle);
        out += " /Ascent " + QByteArray::number(ascent) + " /Descent " + QByteArray::number(descent)
            + " /CapHeight " + QByteArray::number(capHeight) + " /StemV 80";
        if (program_)
            out += " /FontFile2 " + QByteArray::number(program_) + " 0 R";
        out += " >>";
        endObject();

        const int cidFont = newObject();
        beginObject(cidFont);
        out += "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + baseFont
            + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
              " /FontDescriptor " + QByteArray::number(descriptor) + " 0 R /CIDToGIDMap /Identity /W [";
        // Widths are grouped by runs of neighbouring used glyphs: used glyphs 0, 5 and 6 give "0
        // [w] 5 [w w]". -1 means that no bracket is open.
        int run = -1;
        for (int g = 0; g < f.glyphCount(); ++g) {
            if (!f.used[size_t(g)]) {
                if (run >= 0)
                    out += "]";
                run = -1;
                continue;
            }
            if (run < 0) {
                out += ' ';
                appendInt(out, g);
                out += " [";
                run = g;
            } else {
                out += ' ';
            }
            appendInt(out, std::lround(f.advances[size_t(g)] * k));
        }
        if (run >= 0)
            out += "]";
        out += "] >>";
        endObject();

        const int cmap = newObject();
        writeStream(cmap, {}, toUnicode(f), true);

        const int type0 = newObject();
        beginObject(type0);
        out += "<< /Type /Font /Subtype /Type0 /BaseFont /" + baseFont
            + " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(cidFont)
            + " 0 R] /ToUnicode " + QByteArray::number(cmap) + " 0 R >>";
        endObject();
        return type0;
    }

    void writeDeferred()
    {
        const Page none;
        // The form's box is the whole page in device units. The page's matrix is still in force
        // when it draws the form, so the command keeps its page coordinates unchanged.
        const QRectF units(0, 0, pageWidthPt / kPointsPerUnit, pageHeightPt / kPointsPerUnit);
        for (const Deferred &t : deferred) {
            content.clear();
            // A form sets its own font and colours instead of counting on what the page had set at
            // that point; the reader restores the page's state after drawing it.
            currentFont = -1;
            hasFill = hasStroke = false;
            lineWidth = -1;
            inText = false;
            drawText(t.command, document.textOf(none, t.command));
            endText();
            QByteArray dict = " /Type /XObject /Subtype /Form /Resources 4 0 R /BBox [";
            appendNums(dict, {units.left(), units.top(), units.right(), units.bottom()}, "]");
            writeStream(t.object, dict, content, true, 1);
        }
    }

    bool finish()
    {
        // A file without pages is not a document readers open: a report without any is one
        // blank page, as it is printed.
        if (pageObjects.empty())
            writePage(Page());
        // Before the fonts: the digits drawn here may mark new glyphs as used or even bring in a
        // font, and writeFont() must see them.
        writeDeferred();
        std::vector<int> fontObjects;
        for (size_t i = 0; i < fonts.size(); ++i)
            fontObjects.push_back(writeFont(i));

        beginObject(kResources);
        out += "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font <<";
        for (size_t i = 0; i < fonts.size(); ++i)
            out += " /" + fonts[i]->resourceName + ' ' + QByteArray::number(fontObjects[i]) + " 0 R";
        out += " >> /XObject <<";
        for (const PdfImage &img : images)
            out += " /" + img.resourceName + ' ' + QByteArray::number(img.object) + " 0 R";
        for (const Deferred &t : deferred)
            out += " /Tx" + QByteArray::number(t.object) + ' ' + QByteArray::number(t.object) + " 0 R";
        out += " >> >>";
        endObject();

        beginObject(kPages);
        out += "<< /Type /Pages /Count " + QByteArray::number(qsizetype(pageObjects.size())) + " /Kids [";
        for (const int p : pageObjects) {
            appendInt(out, p);
            out += " 0 R ";
        }
        out += "] >>";
        endObject();

        beginObject(kCatalog);
        out += "<< /Type /Catalog /Pages 2 0 R >>";
        endObject();

        beginObject(kInfo);
        out += "<< /Title " + textString(document.documentName()) + " /Creator " + textString(QStringLiteral("Vorne"))
            + " /Producer " + textString(QStringLiteral("Vorne")) + " >>";
        endObject();

        // Taken after the last object, so that it points at the word "xref"; a reader starts from
        // this number at the end of the file.
        const qint64 xref = flushed + out.size();
        out += "xref\n0 " + QByteArray::number(qsizetype(offsets.size())) + "\n0000000000 65535 f \n";
        for (size_t i = 1; i < offsets.size(); ++i) {
            // Every entry must be exactly 20 bytes, which is why the offset is padded to 10 digits
            // and a space stands before the line end.
            QByteArray entry = QByteArray::number(offsets[i]).rightJustified(10, '0');
            out += entry + " 00000 n \n";
        }
        out += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets.size()))
            + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        flush(true);
        if (failed) {
            // Leaves an existing file of this name untouched and drops what was written beside it.
            file.cancelWriting();
            return false;
        }
        // Only here does the new file take its place; a false result means that it did not.
        return file.commit();
    }
};

PdfWriter::PdfWriter(const QString &fileName, const ReportDocument &document, const QSizeF &pagePoints)
    : d(std::make_unique<Impl>(fileName, document))
{
    d->pageWidthPt = pagePoints.width();
    d->pageHeightPt = pagePoints.height();
}

PdfWriter::~PdfWriter() = default;

bool PdfWriter::open()
{
    if (!d->file.open(QIODevice::WriteOnly))
        return false;
    // Assigned, not appended, so open() must come before the first page. The bytes above 127 in
    // the second line tell transfer programs that the file is binary.
    d->out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    return true;
}

void PdfWriter::writePage(const Page &page)
{
    d->writePage(page);
}

void PdfWriter::addFont(const QFont &font)
{
    // The order of the calls gives the ids that drawing commands refer to. Fonts must be given
    // before the first text using them is written, as fontState() keeps what it resolved.
    d->givenFonts.push_back(font);
}

void PdfWriter::deferPageCount()
{
    // Affects only pages written afterwards, so it belongs before the first writePage().
    d->deferPageCount = true;
}

bool PdfWriter::finish()
{
    return d->finish();
}

} // namespace vorne::report::detail
