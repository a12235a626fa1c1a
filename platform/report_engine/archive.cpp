/*
 * Writes report pages to a compact binary archive and reads them back one by one. The layout is a
 * fixed header, picture and page records, an index record and a trailer pointing at the index.
 * ArchiveWriter appends records as pages come and notes their sizes, which only finish() stores;
 * without it a file cannot be opened by name. ArchiveReader starts from the trailer, checks
 * checksums and bounds, and decodes a page when asked. It can also follow an unfinished writer
 * through that writer's own lists, and then the writer must outlive it.
 */
#include "archive.h"

#include "output.h"

#include "platform/core/exception.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <new>
#include <limits>

#include <libdeflate.h>

namespace vorne::report {

namespace {

// The first mark tells a report from other files. The second is the last thing written, so its
// absence shows a file that was cut or never finished.
constexpr char kMagic[8] = {'V', 'O', 'R', 'N', 'E', 'R', 'A', 'F'};
constexpr char kEndMagic[8] = {'V', 'O', 'R', 'N', 'E', 'E', 'N', 'D'};
// 8 bytes of mark, 2 of version, 2 of flags and 4 of CRC. Numbers are little-endian throughout,
// except the plain size that opens a record's stored bytes.
constexpr qint64 kHeaderSize = 16;
// 8 bytes of index offset, 4 of CRC over that offset, 8 of end mark.
constexpr qint64 kTrailerSize = 20;
constexpr qint64 kRecordOverhead = 9;  // kind, size, CRC
// One command summed over the columns of encodePage(): 1 + 1 + 2 + 2 + 4 + 4 + 4 * 8 + 3 * 4 = 58.
// A new column must be counted here and read at the same place in readPage().
constexpr qint64 kCommandSize = 58;

// These values are stored in the files, so changing one makes existing archives unreadable.
enum RecordKind : quint8 { PictureRecord = 1, PageRecord = 2, IndexRecord = 3 };

// Bounds that no real report comes near; a file beyond them is taken as damaged instead of
// making the reader allocate or draw whatever it claims.
constexpr quint32 kMaxPlainSize = 64 * 1024 * 1024;  // one record, uncompressed
constexpr double kMaxMm = 100000;                      // 100 m: positions, sizes
constexpr double kMaxLineWeight = 1000;                // points
constexpr quint32 kMaxNameLength = 4096;
constexpr quint32 kMaxFontLength = 1024;
constexpr double kMaxFontSize = 1000;
constexpr quint32 kMaxPictureSide = 32768;
constexpr qint32 kMaxTextLength = 32768;               // one text command, UTF-16 units

QString nativeName(const QString &name)
{
    return QDir::toNativeSeparators(name);
}

// Names a missing folder apart from other causes, since the user can mend that one. It never
// returns, so callers need no code after it.
[[noreturn]] void cannotWrite(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.absoluteDir().exists())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo de relatório \"%1\": a pasta não existe.")
                            .arg(nativeName(fileName)));
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo de relatório \"%1\".").arg(nativeName(fileName)));
}

// For bytes that contradict the format or their checksum; truncated() is for a file that ends too
// early.
[[noreturn]] void damaged(const QString &name)
{
    throw Exception(QStringLiteral("O arquivo de relatório \"%1\" está danificado e não pode ser lido.")
                        .arg(nativeName(name)));
}

[[noreturn]] void truncated(const QString &name)
{
    throw Exception(QStringLiteral("O arquivo de relatório \"%1\" está incompleto: foi cortado ou não terminou de "
                                   "ser gravado.")
                        .arg(nativeName(name)));
}

// Fuzzing builds take every checksum as right (and skip the zlib stream's own), so that mutated inputs
// reach the decoders behind them instead of stopping at the first check.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool kFuzzing = true;
#else
constexpr bool kFuzzing = false;
#endif

quint32 crcOf(const char *data, qint64 size)
{
    return quint32(libdeflate_crc32(0, data, size_t(size)));
}

bool checksumMatches(quint32 stored, const char *data, qint64 size)
{
    return kFuzzing || stored == crcOf(data, size);
}

// ---------------------------------------------------------------------------------------------
// Encoding

class Encoder {
public:
    // The buffer's size is room, not content: m_size counts the bytes really written. A good
    // `expected` saves regrowing but is not a limit.
    explicit Encoder(qsizetype expected = 64) { m_bytes.resize(expected); }
    void u8(quint8 v) { *grow(1) = char(v); }
    void u16(quint16 v) { put(v); }
    void u32(quint32 v) { put(v); }
    void i32(qint32 v) { put(v); }
    void u64(quint64 v) { put(v); }
    void f32(float v) { put(v); }
    void f64(double v) { put(v); }
    // The length is in UTF-16 units, not bytes: "abc" takes 4 + 6 = 10 bytes.
    void string(QStringView s)
    {
        u32(quint32(s.size()));
        qToLittleEndian<quint16>(s.utf16(), s.size(), grow(2 * s.size()));
    }
    void bytes(const char *data, qint64 size)
    {
        if (size > 0)
            std::memcpy(grow(size), data, size_t(size));
    }
    // Cuts the spare room off, so call it before using the bytes. Writing may go on afterwards:
    // start() takes the CRC of its first 12 bytes this way and then appends it.
    QByteArray &data()
    {
        m_bytes.truncate(m_size);
        return m_bytes;
    }

private:
    // Room for `n` more bytes. Written through a pointer: appending to a QByteArray value by
    // value costs more than the values themselves, and pages hold thousands of them.
    char *grow(qint64 n)
    {
        // At least doubles the buffer when it is full: 8 bytes wanted at 60 of 64 give max(68,
        // 128) = 128. The returned pointer holds only until the next call, which may move the
        // buffer.
        const qsizetype at = m_size;
        if (at + n > m_bytes.size())
            m_bytes.resize(std::max<qsizetype>(at + n, 2 * m_bytes.size()));
        m_size += n;
        return m_bytes.data() + at;
    }
    template <class T> void put(T v) { qToLittleEndian(v, grow(sizeof(T))); }
    QByteArray m_bytes;
    qsizetype m_size = 0;
};

// Reads what an Encoder wrote; anything that would read past the end is a damaged file.
class Decoder {
public:
    // Keeps a view and a reference, no copies: both the bytes and the name must outlive the
    // decoder.
    Decoder(QByteArrayView bytes, const QString &name) : m_bytes(bytes), m_name(name) {}

    quint8 u8() { return get<quint8>(); }
    quint16 u16() { return get<quint16>(); }
    quint32 u32() { return get<quint32>(); }
    qint32 i32() { return get<qint32>(); }
    quint64 u64() { return get<quint64>(); }
    float f32() { return get<float>(); }
    double f64() { return get<double>(); }
    // A count of items of at least `itemSize` bytes each, checked against what is left.
    quint32 count(qint64 itemSize, quint32 limit = std::numeric_limits<quint32>::max())
    {
        // Checked before a caller sizes anything by it: with 10 bytes left, 3 items of 4 bytes are
        // refused. The product is taken in 64 bits so that a huge count cannot wrap round to a
        // small one.
        const quint32 n = u32();
        if (n > limit || qint64(n) * itemSize > remaining())
            damaged(m_name);
        return n;
    }
    QString string(quint32 maxLength)
    {
        const quint32 n = count(2, maxLength);
        QString s(qsizetype(n), Qt::Uninitialized);
        const QByteArrayView raw = bytes(2 * qint64(n));
        qFromLittleEndian<quint16>(raw.data(), qsizetype(n), s.data());
        return s;
    }
    QByteArrayView bytes(qint64 size)
    {
        need(size);
        const QByteArrayView v = m_bytes.sliced(m_pos, size);
        m_pos += size;
        return v;
    }
    qint64 remaining() const { return m_bytes.size() - m_pos; }
    // Every byte of a record has a meaning: leftovers mean the record is not what it claims.
    void expectEnd() const
    {
        if (remaining() != 0)
            damaged(m_name);
    }

private:
    void need(qint64 size) const
    {
        // Compares with what is left instead of adding to the position, so a huge size cannot
        // overflow the sum.
        if (size < 0 || size > remaining())
            damaged(m_name);
    }
    template <class T> T get()
    {
        need(sizeof(T));
        const T v = qFromLittleEndian<T>(m_bytes.data() + m_pos);
        m_pos += sizeof(T);
        return v;
    }
    QByteArrayView m_bytes;
    const QString &m_name;
    qint64 m_pos = 0;
};

// Both ends are included; NaN and the infinities are refused.
bool finiteIn(double v, double low, double high)
{
    return std::isfinite(v) && v >= low && v <= high;
}

// Formats whose pixels are plain integers; others are converted before they are stored.
bool storableFormat(quint32 format)
{
    // Leaves out Format_Invalid, which is 0, so encodePicture() can use 0 as the mark of a null
    // picture.
    return format >= QImage::Format_Mono && format <= QImage::Format_BGR888;
}

bool isIndexed(QImage::Format format)
{
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8;
}

// Whether every pixel of an indexed picture names a colour of its table (the reader insists).
bool colorsResolve(const QImage &image)
{
    if (!isIndexed(image.format()))
        return true;
    // A one-bit picture can hold the indexes 0 and 1, so two colours cover it without a look at
    // the pixels. An Indexed8 picture must be scanned.
    if (image.format() != QImage::Format_Indexed8)
        return image.colorCount() >= 2;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            if (line[x] >= image.colorCount())
                return false;
    }
    return true;
}

// Layout: format, width, height, dots per metre in x and y, colour count, colours, rows from the
// top. A null picture keeps the same six numbers, all zero. The image comes by value, so
// converting it leaves the page's own picture as it was.
QByteArray encodePicture(QImage image)
{
    Encoder e;
    if (image.isNull()) {
        for (int i = 0; i < 6; ++i)
            e.u32(0);
        return e.data();
    }
    // An indexed picture with a pixel beyond its table is turned into true colour here, because
    // decodePicture() would refuse it and with it the page.
    if (!storableFormat(image.format()) || !colorsResolve(image))
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    e.u32(quint32(image.format()));
    e.u32(quint32(image.width()));
    e.u32(quint32(image.height()));
    e.i32(image.dotsPerMeterX());
    e.i32(image.dotsPerMeterY());
    const QList<QRgb> colors = image.colorTable();
    e.u32(quint32(colors.size()));
    for (const QRgb c : colors)
        e.u32(c);
    // Bytes that hold pixels, without the padding QImage adds to align each line to 4: 5 pixels of
    // 24 bits take 15 bytes here and 16 in memory. Leaving it out also keeps padding out of the
    // digest that pictureId() compares.
    const qint64 rowBytes = (qint64(image.width()) * image.depth() + 7) / 8;
    for (int y = 0; y < image.height(); ++y)
        e.bytes(reinterpret_cast<const char *>(image.constScanLine(y)), rowBytes);
    return e.data();
}

QImage decodePicture(QByteArrayView plain, const QString &name)
{
    // Mirrors encodePicture(). Sizes are checked before the image is allocated, colour indexes
    // while the rows are copied.
    Decoder d(plain, name);
    const quint32 format = d.u32();
    const quint32 width = d.u32();
    const quint32 height = d.u32();
    const qint32 dpmX = d.i32();
    const qint32 dpmY = d.i32();
    // The sixth number, the colour count, is read inside the condition, which leaves nothing for
    // expectEnd() to find.
    if (format == 0) {
        if (width != 0 || height != 0 || dpmX != 0 || dpmY != 0 || d.u32() != 0)
            damaged(name);
        d.expectEnd();
        return QImage();
    }
    if (!storableFormat(format) || width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide)
        damaged(name);
    const auto f = QImage::Format(format);
    const quint32 colorCount = d.count(4, 256);
    QList<QRgb> colors(colorCount);
    for (quint32 i = 0; i < colorCount; ++i)
        colors[i] = d.u32();
    // Indexed8 needs at least one colour, the one-bit formats two, and the other formats must have
    // none.
    if (isIndexed(f) ? colorCount < (f == QImage::Format_Indexed8 ? 1u : 2u) : colorCount != 0)
        damaged(name);
    // Must match the row size of encodePicture(), or the comparison with the remaining bytes fails
    // for sound pictures.
    const int depth = QImage::toPixelFormat(f).bitsPerPixel();
    const qint64 rowBytes = (qint64(width) * depth + 7) / 8;
    // The record was uncompressed to its exact size, so this bounds the picture before it exists.
    if (rowBytes * height != d.remaining())
        damaged(name);
    QImage image(int(width), int(height), f);
    if (image.isNull())
        damaged(name);
    image.setDotsPerMeterX(dpmX);
    image.setDotsPerMeterY(dpmY);
    // The table has to be there before painters see the pixels; its count also bounds the Indexed8
    // rows below.
    if (isIndexed(f))
        image.setColorTable(colors);
    for (quint32 y = 0; y < height; ++y) {
        const QByteArrayView row = d.bytes(rowBytes);
        uchar *line = image.scanLine(int(y));
        std::memcpy(line, row.data(), size_t(rowBytes));
        // A colour index past the table would make painters read beyond it.
        if (f == QImage::Format_Indexed8)
            for (qint64 x = 0; x < rowBytes; ++x)
                if (line[x] >= colorCount)
                    damaged(name);
    }
    d.expectEnd();
    return image;
}

QByteArray encodePage(const Page &page, const std::vector<quint32> &pictureIds)
{
    // The exact size of the page: 12 bytes for the counts of pictures, text units and commands,
    // then 4 per picture id, 2 per unit and 58 per command. The buffer need not grow.
    Encoder e(12 + 4 * qsizetype(pictureIds.size()) + 2 * page.text.size()
              + kCommandSize * qsizetype(page.commands.size()));
    // These ids count pictures over the whole archive, while a command's index counts within its
    // page's list.
    e.u32(quint32(pictureIds.size()));
    for (const quint32 id : pictureIds)
        e.u32(id);
    e.string(page.text);
    // Field by field rather than command by command: a column of the same kind of values
    // (the x of a column of texts, one font, one colour) compresses far better.
    const std::vector<DrawCommand> &cs = page.commands;
    // readPage() takes the columns in this same order; nothing in the record marks where one ends,
    // so both places must change together.
    e.u32(quint32(cs.size()));
    for (const DrawCommand &c : cs)
        e.u8(c.type);
    for (const DrawCommand &c : cs)
        e.u8(c.textKind);
    for (const DrawCommand &c : cs)
        e.u16(c.flags);
    for (const DrawCommand &c : cs)
        e.u16(c.font);
    for (const DrawCommand &c : cs)
        e.u32(c.color);
    for (const DrawCommand &c : cs)
        e.f32(c.weight);
    for (const DrawCommand &c : cs)
        e.f64(c.rect.x());
    for (const DrawCommand &c : cs)
        e.f64(c.rect.y());
    for (const DrawCommand &c : cs)
        e.f64(c.rect.width());
    for (const DrawCommand &c : cs)
        e.f64(c.rect.height());
    for (const DrawCommand &c : cs)
        e.i32(c.index);
    // A text is drawn on one line clipped to its box: what lies beyond this length could never
    // show on a page, and the reader refuses longer ones.
    for (const DrawCommand &c : cs)
        e.i32(std::min(c.length, kMaxTextLength));
    for (const DrawCommand &c : cs)
        e.i32(c.pageNumber);
    return e.data();
}

// One packer per writer and one unpacker per reader, made once: qCompress set up and freed a
// few hundred kilobytes of zlib state per record, and handing that memory back to the system
// after every page (a break of the heap, a TLB flush on every core) cost more than packing
// the page. libdeflate also packs several times faster than zlib at the same ratio.
struct Deflater {
    libdeflate_compressor *c = nullptr;
    // -2 is no level that setCompressionLevel() lets through.
    int level = -2;
    ~Deflater()
    {
        if (c)
            libdeflate_free_compressor(c);
    }
    // zlib's level (-1 its default, 0 stored ... 9 smallest); libdeflate reads 0 to 9 alike.
    libdeflate_compressor *at(int zlibLevel)
    {
        // Rebuilt only when the level changes. The test of c also makes a call after a failed
        // allocation try again, though the level noted is still the old one.
        if (zlibLevel != level || !c) {
            if (c)
                libdeflate_free_compressor(c);
            c = libdeflate_alloc_compressor(zlibLevel < 0 ? 6 : zlibLevel);
            if (!c)
                throw std::bad_alloc();
            level = zlibLevel;
        }
        return c;
    }
};

struct Inflater {
    // Allocated before the constructor's body runs, which then only has to test it.
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    Inflater()
    {
        if (!d)
            throw std::bad_alloc();
    }
    ~Inflater() { libdeflate_free_decompressor(d); }
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;
};

// A record's stored bytes as qCompress lays them out (a big-endian u32 plain size, then a zlib
// stream), appended to `out`. An empty record is the size alone.
void compressRecord(QByteArrayView plain, Deflater &deflater, int level, QByteArray &out)
{
    // Whatever `out` already holds stays in front: writeRecord() passes its five bytes of kind and
    // size.
    const qsizetype at = out.size();
    char size[4];
    qToBigEndian(quint32(plain.size()), size);
    if (plain.isEmpty()) {
        out.append(size, 4);
        return;
    }
    libdeflate_compressor *c = deflater.at(level);
    // Makes room for the worst case, compresses straight into the buffer and cuts the rest off,
    // with no second buffer to copy from.
    const size_t bound = libdeflate_zlib_compress_bound(c, size_t(plain.size()));
    out.resize(at + 4 + qsizetype(bound));
    std::memcpy(out.data() + at, size, 4);
    const size_t packed = libdeflate_zlib_compress(c, plain.data(), size_t(plain.size()), out.data() + at + 4, bound);
    if (packed == 0)
        throw std::bad_alloc();  // the bound is libdeflate's own: this does not happen
    out.truncate(at + 4 + qsizetype(packed));
}

// qUncompress grows its buffer past the size the data announces, so a few kilobytes could
// ask for gigabytes; the record is inflated here into exactly the announced size or refused.
QByteArray uncompressRecord(QByteArrayView stored, Inflater &inflater, const QString &name)
{
    if (stored.size() < 4)
        damaged(name);
    // Read and limited before the buffer is allocated, as it comes from the file.
    const quint32 plainSize = qFromBigEndian<quint32>(stored.data());
    if (plainSize > kMaxPlainSize)
        damaged(name);
    if (plainSize == 0) {
        if (stored.size() != 4)
            damaged(name);
        return QByteArray();
    }
    // A zlib stream: a 2-byte header, deflated data, an Adler-32 (skipped when fuzzing).
    QByteArray plain(qsizetype(plainSize), Qt::Uninitialized);
    // With no place given for the output size, libdeflate succeeds only if the data fills exactly
    // plainSize bytes; a shorter or longer result is an error.
    size_t used = 0;
    libdeflate_result rc;
    if (kFuzzing) {
        if (stored.size() < 6)
            damaged(name);
        // Skips 6 bytes, the 4 of the size and the 2 of the zlib header, and reads the bare
        // deflate data.
        rc = libdeflate_deflate_decompress_ex(inflater.d, stored.data() + 6, size_t(stored.size() - 6), plain.data(),
                                              plainSize, &used, nullptr);
    } else {
        rc = libdeflate_zlib_decompress_ex(inflater.d, stored.data() + 4, size_t(stored.size() - 4), plain.data(),
                                           plainSize, &used, nullptr);
        // Bytes left behind the end of the zlib stream are refused too.
        if (rc == LIBDEFLATE_SUCCESS && used != size_t(stored.size() - 4))
            damaged(name);
    }
    if (rc != LIBDEFLATE_SUCCESS)
        damaged(name);
    return plain;
}

struct RecordPlace {
    qint64 offset = 0;  // of the record's kind byte
    quint32 size = 0;   // of its stored bytes
};

} // namespace

// =============================================================================================
// Writer

class ArchiveWriterPrivate {
public:
    QString name;
    // Null when the caller supplied the device; finish() then has nothing to commit.
    std::unique_ptr<QSaveFile> file;
    // Not owned: points into `file` or at the caller's device, which must stay open as long as the
    // writer is used.
    QIODevice *device = nullptr;
    QSizeF pageSize;
    QString documentName;
    std::vector<QString> fonts;
    // Kind and stored size in file order, all that the index needs: the reader gets the offsets by
    // adding up.
    std::vector<std::pair<quint8, quint32>> records;
    // Where each page and picture record lies, for readers of a file still being written.
    std::vector<RecordPlace> pagePlaces;
    std::vector<RecordPlace> picturePlaces;
    // Bytes sent since the start of the archive, and so the offset of the next record.
    qint64 written = 0;
    bool flushRecords = false;  // a reader follows the file: every record reaches it at once
    // Two ways to an id: the image's cache key, found without touching the pixels, and the SHA-256
    // of its encoded form, which joins equal pictures loaded separately.
    QHash<qint64, quint32> pictureByKey;
    QHash<QByteArray, quint32> pictureByContent;
    quint32 pictureCount = 0;
    int pages = 0;
    // The highest font id used by a text so far, compared with the table in finish(); -1 while
    // there is none.
    int highestFont = -1;
    int compressionLevel = -1;
    Deflater deflater;
    QByteArray record;
    bool finished = false;
    // Set once a write, flush or commit fails. The file may then end within a record, so usable()
    // refuses further work.
    bool failed = false;

    // Writes the header. Its CRC covers the 12 bytes before it.
    void start()
    {
        Encoder e;
        e.bytes(kMagic, sizeof kMagic);
        e.u16(quint16(kArchiveVersion));
        e.u16(0);
        e.u32(crcOf(e.data().constData(), e.data().size()));
        write(e.data());
    }

    void write(const QByteArray &bytes)
    {
        // A short write counts as a failure, since the records after it would lie at wrong
        // offsets.
        if (device->write(bytes) != bytes.size()) {
            failed = true;
            cannotWrite(name);
        }
        written += bytes.size();
    }

    void flush()
    {
        // Only file devices have a buffer to flush here; for others, such as a QBuffer, this does
        // nothing.
        if (auto *f = qobject_cast<QFileDevice *>(device); f && !f->flush()) {
            failed = true;
            cannotWrite(name);
        }
    }

    void writeRecord(quint8 kind, const QByteArray &plain)
    {
        // kind, size, stored bytes, CRC: made in one buffer kept from record to record.
        record.resize(5);
        // Five bytes are reserved first and the size filled in after compression, when it is
        // known. The CRC covers kind, size and stored bytes. An empty plain record takes 5 + 4 + 4
        // = 13 bytes.
        record[0] = char(kind);
        compressRecord(plain, deflater, compressionLevel, record);
        const quint32 storedSize = quint32(record.size() - 5);
        qToLittleEndian(storedSize, record.data() + 1);
        char crc[4];
        qToLittleEndian(crcOf(record.constData(), record.size()), crc);
        record.append(crc, 4);
        const qint64 offset = written;
        write(record);
        records.emplace_back(kind, storedSize);
        // Index records get no place: following readers want only pages and pictures.
        if (kind == PageRecord)
            pagePlaces.push_back({offset, storedSize});
        else if (kind == PictureRecord)
            picturePlaces.push_back({offset, storedSize});
        if (flushRecords)
            flush();
    }

    quint32 pictureId(const QImage &image)
    {
        // Pages of one report share their logo's data: its key finds it without reading it.
        const auto byKey = pictureByKey.constFind(image.cacheKey());
        if (byKey != pictureByKey.cend())
            return *byKey;
        // An unknown key costs one encoding; if the content is known, the older id is reused and
        // nothing is written. Ids follow the order of the picture records, so an id is also the
        // position in the reader's list.
        const QByteArray plain = encodePicture(image);
        const QByteArray digest = QCryptographicHash::hash(plain, QCryptographicHash::Sha256);
        auto byContent = pictureByContent.constFind(digest);
        if (byContent == pictureByContent.cend()) {
            writeRecord(PictureRecord, plain);
            byContent = pictureByContent.insert(digest, pictureCount++);
        }
        pictureByKey.insert(image.cacheKey(), *byContent);
        return *byContent;
    }

    void usable() const
    {
        if (finished || failed)
            throw Exception(QStringLiteral("O arquivo de relatório \"%1\" já foi encerrado.").arg(nativeName(name)));
    }
};

// QSaveFile writes to a temporary file and replaces the target only on commit(), so an existing
// archive stays whole until finish() succeeds.
ArchiveWriter::ArchiveWriter(const QString &fileName, const QSizeF &pageSizeMm, const QString &documentName)
    : d(std::make_unique<ArchiveWriterPrivate>())
{
    d->name = fileName;
    d->pageSize = pageSizeMm;
    d->documentName = documentName;
    d->file = std::make_unique<QSaveFile>(fileName);
    if (!d->file->open(QIODevice::WriteOnly))
        cannotWrite(fileName);
    d->device = d->file.get();
    d->start();
}

// The device is borrowed and never closed here. With no file name at hand, error messages show the
// document's name.
ArchiveWriter::ArchiveWriter(QIODevice &device, const QSizeF &pageSizeMm, const QString &documentName)
    : d(std::make_unique<ArchiveWriterPrivate>())
{
    d->name = documentName;
    d->pageSize = pageSizeMm;
    d->documentName = documentName;
    d->device = &device;
    d->start();
}

// An unfinished QSaveFile drops its temporary file: nothing is left under the name.
ArchiveWriter::~ArchiveWriter() = default;

// The id is the font's position in the table. It may come after pages that use it, as long as it
// comes before finish(); a reader that follows needs it before reading such a page.
int ArchiveWriter::addFont(const QFont &font)
{
    d->usable();
    d->fonts.push_back(font.toString());
    return int(d->fonts.size() - 1);
}

// The page's pictures are written before the page itself, so whoever finds the page record finds
// the pictures as well. Pictures already stored add only their ids.
void ArchiveWriter::appendPage(const Page &page)
{
    d->usable();
    std::vector<quint32> ids;
    ids.reserve(page.pictures.size());
    for (const QImage &picture : page.pictures)
        ids.push_back(d->pictureId(picture));
    for (const DrawCommand &c : page.commands)
        if (c.type == DrawCommand::Text)
            d->highestFont = std::max(d->highestFont, int(c.font));
    d->writeRecord(PageRecord, encodePage(page, ids));
    ++d->pages;
}

void ArchiveWriter::setCompressionLevel(int level)
{
    // Takes effect from the next record and may change between pages: each record is a stream of
    // its own that needs no level to unpack.
    d->compressionLevel = std::clamp(level, -1, 9);
}

int ArchiveWriter::pagesWritten() const
{
    return d->pages;
}

qint64 ArchiveWriter::bytesWritten() const
{
    return d->written;
}

void ArchiveWriter::finish(int pageCount)
{
    // The font check comes before anything is written and does not mark the writer as failed, so
    // the missing fonts can be added and finish() called again.
    d->usable();
    // A page naming a font the table lacks would make the whole archive unreadable.
    if (d->highestFont >= int(d->fonts.size()))
        throw Exception(QStringLiteral("O arquivo de relatório \"%1\" não recebeu todas as fontes das suas páginas.")
                            .arg(nativeName(d->name)));
    Encoder index;
    index.f64(d->pageSize.width());
    index.f64(d->pageSize.height());
    index.string(d->documentName);
    index.u32(quint32(std::max(0, pageCount)));
    index.u32(quint32(d->fonts.size()));
    for (const QString &f : d->fonts)
        index.string(f);
    index.u32(quint32(d->records.size()));
    // Adds up as the reader will: a picture of 100 stored bytes at 16 and a page of 50 at 16 + 109
    // = 125 put the index at 125 + 59 = 184.
    qint64 indexOffset = kHeaderSize;
    for (const auto &[kind, size] : d->records) {
        index.u8(kind);
        index.u32(size);
        indexOffset += kRecordOverhead + size;
    }
    // writeRecord() adds the index to `records` too, but only after the list was encoded, so the
    // index does not list itself.
    d->writeRecord(IndexRecord, index.data());

    Encoder trailer;
    trailer.u64(quint64(indexOffset));
    trailer.u32(crcOf(trailer.data().constData(), 8));
    trailer.bytes(kEndMagic, sizeof kEndMagic);
    d->write(trailer.data());
    // Only the commit gives the file its name; until it succeeds the archive does not count as
    // finished.
    if (d->file && !d->file->commit()) {
        d->failed = true;
        cannotWrite(d->name);
    }
    d->finished = true;
}

// =============================================================================================
// Reader

class ArchiveReaderPrivate {
public:
    // Borrowed, and null for a finished file. follow() reads through it, so the writer must
    // outlive this reader.
    const ArchiveWriterPrivate *live = nullptr;  // the writer of a file still being written
    QString name;
    std::unique_ptr<QFile> file;
    QIODevice *device = nullptr;
    qint64 fileSize = 0;
    QSizeF pageSize;
    QString documentName;
    int pageCountForText = 0;
    std::vector<QFont> fonts;
    std::vector<RecordPlace> pages;
    std::vector<RecordPlace> pictures;
    std::vector<QImage> pictureCache;
    // Kept apart from the cache because a null image is a valid decoded picture and cannot stand
    // for "not read yet".
    std::vector<bool> pictureLoaded;
    Inflater inflater;

    QByteArray readAt(qint64 offset, qint64 size)
    {
        if (offset < 0 || size < 0 || offset + size > fileSize || !device->seek(offset))
            damaged(name);
        // The range was inside the size known for the file, so a short read means the data ended
        // early.
        QByteArray bytes = device->read(size);
        if (bytes.size() != size)
            truncated(name);
        return bytes;
    }

    // The plain bytes of a record of `kind` whose stored size the index gave.
    QByteArray readRecord(qint64 offset, quint8 kind, quint32 size)
    {
        const QByteArray raw = readAt(offset, kRecordOverhead + qint64(size));
        Decoder d(raw, name);
        if (d.u8() != kind || d.u32() != size)
            damaged(name);
        // A view into `raw`, which must live until the record is unpacked. The checksum is
        // compared before the decompressor sees the bytes.
        const QByteArrayView stored = d.bytes(size);
        if (!checksumMatches(d.u32(), raw.constData(), 5 + qint64(size)))
            damaged(name);
        return uncompressRecord(stored, inflater, name);
    }

    void open();
    void follow();
    void readIndex(const QByteArray &plain, qint64 indexOffset);
    QImage picture(quint32 id);
};

void ArchiveReaderPrivate::open()
{
    // The trailer is read before the pages, so the device must be able to seek.
    if (device->isSequential())
        throw Exception(QStringLiteral("Não foi possível abrir o arquivo \"%1\".").arg(nativeName(name)));
    fileSize = device->size();
    if (fileSize == 0)
        throw Exception(QStringLiteral("O arquivo \"%1\" está vazio: não é um arquivo de relatório.").arg(nativeName(name)));
    const QByteArray header = readAt(0, std::min(fileSize, kHeaderSize));
    // Compares as much of the mark as exists: a file holding just "VOR" is reported as cut, while
    // one holding "abc" is not a report at all.
    const qsizetype magicBytes = std::min<qsizetype>(header.size(), sizeof kMagic);
    if (std::memcmp(header.constData(), kMagic, size_t(magicBytes)) != 0)
        throw Exception(QStringLiteral("O arquivo \"%1\" não é um arquivo de relatório.").arg(nativeName(name)));
    if (fileSize < kHeaderSize)
        truncated(name);
    Decoder h(header, name);
    h.bytes(sizeof kMagic);
    const quint16 version = h.u16();
    const quint16 flags = h.u16();
    // The checksum comes before the version is judged, so a damaged header is not mistaken for a
    // newer format.
    if (!checksumMatches(h.u32(), header.constData(), 12) || version == 0 || flags != 0)
        damaged(name);
    if (version > kArchiveVersion)
        throw Exception(QStringLiteral("O arquivo de relatório \"%1\" foi gravado por uma versão mais nova do programa "
                                       "(formato %2); esta versão lê até o formato %3.")
                            .arg(nativeName(name))
                            .arg(version)
                            .arg(kArchiveVersion));

    // 16 + 9 + 20 = 45 bytes is the least that can hold header, an index record's frame and
    // trailer. It also keeps the subtractions below from going negative.
    if (fileSize < kHeaderSize + kRecordOverhead + kTrailerSize)
        truncated(name);
    const QByteArray trailer = readAt(fileSize - kTrailerSize, kTrailerSize);
    if (std::memcmp(trailer.constData() + 12, kEndMagic, sizeof kEndMagic) != 0)
        truncated(name);
    Decoder t(trailer, name);
    const quint64 indexOffset = t.u64();
    if (!checksumMatches(t.u32(), trailer.constData(), 8))
        damaged(name);
    // The index is the last record, right before the trailer.
    const qint64 indexEnd = fileSize - kTrailerSize;
    if (indexOffset < quint64(kHeaderSize) || indexOffset > quint64(indexEnd - kRecordOverhead))
        damaged(name);
    // Kind and size alone, read ahead of the checksum: the size must make the record end exactly
    // at the trailer before readRecord() is asked for that many bytes.
    const QByteArray indexHead = readAt(qint64(indexOffset), 5);
    const quint32 indexSize = qFromLittleEndian<quint32>(indexHead.constData() + 1);
    if (qint64(indexOffset) + kRecordOverhead + qint64(indexSize) != indexEnd)
        damaged(name);
    readIndex(readRecord(qint64(indexOffset), IndexRecord, indexSize), qint64(indexOffset));
}

void ArchiveReaderPrivate::readIndex(const QByteArray &plain, qint64 indexOffset)
{
    // Mirrors the index of ArchiveWriter::finish(). Everything is checked here, so later reads can
    // rely on the places and the fonts.
    Decoder d(plain, name);
    const double width = d.f64();
    const double height = d.f64();
    if (!finiteIn(width, 1e-3, kMaxMm) || !finiteIn(height, 1e-3, kMaxMm))
        damaged(name);
    pageSize = QSizeF(width, height);
    documentName = d.string(kMaxNameLength);
    // Stored as unsigned but kept in an int, hence the bound.
    const quint32 textCount = d.u32();
    if (textCount > quint32(std::numeric_limits<int>::max()))
        damaged(name);
    pageCountForText = int(textCount);

    // Font ids are 16 bits wide in a drawing command.
    const quint32 fontCount = d.count(4, 65536);
    fonts.reserve(fontCount);
    for (quint32 i = 0; i < fontCount; ++i) {
        QFont font;
        if (!font.fromString(d.string(kMaxFontLength)))
            damaged(name);
        // A QFont has its size in points or in pixels, and the one not set is -1; whichever is set
        // must be positive and within the limit.
        const bool sized = font.pointSizeF() > 0 ? font.pointSizeF() <= kMaxFontSize
                                                 : font.pixelSize() > 0 && font.pixelSize() <= kMaxFontSize;
        if (!sized)
            damaged(name);
        fonts.push_back(font);
    }

    // Records tile the file from the header to the index: no byte lies outside one.
    const quint32 recordCount = d.count(5);
    if (qint64(recordCount) * kRecordOverhead > indexOffset - kHeaderSize)
        damaged(name);
    qint64 offset = kHeaderSize;
    for (quint32 i = 0; i < recordCount; ++i) {
        const quint8 kind = d.u8();
        const quint32 size = d.u32();
        if (kind != PictureRecord && kind != PageRecord)
            damaged(name);
        (kind == PageRecord ? pages : pictures).push_back({offset, size});
        // Offsets are rebuilt by adding sizes. The test in each round stops at the first record
        // that runs into the index; the one after the loop refuses a gap before it.
        offset += kRecordOverhead + qint64(size);
        if (offset > indexOffset)
            damaged(name);
    }
    d.expectEnd();
    if (offset != indexOffset || pages.size() > size_t(std::numeric_limits<int>::max()))
        damaged(name);
    pictureCache.resize(pictures.size());
    pictureLoaded.resize(pictures.size());
}

// Takes what the writer added since the last call: its records and fonts are known to be
// whole in the file (flushed), so only the records themselves need checking.
void ArchiveReaderPrivate::follow()
{
    if (!live)
        return;
    // The bound for readAt() grows with the writer. The lists are only ever extended, so indexes
    // already given out keep their meaning.
    fileSize = live->written;
    for (size_t i = pages.size(); i < live->pagePlaces.size(); ++i)
        pages.push_back(live->pagePlaces[i]);
    for (size_t i = pictures.size(); i < live->picturePlaces.size(); ++i)
        pictures.push_back(live->picturePlaces[i]);
    pictureCache.resize(pictures.size());
    pictureLoaded.resize(pictures.size());
    for (size_t i = fonts.size(); i < live->fonts.size(); ++i) {
        QFont font;
        font.fromString(live->fonts[i]);
        fonts.push_back(font);
    }
    // The final total is not known while the report is still being written, so the pages present
    // so far stand in for it.
    pageCountForText = int(pages.size());
}

QImage ArchiveReaderPrivate::picture(quint32 id)
{
    if (id >= pictures.size())
        damaged(name);
    // Decoded at first use and kept as long as the reader lives. Pages with the same picture get
    // QImage copies that share one set of pixels.
    if (!pictureLoaded[id]) {
        const RecordPlace &place = pictures[id];
        pictureCache[id] = decodePicture(readRecord(place.offset, PictureRecord, place.size), name);
        pictureLoaded[id] = true;
    }
    return pictureCache[id];
}

ArchiveReader::ArchiveReader(const QString &fileName) : d(std::make_unique<ArchiveReaderPrivate>())
{
    d->name = fileName;
    d->file = std::make_unique<QFile>(fileName);
    if (!d->file->open(QIODevice::ReadOnly) || QFileInfo(fileName).isDir())
        throw Exception(QStringLiteral("Não foi possível abrir o arquivo \"%1\".").arg(nativeName(fileName)));
    d->device = d->file.get();
    d->open();
}

ArchiveReader::ArchiveReader(QIODevice &device, const QString &name) : d(std::make_unique<ArchiveReaderPrivate>())
{
    d->name = name;
    d->device = &device;
    d->open();
}

ArchiveReader::ArchiveReader(QIODevice &device, const QString &name, const ArchiveWriter &writer)
    : d(std::make_unique<ArchiveReaderPrivate>())
{
    d->name = name;
    d->device = &device;
    // open() is not called: an unfinished file has no trailer or index yet. Page size and name
    // come straight from the writer.
    d->live = writer.d.get();
    d->pageSize = d->live->pageSize;
    d->documentName = d->live->documentName;
    // From now on each record is flushed as it is written; the single flush() pushes out what was
    // buffered before.
    writer.d->flushRecords = true;
    writer.d->flush();
    d->follow();
}

ArchiveReader::~ArchiveReader() = default;

int ArchiveReader::pageCount() const
{
    d->follow();
    return int(d->pages.size());
}

int ArchiveReader::pageCountForText() const
{
    d->follow();
    return d->pageCountForText;
}

QSizeF ArchiveReader::pageSize() const
{
    return d->pageSize;
}

const QString &ArchiveReader::documentName() const
{
    return d->documentName;
}

const std::vector<QFont> &ArchiveReader::fonts() const
{
    // When a writer is followed, a later call may add fonts and move the list, so do not keep
    // references to its elements.
    d->follow();
    return d->fonts;
}

std::unique_ptr<Page> ArchiveReader::readPage(int index)
{
    // Reads the columns in the order of encodePage(), then checks the commands one by one, since a
    // command's values are complete only after the last column.
    d->follow();
    if (index < 0 || index >= pageCount())
        throw Exception(QStringLiteral("O arquivo de relatório \"%1\" não tem a página %2.")
                            .arg(nativeName(d->name))
                            .arg(index + 1));
    const RecordPlace &place = d->pages[size_t(index)];
    const QByteArray plain = d->readRecord(place.offset, PageRecord, place.size);
    const QString &name = d->name;
    Decoder in(plain, name);
    auto page = std::make_unique<Page>();

    const quint32 pictureCount = in.count(4);
    page->pictures.reserve(pictureCount);
    for (quint32 i = 0; i < pictureCount; ++i)
        page->pictures.push_back(d->picture(in.u32()));
    // No limit of its own is needed: the length is still checked against the bytes left.
    page->text = in.string(std::numeric_limits<quint32>::max());

    const quint32 commandCount = in.count(kCommandSize);
    std::vector<DrawCommand> &cs = page->commands;
    cs.resize(commandCount);
    for (DrawCommand &c : cs) {
        // Image is taken as the highest type and, below, PageNofM as the highest text kind; a new
        // enumerator beyond them needs these bounds raised.
        const quint8 type = in.u8();
        if (type > DrawCommand::Image)
            damaged(name);
        c.type = DrawCommand::Type(type);
    }
    for (DrawCommand &c : cs) {
        const quint8 kind = in.u8();
        if (kind > DrawCommand::PageNofM)
            damaged(name);
        c.textKind = DrawCommand::TextKind(kind);
    }
    for (DrawCommand &c : cs)
        c.flags = in.u16();
    for (DrawCommand &c : cs)
        c.font = in.u16();
    for (DrawCommand &c : cs)
        c.color = in.u32();
    for (DrawCommand &c : cs)
        c.weight = in.f32();
    // Four columns gathered into groups of x, y, width, height: the height of command 2 goes to 2
    // * 4 + 3 = 11. The numbers are tested before a rectangle is made of them.
    std::vector<double> box(size_t(commandCount) * 4);
    for (size_t field = 0; field < 4; ++field)
        for (quint32 i = 0; i < commandCount; ++i)
            box[i * 4 + field] = in.f64();
    for (DrawCommand &c : cs)
        c.index = in.i32();
    for (DrawCommand &c : cs)
        c.length = in.i32();
    for (DrawCommand &c : cs)
        c.pageNumber = in.i32();

    const qint64 textSize = page->text.size();
    for (quint32 i = 0; i < commandCount; ++i) {
        DrawCommand &c = cs[i];
        const double *r = &box[size_t(i) * 4];
        for (int k = 0; k < 4; ++k)
            if (!finiteIn(r[k], -kMaxMm, kMaxMm))
                damaged(name);
        c.rect = QRectF(r[0], r[1], r[2], r[3]);
        if (!finiteIn(c.weight, 0, kMaxLineWeight))
            damaged(name);
        switch (c.type) {
        case DrawCommand::Text:
            // The font matters to texts only, just as the writer counts highestFont from texts
            // only.
            if (c.font >= d->fonts.size())
                damaged(name);
            // Plain texts take a slice of the page's text, which must lie inside it; the sum is
            // made in 64 bits because two ints could overflow. Other kinds are not held to this.
            if (c.textKind == DrawCommand::Plain
                && (c.index < 0 || c.length < 0 || c.length > kMaxTextLength || qint64(c.index) + c.length > textSize))
                damaged(name);
            break;
        case DrawCommand::Image:
            // Counts within this page's own pictures, not within the archive's.
            if (c.index < 0 || quint32(c.index) >= pictureCount)
                damaged(name);
            break;
        case DrawCommand::Line:
            break;
        }
    }
    in.expectEnd();
    return page;
}

// =============================================================================================

void saveArchive(const ReportDocument &document, const QString &fileName)
{
    // Fonts are added in document order, so each keeps its id and the commands need no change. A
    // throw before finish() leaves the target file as it was.
    ArchiveWriter writer(fileName, document.pageSize(), document.documentName());
    for (int i = 0; i < document.fontCount(); ++i)
        writer.addFont(document.font(i));
    for (int i = 0; i < document.pageCount(); ++i)
        writer.appendPage(document.page(i));
    writer.finish(document.pageCountForText());
}

static std::shared_ptr<ReportDocument> readDocument(ArchiveReader &reader)
{
    auto document = std::make_shared<ReportDocument>(reader.pageSize(), reader.documentName());
    // The document merges equal fonts; the archive's ids are mapped onto its own.
    std::vector<quint16> fontIds;
    // If the archive holds the fonts A, B, A, the document's ids may be 0, 1, 0; a text with font
    // 2 is then changed to 0.
    for (const QFont &font : reader.fonts())
        fontIds.push_back(quint16(document->fontId(font)));
    for (int i = 0; i < reader.pageCount(); ++i) {
        // readPage() has checked each text's font against the reader's table, so the lookup in
        // fontIds stays within bounds.
        std::unique_ptr<Page> page = reader.readPage(i);
        for (DrawCommand &c : page->commands)
            if (c.type == DrawCommand::Text)
                c.font = fontIds[c.font];
        document->addPage(std::move(page));
    }
    document->setKnownPageCount(reader.pageCountForText());
    document->setFinished(true);
    return document;
}

std::shared_ptr<ReportDocument> loadArchive(const QString &fileName)
{
    ArchiveReader reader(fileName);
    return readDocument(reader);
}

std::shared_ptr<ReportDocument> loadArchive(QIODevice &device, const QString &name)
{
    ArchiveReader reader(device, name);
    return readDocument(reader);
}

QString defaultArchiveFileName()
{
    return QDir(documentsFolder()).filePath(QStringLiteral("ReportArchive.raf"));
}

} // namespace vorne::report
