/*
 * Checks Sample's values derived from its path, file and measurements, its identity, and the
 * changes it reports to its library. The formatting and status tests reuse one sample and set each
 * input again for every case. The reporting tests list a sample in a library, attach a
 * LibraryFeed, and read the feed after each setter to see which fields were told. The last test
 * makes samples on several threads and compares their ids once the threads have ended.
 */
#include "model/library/Sample.h"

#include "model/library/SampleLibrary.h"
#include "support/LibraryFeed.h"
#include "support/LibrarySamples.h"
#include "support/TestSandbox.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

TEST(Sample, NamesComeFromTheLocation)
{
    struct Case {
        const char* url;
        const char* name;
        const char* extension;
    };
    // The extension starts after the last dot and is lower-cased: Kick.01.WAV splits into Kick.01
    // and wav. A dot that begins or ends the name starts no extension, so the name stays whole.
    const QList<Case> cases = {
        {"/lib/Kicks/Kick.01.WAV", "Kick.01", "wav"},
        {"/lib/Kicks/noextension", "noextension", ""},
        {"/lib/.hidden", ".hidden", ""},
        {"/lib/odd.", "odd.", ""},
    };
    for (const auto& c : cases) {
        const auto sample = Sample::create(c.url, QString("/lib"));
        EXPECT_EQ(sample->name(), c.name) << c.url;
        EXPECT_EQ(sample->fileExtension(), c.extension) << c.url;
        EXPECT_EQ(sample->libraryURL(), QString("/lib"));
    }
}

TEST(Sample, FileSizeIsReadWhenTheFileExists)
{
    TestSandbox sandbox;
    const QString path = sandbox.path("a.wav");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234, 'x'));
    // QFile buffers writes, so the file must be closed before the sample looks at it for the size
    // on disk to be 1234.
    file.close();

    EXPECT_EQ(Sample::create(path)->fileSize(), 1234);
    // A missing file has no size, which is kept apart from a size of 0.
    EXPECT_EQ(Sample::create(sandbox.path("missing.wav"))->fileSize(), std::nullopt);
}

TEST(Sample, TwoSamplesForOneFileAreDistinct)
{
    const auto a = Sample::create("/x/a.wav");
    const auto b = Sample::create("/x/a.wav");
    EXPECT_NE(a->id(), b->id());
    // Reading an id must not make a new one: it stays fixed for the sample's life.
    EXPECT_EQ(a->id(), a->id());
    EXPECT_EQ(qHash(*a), qHash(*a));
    // A proper id of its kind however many came before it.
    for (const auto& sample : {a, b}) {
        EXPECT_EQ(sample->id().variant(), QUuid::DCE);
        EXPECT_EQ(sample->id().version(), QUuid::Random);
    }
    // Equality follows the sample's identity, not its path, and sameSamples below compares lists
    // by the same rule.
    EXPECT_FALSE(*a == *b);
    EXPECT_FALSE(sameSamples({a}, {b}));
    EXPECT_TRUE(sameSamples({a, b}, {a, b}));
}

TEST(Sample, FormattedDuration)
{
    // Digits beyond hundredths are cut, not rounded: 59.999 gives 59.99, as rounding up would show
    // 60.00 without a minute. From 60 on, minutes are split off and never carried into hours: 3700
    // = 61 * 60 + 40. Values that are not finite read like an absent duration.
    const QList<std::pair<std::optional<double>, const char*>> cases = {
        {std::nullopt, "--:--"}, {0, "0.00"},        {0.5, "0.50"},       {5.25, "5.25"},
        {59.999, "59.99"},       {60, "1:00.00"},    {75.5, "1:15.50"},   {3700, "61:40.00"},
        {NAN, "--:--"},          {INFINITY, "--:--"},
    };
    const auto sample = Sample::create("/x/a.wav");
    for (const auto& [duration, text] : cases) {
        sample->setDuration(duration);
        EXPECT_EQ(sample->formattedDuration(), text) << text;
    }
}

TEST(Sample, FormatDescription)
{
    struct Case {
        std::optional<double> rate;
        std::optional<int> bits;
        std::optional<int> channels;
        const char* text;
    };
    // An absent part is dropped together with its separator, while a channel count of 0 is present
    // and shown. Kilohertz are whole numbers, with 500 Hz giving 0 and not 1. Only 1 and 2
    // channels have words.
    const QList<Case> cases = {
        {48000, 16, 2, "48kHz / 16-bit / Stereo"},
        {44100, std::nullopt, 1, "44kHz / Mono"},
        {22050, 24, 6, "22kHz / 24-bit / 6ch"},
        {500, std::nullopt, 0, "0kHz / 0ch"},
        {std::nullopt, std::nullopt, std::nullopt, ""},
    };
    const auto sample = Sample::create("/x/a.wav");
    // The sample is shared by the cases, so all three values are set each time, absent ones too;
    // otherwise a case would show what the previous one left.
    for (const auto& c : cases) {
        sample->setSampleRate(c.rate);
        sample->setBitDepth(c.bits);
        sample->setChannelCount(c.channels);
        EXPECT_EQ(sample->formatDescription(), c.text) << c.text;
    }
}

TEST(Sample, StatusIconFollowsTheStatusRules)
{
    using VI = ValidationIssue;
    struct Case {
        std::optional<QList<VI>> issues;
        SampleStatus status;
        const char* icon;
    };
    // No validation at all means not analyzed, whereas an empty list of issues means valid. With
    // several issues the gravest decides: a wrong bit depth alone would call for conversion, but
    // beside an unreadable file the result is invalid. A tooLong issue can be either a warning or
    // an error.
    const QList<Case> cases = {
        {std::nullopt, SampleStatus::notAnalyzed, "questionmark.circle"},
        {QList<VI>{}, SampleStatus::valid, "checkmark.circle.fill"},
        {QList<VI>{VI::nonZeroStart(0.1f)}, SampleStatus::validWithWarnings, "info.circle.fill"},
        {QList<VI>{VI::tooLong(40, 32, false)}, SampleStatus::validWithWarnings, "info.circle.fill"},
        {QList<VI>{VI::wrongSampleRate(44100, 48000), VI::wrongFormat("mp3", {"wav"})},
         SampleStatus::needsConversion, "arrow.triangle.2.circlepath.circle"},
        {QList<VI>{VI::invalidFilename("a", "b")}, SampleStatus::needsConversion,
         "arrow.triangle.2.circlepath.circle"},
        {QList<VI>{VI::wrongBitDepth(24, 16), VI::unreadable("x")}, SampleStatus::invalid, "xmark.circle.fill"},
        {QList<VI>{VI::tooLong(200, 174, true)}, SampleStatus::invalid, "xmark.circle.fill"},
        {QList<VI>{VI::fileNotFound()}, SampleStatus::invalid, "xmark.circle.fill"},
    };
    const auto sample = Sample::create("/x/a.wav");
    sample->setIsIgnored(true); // plays no part
    for (const auto& c : cases) {
        sample->setValidation(c.issues ? std::optional(SampleValidation(*c.issues)) : std::nullopt);
        EXPECT_EQ(sample->status(), c.status) << c.icon;
        EXPECT_EQ(sample->statusIcon(), c.icon);
    }
}

TEST(Sample, TellsItsLibraryOnlyOfRealChanges)
{
    const auto sample = Sample::create("/x/a.wav", QString("/x"));
    const SampleLibraryPtr library = libraryListing("/x", {sample});
    // Each call to told must give only what came since the previous call, or the checks for
    // nothing below would still see the earlier change.
    LibraryFeed feed(*library);
    using Field = LibraryChanges::Field;
    using Told = QList<LibraryChanges::Fields>;
    // Told is a list with one entry per report, so a setter that reported twice would fail these
    // comparisons as surely as one that stayed silent.
    const Told analysis{Field::analysis};
    const Told validation{Field::validation};
    const Told nothing;

    const QList<CuePoint> list{{1, 100, QString("a"), 0.5, 1.0}};
    sample->setCuePoints(list);
    EXPECT_EQ(feed.told(*sample), analysis);
    sample->setCuePoints(QList<CuePoint>(list));
    EXPECT_EQ(feed.told(*sample), nothing);

    // Records without equality: every assignment is a change.
    const SampleValidation v;
    // The second pass assigns the same value again and must still be reported, since there is no
    // way to find it unchanged.
    for (int i = 0; i < 2; ++i) {
        sample->setValidation(v);
        EXPECT_EQ(feed.told(*sample), validation) << i;
        sample->setPitchAnalysis(PitchAnalysis{});
        EXPECT_EQ(feed.told(*sample), analysis) << i;
    }

    sample->setSampleRate(48000);
    EXPECT_EQ(feed.told(*sample), analysis);
    sample->setSampleRate(48000);
    EXPECT_EQ(feed.told(*sample), nothing);
    // Not-a-number equals nothing.
    for (int i = 0; i < 2; ++i) {
        // A setter that skips equal values never skips NaN, because NaN compares unequal even to
        // itself; both passes therefore report.
        sample->setSampleRate(NAN);
        EXPECT_EQ(feed.told(*sample), analysis) << i;
    }

    SampleMetadata record;
    sample->setMetadata(record);
    EXPECT_EQ(feed.told(*sample), Told{Field::metadata});
    sample->setMetadata(record);
    EXPECT_EQ(feed.told(*sample), nothing);
    // The date takes part in record equality, so moving it by one second is a real change though
    // nothing else differs.
    record.modifiedDate = record.modifiedDate.addSecs(1);
    sample->setMetadata(record);
    EXPECT_EQ(feed.told(*sample), Told{Field::metadata});

    sample->setUrl("/x/a.wav");
    EXPECT_EQ(feed.told(*sample), nothing);
    sample->setUrl("/x/b.wav");
    EXPECT_EQ(feed.told(*sample), Told{Field::location});
}

TEST(Sample, PitchAndContentVersionReadBackAsSet)
{
    const auto sample = Sample::create("/x/a.wav");
    EXPECT_FALSE(sample->pitchAnalysis());
    PitchAnalysis pitch;
    pitch.frequency = 441.5;
    pitch.note = QStringLiteral("A4");
    pitch.cents = -3;
    pitch.peakLoudnessDB = -0.5;
    pitch.peakLoudnessLinear = 0.94;
    sample->setPitchAnalysis(pitch);
    ASSERT_TRUE(sample->pitchAnalysis());
    EXPECT_EQ(sample->pitchAnalysis()->frequency, 441.5);
    EXPECT_EQ(sample->pitchAnalysis()->note, QStringLiteral("A4"));
    EXPECT_EQ(sample->pitchAnalysis()->cents, -3);
    EXPECT_EQ(sample->pitchAnalysis()->peakLoudnessDB, -0.5);
    EXPECT_EQ(sample->pitchAnalysis()->peakLoudnessLinear, 0.94);
    // A silent file's measurement is present though it has no note.
    sample->setPitchAnalysis(PitchAnalysis{});
    // A default-made analysis is a value, not an absence; only nullopt, set below, clears it.
    ASSERT_TRUE(sample->pitchAnalysis());
    EXPECT_FALSE(sample->pitchAnalysis()->note);
    sample->setPitchAnalysis(std::nullopt);
    EXPECT_FALSE(sample->pitchAnalysis());

    // The sample is listed only now, so the pitch assignments above are not in the feed.
    const SampleLibraryPtr library = libraryListing("/x", {sample});
    LibraryFeed feed(*library);
    sample->setContentVersion(sample->contentVersion() + 1);
    EXPECT_EQ(feed.told(*sample), QList<LibraryChanges::Fields>{LibraryChanges::Field::analysis});
    // The version starts at 0 and was just raised by one, so 1 is already its value and setting it
    // again tells nothing.
    sample->setContentVersion(1);
    EXPECT_EQ(sample->contentVersion(), 1);
    EXPECT_TRUE(feed.told(*sample).isEmpty());
}

TEST(Sample, LibraryFolderKeepsAbsentAndEmptyApart)
{
    const auto sample = Sample::create("/x/a.wav");
    const auto other = Sample::create("/x/b.wav", QString("/x"));
    EXPECT_EQ(sample->libraryURL(), std::nullopt);

    // Each repeated pair sets a value already held, and the path from "" to nullopt shows that a
    // blank folder is not treated as none.
    const QList<std::optional<QString>> steps = {QString(""), QString("/x"), QString("/x"), QString("/y"),
                                                 std::nullopt, std::nullopt};
    for (qsizetype i = 0; i < steps.size(); ++i) {
        sample->setLibraryURL(steps[i]);
        EXPECT_EQ(sample->libraryURL(), steps[i]) << i;
    }
    // Both samples had "/x" for a while; moving one of them to "/y" and then to none must not
    // reach the other.
    EXPECT_EQ(other->libraryURL(), QString("/x")) << "another sample's folder is its own";
}

} // namespace

// Folder walks make samples on several threads at once, each thread taking ids in blocks.
TEST(Sample, SamplesMadeOnSeveralThreadsAtOnceAllHaveDistinctIds)
{
    constexpr int threads = 4;
    constexpr int perThread = 3000;
    // Sized before the threads start, so the outer vector never reallocates under them. Each
    // thread appends only to its own inner vector, and no lock is needed.
    std::vector<std::vector<QUuid>> ids(threads);
    {
        std::vector<std::thread> makers;
        for (int t = 0; t < threads; ++t)
            makers.emplace_back([&ids, t] {
                for (int i = 0; i < perThread; ++i)
                    ids[size_t(t)].push_back(Sample::create(QStringLiteral("/x/a.wav"), std::nullopt, 1)->id());
            });
        // Joining must come before ids is read below, and before the vector of threads is
        // destroyed: destroying a thread that is still joinable ends the process.
        for (std::thread& maker : makers)
            maker.join();
    }
    // One more from the main thread, after the workers have ended, so that ids taken later are
    // checked against theirs too.
    ids.push_back({Sample::create(QStringLiteral("/x/a.wav"), std::nullopt, 1)->id()});
    QSet<QUuid> distinct;
    for (const std::vector<QUuid>& made : ids)
        for (const QUuid& id : made) {
            distinct.insert(id);
            ASSERT_EQ(id.variant(), QUuid::DCE);
            ASSERT_EQ(id.version(), QUuid::Random);
        }
    // The set drops repeats, so a single shared id would leave fewer than 4 * 3000 + 1 = 12001.
    EXPECT_EQ(distinct.size(), threads * perThread + 1);
}
