/*
 * Walks the chunks of a RIFF/WAVE image to read its markers, and builds images with new ones.
 * Reading is written once, as templates over two byte sources, so that an image in memory and an
 * open file give the same markers. Writing copies the other chunks, appends a cue chunk and a
 * label list, and then sets the RIFF size. The builders and asWritten number markers through the
 * same storedId, which is what lets holdsExactly compare a parsed image with the list that went
 * in.
 */
#include "audio/cue/WavCueChunks.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace WavCueChunks {

namespace {

// Little-endian whatever the host's byte order: 10 27 00 00 gives 0x2710, or 10000. Going through
// unsigned char keeps bytes above 0x7F from being sign-extended. There is no bounds check, so the
// caller must know that four bytes follow at.
quint32 readU32(QByteArrayView bytes, qint64 at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// The array type takes just four-letter literals, whose closing zero is left out of the
// comparison. An identifier that would run past the end does not match, so callers need no check
// of their own.
bool idAt(QByteArrayView bytes, qint64 at, const char (&id)[5])
{
    return at + 4 <= bytes.size() && bytes.sliced(at, 4) == QByteArrayView(id, 4);
}

void appendU32(QByteArray& out, quint32 value)
{
    const char b[4] = {char(value & 0xFF), char(value >> 8 & 0xFF), char(value >> 16 & 0xFF),
                       char(value >> 24 & 0xFF)};
    out.append(b, 4);
}

// Overwrites four bytes that must already exist, unlike appendU32, which grows the array.
void putU32(QByteArray& out, qint64 at, quint32 value)
{
    out[at] = char(value & 0xFF);
    out[at + 1] = char(value >> 8 & 0xFF);
    out[at + 2] = char(value >> 16 & 0xFF);
    out[at + 3] = char(value >> 24 & 0xFF);
}

// Chunks start at even offsets, so one that ends at 45 is followed by one at 46. The pad byte is
// not counted in the chunk's own size.
qint64 padded(qint64 end) { return end + (end & 1); }

// Text ends at the first zero byte, or at the end of the view when there is none. Bytes that are
// not valid UTF-8 give no label at all instead of one with replacement characters.
std::optional<QString> decodeLabel(QByteArrayView text)
{
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0)
        text = text.first(zero);
    // A leading byte-order mark is part of the user's text; keep it.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = utf8.decode(text);
    if (!utf8.hasError())
        return decoded;
    // Strict ASCII is a subset of UTF-8, so text that failed above cannot pass as ASCII.
    return std::nullopt;
}

// The index is the place in the list as given, not in offset order: identifiers 0, 5, 0 are stored
// as 1, 5, 3. Cue records, labels and asWritten must agree on this, or labels would be joined to
// the wrong markers.
quint32 storedId(const CuePoint& point, qsizetype index)
{
    return point.id != 0 ? point.id : quint32(index + 1);
}

} // namespace

bool isRiffWave(QByteArrayView bytes)
{
    return bytes.size() >= 12 && idAt(bytes, 0, "RIFF") && idAt(bytes, 8, "WAVE");
}

namespace {

// The bytes of an image held in memory.
class MemoryBytes {
public:
    // Holds a view only, so the bytes must outlive this object.
    explicit MemoryBytes(QByteArrayView bytes) : bytes_(bytes) {}
    qint64 size() const { return bytes_.size(); }
    // Callers keep every access inside size().
    quint32 u32(qint64 at) { return readU32(bytes_, at); }
    bool isId(qint64 at, const char (&id)[5]) { return idAt(bytes_, at, id); }
    QByteArrayView slice(qint64 at, qint64 length) { return bytes_.sliced(at, length); }

private:
    QByteArrayView bytes_;
};

// The bytes of a file, read on demand through a small window: walking the chunks touches only
// their headers and the marker chunks, never the audio. A file cut short while it is read
// reads as zeros past its new end, which the walk treats like any other bytes.
class FileBytes {
public:
    FileBytes(QFile& file, qint64 size) : file_(file), size_(size) {}
    qint64 size() const { return size_; }
    quint32 u32(qint64 at) { return readU32(window(at, 4), 0); }
    bool isId(qint64 at, const char (&id)[5])
    {
        // The size is tested before the window is asked for, because window() needs the whole
        // range to lie inside the file.
        return at + 4 <= size_ && window(at, 4).first(4) == QByteArrayView(id, 4);
    }
    QByteArrayView slice(qint64 at, qint64 length) { return window(at, length).first(length); }

private:
    static constexpr qint64 kWindow = 4096;

    // Gives a view that starts at at and holds at least length bytes, provided that at + length is
    // within size_. The view points into data_, so the next call may invalidate it: use or copy
    // the bytes first.
    QByteArrayView window(qint64 at, qint64 length)
    {
        // Refilled when any wanted byte is outside the window. With bytes 0 to 4095 loaded, four
        // bytes at 4094 would end at 4098, so the window is read again from 4094. A request longer
        // than kWindow enlarges it.
        if (at < start_ || at + length > start_ + data_.size()) {
            const qint64 count = std::min(std::max(length, kWindow), size_ - at);
            data_.resize(count);
            qint64 got = file_.seek(at) ? file_.read(data_.data(), count) : -1;
            got = std::max<qint64>(got, 0);
            // A failed seek or read counts as zero bytes, so the whole window is cleared and no
            // bytes of the previous one remain.
            std::fill(data_.begin() + got, data_.end(), '\0');
            start_ = at;
        }
        return QByteArrayView(data_).sliced(at - start_);
    }

    QFile& file_;
    qint64 size_;
    QByteArray data_;
    qint64 start_ = 0;
};

// Here start is the first sub-chunk, past the list's type field. When an identifier occurs twice,
// the later readable label replaces the earlier one.
template <typename Bytes>
QHash<quint32, QString> labelChunks(Bytes& bytes, qint64 start, qint64 end)
{
    QHash<quint32, QString> labels;
    // A label reaches no further than its list: what follows is another chunk's.
    const qint64 limit = std::min(end, bytes.size());
    qint64 q = start;
    while (q + 8 < limit) {
        const qint64 size = bytes.u32(q + 4);
        if (bytes.isId(q, "labl") && q + 12 <= limit) {
            const quint32 cueId = bytes.u32(q + 8);
            // The size counts the four identifier bytes, so the text begins at q + 12 and a size
            // of 4 means no text. A size that reaches past the list is cut at limit.
            const qint64 textEnd = std::min(q + 8 + size, limit);
            if (q + 12 < textEnd) {
                if (auto text = decodeLabel(bytes.slice(q + 12, textEnd - (q + 12))))
                    labels.insert(cueId, *text);
            }
        }
        // Size is unsigned and held in 64 bits, so each step moves on by at least 8 bytes: a size
        // of 0 cannot stall the walk and a huge one just ends it.
        q = padded(q + 8 + size);
    }
    return labels;
}

// Collects records and labels separately and joins them after the walk, so the label list may come
// before or after the cue chunk. Where a file has several of either, the last one counts.
template <typename Bytes>
QList<CuePoint> cuePoints(Bytes& bytes, std::optional<double> sampleRate,
                          std::optional<quint32> totalFrames)
{
    const qint64 length = bytes.size();
    if (length < 12 || !bytes.isId(0, "RIFF") || !bytes.isId(8, "WAVE"))
        return {};
    QList<CuePoint> points;
    QHash<quint32, QString> labels;
    qint64 p = 12;
    while (p + 8 < length) {
        const qint64 size = bytes.u32(p + 4);
        if (bytes.isId(p, "cue ")) {
            points.clear();
            // The count is the file's word only as far as the chunk holds records: beyond its
            // end lie other chunks, or the audio, which would read as made-up markers.
            const qint64 end = std::min(p + 8 + size, length);
            if (p + 12 <= end) {
                // Example: a chunk size of 52 leaves room for (52 - 4) / 24 = 2 records, so a
                // count of 1000 still gives two markers. This also bounds the reserve below.
                const qint64 count = std::min<qint64>(bytes.u32(p + 8), (end - (p + 12)) / 24);
                points.reserve(count);
                for (qint64 i = 0, record = p + 12; i < count; ++i, record += 24) {
                    CuePoint point;
                    point.id = bytes.u32(record);
                    // The offset is taken from the last field of the 24-byte record, at byte 20;
                    // the position field at byte 4 is not used.
                    point.sampleOffset = bytes.u32(record + 20);
                    points.append(point);
                }
            }
        } else if (bytes.isId(p, "LIST") && length > p + 12 && bytes.isId(p + 8, "adtl")) {
            labels = labelChunks(bytes, p + 12, p + 8 + size);
        }
        p = padded(p + 8 + size);
    }

    for (CuePoint& point : points) {
        // Markers that share an identifier all get the same label here.
        if (auto it = labels.constFind(point.id); it != labels.cend())
            point.label = *it;
        if (totalFrames && *totalFrames != 0)
            point.normalizedPosition = double(point.sampleOffset) / double(*totalFrames);
        if (sampleRate && *sampleRate > 0)
            point.timePosition = double(point.sampleOffset) / *sampleRate;
    }
    // Stable, so markers on one frame keep their order in the file. asWritten sorts by the same
    // rule, and the two lists are compared in order.
    std::stable_sort(points.begin(), points.end(), [](const CuePoint& a, const CuePoint& b) {
        return a.sampleOffset < b.sampleOffset;
    });
    return points;
}

} // namespace

QHash<quint32, QString> parseLabelChunks(QByteArrayView bytes, qint64 start, qint64 end)
{
    MemoryBytes memory(bytes);
    return labelChunks(memory, start, end);
}

QList<CuePoint> parseCuePoints(QByteArrayView bytes, std::optional<double> sampleRate,
                               std::optional<quint32> totalFrames)
{
    MemoryBytes memory(bytes);
    return cuePoints(memory, sampleRate, totalFrames);
}

QList<CuePoint> readCuePoints(QFile& file, std::optional<double> sampleRate,
                              std::optional<quint32> totalFrames)
{
    const qint64 size = file.size();
    if (size > maxImageSize)
        return {};
    FileBytes bytes(file, size);
    return cuePoints(bytes, sampleRate, totalFrames);
}

// Needs at least the 12 header bytes, which buildImage checks first.
std::optional<QByteArray> copyChunksExceptCuePoints(QByteArrayView bytes)
{
    const qint64 length = bytes.size();
    QByteArray out;
    out.reserve(length + 16);
    out.append(bytes.first(12));
    qint64 p = 12;
    while (p + 8 <= length) {
        const qint64 size = readU32(bytes, p + 4);
        // What the file really holds of this chunk. A last chunk that claims 1000 bytes with 600
        // left is copied with those 600, and its size field is set to match.
        const qint64 present = std::min(size, length - p - 8);
        // A LIST with nothing after its type field at the end of the file is dropped whatever the
        // type. appendPosition uses the same test, so both paths treat such a file alike.
        const bool drop = idAt(bytes, p, "cue ")
            || (idAt(bytes, p, "LIST") && (length <= p + 12 || idAt(bytes, p + 8, "adtl")));
        if (!drop) {
            const qint64 at = out.size();
            out.append(bytes.sliced(p, 8 + present));
            if (present < size)
                putU32(out, at + 4, quint32(present));
            if (present & 1) {
                // The file's own pad byte when it has one, a zero when it ends without it.
                out.append(p + 8 + present < length ? bytes[p + 8 + present] : '\0');
            }
        }
        // Steps by the claimed size, so after a chunk that was cut short p lies past the end and
        // the check below does not take it for stray bytes.
        p = padded(p + 8 + size);
    }
    // A few stray bytes that cannot be a chunk would be lost by the rewrite.
    if (p < length)
        return std::nullopt;
    return out;
}

// An empty list still gives a chunk, with a count of 0.
QByteArray buildCueChunk(const QList<CuePoint>& points)
{
    QByteArray out;
    out.reserve(12 + 24 * points.size());
    out.append("cue ", 4);
    appendU32(out, quint32(4 + 24 * points.size()));
    appendU32(out, quint32(points.size()));
    for (qsizetype k = 0; k < points.size(); ++k) {
        const CuePoint& point = points[k];
        appendU32(out, storedId(point, k));
        // The offset is written twice, at bytes 4 and 20 of the record, around the data identifier
        // and two zero fields.
        appendU32(out, point.sampleOffset);
        out.append("data", 4);
        appendU32(out, 0);
        appendU32(out, 0);
        appendU32(out, point.sampleOffset);
    }
    return out;
}

// Markers without a label are skipped, but k still counts them, so the stored identifiers match
// those in the cue chunk.
QByteArray buildLabelListChunk(const QList<CuePoint>& points)
{
    QByteArray sub;
    for (qsizetype k = 0; k < points.size(); ++k) {
        const CuePoint& point = points[k];
        if (!point.label || point.label->isEmpty())
            continue;
        const QByteArray text = point.label->toUtf8();
        sub.append("labl", 4);
        // Four identifier bytes, the text and its closing zero: "Kick" gives 9. With its 8-byte
        // header the sub-chunk takes 17 bytes, so a pad byte outside the size brings it to 18.
        appendU32(sub, quint32(text.size() + 5));
        appendU32(sub, storedId(point, k));
        sub.append(text);
        sub.append('\0');
        if (sub.size() & 1)
            sub.append('\0');
    }
    if (sub.isEmpty())
        return {};
    QByteArray out;
    out.reserve(12 + sub.size());
    out.append("LIST", 4);
    appendU32(out, quint32(4 + sub.size()));
    out.append("adtl", 4);
    out.append(sub);
    return out;
}

// Checks come before the copy, so a refused input costs no second image. New markers go after all
// the chunks that were kept.
std::variant<QByteArray, CuePointError> buildImage(QByteArrayView bytes,
                                                   const QList<CuePoint>& points)
{
    if (!isRiffWave(bytes))
        return CuePointError::invalidWavFile();
    if (bytes.size() > maxImageSize)
        return CuePointError::fileTooLarge();
    // Each record is 24 bytes: a list this long could not be sized in 32 bits anyway.
    if (points.size() > (maxImageSize - 20) / 24)
        return CuePointError::fileTooLarge();
    std::optional<QByteArray> image = copyChunksExceptCuePoints(bytes);
    if (!image)
        return CuePointError::invalidWavFile();
    image->append(buildCueChunk(points));
    image->append(buildLabelListChunk(points));
    if (image->size() > maxImageSize)
        return CuePointError::fileTooLarge();
    // Set last, when the length is final; the field does not count the first 8 bytes of the image.
    putU32(*image, 4, quint32(image->size() - 8));
    return std::move(*image);
}

// Empty labels are left absent, because buildLabelListChunk writes nothing for them. Time and
// normalised positions stay unset, as in a parse without sample rate or frame count.
QList<CuePoint> asWritten(const QList<CuePoint>& points)
{
    QList<CuePoint> expected;
    expected.reserve(points.size());
    for (qsizetype k = 0; k < points.size(); ++k) {
        CuePoint point;
        point.id = storedId(points[k], k);
        point.sampleOffset = points[k].sampleOffset;
        if (points[k].label && !points[k].label->isEmpty())
            point.label = points[k].label;
        expected.append(point);
    }
    std::stable_sort(expected.begin(), expected.end(), [](const CuePoint& a, const CuePoint& b) {
        return a.sampleOffset < b.sampleOffset;
    });
    return expected;
}

// Fails, for instance, when identifiers 0 and 1 both become 1 and their labels differ: the parse
// gives both markers the later label.
bool holdsExactly(QByteArrayView image, const QList<CuePoint>& points)
{
    return parseCuePoints(image, std::nullopt, std::nullopt) == asWritten(points);
}

std::optional<qint64> appendPosition(QFile& file)
{
    const qint64 length = file.size();
    if (length > maxImageSize)
        return std::nullopt;
    FileBytes bytes(file, length);
    if (length < 12 || !bytes.isId(0, "RIFF") || !bytes.isId(8, "WAVE"))
        return std::nullopt;
    qint64 p = 12;
    while (p + 8 <= length) {
        const qint64 size = bytes.u32(p + 4);
        const bool marker = bytes.isId(p, "cue ")
            || (bytes.isId(p, "LIST") && (length <= p + 12 || bytes.isId(p + 8, "adtl")));
        // An old marker chunk would have to be removed, and a chunk that claims more than the file
        // holds would need its size corrected. Appending can do neither.
        if (marker || p + 8 + size > length)
            return std::nullopt;
        p = padded(p + 8 + size);
    }
    // The last chunk may lack only its pad byte, which the rewrite would add.
    if (p != length && p != length + 1)
        return std::nullopt;
    // A last chunk that ends at 49 in a 49-byte file gives 50, which tells the caller to write one
    // pad byte first.
    return p;
}

} // namespace WavCueChunks
