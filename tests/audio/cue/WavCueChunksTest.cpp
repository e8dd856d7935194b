/*
 * Checks the chunk-level code on RIFF images built in memory: first how markers and labels are
 * parsed, then how buildImage writes them. The reading tests mostly go through parsed(), which
 * runs each image through parseCuePoints and through readCuePoints on a file and expects the same
 * result, so both readers are held to the same rules. The writing tests use built(), or call
 * buildImage directly where a refusal is expected, and compare the bytes or parse them again.
 * Brief cuts a CuePoint down to id, offset and label for these comparisons.
 */
#include "WavBytes.h"

#include "audio/cue/CuePointFile.h"
#include "audio/cue/WavCueChunks.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

using namespace WavBytes;
using WavCueChunks::parseCuePoints;

namespace {

// The extra byte is the terminating NUL, so text("ab") is 3 bytes long. Tests that need a label
// without a terminator pass the literal directly.
QByteArray text(const char* s) { return QByteArray(s, qsizetype(std::strlen(s)) + 1); }

// The label stays optional because a marker without a label and one with an empty label are
// different results. Time and normalized position are left out and tested separately.
struct Brief {
    quint32 id;
    quint32 offset;
    std::optional<QString> label = std::nullopt;
    bool operator==(const Brief&) const = default;
};

// gtest finds this function through argument-dependent lookup and uses it to show readable values
// when a comparison fails.
void PrintTo(const Brief& b, std::ostream* out)
{
    *out << "{" << b.id << ", " << b.offset;
    if (b.label)
        *out << ", \"" << b.label->toStdString() << "\"";
    *out << "}";
}

QList<Brief> brief(const QList<CuePoint>& points)
{
    QList<Brief> out;
    for (const CuePoint& p : points)
        out.append({p.id, p.sampleOffset, p.label});
    return out;
}

// The same image read from a file, where the walk reads only what it needs.
QList<Brief> parsedFromFile(const QByteArray& image)
{
    // The directory is created on the first call and shared by later ones, which matters for the
    // test that parses thousands of images.
    static QTemporaryDir dir;
    const QString path = dir.filePath("image.wav");
    // A new file each time: rewriting one in place makes the file system flush it.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    // The data may still sit in QFile's buffer until the close, and readCuePoints opens the path
    // by itself.
    file.close();
    return brief(readCuePoints(path, std::nullopt, std::nullopt));
}

// Parses in memory and from a file; both must agree.
QList<Brief> parsed(const QByteArray& image)
{
    const QList<Brief> inMemory = brief(parseCuePoints(image, std::nullopt, std::nullopt));
    EXPECT_EQ(parsedFromFile(image), inMemory);
    return inMemory;
}

// After a refusal this records a failure and returns an empty array, so that the caller's std::get
// does not throw.
QByteArray built(const QByteArray& image, const QList<CuePoint>& points)
{
    auto result = WavCueChunks::buildImage(image, points);
    EXPECT_TRUE(std::holds_alternative<QByteArray>(result));
    return std::holds_alternative<QByteArray>(result) ? std::get<QByteArray>(result) : QByteArray();
}

} // namespace

TEST(WavCueChunksRead, LabelsJoinMarkersByIdentifier)
{
    const QByteArray image = riff(
        cue({{1, 300}, {2, 100}, {3, 200}}) + fmt16Mono44k()
        + list("adtl", labl(1, text("one")) + labl(9, text("stray")) + labl(3, QByteArray("\0x", 2)))
        + data(16));
    // Sorted by offset; 2 has no label, 3's text starts with NUL (present but empty), 9 matches
    // no marker; the cue chunk before "fmt " is found all the same.
    EXPECT_EQ(parsed(image), (QList<Brief>{{2, 100, std::nullopt}, {3, 200, QString()}, {1, 300, "one"}}));
}

TEST(WavCueChunksRead, LaterChunksWin)
{
    const QByteArray image = riff(
        fmt16Mono44k() + cue({{1, 10}, {2, 20}}) + list("adtl", labl(1, text("old")))
        + data(6) + cue({{1, 30}}) + list("adtl", labl(1, text("new")) + labl(1, text("newer"))));
    // The second cue chunk replaces the first instead of adding to it, so marker 2 is gone. Among
    // labels for the same id the last one counts, even within one list.
    EXPECT_EQ(parsed(image), (QList<Brief>{{1, 30, "newer"}}));
}

TEST(WavCueChunksRead, LabelsWithoutCueChunkGiveNothing)
{
    EXPECT_TRUE(parsed(riff(fmt16Mono44k() + list("adtl", labl(1, text("x"))) + data(4))).isEmpty());
}

TEST(WavCueChunksRead, OddLabelSizesKeepTheWalkAligned)
{
    // "ab\0" is odd (size 7, padded), "abc\0" even (size 8); other list types are skipped.
    const QByteArray image = riff(
        fmt16Mono44k() + list("INFO", chunk("INAM", "title")) + cue({{1, 1}, {2, 2}, {3, 3}})
        + list("adtl", labl(1, text("ab")) + chunk("note", u32(2) + "n") + labl(2, text("abc"))
                           + labl(3, "no terminator"))
        + data(2));
    // The note sub-chunk also names id 2 and has an odd size of 5. It has to be skipped together
    // with its pad byte and must not become the label of marker 2.
    EXPECT_EQ(parsed(image), (QList<Brief>{{1, 1, "ab"}, {2, 2, "abc"}, {3, 3, "no terminator"}}));
}

TEST(WavCueChunksRead, LabelTextDecoding)
{
    // The image always holds one marker with id 1, so index 0 exists whatever the label bytes are.
    // An empty optional means that the label was dropped while the marker stayed.
    auto labelOf = [](const QByteArray& stored) {
        return parsed(riff(cue({{1, 0}}) + list("adtl", labl(1, stored))))[0].label;
    };
    EXPECT_EQ(labelOf("Gr\xC3\xBC\xC3\x9F" + QByteArray(1, '\0')), QString::fromUtf8("Grüß"));
    // The literal is split because the b of "bom" is a hex digit and would otherwise be read as
    // part of the \xBF escape. The byte order mark is kept as a character of the label.
    EXPECT_EQ(labelOf("\xEF\xBB\xBF" "bom"), QChar(0xFEFF) + QString("bom"));
    EXPECT_EQ(labelOf("ok" + QByteArray(1, '\0') + "\xFF"), "ok"); // invalid bytes after the cut
    EXPECT_EQ(labelOf("caf\xE9"), std::nullopt); // neither UTF-8 nor ASCII
    EXPECT_EQ(labelOf(""), std::nullopt);        // no text byte at all
}

TEST(WavCueChunksRead, ChunksFarApartAndAcrossReadWindows)
{
    // Markers behind a long data chunk, with records and label texts that straddle the file
    // reader's window boundaries.
    QList<std::pair<quint32, quint32>> records;
    QByteArray labels;
    QList<Brief> expected;
    for (quint32 i = 1; i <= 400; ++i) {
        records.append({i, i * 3});
        // Repeating the text one to seven times varies the label lengths, so the entries fall at
        // irregular places in the file. Offsets rise with the id, so the expected list is already
        // sorted.
        const QString label = QString("marker %1 ").arg(i).repeated(int(i % 7) + 1);
        labels += labl(i, text(label.toUtf8().constData()));
        expected.append({i, i * 3, label});
    }
    const QByteArray image = riff(fmt16Mono44k() + data(300001) + cue(records) + list("adtl", labels));
    EXPECT_EQ(parsed(image), expected);
}

TEST(WavCueChunksRead, CountLargerThanRecordsYieldsThoseThatFit)
{
    QByteArray image = riff(fmt16Mono44k() + cue({{1, 5}, {2, 6}}, 1000));
    EXPECT_EQ(parsed(image), (QList<Brief>{{1, 5}, {2, 6}}));
    image.chop(1); // the second record no longer fits
    EXPECT_EQ(parsed(image), (QList<Brief>{{1, 5}}));
}

// A chunk holds what its size gives room for: its count, a label's size or its own size may
// claim more, and what lies beyond (the next chunk, the audio) is not read as markers.
TEST(WavCueChunksRead, ChunkSizeBoundsEveryCount)
{
    // A record-shaped stretch of bytes after the cue chunk, which a count reaching past the
    // chunk would take for a marker.
    const QByteArray lookalike = chunk("JUNK", u32(99) + u32(7) + "data" + u32(0) + u32(0) + u32(7));
    // Only the size field in bytes 4 to 7 changes and the payload stays, so a reader that trusts
    // the count over the size would still find the old records.
    const auto cutShort = [](QByteArray cueChunk, quint32 size) { return cueChunk.replace(4, 4, u32(size)); };
    const QList<Brief> two{{1, 5}, {2, 6}};
    // A record takes 24 bytes after the 4-byte count. A size of 4 + 24 therefore holds one marker
    // even if the count says 2, and a size of 2 cannot even hold the count. At the file's end the
    // limit is what is really there.
    const struct {
        const char* name;
        QByteArray image;
        QList<Brief> expected;
    } cases[] = {
        {"count 0", riff(cue({{1, 5}, {2, 6}}, 0) + lookalike), {}},
        {"exact count", riff(cue({{1, 5}, {2, 6}}) + lookalike), two},
        {"one too many", riff(cue({{1, 5}, {2, 6}}, 3) + lookalike), two},
        {"0x7FFFFFFF before the audio", riff(cue({{1, 5}}, 0x7FFFFFFF) + fmt16Mono44k() + data(100000)), {{1, 5}}},
        {"size shorter than the count", riff(cutShort(cue({{1, 5}, {2, 6}}), 4 + 24) + lookalike), {{1, 5}}},
        {"size below the count field", riff(cutShort(cue({{1, 5}}), 2) + lookalike), {}},
        {"size past the file's end", riff(fmt16Mono44k() + cutShort(cue({{1, 5}, {2, 6}}, 10), 4 + 24 * 10)), two},
        {"largest size and count at the end", riff(fmt16Mono44k() + cutShort(cue({{1, 5}, {2, 6}}, 0x7FFFFFFF), 0xFFFFFFFF)), two},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsed(c.image), c.expected) << c.name;

    // A label whose size reaches past its list ends with the list, not at the next zero byte.
    QByteArray label = labl(1, "ab");
    // Reading on to the next zero byte would run into the following chunk's header and give
    // "abJUNK" plus a control character instead of "ab".
    label.replace(4, 4, u32(1000));
    EXPECT_EQ(parsed(riff(cue({{1, 5}}) + list("adtl", label) + chunk("JUNK", "xyz!"))),
              (QList<Brief>{{1, 5, "ab"}}));
}

TEST(WavCueChunksRead, PositionsNeedFramesAndRate)
{
    const QByteArray image = riff(cue({{1, 22050}, {2, 88200}}));
    auto points = parseCuePoints(image, 44100.0, 44100u);
    ASSERT_EQ(points.size(), 2);
    // 22050 of 44100 frames is 0.5, and at 44100 frames per second it is also 0.5 seconds; the two
    // agree only because rate and frame count are equal here.
    EXPECT_EQ(points[0].normalizedPosition, 0.5);
    EXPECT_EQ(points[0].timePosition, 0.5);
    EXPECT_EQ(points[1].normalizedPosition, 2.0); // past the end: not clamped

    // A missing, zero or negative rate and a missing or zero frame count cannot be used as
    // divisors, so the positions must stay unset.
    for (auto [rate, frames] : {std::pair<std::optional<double>, std::optional<quint32>>{std::nullopt, std::nullopt},
                                {0.0, 0u}, {-44100.0, 0u}}) {
        for (const CuePoint& p : parseCuePoints(image, rate, frames)) {
            EXPECT_FALSE(p.normalizedPosition);
            EXPECT_FALSE(p.timePosition);
        }
    }
}

TEST(WavCueChunksRead, EqualOffsetsKeepFileOrder)
{
    // The sort has to be stable: the three markers at offset 50 stay in the order 7, 5, 1 and are
    // not rearranged by id.
    EXPECT_EQ(parsed(riff(cue({{7, 50}, {3, 10}, {5, 50}, {1, 50}}))),
              (QList<Brief>{{3, 10}, {7, 50}, {5, 50}, {1, 50}}));
}

TEST(WavCueChunksRead, NotRiffWaveGivesNothing)
{
    const QByteArray body = cue({{1, 1}});
    // The length 11 is given explicitly because the literal contains zero bytes; it is one byte
    // short of the 12-byte RIFF header.
    for (const QByteArray& image : {QByteArray("RIFF\0\0\0\0WAV", 11), riff(body, "AIFF"),
                                    QByteArray("RF64") + riff(body).mid(4), QByteArray()})
        EXPECT_TRUE(parsed(image).isEmpty());
}

TEST(WavCueChunksRead, EveryTruncationAndCorruptionStaysInBounds)
{
    const QByteArray whole = riff(fmt16Mono44k() + cue({{1, 5}, {2, 9}})
                                  + list("adtl", labl(1, text("first")) + labl(2, text("second")))
                                  + data(5));
    // The whole image is 160 bytes, so these loops parse 161 truncated and 11,781 corrupted
    // images. Most results are not compared with a fixed list; what counts is that memory and file
    // parsing agree and that no access leaves the buffer.
    for (qsizetype n = 0; n <= whole.size(); ++n) {
        parsed(whole.first(n));
        // Every size field at every position set to its largest value.
        for (qsizetype at = 4; at + 4 <= n; ++at) {
            QByteArray bad = whole.first(n);
            bad.replace(at, 4, u32(0xFFFFFFFF));
            parsed(bad);
            // The result is ignored on purpose, since either an image or an error is acceptable
            // for damaged input.
            WavCueChunks::buildImage(bad, {point(1, 1, "x")});
        }
    }
    EXPECT_EQ(parsed(whole), (QList<Brief>{{1, 5, "first"}, {2, 9, "second"}}));
}

TEST(WavCueChunksWrite, ChunkLayout)
{
    const QByteArray image = built(riff(fmt16Mono44k() + data(4)),
                                   {point(4, 100, "abc"), point(5, 200), point(0, 300, "abcd")});
    const qsizetype cueAt = image.indexOf("cue ");
    ASSERT_GT(cueAt, 0);
    // The size is 4 bytes for the count plus 3 records of 24 bytes, which makes 76.
    EXPECT_EQ(readU32(image, cueAt + 4), 76u);
    EXPECT_EQ(readU32(image, cueAt + 8), 3u);
    // Skipping 8 bytes of header, 4 of count and two records of 24 leads to the third record. Its
    // point had id 0 at index 2, so it is stored with id 3.
    const QByteArray record2 = image.mid(cueAt + 12 + 48, 24);
    EXPECT_EQ(record2, u32(3) + u32(300) + "data" + u32(0) + u32(0) + u32(300));

    // The cue chunk takes 8 + 76 = 84 bytes, and the label list follows directly.
    const qsizetype listAt = cueAt + 84;
    // The list size is 4 for the type, 16 for the "abc" entry and 18 for "abcd". The latter's own
    // size of 9 leaves out its pad byte, but the list size includes it. Marker 5 has no label and
    // gets no entry.
    const QByteArray expectedList = QByteArray("LIST") + u32(4 + 16 + 18) + "adtl"
        + "labl" + u32(8) + u32(4) + "abc" + QByteArray(1, '\0')               // 3 bytes: no pad
        + "labl" + u32(9) + u32(3) + "abcd" + QByteArray(2, '\0');             // 4 bytes: pad
    EXPECT_EQ(image.mid(listAt), expectedList);
    EXPECT_EQ(readU32(image, 4), quint32(image.size() - 8));
}

TEST(WavCueChunksWrite, OtherChunksKeptInOrderOldMarkersDropped)
{
    const QByteArray fmt = fmt16Mono44k();
    const QByteArray junk = chunk("JUNK", QByteArray(28, '\0'));
    const QByteArray info = list("INFO", chunk("INAM", "x"));
    const QByteArray odd = chunk("odd ", "12345");
    const QByteArray audio = data(9);
    const QByteArray original = riff(junk + cue({{1, 1}}) + fmt + list("adtl", labl(1, text("a")))
                                     + info + audio + odd + cue({{2, 2}}));
    const QByteArray image = built(original, {point(9, 4, "z")});
    // Both cue chunks and the adtl list are dropped, while the INFO list stays: a LIST chunk has
    // to be judged by its type, not by its id alone.
    const QByteArray kept = junk + fmt + info + audio + odd;
    EXPECT_EQ(image.mid(12, kept.size()), kept);
    EXPECT_EQ(image.mid(12 + kept.size()),
              WavCueChunks::buildCueChunk({point(9, 4, "z")}) + WavCueChunks::buildLabelListChunk({point(9, 4, "z")}));
    EXPECT_EQ(parsed(image), (QList<Brief>{{9, 4, "z"}}));
}

TEST(WavCueChunksWrite, EmptyListRemovesMarkers)
{
    const QByteArray image = built(riff(cue({{1, 1}}) + list("adtl", labl(1, text("a")))), {});
    // A cue chunk with a count of 0 remains, and no label list is written.
    EXPECT_EQ(image, riff(cue({})));
}

TEST(WavCueChunksWrite, CutShortLastChunkIsClampedAndPadded)
{
    // An interrupted recording: the data chunk claims far more than the file holds.
    QByteArray original = riff(fmt16Mono44k()) + "data" + u32(1000000) + "abcde";
    QByteArray image = built(original, {point(1, 2, "x")});
    QByteArray expected = riff(fmt16Mono44k()) + "data" + u32(5) + "abcde" + QByteArray(1, '\0');
    // The first 8 bytes are skipped because the RIFF size also covers the new marker chunks, which
    // the expected bytes do not contain.
    EXPECT_EQ(image.first(expected.size()).mid(8), expected.mid(8));
    EXPECT_EQ(parsed(image), (QList<Brief>{{1, 2, "x"}}));

    // An odd last chunk whose pad byte was never written.
    original = riff(fmt16Mono44k()) + "data" + u32(3) + "abc";
    image = built(original, {point(1, 2)});
    // The pad byte must come exactly where the old file ended; without it the cue chunk would
    // start at an odd position and the walk would miss it.
    EXPECT_EQ(image.mid(original.size(), 1), QByteArray(1, '\0'));
    EXPECT_EQ(parsed(image), (QList<Brief>{{1, 2}}));
}

TEST(WavCueChunksWrite, Refusals)
{
    const QByteArray good = riff(fmt16Mono44k() + data(4));
    // The last three cases have a valid image, but their points would not read back as given. In
    // the colliding case the id 0 at index 1 becomes 2, the id of the first point; in the
    // zero-byte case the label would end after "a".
    const struct {
        const char* why;
        QByteArray image;
        QList<CuePoint> points;
        CuePointError error;
    } cases[] = {
        {"11 bytes", good.first(11), {}, CuePointError::invalidWavFile()},
        {"AIFF", riff(fmt16Mono44k(), "AIFF"), {}, CuePointError::invalidWavFile()},
        {"RF64", "RF64" + good.mid(4), {}, CuePointError::invalidWavFile()},
        {"stray bytes after the last chunk", good + "abc", {}, CuePointError::invalidWavFile()},
        {"duplicate identifiers", good, {point(1, 1, "a"), point(1, 2, "b")}, CuePointError::verificationFailed()},
        {"zero id colliding with position", good, {point(2, 1, "a"), point(0, 2, "b")}, CuePointError::verificationFailed()},
        {"label with a zero byte", good, {point(1, 1, QString::fromUtf8("a\0b", 3))}, CuePointError::verificationFailed()},
    };
    for (const auto& c : cases) {
        auto result = WavCueChunks::buildImage(c.image, c.points);
        std::optional<CuePointError> error;
        // A refusal can show up in two ways: buildImage returns the error itself, or it returns an
        // image in which holdsExactly does not find the requested points. Both are reduced to one
        // error for the comparison.
        if (auto* e = std::get_if<CuePointError>(&result))
            error = *e;
        else if (!WavCueChunks::holdsExactly(std::get<QByteArray>(result), c.points))
            error = CuePointError::verificationFailed();
        EXPECT_EQ(error, c.error) << c.why;
    }
    EXPECT_EQ(CuePointError::invalidWavFile().description(), "Not a valid WAV file");
}
