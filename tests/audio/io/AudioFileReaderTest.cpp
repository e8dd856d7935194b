/*
 * Opens audio files of the supported kinds and checks the reported settings, the decoded samples,
 * seeking, error reporting and use from several threads. Good files are generated from a Spec,
 * which can also produce the samples a lossless decode must return. Most tests then open a reader
 * and drain it through readAll, which calls read until it delivers no frames or fails. Bad files
 * are built from hand-written headers, plain text or valid files cut short, and the expected
 * outcome is either a refusal at open, a shorter length, or an error from a later read.
 */
#include "audio/io/AudioFileReader.h"
#include "support/AudioFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace audio_file_reader_test {
namespace {

using Spec = AudioFixtures::Spec;

// The outcome of draining a reader. When ok is false, channels still holds the frames delivered
// before the failure, and error says what went wrong.
struct ReadAll {
    std::vector<std::vector<float>> channels;
    bool ok = false;
    AudioFileError error;
};

// Reads from the reader's current position to the end, `chunk` frames at a time, and joins the
// pieces per channel. The end is a successful read of zero frames, so a short block alone doesn't
// stop the loop. The reader is left at the end, and a caller that wants to read again must set the
// position first.
ReadAll readAll(AudioFileReader& reader, uint32_t chunk)
{
    ReadAll out;
    out.channels.resize(size_t(reader.processingFormat().channelCount()));
    auto buffer = PcmBuffer::create(reader.processingFormat(), chunk);
    while (true) {
        if (!reader.read(*buffer, &out.error))
            return out;
        if (buffer->frameLength() == 0)
            break;
        for (int c = 0; c < buffer->channelCount(); ++c)
            out.channels[size_t(c)].insert(out.channels[size_t(c)].end(), buffer->floatChannelData(c),
                                           buffer->floatChannelData(c) + buffer->frameLength());
    }
    out.ok = true;
    return out;
}

// Searches from `from` up to but not including `to`, cut off at the end of the samples. Among
// equally loud frames the first wins, because only a strictly louder one replaces it. This gives
// the start of a click whose frames share one level.
int loudestFrame(const std::vector<float>& samples, size_t from, size_t to)
{
    size_t best = from;
    for (size_t i = from; i < std::min(to, samples.size()); ++i)
        if (std::fabs(samples[i]) > std::fabs(samples[best]))
            best = i;
    return int(best);
}

// One row of the format table: what to write, and what the reader must then report. `lossless`
// decides whether the samples are compared exactly or only by where the clicks fall.
struct Format {
    const char* name;
    const char* extension;
    int bitDepth;
    bool isFloat;
    AudioFixtures::Codec codec;
    AudioFormatId formatId;
    bool lossless;
};

class ReaderFormats : public testing::TestWithParam<Format> {};

// Every input format: its settings, its length, and its audio (sample-exact where lossless,
// in time and level where lossy; a lossy decoder that kept the encoder's priming would put the
// clicks late).
TEST_P(ReaderFormats, ReportsFormatAndDecodesTheAudio)
{
    const Format p = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QString("in.") + p.extension);
    Spec spec = Spec::seconds(1.0, 48000, 2);
    spec.signal = AudioFixtures::Signal::click;
    // One click falls on each side of frame 20000, where the lossy check below splits its search.
    // Each half then has a single loudest place to find.
    spec.clickPositions = {9000, 30001};
    spec.clickLength = 8;
    spec.amplitude = 0.8f;
    spec.bitDepth = p.bitDepth;
    spec.isFloat = p.isFloat;
    spec.codec = p.codec;
    if (!p.lossless)
        spec.isFloat = true;
    QString why;
    ASSERT_TRUE(AudioFixtures::write(path, spec, &why)) << why.toStdString();

    AudioFileError error;
    auto reader = AudioFileReader::open(path, &error);
    ASSERT_TRUE(reader) << error.description().toStdString();
    // The reader hands out the standard format at the file's own rate and channel count, however
    // the samples are stored. The stored form is seen only in fileSettings().
    EXPECT_EQ(reader->processingFormat(), *AudioFormat::standard(48000, 2));
    EXPECT_EQ(reader->length(), 48000);
    const AudioFileSettings& settings = reader->fileSettings();
    EXPECT_EQ(settings.formatId, p.formatId);
    EXPECT_EQ(settings.sampleRate, 48000);
    EXPECT_EQ(settings.channels, 2);
    // Only linear PCM has a fixed frame size: 24-bit stereo gives 24 / 8 * 2 = 6 bytes. Compressed
    // formats report no bit depth and 0 bytes per frame, and that includes the lossless ones, FLAC
    // and Apple Lossless.
    if (p.formatId == AudioFormatId::linearPcm) {
        EXPECT_EQ(settings.bitDepth, p.bitDepth);
        EXPECT_EQ(settings.isFloat, p.isFloat);
        EXPECT_EQ(reader->bytesPerFrame(), p.bitDepth / 8 * 2);
    } else {
        EXPECT_FALSE(settings.bitDepth.has_value());
        EXPECT_EQ(reader->bytesPerFrame(), 0);
    }

    const ReadAll read = readAll(*reader, 4096);
    ASSERT_TRUE(read.ok) << read.error.description().toStdString();
    // The decoded length must match the announced one even for lossy formats, so padding added by
    // an encoder must not show up as extra frames.
    ASSERT_EQ(read.channels[0].size(), 48000u);
    const auto expected = AudioFixtures::samples(spec);
    if (p.lossless) {
        EXPECT_EQ(read.channels, expected);
    } else {
        for (int c = 0; c < 2; ++c) {
            // A lossy codec changes the sample values, so only the position is checked, within 2
            // frames of the original click.
            EXPECT_NEAR(loudestFrame(read.channels[size_t(c)], 0, 20000), 9000, 2) << c;
            EXPECT_NEAR(loudestFrame(read.channels[size_t(c)], 20000, 48000), 30001, 2) << c;
        }
    }
}

// "WAV" and "Flac" are spelled that way to check that the case of an extension doesn't matter. The
// first field becomes the test's name, so it has to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    AllInputFormats, ReaderFormats,
    testing::Values(Format{"wav8", "wav", 8, false, {}, AudioFormatId::linearPcm, true},
                    Format{"wav16", "wav", 16, false, {}, AudioFormatId::linearPcm, true},
                    Format{"wav24", "WAV", 24, false, {}, AudioFormatId::linearPcm, true},
                    Format{"wav32", "wav", 32, false, {}, AudioFormatId::linearPcm, true},
                    Format{"wavFloat", "wav", 32, true, {}, AudioFormatId::linearPcm, true},
                    Format{"aif16", "aif", 16, false, {}, AudioFormatId::linearPcm, true},
                    Format{"aiff24", "aiff", 24, false, {}, AudioFormatId::linearPcm, true},
                    Format{"aiffFloat", "aiff", 32, true, {}, AudioFormatId::linearPcm, true},
                    Format{"flac16", "flac", 16, false, {}, AudioFormatId::flac, true},
                    Format{"flac24", "Flac", 24, false, {}, AudioFormatId::flac, true},
                    Format{"ogg", "ogg", 16, false, {}, AudioFormatId::vorbis, false},
                    Format{"mp3", "mp3", 16, false, {}, AudioFormatId::mpegLayer3, false},
                    Format{"m4aAac", "m4a", 16, false, AudioFixtures::Codec::aac, AudioFormatId::mpeg4Aac, false},
                    Format{"m4aAlac16", "m4a", 16, false, AudioFixtures::Codec::alac, AudioFormatId::appleLossless, true},
                    Format{"m4aAlac24", "m4a", 24, false, AudioFixtures::Codec::alac, AudioFormatId::appleLossless,
                           true}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameter is a file extension, which also serves as the name of the test.
class ReaderPositions : public testing::TestWithParam<const char*> {};

// Positioned and partial reads, forwards and backwards, give the same frames as one whole read.
TEST_P(ReaderPositions, ReadFromAnyPosition)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString("in.") + GetParam());
    Spec spec = Spec::seconds(0.5, 44100, 2);
    // Noise differs from frame to frame, so a seek that lands one frame off shows up as a
    // mismatch. In silence or a steady signal it could pass unnoticed.
    spec.signal = AudioFixtures::Signal::noise;
    spec.codec = AudioFixtures::Codec::alac;
    ASSERT_TRUE(AudioFixtures::write(path, spec));
    auto reader = AudioFileReader::open(path);
    ASSERT_TRUE(reader);
    const int64_t length = reader->length();
    // The reference is read by the same reader from its starting position. For lossy formats there
    // are no exact source samples to compare with, so reads after a seek are held against this one
    // instead.
    const auto whole = readAll(*reader, uint32_t(length));
    ASSERT_TRUE(whole.ok);
    EXPECT_EQ(reader->framePosition(), length);

    auto buffer = PcmBuffer::create(reader->processingFormat(), 1000);
    // The order mixes directions: the reader stands at the end after the whole read, goes back to
    // 12345 and 100, jumps close to the end, returns to 0 and goes forward again. State left over
    // from one position would spoil the next read.
    for (int64_t at : {int64_t(12345), int64_t(100), length - 300, int64_t(0), int64_t(20000)}) {
        reader->setFramePosition(at);
        AudioFileError error;
        // An odd count: the vectorised stereo split leaves a tail of frames.
        ASSERT_TRUE(reader->read(*buffer, 703, &error)) << at << ": " << error.description().toStdString();
        // Starting 300 frames before the end, only 300 of the 703 frames asked for exist. The read
        // still succeeds and reports the shorter count in frameLength().
        const uint32_t expected = uint32_t(std::min<int64_t>(703, length - at));
        ASSERT_EQ(buffer->frameLength(), expected) << at;
        // The position moves by the frames delivered, not by the frames asked for.
        EXPECT_EQ(reader->framePosition(), at + expected);
        for (int c = 0; c < 2; ++c)
            for (uint32_t f = 0; f < expected; ++f)
                ASSERT_EQ(buffer->floatChannelData(c)[f], whole.channels[size_t(c)][size_t(at) + f]) << at << " " << f;
    }
    // At the end a read succeeds with no frames; positions beyond either end are clamped.
    reader->setFramePosition(length + 50);
    EXPECT_EQ(reader->framePosition(), length);
    ASSERT_TRUE(reader->read(*buffer));
    EXPECT_EQ(buffer->frameLength(), 0u);
    reader->setFramePosition(-5);
    EXPECT_EQ(reader->framePosition(), 0);
}

INSTANTIATE_TEST_SUITE_P(SeekableFormats, ReaderPositions, testing::Values("wav", "aiff", "flac", "ogg", "mp3", "m4a"),
                         [](const auto& info) { return std::string(info.param); });

TEST(AudioFileReader, RefusesABufferOfAnotherFormat)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("mono.wav");
    ASSERT_TRUE(AudioFixtures::write(path, Spec::seconds(0.1)));
    auto reader = AudioFileReader::open(path);
    ASSERT_TRUE(reader);
    // Each format differs from the mono 44100 Hz processing format in one way: channel count,
    // sample type, then rate. A check that left out one of them would let its row through.
    for (const auto& format : {*AudioFormat::standard(44100, 2), *AudioFormat::make(SampleFormat::int16, 44100, 1),
                               *AudioFormat::standard(22050, 1)}) {
        auto buffer = PcmBuffer::create(format, 100);
        AudioFileError error;
        EXPECT_FALSE(reader->read(*buffer, &error));
        EXPECT_EQ(error.code(), AudioFileError::Code::bufferMismatch);
    }
    // A refused read must not use up any frames, so the caller can try again with a fitting
    // buffer.
    EXPECT_EQ(reader->framePosition(), 0);
}

// A canonical 16-bit mono WAV header for `frames` frames, with the sizes as given.
QByteArray wavHeader(uint32_t riffSize, uint32_t dataSize, uint16_t channels = 1, uint32_t fmtSize = 16)
{
    // The header comes to 44 bytes, with samples expected to follow it directly. Nothing compares
    // the sizes with the real data, so callers can state false ones. The numbers are copied in the
    // machine's byte order, which has to be little-endian to match WAV.
    QByteArray h;
    auto u32 = [&h](uint32_t v) { h.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&h](uint16_t v) { h.append(reinterpret_cast<const char*>(&v), 2); };
    h.append("RIFF");
    u32(riffSize);
    h.append("WAVEfmt ");
    u32(fmtSize);
    u16(1);
    u16(channels);
    u32(44100);
    u32(44100 * 2 * channels);
    u16(uint16_t(2 * channels));
    u16(16);
    h.append("data");
    u32(dataSize);
    return h;
}

// Returns a null array if the file can't be opened.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Bad input never crashes, hangs or reads outside the file: it is refused with a clear
// description, or (a header that overstates its data) read for the audio that is there.
TEST(AudioFileReader, BadInput)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.wav");
    ASSERT_TRUE(AudioFixtures::write(good, Spec::seconds(0.1)));
    const QString goodM4a = dir.filePath("good.m4a");
    ASSERT_TRUE(AudioFixtures::write(goodM4a, Spec::seconds(0.5)));
    // These valid files supply the bytes for the truncated cases, and for the cases where only the
    // name is wrong.
    const QByteArray wav = fileBytes(good);
    const QByteArray m4a = fileBytes(goodM4a);
    const QByteArray samples(200, '\x10'); // 100 frames
    // A folder with an audio extension passes a check of name and existence, so it has to be
    // refused for what it is.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.wav"));
    // Opening a pipe would wait for a writer forever.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("pipe.wav")).constData(), 0600), 0);

    // Null and empty arrays mean different things here. QByteArray() is null and nothing is
    // written, as for a missing file, while QByteArray("") is empty but not null and creates a
    // file of zero bytes.
    struct Case {
        const char* name;
        QByteArray bytes; // not written when null
        AudioFileError::Code code;
        const char* inDescription;
    };
    // missing.xyz must be reported as not found, so existence is checked before the extension. The
    // unsupported names hold valid WAV bytes, which shows that the name alone decides there. In
    // truncated.aiff the literal is split after \x40 because the A of AIFF would otherwise be read
    // as another hex digit, and the length 16 is given because the text contains zero bytes. The
    // RIFF size 36 + 200 is the 44-byte header less its first 8 bytes, plus the samples.
    const Case refused[] = {
        {"missing.wav", QByteArray(), AudioFileError::Code::fileNotFound, "does not exist"},
        {"missing.xyz", QByteArray(), AudioFileError::Code::fileNotFound, "does not exist"},
        {"empty.wav", QByteArray(""), AudioFileError::Code::emptyFile, "is empty"},
        {"empty.m4a", QByteArray(""), AudioFileError::Code::emptyFile, "is empty"},
        {"sound.txt", wav, AudioFileError::Code::unsupportedFileType, "not a supported audio file type"},
        {"sound", wav, AudioFileError::Code::unsupportedFileType, "not a supported audio file type"},
        {"tone.raw", wav, AudioFileError::Code::unsupportedFileType, "not a supported audio file type"},
        {"folder.wav", QByteArray(), AudioFileError::Code::invalidFile, "not a readable audio file"},
        {"pipe.wav", QByteArray(), AudioFileError::Code::invalidFile, "not a readable audio file"},
        {"truncated.wav", wav.left(20), AudioFileError::Code::invalidFile, "not a readable audio file"},
        {"truncated.aiff", QByteArray("FORM\0\0\0\x40" "AIFFCOMM", 16), AudioFileError::Code::invalidFile, "not a readable"},
        {"text.wav", QByteArray("just some notes, not audio\n").repeated(20), AudioFileError::Code::invalidFile, "not a readable"},
        {"text.mp3", QByteArray("just some notes, not audio\n").repeated(20), AudioFileError::Code::invalidFile, "not a readable"},
        {"text.flac", QByteArray("fLaC and then nothing sensible").repeated(4), AudioFileError::Code::invalidFile, "not a readable"},
        {"text.ogg", QByteArray("OggS").append(QByteArray(60, '\xff')), AudioFileError::Code::invalidFile, "not a readable"},
        {"text.m4a", QByteArray("just some notes, not audio\n").repeated(20), AudioFileError::Code::invalidFile, "not a readable"},
        {"playlist.m4a", QByteArray("#EXTM3U\n#EXTINF:1,\nfile:///etc/passwd\n"), AudioFileError::Code::invalidFile, "not a readable"},
        {"truncated.m4a", m4a.left(40), AudioFileError::Code::invalidFile, "not a readable"},
        {"nochannels.wav", wavHeader(36 + 200, 200, 0) + samples, AudioFileError::Code::invalidFile, "not a readable"},
        {"hugefmt.wav", wavHeader(36 + 200, 200, 1, 0xFFFFFFF0u) + samples, AudioFileError::Code::invalidFile, "not a readable"},
    };
    for (const Case& c : refused) {
        const QString path = dir.filePath(c.name);
        if (!c.bytes.isNull()) {
            ASSERT_TRUE(AudioFixtures::writeBytes(path, c.bytes));
        }
        AudioFileError error;
        EXPECT_FALSE(AudioFileReader::open(path, &error)) << c.name;
        EXPECT_EQ(error.code(), c.code) << c.name;
        EXPECT_TRUE(error.description().contains(c.inDescription)) << c.name << ": " << error.description().toStdString();
        // The message must name the file, so that it makes sense when shown without further
        // context.
        EXPECT_TRUE(error.description().contains(QFileInfo(path).fileName())) << c.name;
    }

    // Headers that claim more audio than the file holds: the frames that exist are read, and
    // where the length cannot be known beforehand the read past them fails cleanly.
    const QString goodFlac = dir.filePath("good.flac");
    ASSERT_TRUE(AudioFixtures::write(goodFlac, Spec::seconds(1.0)));
    const QByteArray flac = fileBytes(goodFlac);
    const QByteArray shortWav = wav.left(wav.size() / 2);
    // `length` is what the reader must announce on opening, and `readable` is how many frames it
    // then delivers. In longdata.wav the header claims 1000000 bytes but 200 follow, so at 2 bytes
    // a frame both are 100. For cut.wav the 44 header bytes are taken off the shortened size and
    // the rest is halved. The cut FLAC file still announces 44100 frames, and -1 marks that the
    // number readable isn't known in advance.
    const struct {
        const char* name;
        QByteArray bytes;
        int64_t length;
        int64_t readable; // frames read before the reads stop
        bool readFails;
    } lying[] = {
        {"longdata.wav", wavHeader(36 + 200, 1000000) + samples, 100, 100, false},
        {"longriff.wav", wavHeader(0xFFFFFFFFu, 200) + samples, 100, 100, false},
        {"cut.wav", shortWav, (shortWav.size() - 44) / 2, (shortWav.size() - 44) / 2, false},
        {"cut.flac", flac.left(flac.size() / 2), 44100, -1, true},
    };
    for (const auto& c : lying) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(AudioFixtures::writeBytes(path, c.bytes));
        AudioFileError error;
        auto reader = AudioFileReader::open(path, &error);
        ASSERT_TRUE(reader) << c.name << ": " << error.description().toStdString();
        EXPECT_EQ(reader->length(), c.length) << c.name;
        const ReadAll read = readAll(*reader, 4096);
        // A shortened WAV ends like any other file, with a read of zero frames. The shortened FLAC
        // must end in an error instead, so the caller can tell that audio is missing.
        EXPECT_EQ(read.ok, !c.readFails) << c.name;
        if (c.readable >= 0) {
            EXPECT_EQ(int64_t(read.channels[0].size()), c.readable) << c.name;
        } else {
            // With no exact count to expect, it is enough that fewer frames arrived than were
            // announced.
            EXPECT_LT(int64_t(read.channels[0].size()), c.length) << c.name;
        }
        if (c.readFails) {
            EXPECT_EQ(read.error.code(), AudioFileError::Code::readFailed) << c.name;
            EXPECT_TRUE(read.error.description().contains("cut.flac")) << read.error.description().toStdString();
        }
    }
}

// One reader per thread, several threads at once, the same and different files.
TEST(AudioFileReader, ReadersOnSeveralThreadsAtOnce)
{
    QTemporaryDir dir;
    QStringList paths;
    for (const char* ext : {"wav", "flac", "m4a", "mp3"}) {
        paths << dir.filePath(QString("in.") + ext);
        Spec spec = Spec::seconds(1.0, 44100, 2);
        spec.signal = AudioFixtures::Signal::noise;
        spec.codec = AudioFixtures::Codec::alac;
        ASSERT_TRUE(AudioFixtures::write(paths.back(), spec));
    }
    // Decoded on this thread before the others start, so each later result is compared with one
    // made without any concurrency.
    std::vector<std::vector<std::vector<float>>> reference;
    for (const QString& path : paths)
        reference.push_back(readAll(*AudioFileReader::open(path), 44100).channels);

    // Each thread counts in its own element, so no lock is needed, and the counts are read only
    // after all threads have been joined.
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                // With four files, threads 0 and 4 go through the same ones in the same order,
                // while threads 0 to 3 start on different ones. In round 1, thread 3 moves to (3 +
                // 1) % 4 = 0.
                const int which = (t + round) % int(paths.size());
                auto reader = AudioFileReader::open(paths[which]);
                // The block size runs from 1000 to 1259 frames depending on the thread, so threads
                // on the same file split it at different places. The joined result must still
                // equal the reference, which was read in blocks of 44100. A reader that fails to
                // open counts as a mismatch too.
                if (!reader || readAll(*reader, 1000 + 37 * uint32_t(t)).channels != reference[size_t(which)])
                    ++mismatches[size_t(t)];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

} // namespace

} // namespace audio_file_reader_test
