/*
 * Runs the fade, cut, crop and extract operations on small audio files and checks the audio, the
 * result values and the files left on disk. A test builds its input in a temporary folder with
 * samples that are easy to recognise, edits it, then decodes the file again through the real
 * reader to compare frames. Fade, cut and crop rewrite the file in place, while extract writes to
 * a second path. Where an edit must change nothing, the raw bytes before and after are compared
 * instead of decoded samples. Regions include the start frame and exclude the end frame, and the
 * expected numbers depend on that.
 */
#include "audio/edit/ThroughZeroFixer.h"

#include "audio/cue/CuePointFile.h"
#include "audio/io/AudioFileReader.h"
#include "support/AudioFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace ThroughZeroFixer;

namespace {

// A decoded file held in memory, indexed by channel first and frame second. With no channels,
// frames() is 0, which is also what a failed readBack gives.
struct Audio {
    AudioFileSettings settings;
    std::vector<std::vector<float>> channels;
    int64_t frames() const { return channels.empty() ? 0 : int64_t(channels[0].size()); }
};

// Decodes a whole file with one read into a buffer as long as the file. If the file can't be
// opened, the test is marked as failed but goes on with an empty Audio.
Audio readBack(const QString& path)
{
    Audio audio;
    auto reader = AudioFileReader::open(path);
    EXPECT_TRUE(reader) << qPrintable(path);
    if (!reader)
        return audio;
    audio.settings = reader->fileSettings();
    // The capacity is at least 1, so a file of zero frames still gets a buffer that can be
    // created. The copy below uses frameLength(), not the capacity, so the extra frame doesn't
    // appear in the result.
    auto buffer = PcmBuffer::create(reader->processingFormat(), uint32_t(std::max<int64_t>(reader->length(), 1)));
    reader->read(*buffer);
    for (int c = 0; c < buffer->channelCount(); ++c) {
        const float* d = buffer->floatChannelData(c);
        audio.channels.emplace_back(d, d + buffer->frameLength());
    }
    return audio;
}

// Compares at the level of the file, so a changed header or chunk shows up as well as changed
// samples.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A float WAV whose every sample is `level`, so gains can be read back exactly.
AudioFixtures::Spec constant(int64_t frames, int channels = 1)
{
    // Only the shape and the float format are set here. The samples come from the data passed
    // beside the spec, which is why makeRamp can use it too. The sample rate stays at the fixture
    // default, and the duration checks below expect that to be 44100.
    AudioFixtures::Spec spec;
    spec.frames = frames;
    spec.channels = channels;
    spec.isFloat = true;
    return spec;
}

// Gives each test its own folder, which is deleted with everything in it when the test ends.
// Backups go to the system's temporary folder instead, so tests that ask for one must remove it
// themselves.
class ThroughZeroFixerTest : public testing::Test {
protected:
    QTemporaryDir dir;

    // Writes the same level to all frames and channels, so a sample after a fade is simply level
    // times gain. At the default level of 0.5, a gain of 1/3 reads back as 0.1667.
    QString makeConstant(const QString& name, int64_t frames, float level = 0.5f, int channels = 1)
    {
        const QString path = dir.filePath(name);
        std::vector<std::vector<float>> data(channels, std::vector<float>(frames, level));
        EXPECT_TRUE(AudioFixtures::write(path, data, constant(frames, channels)));
        return path;
    }

    // Frames 0, 1, 2, … as values, so moved frames can be recognised.
    QString makeRamp(const QString& name, int64_t frames)
    {
        // Dividing by 1024, a power of two, makes these values exact in a float, so tests can
        // compare them with EXPECT_EQ. Up to 1024 frames the values also stay below 1.0.
        const QString path = dir.filePath(name);
        std::vector<std::vector<float>> data(1, std::vector<float>(frames));
        for (int64_t i = 0; i < frames; ++i)
            data[0][i] = float(i) / 1024.0f;
        EXPECT_TRUE(AudioFixtures::write(path, data, constant(frames)));
        return path;
    }

    // Hidden files are listed too, so a temporary file left behind by an edit would be noticed.
    QStringList folderEntries() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    }
};

} // namespace

TEST_F(ThroughZeroFixerTest, ChecksComeFirstAndLeaveFilesUntouched)
{
    const QString notAudio = dir.filePath("Kick.WAV");
    AudioFixtures::writeBytes(notAudio, "not audio at all");
    const QString mp3 = dir.filePath("loop.mp3");
    AudioFixtures::writeBytes(mp3, "x");
    // The rows show the order of the checks. missing.mp3 has a bad extension as well, yet must be
    // reported as not found, so existence comes before format. The four operations must give the
    // same description for the same bad input.
    struct Case {
        QString path;
        int64_t start, end;
        QString description;
    } cases[] = {
        {dir.filePath("missing.mp3"), 0, 10, "File not found"},
        {mp3, 0, 10, "Unsupported format: mp3"},
        // Kick.WAV passes the extension test; an empty region is refused before opening it.
        {notAudio, 5, 5, "Could not read file: Invalid region: start must be less than end"},
    };
    for (const Case& c : cases) {
        FixFailure failure = FixError::fileNotFound();
        EXPECT_FALSE(applyFade(c.path, c.start, c.end, true, false, false, &failure));
        EXPECT_EQ(describe(failure), c.description);
        EXPECT_FALSE(cutRegion(c.path, c.start, c.end, false, &failure));
        EXPECT_EQ(describe(failure), c.description);
        EXPECT_FALSE(cropToRegion(c.path, c.start, c.end, false, &failure));
        EXPECT_EQ(describe(failure), c.description);
        EXPECT_FALSE(extractRegion(c.path, dir.filePath("out.wav"), c.start, c.end, &failure));
        EXPECT_EQ(describe(failure), c.description);
    }
    EXPECT_EQ(bytesOf(notAudio), QByteArray("not audio at all"));
    FixFailure failure = FixError::fileNotFound();
    // With a valid region the edit gets as far as reading the file and fails there. Only the
    // prefix is compared, since the rest of the text depends on the cause.
    EXPECT_FALSE(applyFade(notAudio, 0, 10, true, false, false, &failure));
    EXPECT_TRUE(describe(failure).startsWith("Could not read file: ")) << qPrintable(describe(failure));
}

TEST_F(ThroughZeroFixerTest, LinearFadeInGainsAndResult)
{
    const QString path = makeConstant("pad.wav", 1000);
    const auto result = applyFade(path, 0, 100, true, false, false);
    ASSERT_TRUE(result);
    // The duration counts all 100 frames of the region: 100 / 44100 * 1000 is about 2.27 ms. No
    // backup was asked for, so the last field is empty.
    EXPECT_EQ(*result, (FixResult{path, true, false, 100.0 / 44100 * 1000, std::nullopt}));
    const Audio audio = readBack(path);
    ASSERT_EQ(audio.frames(), 1000);
    EXPECT_FLOAT_EQ(audio.channels[0][0], 0.0f);
    // The gain is the frame's position divided by the region length minus one: 33 / 99 is 1/3.
    // This makes frame 99, the last of the region, reach full level exactly, with no step into
    // frame 100.
    EXPECT_NEAR(audio.channels[0][33], 0.5f / 3, 1e-6);
    EXPECT_FLOAT_EQ(audio.channels[0][99], 0.5f);
    EXPECT_FLOAT_EQ(audio.channels[0][500], 0.5f);
    EXPECT_TRUE(audio.settings.isFloat);
}

TEST_F(ThroughZeroFixerTest, FadeOutCurvesAndClampedRegions)
{
    // Regions that reach outside the 1000 frames are clamped before the gains are worked out. For
    // -50 to 10 the fade runs over frames 0 to 9, so frame 0 has gain 1; counted from -50 it would
    // already be down to about 0.15. In the logarithmic row, frame 950 is position 50 of 99, which
    // gives ln(1 + 1.7182817 * 0.495), about 0.615.
    struct Case {
        const char* name;
        int64_t start, end;
        bool logarithmic;
        std::vector<std::pair<int64_t, float>> expected; // frame, gain
    } cases[] = {
        {"log fade out to the end", 900, 5000, true,
         {{899, 1.0f}, {900, 1.0f}, {999, 0.0f}, {950, std::log(1.0f + 1.7182817f * (1.0f - 50.0f / 99.0f))}}},
        {"negative start", -50, 10, false, {{0, 1.0f}, {9, 0.0f}, {10, 1.0f}}},
        // A region at the last frame holds that one frame: silent, never 0/0.
        {"single frame", 2000, 3000, false, {{998, 1.0f}, {999, 0.0f}}},
    };
    for (const Case& c : cases) {
        // The start frame goes into the name, so each case fades a fresh file and not the output
        // of the one before.
        const QString path = makeConstant(QString("f_%1.wav").arg(c.start), 1000);
        const auto result = applyFade(path, c.start, c.end, false, c.logarithmic, false);
        ASSERT_TRUE(result) << c.name;
        EXPECT_FALSE(result->fixedStart);
        EXPECT_TRUE(result->fixedEnd);
        const Audio audio = readBack(path);
        for (auto [frame, gain] : c.expected)
            EXPECT_NEAR(audio.channels[0][frame], 0.5f * gain, 1e-6) << c.name << " frame " << frame;
    }
}

TEST_F(ThroughZeroFixerTest, FadeDurationAndBackup)
{
    const QString path = makeConstant("loop.wav", 44100, 0.25f, 2);
    const QByteArray before = bytesOf(path);
    const auto result = applyFade(path, 0, 441, true, true, true);
    ASSERT_TRUE(result);
    // 441 frames at 44100 Hz are exactly 10 ms. The file is stereo, so counting samples instead of
    // frames would give 20.
    EXPECT_DOUBLE_EQ(result->fadeDurationMs, 10.0);
    ASSERT_TRUE(result->backupURL);
    const QFileInfo backup(*result->backupURL);
    EXPECT_EQ(backup.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_TRUE(backup.fileName().startsWith("fade_backup_"));
    EXPECT_TRUE(backup.fileName().endsWith("_loop.wav"));
    // The backup must hold the bytes from before the fade, so it has to be made before the file is
    // rewritten.
    EXPECT_EQ(bytesOf(*result->backupURL), before);
    QFile::remove(*result->backupURL);
    EXPECT_EQ(folderEntries(), QStringList{"loop.wav"});
}

TEST_F(ThroughZeroFixerTest, FadeKeepsCuePointsWhileCropAndCutDropThem)
{
    // Both cues lie in audio that crop and cut keep below (0 to 900, and all but 800 to 900).
    // Their loss therefore comes from the kind of edit, not from their position.
    const QList<CuePoint> cues = {{1, 100, QString("a"), std::nullopt, std::nullopt},
                                  {2, 700, QString("b"), std::nullopt, std::nullopt}};
    for (const char* edit : {"fade", "crop", "cut"}) {
        const QString path = makeConstant(QString("%1.wav").arg(edit), 1000);
        // A false result means the cues were written; a true one carries a failure.
        ASSERT_FALSE(writeCuePoints(cues, path));
        bool ok = false;
        if (QString(edit) == "fade")
            ok = applyFade(path, 0, 50, true, false, false).has_value();
        else if (QString(edit) == "crop")
            ok = cropToRegion(path, 0, 900, false).has_value();
        else
            ok = cutRegion(path, 800, 900, false).has_value();
        ASSERT_TRUE(ok) << edit;
        const auto after = readCuePoints(path, 44100.0, std::nullopt);
        if (QString(edit) == "fade") {
            ASSERT_EQ(after.size(), 2);
            EXPECT_EQ(after[1].sampleOffset, 700u);
            EXPECT_EQ(after[1].label, QString("b"));
        } else {
            EXPECT_TRUE(after.isEmpty()) << edit;
        }
        // Frame 10 shows that the edit itself took place as expected. The fade covers 50 frames,
        // so its gain there is 10 / 49, while crop and cut leave that frame at 0.5.
        EXPECT_EQ(readBack(path).channels[0][10], QString(edit) == "fade" ? 0.5f * 10 / 49 : 0.5f);
    }
}

TEST_F(ThroughZeroFixerTest, CutRemovesRegionAndRefusesWholeFile)
{
    const QString path = makeRamp("ramp.wav", 1000);
    const auto result = cutRegion(path, 100, 300, true);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->fixedStart && result->fixedEnd);
    EXPECT_EQ(result->fadeDurationMs, 0);
    ASSERT_TRUE(result->backupURL);
    EXPECT_TRUE(QFileInfo(*result->backupURL).fileName().startsWith("cut_backup_"));
    QFile::remove(*result->backupURL);
    const Audio audio = readBack(path);
    ASSERT_EQ(audio.frames(), 800);
    // Removing frames 100 to 299 leaves 800 frames. Frame 99 stays where it was and the old frame
    // 300 follows it directly, which pins down both edges of the cut.
    EXPECT_EQ(audio.channels[0][99], 99 / 1024.0f);
    EXPECT_EQ(audio.channels[0][100], 300 / 1024.0f);

    const QByteArray before = bytesOf(path);
    FixFailure failure = FixError::fileNotFound();
    // The file now has 800 frames, so 0 to 800 is all of it. The next call, -10 to 5000, covers
    // the same frames once clamped and must be refused too.
    EXPECT_FALSE(cutRegion(path, 0, 800, false, &failure));
    EXPECT_EQ(describe(failure), "Could not read file: Cannot cut entire file");
    EXPECT_FALSE(cutRegion(path, -10, 5000, false, &failure));
    EXPECT_EQ(bytesOf(path), before);
}

TEST_F(ThroughZeroFixerTest, CropKeepsTheFormatOfA24BitAiff)
{
    const QString path = dir.filePath("Pad.aiff");
    AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(0.5, 48000, 2);
    spec.bitDepth = 24;
    ASSERT_TRUE(AudioFixtures::write(path, spec));
    const auto original = AudioFixtures::samples(spec);
    const auto result = cropToRegion(path, 1000, 5000, false);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->backupURL);
    const Audio audio = readBack(path);
    EXPECT_EQ(audio.frames(), 4000);
    EXPECT_EQ(audio.settings.bitDepth, 24);
    EXPECT_EQ(audio.settings.sampleRate, 48000);
    EXPECT_EQ(audio.settings.channels, 2);
    // Looks at the second channel, so a crop that moved or swapped channels would fail. The
    // comparison is exact, so going through the reader and back to 24 bits must not alter a
    // sample.
    EXPECT_EQ(audio.channels[1][0], original[1][1000]);
    EXPECT_EQ(folderEntries(), QStringList{"Pad.aiff"});
}

TEST_F(ThroughZeroFixerTest, ExtractWritesRegionToNewFile)
{
    const QString source = makeRamp("src.wav", 1000);
    const QByteArray before = bytesOf(source);
    const QString destination = dir.filePath("piece.aif");
    // The end is clamped to 1000, which leaves the 10 frames from 990 to 999. The destination's
    // extension differs from the source's, so the audio is also written to another container.
    ASSERT_TRUE(extractRegion(source, destination, 990, 2000));
    const Audio audio = readBack(destination);
    ASSERT_EQ(audio.frames(), 10);
    EXPECT_EQ(audio.channels[0][0], 990 / 1024.0f);
    EXPECT_EQ(bytesOf(source), before);
}

TEST(FadeGain, Curves)
{
    // The arguments are position, frame count, fade in, and logarithmic. A region of one frame
    // would divide by zero, since the divisor is count minus one, so its gain is fixed at 0 in
    // both directions.
    EXPECT_EQ(fadeGain(0, 1, true, false), 0.0f);
    EXPECT_EQ(fadeGain(0, 1, false, true), 0.0f);
    EXPECT_FLOAT_EQ(fadeGain(99, 100, true, true), 1.0f);
    EXPECT_FLOAT_EQ(fadeGain(0, 100, false, true), 1.0f);
    EXPECT_FLOAT_EQ(fadeGain(0, 100, true, true), 0.0f);
}

TEST_F(ThroughZeroFixerTest, ExtractedRegionTakesItsMarkersOnRequest)
{
    const QString source = makeRamp("marked.wav", 1000);
    // The cues sit on and around the edges of the region 300 to 600. Two share frame 300, and 600
    // is just outside because the end is excluded.
    ASSERT_FALSE(writeCuePoints({{1, 100, QString("before"), std::nullopt, std::nullopt},
                                 {2, 300, QString("b"), std::nullopt, std::nullopt},
                                 {3, 300, QString("c"), std::nullopt, std::nullopt},
                                 {4, 599, std::nullopt, std::nullopt, std::nullopt},
                                 {5, 600, QString("at the end"), std::nullopt, std::nullopt}},
                                source));
    // Offsets count from the start of the region, so 300 becomes 0 and 599 becomes 299. The ids
    // and labels are kept, and so are both cues that share a frame.
    const QList<CuePoint> inRegion = {{2, 0, QString("b"), std::nullopt, std::nullopt},
                                      {3, 0, QString("c"), std::nullopt, std::nullopt},
                                      {4, 299, std::nullopt, std::nullopt, std::nullopt}};
    const struct {
        const char* name;
        Markers markers;
        QList<CuePoint> expected;
    } cases[] = {{"kept", Markers::keep, inRegion}, {"dropped", Markers::drop, {}}};
    for (const auto& c : cases) {
        const QString destination = dir.filePath(QString("%1.wav").arg(c.name));
        ASSERT_TRUE(extractRegion(source, destination, 300, 600, nullptr, c.markers)) << c.name;
        EXPECT_EQ(readCuePoints(destination, std::nullopt, std::nullopt), c.expected) << c.name;
        EXPECT_EQ(readBack(destination).channels[0][0], 300 / 1024.0f) << c.name;
    }
    // AIFF has no cue chunk to take them.
    const QString aiff = dir.filePath("piece.aiff");
    ASSERT_TRUE(extractRegion(source, aiff, 300, 600, nullptr, Markers::keep));
    EXPECT_EQ(readBack(aiff).frames(), 300);
}
