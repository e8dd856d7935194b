/*
 * Converts generated audio files on disk and reads the results back to check format, length,
 * samples, cue points and what is left in the folder. A test writes its source into the fixture's
 * temporary folder, passes it to the converter with a target, a flag that allows truncation and a
 * quality, then opens the output with the file reader. Failed conversions are checked too, both
 * for the reason they report and for what they leave at the destination.
 */
#include "audio/convert/AudioConverter.h"

#include "audio/cue/CuePointFile.h"
#include "audio/cue/WavCueChunks.h"
#include "audio/io/AudioFileReader.h"
#include "model/rules/ConversionTarget.h"
#include "support/AudioFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// What the reader finds in a finished file. Zero frames is also what a file that cannot be opened
// gives.
struct Written {
    AudioFileSettings settings;
    int64_t frames = 0;
};

Written inspect(const QString& path)
{
    auto reader = AudioFileReader::open(path);
    // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is recorded
    // here and the null reader is handled separately below.
    EXPECT_TRUE(reader) << qPrintable(path);
    if (!reader)
        return {};
    return {reader->fileSettings(), reader->length()};
}

class AudioConverterTest : public testing::Test {
protected:
    // Googletest builds a new fixture for each test, so no files carry over, and the folder is
    // removed with the fixture.
    QTemporaryDir dir;
    AudioConverter converter;

    // Writes a file with the fixture's default signal. The path comes back even when writing
    // failed, which is recorded as a test failure.
    QString source(const QString& name, double seconds, double rate, int channels, int bits = 16)
    {
        AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(seconds, rate, channels);
        spec.bitDepth = bits;
        const QString path = dir.filePath(name);
        EXPECT_TRUE(AudioFixtures::write(path, spec));
        return path;
    }

    // Hidden files are included so that a leftover temporary with a leading dot would show. QDir
    // sorts by name by default, which comparisons with a fixed list rely on.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

} // namespace

TEST_F(AudioConverterTest, ConvertsEveryTargetFromSeveralSources)
{
    // All three last half a second, so the expected length depends on the target's rate alone.
    const QString sources[] = {
        source("st48.wav", 0.5, 48000, 2, 24),
        source("mo44.aiff", 0.5, 44100, 1, 16),
        source("st96.flac", 0.5, 96000, 2, 16),
    };
    // Every distinct output format of the collection types.
    const ConversionTarget targets[] = {
        {48000, 16, 2, 32.0, false}, {48000, 32, 2, 174.0, true}, {44100, 16, 1, 11.0, false},
        {48000, 16, 1, std::nullopt, false}, {44100, 16, 2, std::nullopt, false},
        {48000, 24, 2, std::nullopt, false},
    };
    for (const ConversionTarget& target : targets) {
        for (const QString& src : sources) {
            for (ConversionQuality quality : allConversionQualities()) {
                // The same name is used on each pass, so every conversion after the first replaces
                // an existing file.
                const QString out = dir.filePath("out.wav");
                ConversionFailure failure = ConversionError::conversionFailed();
                // On success the destination path is returned, not just a flag.
                ASSERT_EQ(converter.convert(src, out, target, false, quality, &failure), out)
                    << qPrintable(describe(failure));
                const Written w = inspect(out);
                const QString what = QString("%1 Hz %2 bit %3 ch from %4")
                                         .arg(target.sampleRate).arg(target.bitDepth)
                                         .arg(target.channels).arg(QFileInfo(src).fileName());
                EXPECT_EQ(w.settings.sampleRate, target.sampleRate) << qPrintable(what);
                EXPECT_EQ(w.settings.channels, target.channels) << qPrintable(what);
                EXPECT_EQ(w.settings.isFloat, target.isFloat) << qPrintable(what);
                EXPECT_EQ(w.settings.bitDepth, target.isFloat ? 32 : target.bitDepth) << qPrintable(what);
                // One frame of leeway for rounding in the rate change: at 44100 Hz, 22049 to 22051
                // frames pass.
                EXPECT_NEAR(double(w.frames), target.sampleRate * 0.5, 1) << qPrintable(what);
            }
        }
    }
    EXPECT_EQ(entries().size(), 4); // the three sources and out.wav: no temporary left over
}

TEST_F(AudioConverterTest, TooLongIsRefusedOrTruncated)
{
    // The fourth value is the longest duration in seconds, here 11; std::nullopt in its place
    // means no limit.
    const ConversionTarget squid{44100, 16, 1, 11.0, false};
    const QString src = source("long.wav", 40.27, 44100, 2);
    const QString out = dir.filePath("squid.wav");
    ConversionFailure failure = ConversionError::conversionFailed();
    EXPECT_FALSE(converter.convert(src, out, squid, false, ConversionQuality::fast, &failure));
    // The source's 40.27 s is rounded to one decimal, while the whole limit is shown without one.
    EXPECT_EQ(describe(failure), "Sample is too long (40.3s, max 11s)");
    EXPECT_FALSE(QFile::exists(out));

    // The same source and target, now with truncation allowed: the result has to be exactly 485100
    // frames, with no leeway.
    ASSERT_TRUE(converter.convert(src, out, squid, true, ConversionQuality::fast));
    const Written w = inspect(out);
    EXPECT_EQ(w.frames, 44100 * 11);
    EXPECT_EQ(w.settings.sampleRate, 44100);
    EXPECT_EQ(w.settings.bitDepth, 16);
    EXPECT_EQ(w.settings.channels, 1);

    // Exactly as long as the limit passes whole, also through a rate change.
    const QString exact = source("exact.wav", 11.0, 48000, 1);
    // 528000 frames at 48000 Hz become 485100 at 44100 Hz. Truncation is off, so a length check
    // that counted even slightly over 11 s would refuse this file.
    ASSERT_TRUE(converter.convert(exact, out, squid, false, ConversionQuality::highQuality));
    EXPECT_EQ(inspect(out).frames, 44100 * 11);
}

TEST_F(AudioConverterTest, FailureLeavesExistingDestinationAlone)
{
    const QString out = dir.filePath("keep.wav");
    AudioFixtures::writeBytes(out, "previous contents");
    const ConversionTarget target{44100, 16, 2, std::nullopt, false};
    ConversionFailure failure = ConversionError::conversionFailed();

    EXPECT_FALSE(converter.convert(dir.filePath("missing.wav"), out, target, false,
                                   ConversionQuality::fast, &failure));
    // The variable started out as a ConversionError, so this holds only if convert replaced it
    // with the reader's error.
    EXPECT_TRUE(std::holds_alternative<AudioFileError>(failure));

    const QString garbage = dir.filePath("garbage.wav");
    // The file exists but has no RIFF header, so this fails at a later point than the missing file
    // does.
    AudioFixtures::writeBytes(garbage, QByteArray(1000, 'x'));
    EXPECT_FALSE(converter.convert(garbage, out, target, false, ConversionQuality::fast, &failure));

    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("previous contents"));
    // Neither failure may leave a temporary behind.
    EXPECT_EQ(entries(), (QStringList{"garbage.wav", "keep.wav"}));
}

TEST_F(AudioConverterTest, MonoSourceFillsBothStereoChannels)
{
    const QString src = source("mono.wav", 0.2, 44100, 1);
    const QString out = dir.filePath("stereo.wav");
    ASSERT_TRUE(converter.convert(src, out, {44100, 16, 2, std::nullopt, false}, false,
                                  ConversionQuality::fast));
    auto reader = AudioFileReader::open(out);
    auto buffer = PcmBuffer::create(reader->processingFormat(), uint32_t(reader->length()));
    ASSERT_TRUE(reader->read(*buffer));
    float peak = 0;
    for (uint32_t i = 0; i < buffer->frameLength(); ++i) {
        // Exact equality is right here, as both channels come from the same mono sample.
        EXPECT_EQ(buffer->floatChannelData(0)[i], buffer->floatChannelData(1)[i]);
        peak = std::max(peak, std::fabs(buffer->floatChannelData(0)[i]));
    }
    // Without this, two silent channels would pass the comparison above.
    EXPECT_GT(peak, 0.4f);
}

TEST_F(AudioConverterTest, TargetFormatOfTheSourceKeepsEverySampleUpToTheLimit)
{
    struct Case {
        double rate;
        int channels;
        int bits;
        ConversionTarget target;
    };
    // Rate, depth and channels match the source in both cases. The first is cut to 0.25 s of its
    // 0.5 s; the second has no limit and stays whole.
    const Case cases[] = {
        {44100, 1, 16, {44100, 16, 1, 0.25, false}},
        {48000, 2, 24, {48000, 24, 2, std::nullopt, false}},
    };
    for (const Case& c : cases) {
        AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(0.5, c.rate, c.channels);
        // Noise at full scale shows up any change of gain, clipping or shift by a frame that a
        // quiet or regular signal might hide.
        spec.signal = AudioFixtures::Signal::noise;
        spec.amplitude = 1.0f; // full scale both ways
        spec.bitDepth = c.bits;
        const QString src = dir.filePath(QString("same%1.wav").arg(c.bits));
        ASSERT_TRUE(AudioFixtures::write(src, spec));
        const QString out = dir.filePath("out.wav");
        ASSERT_TRUE(converter.convert(src, out, c.target, true, ConversionQuality::highQuality));

        auto reader = AudioFileReader::open(out);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->fileSettings().bitDepth, c.bits);
        // For the first case 44100 * 0.25 gives 11025 frames; without a limit it is the source's
        // own count.
        const int64_t frames = c.target.maxDuration ? int64_t(c.rate * *c.target.maxDuration) : spec.frames;
        ASSERT_EQ(reader->length(), frames);
        auto buffer = PcmBuffer::create(reader->processingFormat(), uint32_t(frames));
        ASSERT_TRUE(reader->read(*buffer));
        // Generated again from the same spec, so it can be longer than the output; only the first
        // `frames` samples of each channel are compared.
        const auto expected = AudioFixtures::samples(spec);
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ(std::vector<float>(buffer->floatChannelData(ch), buffer->floatChannelData(ch) + frames),
                      std::vector<float>(expected[size_t(ch)].begin(), expected[size_t(ch)].begin() + frames))
                << c.bits << " bit, channel " << ch;
    }
}

TEST_F(AudioConverterTest, ConverterUsedBeforeGivesWhatAFreshOneGives)
{
    // Differs from the second source in signal, length and bit depth but shares its rate, so
    // anything the converter keeps from one run to the next would show in the second output.
    const QString first = source("first.wav", 0.3, 48000, 2, 24);
    AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(0.4, 48000, 2);
    spec.signal = AudioFixtures::Signal::noise;
    const QString second = dir.filePath("second.wav");
    ASSERT_TRUE(AudioFixtures::write(second, spec));
    const ConversionTarget target{44100, 16, 2, std::nullopt, false};
    auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (ConversionQuality quality : allConversionQualities()) {
        ASSERT_TRUE(converter.convert(first, dir.filePath("a.wav"), target, false, quality));
        ASSERT_TRUE(converter.convert(second, dir.filePath("b.wav"), target, false, quality));
        AudioConverter fresh;
        ASSERT_TRUE(fresh.convert(second, dir.filePath("c.wav"), target, false, quality));
        // Whole files are compared, headers included, so the output may not hold anything that
        // varies between runs, such as a time or unseeded dither.
        EXPECT_EQ(bytes(dir.filePath("b.wav")), bytes(dir.filePath("c.wav"))) << qPrintable(toString(quality));
    }
}

TEST_F(AudioConverterTest, CuePointsAndLabelsFollowTheAudio)
{
    auto cue = [](quint32 id, quint32 offset, std::optional<QString> label = std::nullopt) {
        return CuePoint{id, offset, std::move(label), std::nullopt, std::nullopt};
    };
    // Two markers on one frame, one without a label, one on the last frame.
    const QList<CuePoint> at44k = {cue(1, 0, "Start"), cue(2, 11025, "Kick"), cue(3, 11025, "Snare"),
                              cue(4, 22050), cue(5, 44099, QString::fromUtf8("Énd"))};
    // The same markers scaled by 48000 / 44100: 11025 becomes 12000, and 44099 becomes 47998.9,
    // which has to round to 47999, the last frame. Cutting off the fraction would give 47998.
    const QList<CuePoint> at48k = {cue(1, 0, "Start"), cue(2, 12000, "Kick"), cue(3, 12000, "Snare"),
                              cue(4, 24000), cue(5, 47999, QString::fromUtf8("Énd"))};
    struct Case {
        const char* name;
        double rate;
        int bits;
        int channels;
        double seconds;
        QList<CuePoint> cues;
        ConversionTarget target;
        QList<CuePoint> expected;
    };
    // Cues at or after the end of a truncated output are dropped. With the rate change, 44100 maps
    // to 48000, which is already one past the last frame, while 44099 maps to 47999 and stays. As
    // stored, 0.25 s is 11025 frames, so 11024 is the last position kept.
    const Case cases[] = {
        {"rate up", 44100, 16, 2, 1.0, at44k, {48000, 32, 2, 174.0, true}, at48k},
        {"rate down", 48000, 24, 2, 1.0, at48k, {44100, 16, 1, 11.0, false},
         {cue(1, 0, "Start"), cue(2, 11025, "Kick"), cue(3, 11025, "Snare"), cue(4, 22050),
          cue(5, 44099, QString::fromUtf8("Énd"))}},
        {"bit depth only", 44100, 24, 2, 1.0, at44k, {44100, 16, 2, std::nullopt, false}, at44k},
        {"channels only", 48000, 16, 2, 1.0, at48k, {48000, 16, 1, std::nullopt, false}, at48k},
        {"truncated with a rate change", 44100, 16, 1, 2.0,
         {cue(1, 22050, "in"), cue(2, 44099, "last"), cue(3, 44100, "at the end"), cue(4, 80000, "past")},
         {48000, 16, 2, 1.0, false}, {cue(1, 24000, "in"), cue(2, 47999, "last")}},
        {"truncated as stored", 44100, 16, 2, 1.0,
         {cue(1, 11024, "in"), cue(2, 11025, "at the end"), cue(3, 30000)},
         {44100, 16, 2, 0.25, false}, {cue(1, 11024, "in")}},
    };
    for (const Case& c : cases) {
        AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(c.seconds, c.rate, c.channels);
        spec.bitDepth = c.bits;
        const QString src = dir.filePath("labelled.wav");
        ASSERT_TRUE(AudioFixtures::write(src, spec));
        // The cue writer returns a value only when it fails, so false means the cues were written.
        ASSERT_FALSE(writeCuePoints(c.cues, src));
        const QString out = dir.filePath("out.wav");
        ConversionFailure failure = ConversionError::conversionFailed();
        ASSERT_TRUE(converter.convert(src, out, c.target, true, ConversionQuality::fast, &failure))
            << c.name << ": " << qPrintable(describe(failure));

        // Ids, labels and order have to survive, including two cues on one frame and one without a
        // label.
        EXPECT_EQ(readCuePoints(out, std::nullopt, std::nullopt), c.expected) << c.name;
        // Laid out as the cue writer lays them out: the last chunks of the file.
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QByteArray chunks = WavCueChunks::buildCueChunk(c.expected) + WavCueChunks::buildLabelListChunk(c.expected);
        EXPECT_TRUE(bytes.endsWith(chunks)) << c.name;
        // The RIFF size at byte 4 counts everything after the first 8 bytes, so it has to take in
        // the cue chunks at the end as well.
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), quint32(bytes.size() - 8)) << c.name;
        // Without a limit, value_or gives the source's own length and min leaves it alone; with
        // one, 2.0 s cut to 1.0 s at 48000 Hz gives 48000 frames.
        EXPECT_EQ(inspect(out).frames, c.target.sampleRate * std::min(c.seconds, c.target.maxDuration.value_or(c.seconds)))
            << c.name;
    }
}

TEST(ConversionQuality, RawValues)
{
    EXPECT_EQ(toString(ConversionQuality::highQuality), "High Quality");
    EXPECT_EQ(conversionQualityFromString("Fast"), ConversionQuality::fast);
    // Parsing is strict about letter case: a name that does not match gives no value instead of a
    // default quality.
    EXPECT_FALSE(conversionQualityFromString("fast"));
}
