/*
 * Copies generated audio files into a target library and checks what was copied, converted,
 * skipped or failed, along with the bytes left on disk. Samples carry analysis values set by hand,
 * and these decide between conversion and a plain byte copy. The target is a Kit folder inside a
 * card folder, listed after each copy to catch leftovers. Two tests need no copying: one for the
 * conversion decision and one for the order of folder paths. Failure cases compare the existing
 * target file before and after, as overwriting must not cost the user that file.
 */
#include "FileOpsTestSupport.h"

#include "model/metadata/MetadataStore.h"
#include "model/rules/CollectionRules.h"
#include "platform/UserDefaults.h"
#include "support/AudioFixtures.h"
#include "support/LimitedSpace.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace copy_test {

namespace {

// A marker instead of empty bytes lets a missing file be told apart from an empty one.
QByteArray bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Hidden entries are included so that temporary files left by a copy would show up. A folder that
// does not exist gives an empty list.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class CopyTest : public ::testing::Test {
protected:
    // An audio file with the values an analysis would have given it (none when not analysed).
    SamplePtr sample(const QString& relative, double rate, int channels, double seconds = 0.05, bool analysed = true)
    {
        const QString path = sources + "/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(seconds, rate, channels);
        QString error;
        // ASSERT_TRUE needs a function returning void, so a failed write is reported here without
        // stopping the helper.
        EXPECT_TRUE(AudioFixtures::write(path, spec, &error)) << error.toStdString();
        auto made = Sample::create(path, sources);
        if (analysed) {
            made->setSampleRate(rate);
            made->setBitDepth(16);
            made->setChannelCount(channels);
            made->setDuration(seconds);
        }
        return made;
    }

    // Each call replaces target with a fresh library at the same root, so target stands for the
    // latest configuration made.
    CopyConfig config(BuiltInModule module, bool convert = true, bool overwrite = false)
    {
        target = SampleLibrary::create(targetRoot, std::nullopt, module);
        return CopyConfig{target, targetRoot + "/Kit", convert, false, overwrite};
    }

    CopyResult copy(const QList<SamplePtr>& samples, const CopyConfig& copyConfig)
    {
        // Cleared first, so progress describes the latest copy alone.
        progress.clear();
        return QCoro::waitFor(manager.copySamplesToLibrary(
            samples, copyConfig, [this](int done, int total) { progress.append({done, total}); }));
    }

    // The order of these members matters: both paths are taken from the sandbox when the fixture
    // is built, so it has to come first.
    TestSandbox sandbox;
    QString sources = sandbox.path("library");
    QString targetRoot = sandbox.path("card");
    managertest::TestManager manager;
    SampleLibraryPtr target;
    QList<std::pair<int, int>> progress;
};

} // namespace

// An unknown sample rate asks for conversion, while an unknown duration does not.
TEST(NeedsConversion, ComparesExactlyAndLetsMissingDurationPass)
{
    const CollectionSpec& erica = CollectionType(BuiltInModule::ericaSampleDrum).spec(); // 48 kHz, 16-bit, mono, wav
    const CollectionSpec& digitakt = CollectionType(BuiltInModule::digitakt).spec();     // ... and 33 s at most
    struct Case {
        const char* what;
        const CollectionSpec& spec;
        QString file;
        std::optional<double> rate;
        std::optional<int> depth;
        std::optional<int> channels;
        std::optional<double> duration;
        bool expected;
    };
    // Each row departs from the matching one in a single respect. Rates have no tolerance, so
    // 47999 against 48000 converts. The length limit is inclusive: 33.0 passes and 33.01 does not.
    const Case cases[] = {
        {"matching", erica, "a.wav", 48000, 16, 1, 1.0, false},
        {"not analysed", erica, "a.wav", std::nullopt, 16, 1, 1.0, true},
        {"rate off by one", erica, "a.wav", 47999, 16, 1, 1.0, true},
        {"depth", erica, "a.wav", 48000, 24, 1, 1.0, true},
        {"channels", erica, "a.wav", 48000, 16, 2, 1.0, true},
        {"extension", erica, "a.aif", 48000, 16, 1, 1.0, true},
        {"upper-case extension", erica, "a.WAV", 48000, 16, 1, 1.0, false},
        {"at the maximum", digitakt, "a.wav", 48000, 16, 1, 33.0, false},
        {"over the maximum", digitakt, "a.wav", 48000, 16, 1, 33.01, true},
        {"duration unknown", digitakt, "a.wav", 48000, 16, 1, std::nullopt, false},
    };
    for (const Case& c : cases) {
        // No audio is written for these paths. The decision rests on the file name and the values
        // set below.
        auto sample = Sample::create("/lib/" + c.file);
        sample->setSampleRate(c.rate);
        sample->setBitDepth(c.depth);
        sample->setChannelCount(c.channels);
        sample->setDuration(c.duration);
        EXPECT_EQ(LibraryManager::needsConversion(*sample, c.spec), c.expected) << c.what;
    }
}

// Plain character order puts Project10 before Project2, because '1' sorts before '2', and both
// before "a", because capitals sort before small letters. Files are left out, and a nested folder
// follows its parent.
TEST(FolderURLs, RootFirstThenPlainCharacterOrder)
{
    managertest::TestManager manager;
    auto library = SampleLibrary::create("/lib", std::nullopt, BuiltInModule::generic);
    auto project2 = FileSystemItem::create("/lib/Project2", true);
    auto project10 = FileSystemItem::create("/lib/Project10", true);
    auto lower = FileSystemItem::create("/lib/a", true);
    lower->setChildren(QList<FileSystemItemPtr>{FileSystemItem::create("/lib/a/B", true),
                                                FileSystemItem::create("/lib/a/x.wav", false)});
    library->setRootItems({project2, lower, project10, FileSystemItem::create("/lib/z.wav", false)});
    EXPECT_EQ(manager.folderURLs(library),
              (QList<QString>{"/lib", "/lib/Project10", "/lib/Project2", "/lib/a", "/lib/a/B"}));
}

// Sends four samples through one copy, each meeting a different outcome: converted for its rate,
// copied as it is, skipped for its name, and converted because its values are unknown.
TEST_F(CopyTest, ConvertsCopiesAndSkipsEachSampleOnceInInputOrder)
{
    const auto slow = sample("slow.wav", 44100, 1);
    const auto ready = sample("ready.wav", 48000, 1);
    const auto sameName = sample("other/ready.wav", 48000, 1);
    const auto unanalysed = sample("raw take.wav", 48000, 1, 0.05, false);
    // Read before the copy, so that the later comparisons show the source unchanged and the plain
    // copy identical.
    const QByteArray readyBytes = bytes(ready->url());
    const QByteArray slowBytes = bytes(slow->url());

    const CopyResult result = copy({slow, ready, sameName, unanalysed}, config(BuiltInModule::ericaSampleDrum));

    EXPECT_EQ(result.destination, targetRoot + "/Kit");
    ASSERT_EQ(result.copied.size(), 3);
    EXPECT_EQ(result.copied[0].original, slow);
    EXPECT_TRUE(result.copied[0].wasConverted);
    EXPECT_EQ(result.copied[1].original, ready);
    EXPECT_FALSE(result.copied[1].wasConverted);
    EXPECT_EQ(result.copied[2].original, unanalysed);
    EXPECT_TRUE(result.copied[2].wasConverted);
    ASSERT_EQ(result.skipped.size(), 1);
    EXPECT_EQ(result.skipped[0].sample, sameName);
    // The file in the way is the one this same copy wrote for ready a moment earlier, as both
    // sources are named ready.wav.
    EXPECT_EQ(result.skipped[0].reason, CopySkipReason::alreadyExists);
    EXPECT_TRUE(result.failed.isEmpty());

    // One report at the start and one after each sample. The skipped sample counts as done too, so
    // the last report reaches the total.
    EXPECT_EQ(progress, (QList<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_EQ(bytes(targetRoot + "/Kit/ready.wav"), readyBytes);
    EXPECT_EQ(bytes(slow->url()), slowBytes);
    EXPECT_EQ(entries(targetRoot + "/Kit"), (QStringList{"raw take.wav", "ready.wav", "slow.wav"}));
    // The source remembers where its converted version went.
    const auto derived = MetadataStore::shared().metadata(slow->url());
    ASSERT_TRUE(derived.has_value());
    EXPECT_TRUE(derived->derivedURLs.contains(targetRoot + "/Kit/slow.wav"));

    // The closing rescan is how the copies reach the target library.
    EXPECT_EQ(target->samples().size(), 3);
}

TEST_F(CopyTest, ByteCopyKeepsItsContainerAndIncompatibleIsSkippedWhenNotConverting)
{
    const auto loop = sample("Loop.aif", 44100, 2);
    const auto mono = sample("mono.wav", 44100, 1);
    CopyResult result = copy({loop}, config(BuiltInModule::generic, false));
    ASSERT_EQ(result.copied.size(), 1);
    // AIFF bytes under a ".wav" name would be unreadable on the instrument.
    EXPECT_EQ(result.copied[0].destinationURL, targetRoot + "/Kit/Loop.aif");
    EXPECT_EQ(bytes(targetRoot + "/Kit/Loop.aif"), bytes(loop->url()));

    // At 44100 Hz the sample does not meet the 48000 Hz target, and conversion is switched off, so
    // it is skipped and not reported as failed.
    result = copy({mono}, config(BuiltInModule::ericaSampleDrum, false));
    ASSERT_EQ(result.skipped.size(), 1);
    EXPECT_EQ(result.skipped[0].reason, CopySkipReason::incompatible);
    EXPECT_FALSE(QFileInfo::exists(targetRoot + "/Kit/mono.wav"));
}

TEST_F(CopyTest, TooLongFailsWithTheConvertersMessageAndLeavesNothing)
{
    // One second over the 33 s limit. At 8000 Hz the 34 s take comes to 272000 frames.
    const auto longTake = sample("long.wav", 8000, 1, 34.0);
    const CopyResult result = copy({longTake}, config(BuiltInModule::digitakt));
    ASSERT_EQ(result.failed.size(), 1);
    EXPECT_EQ(result.failed[0].error, "Conversion failed: Sample is too long (34.0s, max 33s)");
    EXPECT_TRUE(entries(targetRoot + "/Kit").isEmpty());
}

// Covers two dangers of overwriting: a conversion that fails after the target was chosen, and a
// target that is the source itself.
TEST_F(CopyTest, OverwritingNeverLosesTheExistingFileOrTheSource)
{
    // A file that claims to be 44.1 kHz audio but is not: its conversion fails.
    QDir().mkpath(targetRoot + "/Kit");
    QFile existing(targetRoot + "/Kit/broken.wav");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("the user's file");
    existing.close();
    QDir().mkpath(sources);
    QFile fake(sources + "/broken.wav");
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not audio");
    fake.close();
    auto broken = Sample::create(sources + "/broken.wav", sources);
    // The values are set by hand because the file holds no audio. A rate of 44100 against 48000
    // sends it to conversion, which then cannot read it.
    broken->setSampleRate(44100);
    broken->setBitDepth(16);
    broken->setChannelCount(1);

    CopyResult result = copy({broken}, config(BuiltInModule::ericaSampleDrum, true, true));
    ASSERT_EQ(result.failed.size(), 1);
    EXPECT_TRUE(result.failed[0].error.startsWith("Conversion failed: ")) << result.failed[0].error.toStdString();
    EXPECT_EQ(bytes(targetRoot + "/Kit/broken.wav"), "the user's file");
    // A single entry shows that the failed conversion left no partial file beside the user's.
    EXPECT_EQ(entries(targetRoot + "/Kit"), QStringList{"broken.wav"});

    // A sample copied onto itself with overwriting on is left alone.
    const auto own = Sample::create(targetRoot + "/Kit/broken.wav", targetRoot);
    // These values match the target, so no conversion is called for. Clearing the way for the copy
    // would here delete the very file to be read.
    own->setSampleRate(48000);
    own->setBitDepth(16);
    own->setChannelCount(1);
    result = copy({own}, config(BuiltInModule::ericaSampleDrum, true, true));
    ASSERT_EQ(result.skipped.size(), 1);
    EXPECT_EQ(result.skipped[0].reason, CopySkipReason::alreadyExists);
    EXPECT_EQ(bytes(targetRoot + "/Kit/broken.wav"), "the user's file");
}

TEST_F(CopyTest, FullDiskLeavesTheReplacedFileWholeAndNoPartialFile)
{
    // 4 s at 48000 frames of 2 bytes is 384000 bytes, more than the 262144 allowed below. The
    // values match the target, so it is the byte copy that runs out of space.
    const auto big = sample("big.wav", 48000, 1, 4.0); // about 384 KB
    const auto config = this->config(BuiltInModule::ericaSampleDrum, true, true);
    LimitedSpace space(targetRoot, 256 * 1024);
    // Where the limit cannot be set up, the copy would simply succeed, so the test is skipped with
    // the reason.
    if (!space.active())
        GTEST_SKIP() << space.reason().toStdString();
    QDir().mkpath(targetRoot + "/Kit");
    QFile existing(targetRoot + "/Kit/big.wav");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    // Closing flushes the text to disk, so the copy meets a complete file.
    existing.close();

    const CopyResult result = copy({big}, config);
    ASSERT_EQ(result.failed.size(), 1);
    EXPECT_TRUE(result.failed[0].error.startsWith("Copy failed: ")) << result.failed[0].error.toStdString();
    EXPECT_EQ(bytes(targetRoot + "/Kit/big.wav"), "keep me");
    EXPECT_EQ(entries(targetRoot + "/Kit"), QStringList{"big.wav"});
}

TEST_F(CopyTest, DestinationThatCannotBeCreatedFailsEverySampleWithoutProgress)
{
    const auto a = sample("a.wav", 48000, 1);
    const auto b = sample("b.wav", 48000, 1);
    QDir().mkpath(targetRoot);
    // A plain file takes the place of a parent folder, so the destination below it cannot be
    // created.
    QFile blocker(targetRoot + "/Blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CopyConfig blocked = config(BuiltInModule::ericaSampleDrum);
    blocked.destinationFolder = targetRoot + "/Blocked/Kit";
    const CopyResult result = copy({a, b}, blocked);
    ASSERT_EQ(result.failed.size(), 2);
    EXPECT_EQ(result.failed[0].sample, a);
    EXPECT_EQ(result.failed[1].error, "Cannot create destination folder: Not a directory");
    // Not even the opening report of zero is sent, as the copy gives up before its first sample.
    EXPECT_TRUE(progress.isEmpty());
}

// Going from 44100 to 48000 Hz means resampling, so the quality setting can show in the bytes
// written.
TEST_F(CopyTest, ConversionFollowsTheStoredQualitySetting)
{
    const auto source = sample("tone.wav", 44100, 1, 0.2);
    // Each call writes to a folder of its own, so no earlier result is in the way and overwriting
    // can stay off.
    auto convertInto = [&](const QString& folder) {
        CopyConfig into = config(BuiltInModule::ericaSampleDrum);
        into.destinationFolder = targetRoot + "/" + folder;
        EXPECT_EQ(copy({source}, into).copied.size(), 1);
        return bytes(into.destinationFolder + "/tone.wav");
    };
    // Has to run before the setting is first stored, since it captures the default.
    const QByteArray unset = convertInto("unset");
    UserDefaults::standard().setString("conversionQuality", "High Quality");
    const QByteArray high = convertInto("high");
    UserDefaults::standard().setString("conversionQuality", "Fast");
    const QByteArray fast = convertInto("fast");
    // The default gives the same bytes as Fast. The same manager produces differing results after
    // a change, so the setting takes effect without a new manager.
    EXPECT_EQ(unset, fast);
    EXPECT_NE(high, fast);
}

} // namespace copy_test
