/*
 * Writes known samples through AudioFileWriter and checks the result, mostly by reading it back
 * through AudioFileReader and once by picking the integers out of the file's bytes. The calls
 * follow one order: create, then any number of writes, then commit, and the target path changes
 * only at the commit. The helpers carry the data between plain vectors and PcmBuffer, so
 * expectations can be written as lists of floats. Each test has its own QTemporaryDir, which lets
 * it count directory entries to prove that nothing is left behind.
 */
#include "audio/io/AudioFileReader.h"
#include "audio/io/AudioFileWriter.h"
#include "platform/TemporaryFiles.h"
#include "support/AudioFixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace audio_file_writer_test {
namespace {

// Every sample of the file, one vector per channel, through our reader.
std::vector<std::vector<float>> readAll(const QString& path, AudioFileError* error = nullptr)
{
    // A failed open or read gives an empty outer vector, so callers check the channel count before
    // they index into the result.
    auto reader = AudioFileReader::open(path, error);
    if (!reader)
        return {};
    // PcmBuffer::create refuses a capacity of zero, so a file without frames still asks for room
    // for one.
    auto buffer = PcmBuffer::create(reader->processingFormat(), uint32_t(std::max<int64_t>(reader->length(), 1)));
    if (!reader->read(*buffer, error))
        return {};
    std::vector<std::vector<float>> out;
    // A single read call has to deliver the whole file. The copy goes by frameLength and not by
    // capacity, so a short read shows up as vectors that are too short instead of as stale
    // samples.
    for (int c = 0; c < buffer->channelCount(); ++c)
        out.emplace_back(buffer->floatChannelData(c), buffer->floatChannelData(c) + buffer->frameLength());
    return out;
}

// Capacity and length both come from channel 0, so there must be at least one channel, it must not
// be empty, and the others must have the same length. A longer one would be copied past the end of
// its array.
std::unique_ptr<PcmBuffer> bufferOf(const std::vector<std::vector<float>>& channels, double rate)
{
    auto buffer = PcmBuffer::create(*AudioFormat::standard(rate, int(channels.size())), uint32_t(channels[0].size()));
    for (size_t c = 0; c < channels.size(); ++c)
        std::copy(channels[c].begin(), channels[c].end(), buffer->floatChannelData(int(c)));
    // A new buffer has frame length 0 whatever its capacity; without this call the writer would be
    // given no frames.
    buffer->setFrameLength(uint32_t(channels[0].size()));
    return buffer;
}

struct RoundTrip {
    const char* extension;
    int bitDepth;
    bool isFloat;
    bool bigEndian;
};

class WriterRoundTrip : public testing::TestWithParam<RoundTrip> {};

// The comparison is for exact equality, without a tolerance. That works because the expected
// samples are generated from the same bit depth and number type as the file, so storing them must
// lose nothing.
TEST_P(WriterRoundTrip, ReadsBackExactlyWhatWasWritten)
{
    const RoundTrip p = GetParam();
    QTemporaryDir dir;
    AudioFixtures::Spec spec;
    spec.signal = AudioFixtures::Signal::noise;
    spec.amplitude = 0.99f;
    spec.channels = 2;
    spec.sampleRate = 48000;
    spec.frames = 40000; // more than one internal block
    spec.bitDepth = p.bitDepth;
    spec.isFloat = p.isFloat;
    const auto expected = AudioFixtures::samples(spec);

    const QString path = dir.filePath(QString("out.") + p.extension);
    AudioFileSettings settings = AudioFileSettings::linearPcm(48000, 2, p.bitDepth, p.isFloat);
    settings.isBigEndian = p.bigEndian;
    AudioFileError error;
    {
        auto writer = AudioFileWriter::create(path, settings, &error);
        ASSERT_TRUE(writer) << error.description().toStdString();
        // The buffer holds all 40000 frames. Lowering its length to 15000 limits what the first
        // write takes, and the second buffer supplies frames 15000 to 39999.
        auto buffer = bufferOf(expected, 48000);
        // Written in two appends to show that writes add up.
        buffer->setFrameLength(15000);
        ASSERT_TRUE(writer->write(*buffer, &error));
        auto rest = bufferOf({std::vector<float>(expected[0].begin() + 15000, expected[0].end()),
                              std::vector<float>(expected[1].begin() + 15000, expected[1].end())},
                             48000);
        ASSERT_TRUE(writer->write(*rest, &error));
        EXPECT_FALSE(QFile::exists(path)) << "the file appears only once committed";
        ASSERT_TRUE(writer->commit(&error)) << error.description().toStdString();
    }

    auto reader = AudioFileReader::open(path, &error);
    ASSERT_TRUE(reader) << error.description().toStdString();
    EXPECT_EQ(reader->length(), 40000);
    EXPECT_EQ(reader->fileSettings().formatId, AudioFormatId::linearPcm);
    EXPECT_EQ(reader->fileSettings().bitDepth, p.bitDepth);
    EXPECT_EQ(reader->fileSettings().isFloat, p.isFloat);
    EXPECT_EQ(reader->fileSettings().sampleRate, 48000);
    EXPECT_EQ(reader->fileSettings().channels, 2);
    // An 8-bit sample is a single byte, so byte order means nothing there and is not compared.
    if (p.bitDepth > 8) {
        EXPECT_EQ(reader->fileSettings().isBigEndian, p.bigEndian);
    }
    // For example, 24 bits in two channels make 24 / 8 * 2 = 6 bytes per frame.
    EXPECT_EQ(reader->bytesPerFrame(), p.bitDepth / 8 * 2);
    reader.reset();

    const auto actual = readAll(path);
    ASSERT_EQ(actual.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(actual[c].size(), expected[c].size());
        // ASSERT stops at the first wrong sample; EXPECT could print up to 80000 failures for one
        // bad format.
        for (size_t f = 0; f < expected[c].size(); ++f)
            ASSERT_EQ(actual[c][f], expected[c][f]) << "channel " << c << " frame " << f;
    }
}

// The last two rows cross the usual pairing, with little-endian AIFF and big-endian WAV, to show
// that the byte order follows the settings and not the extension.
INSTANTIATE_TEST_SUITE_P(AllDepthsAndContainers, WriterRoundTrip,
                         testing::Values(RoundTrip{"wav", 8, false, false}, RoundTrip{"wav", 16, false, false},
                                         RoundTrip{"wav", 24, false, false}, RoundTrip{"wav", 32, false, false},
                                         RoundTrip{"wav", 32, true, false}, RoundTrip{"aif", 8, false, true},
                                         RoundTrip{"aif", 16, false, true}, RoundTrip{"aiff", 24, false, true},
                                         RoundTrip{"aiff", 32, false, true}, RoundTrip{"aiff", 32, true, true},
                                         RoundTrip{"aiff", 16, false, false}, RoundTrip{"wav", 24, false, true}),
                         [](const auto& info) {
                             // GoogleTest wants names that are unique and made of letters, digits
                             // and underscores, such as wav_24bit_int_bigEndian. A new row must
                             // differ from the others in at least one of these four parts.
                             return QString("%1_%2bit_%3_%4")
                                 .arg(info.param.extension)
                                 .arg(info.param.bitDepth)
                                 .arg(info.param.isFloat ? "float" : "int")
                                 .arg(info.param.bigEndian ? "bigEndian" : "littleEndian")
                                 .toStdString();
                         });

// The stored integers themselves, read from the WAV data chunk without any audio library.
TEST(AudioFileWriter, StoresTwentyFourBitIntegersAndClipsOvers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.wav");
    {
        auto writer = AudioFileWriter::create(path, AudioFileSettings::linearPcm(44100, 1, 24));
        ASSERT_TRUE(writer);
        // The scale is 2^23 = 8388608, so 0.5 becomes 4194304 and 1 / 8388608 becomes 1. Positive
        // full scale does not fit: 1.0 would be 8388608, one above the largest 24-bit value, and
        // is stored as 8388607, just like 1.5. Minus 1.0 fits exactly, and not-a-number becomes 0.
        auto buffer = bufferOf({{0.5f, -0.5f, 1.5f, -1.5f, 1.0f, -1.0f, 1.0f / 8388608.0f, std::nanf("")}}, 44100);
        ASSERT_TRUE(writer->write(*buffer));
        ASSERT_TRUE(writer->commit());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const qsizetype data = bytes.indexOf("data");
    ASSERT_GT(data, 0);
    std::vector<int32_t> stored;
    // The samples start after the four-byte chunk name and the four-byte size. The loop runs to
    // the end of the file, so it relies on the data chunk being the last one. Eight samples of
    // three bytes make 24, an even count that needs no padding byte.
    for (qsizetype at = data + 8; at + 3 <= bytes.size(); at += 3) {
        // The lowest byte comes first. The casts to uint8_t keep a byte above 127 from spreading
        // its sign over the bytes above it.
        int32_t v = uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8) | (uint8_t(bytes[at + 2]) << 16);
        // Bit 23 is the sign. The bytes 00 00 C0 give 12582912, and taking away 16777216 leaves
        // -4194304, the value stored for -0.5.
        if (v & 0x800000)
            v -= 0x1000000;
        stored.push_back(v);
    }
    EXPECT_EQ(stored, (std::vector<int32_t>{4194304, -4194304, 8388607, -8388608, 8388607, -8388608, 1, 0}));
}

TEST(AudioFileWriter, WritesInt16AndInterleavedBuffers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ints.aiff");
    // The last two arguments choose the layout of the buffers handed to write, here interleaved
    // 16-bit integers, separately from the layout of the file.
    auto writer = AudioFileWriter::create(path, AudioFileSettings::linearPcm(22050, 2, 16), SampleFormat::int16, true);
    ASSERT_TRUE(writer);
    EXPECT_EQ(writer->processingFormat(), *AudioFormat::make(SampleFormat::int16, 22050, 2, true));
    auto buffer = PcmBuffer::create(writer->processingFormat(), 3);
    const int16_t frames[] = {1, -1, 32767, -32768, 100, 200};
    // An interleaved buffer has one array for both channels, so a single copy of six values fills
    // three frames, left before right.
    std::memcpy(buffer->int16ChannelData(0), frames, sizeof frames);
    buffer->setFrameLength(3);
    ASSERT_TRUE(writer->write(*buffer));
    // A float buffer does not fit this writer.
    auto wrong = PcmBuffer::create(*AudioFormat::standard(22050, 2), 3);
    // The buffer still has length 0, so it is refused for its format alone. The refusal does not
    // spoil the writer: the commit below still succeeds with the three frames written before.
    AudioFileError error;
    EXPECT_FALSE(writer->write(*wrong, &error));
    EXPECT_EQ(error.code(), AudioFileError::Code::bufferMismatch);
    ASSERT_TRUE(writer->commit());

    const auto read = readAll(path);
    ASSERT_EQ(read.size(), 2u);
    // Integers come back divided by 32768, so 32767 reads as 1 - 1/32768 while -32768 reads as
    // exactly -1.
    EXPECT_EQ(read[0], (std::vector<float>{1 / 32768.0f, 1.0f - 1 / 32768.0f, 100 / 32768.0f}));
    EXPECT_EQ(read[1], (std::vector<float>{-1 / 32768.0f, -1.0f, 200 / 32768.0f}));
}

TEST(AudioFileWriter, ReplacesAnExistingFileOnlyWhenComplete)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.wav");
    AudioFixtures::Spec original = AudioFixtures::Spec::seconds(0.1);
    ASSERT_TRUE(AudioFixtures::write(path, original));
    {
        auto writer = AudioFileWriter::create(path, AudioFileSettings::linearPcm(44100, 1, 16));
        ASSERT_TRUE(writer);
        // Two channels for a mono writer. The write fails, and the writer is then dropped without
        // a commit, as a caller giving up would do.
        auto wrong = PcmBuffer::create(*AudioFormat::standard(44100, 2), 10);
        wrong->setFrameLength(10);
        EXPECT_FALSE(writer->write(*wrong));
        // Still the original while the writer is open; the work in progress carries the one
        // hidden name that a later scan recognises should the write be killed.
        EXPECT_EQ(AudioFileReader::open(path)->length(), original.frames);
        // Names that begin with a dot count as hidden on Unix, so without QDir::Hidden the list
        // would be empty.
        const QStringList inProgress = QDir(dir.path()).entryList({".cratewright-tmp-*"}, QDir::Files | QDir::Hidden);
        ASSERT_EQ(inProgress.size(), 1);
        EXPECT_TRUE(TemporaryFiles::isTemporaryName(QFile::encodeName(inProgress.first())));
    }
    // Released without a commit: the original stays and nothing of the write is left.
    EXPECT_EQ(AudioFileReader::open(path)->length(), original.frames);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
    {
        auto writer = AudioFileWriter::create(path, AudioFileSettings::linearPcm(44100, 1, 16));
        ASSERT_TRUE(writer);
        // A commit without any write is valid and gives a file of zero frames. It does replace the
        // original, so it is the commit that decides and not whether something was written.
        ASSERT_TRUE(writer->commit());
    }
    EXPECT_EQ(AudioFileReader::open(path)->length(), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
}

// Renaming a finished file onto the link itself would turn the link into a regular file and leave
// the target as it was. The test therefore looks at both ends: the link is still a link, and the
// target has the two new frames.
TEST(AudioFileWriter, ReplacesTheFileALinkPointsToAndKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("real.wav");
    const QString link = dir.filePath("link.wav");
    ASSERT_TRUE(AudioFixtures::write(target, AudioFixtures::Spec::seconds(0.1)));
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(QFile::link(target, link));
    {
        auto writer = AudioFileWriter::create(link, AudioFileSettings::linearPcm(44100, 1, 16));
        ASSERT_TRUE(writer);
        auto buffer = bufferOf({{0.25f, 0.5f}}, 44100);
        ASSERT_TRUE(writer->write(*buffer));
        ASSERT_TRUE(writer->commit());
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(AudioFileReader::open(target)->length(), 2);
    // The mask keeps the owner, group and others bits and drops Qt's separate bits for the current
    // user, which would otherwise break the comparison.
    EXPECT_EQ(QFile::permissions(target) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

TEST(AudioFileWriter, RefusesWhatItCannotWrite)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        AudioFileSettings settings;
        AudioFileError::Code code;
    };
    // Starts from settings that are accepted elsewhere and changes only the format, so that
    // nothing else can be the reason for the refusal.
    AudioFileSettings compressed = AudioFileSettings::linearPcm(44100, 1, 16);
    compressed.formatId = AudioFormatId::flac;
    // Each row has one thing wrong with it. The file type is taken from the extension, so a name
    // without one is refused like an unknown one, and a valid request still fails when its folder
    // does not exist.
    const Case cases[] = {
        {"x.mp3", AudioFileSettings::linearPcm(44100, 1, 16), AudioFileError::Code::unsupportedFileType},
        {"x", AudioFileSettings::linearPcm(44100, 1, 16), AudioFileError::Code::unsupportedFileType},
        {"x.wav", compressed, AudioFileError::Code::invalidSettings},
        {"x.wav", AudioFileSettings::linearPcm(44100, 1, 12), AudioFileError::Code::invalidSettings},
        {"x.wav", AudioFileSettings::linearPcm(44100, 0, 16), AudioFileError::Code::invalidSettings},
        {"x.wav", AudioFileSettings::linearPcm(0, 1, 16), AudioFileError::Code::invalidSettings},
        {"missing-folder/x.wav", AudioFileSettings::linearPcm(44100, 1, 16), AudioFileError::Code::createFailed},
    };
    for (const Case& c : cases) {
        AudioFileError error;
        EXPECT_FALSE(AudioFileWriter::create(dir.filePath(c.name), c.settings, &error)) << c.name;
        EXPECT_EQ(error.code(), c.code) << c.name;
        EXPECT_FALSE(error.description().isEmpty());
    }
    // The listing includes hidden files, so a refused create must not leave a temporary file
    // either.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace

} // namespace audio_file_writer_test
