/*
 * Exercises AudioAnalyzer on files written into a sandbox: single measurements, batches,
 * publication on samples and the cache that serves earlier results. Most tests write a file below
 * "lib", measure it and check the outcome; the cache tests then change the file or its stored
 * entry and see whether the entry is still served. The fixture keeps one rule set that records its
 * calls and one list of pitch notes, which grows over a whole test, so its size counts all the
 * measurements so far that found a note. The cache gets a task runner driven by hand, so a test
 * can have the index saved and then start a second analyser from it.
 */
#include "analysis/AudioAnalyzer.h"

#include "audio/cue/CuePointFile.h"
#include "audio/io/AudioFileReader.h"
#include "model/library/SampleLibrary.h"
#include "model/rules/CollectionRules.h"
#include "support/AudioFixtures.h"
#include "support/LibraryFeed.h"
#include "support/LibrarySamples.h"
#include "support/ManualTaskRunner.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Kind = AudioAnalyzer::Outcome::Kind;

namespace {

// Accepts everything and remembers what it was asked, so tests see what the analyser passed.
class RecordingSpec final : public CollectionSpec {
public:
    // One file's checks, filled by two separate calls. The -1 values lie outside what a real
    // format has, so they show that validateSample has not run.
    struct Call {
        int bitDepth = -1;
        int channels = -1;
        QString extension;
        double sampleRate = -1;
        double duration = -1;
        QString filename;
        QString relativePath;
    };

    // constants() is static, so calling it here does not touch an object whose base is not built
    // yet.
    RecordingSpec() : CollectionSpec(constants()) {}
    static Constants constants()
    {
        Constants c;
        c.displayName = QStringLiteral("Recording");
        return c;
    }
    QList<ValidationIssue> validateSample(int bitDepth, int channels, const QString& extension,
                                          double sampleRate, double duration) const override
    {
        std::lock_guard lock(mutex_);
        // Replaces the whole record and so empties both names. The names are visible after a
        // measurement only if validateFilename is called after this.
        last_ = Call{bitDepth, channels, extension, sampleRate, duration, {}, {}};
        return {};
    }
    QList<ValidationIssue> validateFilename(const QString& filename,
                                            const QString& relativePath) const override
    {
        std::lock_guard lock(mutex_);
        // Fills in the name half and leaves the format values of the preceding validateSample call
        // in place.
        last_.filename = filename;
        last_.relativePath = relativePath;
        return {};
    }
    bool readsFileNames() const override { return true; }
    LibraryValidation validateLibrary(const QList<FileSystemItemPtr>&, const QString&) const override
    {
        return {};
    }
    // Returns a copy made under the lock, so a test's values do not change when a later
    // measurement is recorded.
    Call last() const
    {
        std::lock_guard lock(mutex_);
        return last_;
    }

private:
    // The validate methods are const in the interface, so the record they write and the lock
    // around it have to be mutable.
    mutable std::mutex mutex_;
    mutable Call last_;
};

// Each test gets a new instance, so the sandbox, the analyser and the recorded calls start fresh.
struct AnalyzerFixture : ::testing::Test {
    TestSandbox sandbox;
    std::shared_ptr<ManualTaskRunner> runner = std::make_shared<ManualTaskRunner>();
    QList<std::pair<QString, QString>> pitchNotes;
    std::mutex notesMutex;
    // Must stay below runner, pitchNotes and notesMutex: makeAnalyzer() reads the runner, and its
    // callback uses the other two through this. Members are destroyed in reverse order, so the
    // analyser also goes before what its callback touches.
    std::unique_ptr<AudioAnalyzer> analyzer = makeAnalyzer();
    RecordingSpec spec;

    // Every call makes a new cache on the shared runner, so a second analyser does not begin with
    // the first one's entries in memory.
    std::unique_ptr<AudioAnalyzer> makeAnalyzer()
    {
        AnalysisCache::Options options;
        options.saveRunner = runner;
        return std::make_unique<AudioAnalyzer>(std::make_shared<AnalysisCache>(options),
                                               [this](const QString& pitchClass, const QString& path) {
                                                   // Guards against callbacks arriving from several
                                                   // threads. Tests read the list without the lock,
                                                   // which works because they do so after the
                                                   // measurement or pass has finished.
                                                   std::lock_guard lock(notesMutex);
                                                   pitchNotes.append({pitchClass, path});
                                               });
    }

    QString write(const QString& name, const AudioFixtures::Spec& fixture)
    {
        const QString path = sandbox.path(QStringLiteral("lib/") + name);
        QString error;
        // ASSERT_TRUE would not compile in a function that returns a value. A failed write is
        // therefore reported and the path still returned, so later failures in the same test may
        // only be its consequence.
        EXPECT_TRUE(AudioFixtures::write(path, fixture, &error)) << error.toStdString();
        return path;
    }

    // Takes one inner vector per channel. The file is written as float, so a level such as 0.0625
    // is not rounded to an integer step and can be compared exactly.
    QString writeSamples(const QString& name, const std::vector<std::vector<float>>& channels,
                         double rate = 44100)
    {
        AudioFixtures::Spec fixture;
        fixture.sampleRate = rate;
        fixture.channels = int(channels.size());
        fixture.isFloat = true;
        const QString path = sandbox.path(QStringLiteral("lib/") + name);
        EXPECT_TRUE(AudioFixtures::write(path, channels, fixture));
        return path;
    }

    // The files analysed and the index saved, then published again from that index by a new
    // analyser with a cache of its own, as after a restart: the samples of each run.
    std::pair<QList<SamplePtr>, QList<SamplePtr>> analysedAndRestarted(const QStringList& paths)
    {
        const QString library = sandbox.path(QStringLiteral("lib"));
        const CollectionType type = CollectionType::builtIn(BuiltInModule::generic);
        QList<SamplePtr> first;
        for (const QString& path : paths)
            first.append(Sample::create(path, library));
        QCoro::waitFor(analyzer->analyzeBatch(first, type, 4));
        // The save waits on the manual runner, so time has to be moved on by hand. This must come
        // before the new analyser is made, or there would be no index for it to read.
        runner->advance(500ms);

        analyzer = makeAnalyzer();
        // New Sample objects, because the first ones already carry their results and would hide a
        // cache that served nothing.
        QList<SamplePtr> second;
        for (const QString& path : paths)
            second.append(Sample::create(path, library));
        QCoro::waitFor(analyzer->applyCachedAnalyses(second, type));
        return {first, second};
    }

    AudioAnalyzer::Outcome measure(const QString& path, std::optional<QString> library = std::nullopt)
    {
        // The size is how the analyser learns that the file is there. Without one the outcome is
        // Kind::missing, even for a file on disk, as the raw file test checks.
        std::optional<qint64> size;
        if (QFileInfo::exists(path))
            size = QFileInfo(path).size();
        return analyzer->measure({path, size, library}, spec);
    }
};

bool hasIssue(const SampleValidation& validation, ValidationIssue::Kind kind)
{
    for (const auto& issue : validation.issues()) {
        if (issue.kind() == kind)
            return true;
    }
    return false;
}

// Each sample of the second run published from the cache with the first run's results.
void expectSameResults(const QList<SamplePtr>& first, const QList<SamplePtr>& second)
{
    // Stops before the loop could index past the shorter list. An ASSERT leaves this helper only;
    // the calling test carries on.
    ASSERT_EQ(first.size(), second.size());
    for (int i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(first[i]->url().toStdString());
        ASSERT_TRUE(second[i]->isAnalyzed());
        // Floating-point values are compared exactly here and below: the index has to give back
        // the same number, not a near one.
        EXPECT_EQ(second[i]->sampleRate(), first[i]->sampleRate());
        EXPECT_EQ(second[i]->bitDepth(), first[i]->bitDepth());
        EXPECT_EQ(second[i]->channelCount(), first[i]->channelCount());
        EXPECT_EQ(second[i]->duration(), first[i]->duration());
        EXPECT_EQ(second[i]->cuePoints(), first[i]->cuePoints());
        EXPECT_EQ(second[i]->startAmplitude(), first[i]->startAmplitude());
        EXPECT_EQ(second[i]->endAmplitude(), first[i]->endAmplitude());
        // Both must be present before the lines below dereference them.
        ASSERT_TRUE(second[i]->pitchAnalysis() && first[i]->pitchAnalysis());
        EXPECT_EQ(second[i]->pitchAnalysis()->note, first[i]->pitchAnalysis()->note);
        EXPECT_EQ(second[i]->pitchAnalysis()->frequency, first[i]->pitchAnalysis()->frequency);
        EXPECT_EQ(second[i]->pitchAnalysis()->peakLoudnessDB, first[i]->pitchAnalysis()->peakLoudnessDB);
        EXPECT_EQ(second[i]->pitchAnalysis()->peakLoudnessLinear, first[i]->pitchAnalysis()->peakLoudnessLinear);
        EXPECT_EQ(second[i]->validation()->issues(), first[i]->validation()->issues());
    }
}

} // namespace

TEST_F(AnalyzerFixture, MeasuresEverySupportedFormat)
{
    struct Case {
        const char* name;
        double rate;
        int channels;
        int bitDepth;
        bool isFloat;
        int expectedDepth;
    };
    // The last column is the depth the analyser reports: the written depth for WAV and AIFF, but 0
    // for the compressed formats, even for the FLAC file written with 24 bits. "b.WAV" checks that
    // an upper-case extension is recognised.
    std::vector<Case> cases = {
        {"a.wav", 44100, 1, 16, false, 16}, {"b.WAV", 48000, 2, 24, false, 24},
        {"c.wav", 96000, 1, 32, true, 32},  {"d.aif", 44100, 2, 16, false, 16},
        {"e.aiff", 22050, 1, 24, false, 24}, {"f.flac", 44100, 2, 24, false, 0},
        {"g.ogg", 44100, 1, 16, false, 0},  {"h.mp3", 44100, 2, 16, false, 0},
    };
    // Encoding M4A depends on ffmpeg, so the table has nine cases where it is installed and eight
    // elsewhere.
    if (AudioFixtures::ffmpegAvailable())
        cases.push_back({"i.m4a", 44100, 2, 16, false, 0});
    for (const Case& c : cases) {
        AudioFixtures::Spec fixture = AudioFixtures::Spec::seconds(0.5, c.rate, c.channels);
        fixture.bitDepth = c.bitDepth;
        fixture.isFloat = c.isFloat;
        const QString path = write(QString::fromLatin1(c.name), fixture);
        const auto outcome = measure(path);
        SCOPED_TRACE(c.name);
        ASSERT_EQ(outcome.kind, Kind::measured);
        EXPECT_EQ(outcome.sampleRate, c.rate);
        EXPECT_EQ(outcome.channelCount, c.channels);
        EXPECT_EQ(outcome.bitDepth, c.expectedDepth);
        // Lossy encoders may pad a file by whole frames. An MP3 frame of 1152 samples lasts about
        // 0.026 s at 44.1 kHz, so the tolerance leaves room for two.
        EXPECT_NEAR(*outcome.duration, 0.5, 0.06);
        ASSERT_TRUE(outcome.pitchAnalysis);
        // Lossy codings overshoot.
        EXPECT_GT(outcome.pitchAnalysis->peakLoudnessLinear, 0.45);
        EXPECT_LT(outcome.pitchAnalysis->peakLoudnessLinear, 1.0);
        EXPECT_TRUE(outcome.startAmplitude && outcome.endAmplitude);
        const auto call = spec.last();
        // The rules get the extension in lower case: "b.WAV" arrives as "wav".
        EXPECT_EQ(call.extension, QFileInfo(path).suffix().toLower());
        EXPECT_EQ(call.bitDepth, c.expectedDepth);
        EXPECT_EQ(call.sampleRate, c.rate);
    }
}

TEST_F(AnalyzerFixture, EdgeLevelsAreTheFirstAndLastWindowsAgainstTheThreshold)
{
    // 44 frames at 44.1 kHz: the first at exactly the threshold, the last just above it.
    std::vector<float> mono(4410, 0.0f);
    // 0.0625 is 1/16 and exact in binary, so this level meets the threshold with no rounding, and
    // meeting it raises no issue. 0.0626 is not exact, which is why the end level is compared with
    // EXPECT_FLOAT_EQ.
    std::fill(mono.begin(), mono.begin() + 44, 0.0625f);
    std::fill(mono.end() - 44, mono.end(), 0.0626f);
    // A start window even one frame too long would take in this peak and raise the level above
    // 0.0625.
    mono[44] = 0.9f; // just outside the first window
    auto outcome = measure(writeSamples(QStringLiteral("edges.wav"), {mono}));
    EXPECT_EQ(outcome.startAmplitude, 0.0625f);
    EXPECT_FLOAT_EQ(*outcome.endAmplitude, 0.0626f);
    EXPECT_FALSE(hasIssue(outcome.validation, ValidationIssue::Kind::nonZeroStart));
    ASSERT_TRUE(hasIssue(outcome.validation, ValidationIssue::Kind::nonZeroEnd));
    EXPECT_FLOAT_EQ(outcome.validation.issues().last().as<ValidationIssue::NonZeroEnd>()->amplitude, 0.0626f);

    // Ten frames: windows of five; both channels count.
    auto tiny = measure(writeSamples(QStringLiteral("tiny.wav"),
                                     {{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0, 0},
                                      {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0, 0}}));
    // The window shrinks to half the file, so the loud half and the silent half do not mix; 44
    // frames would have covered both. Two channels at 0.5 give 0.5, so their levels are not added
    // up.
    EXPECT_FLOAT_EQ(*tiny.startAmplitude, 0.5f);
    EXPECT_EQ(tiny.endAmplitude, 0.0f);

    // One frame: both windows are that frame.
    auto single = measure(writeSamples(QStringLiteral("one.wav"), {{-0.25f}}));
    // The sample is -0.25, so levels are taken by magnitude. Half of one frame would round down to
    // nothing, yet the window still holds that frame.
    EXPECT_EQ(single.startAmplitude, 0.25f);
    EXPECT_EQ(single.endAmplitude, 0.25f);
    EXPECT_TRUE(hasIssue(single.validation, ValidationIssue::Kind::nonZeroStart));
    EXPECT_TRUE(hasIssue(single.validation, ValidationIssue::Kind::nonZeroEnd));
    // A single frame is too short for a note, but the pitch analysis exists all the same because
    // it also carries the peak.
    ASSERT_TRUE(single.pitchAnalysis);
    EXPECT_FALSE(single.pitchAnalysis->note);
    EXPECT_EQ(single.pitchAnalysis->peakLoudnessLinear, 0.25);
}

TEST_F(AnalyzerFixture, PitchAndPeakFeedTheOutcomeAndThePitchIndex)
{
    const QString tone = write(QStringLiteral("tone.wav"), AudioFixtures::Spec::seconds(1.0));
    auto outcome = measure(tone);
    ASSERT_TRUE(outcome.pitchAnalysis && outcome.pitchAnalysis->note);
    EXPECT_EQ(*outcome.pitchAnalysis->note, QStringLiteral("A4"));
    // Accepts 439.8 to 440.8 Hz: the detector's estimate lies close to the tone's pitch without
    // having to hit it exactly.
    EXPECT_NEAR(*outcome.pitchAnalysis->frequency, 440.3, 0.5);
    ASSERT_EQ(pitchNotes.size(), 1);
    // The index receives the pitch class without the octave, "A" for the note "A4", together with
    // the file's path.
    EXPECT_EQ(pitchNotes.first(), std::make_pair(QStringLiteral("A"), tone));

    AudioFixtures::Spec quiet = AudioFixtures::Spec::seconds(1.0);
    quiet.signal = AudioFixtures::Signal::silence;
    auto silent = measure(write(QStringLiteral("silent.flac"), quiet));
    ASSERT_TRUE(silent.pitchAnalysis);
    EXPECT_FALSE(silent.pitchAnalysis->note);
    EXPECT_EQ(silent.pitchAnalysis->peakLoudnessLinear, 0.0);
    // A peak of 0 has no finite level in decibels, since the logarithm of 0 is minus infinity.
    EXPECT_TRUE(std::isinf(silent.pitchAnalysis->peakLoudnessDB));
    // Still the one entry from the tone: a file without a note adds nothing to the index.
    EXPECT_EQ(pitchNotes.size(), 1);

    // The octave is cut off and the sharp kept. A name without an octave comes back unchanged.
    EXPECT_EQ(AudioAnalyzer::pitchClass(QStringLiteral("C#4")), QStringLiteral("C#"));
    EXPECT_EQ(AudioAnalyzer::pitchClass(QStringLiteral("A0")), QStringLiteral("A"));
    EXPECT_EQ(AudioAnalyzer::pitchClass(QStringLiteral("G")), QStringLiteral("G"));
}

TEST_F(AnalyzerFixture, CuePointsAreReadFromWavFilesOnly)
{
    // The later marker is listed first on purpose of the check below: the outcome has them by
    // position, 11025 before 22050.
    const QList<CuePoint> markers = {{1, 22050, QStringLiteral("half"), {}, {}}, {2, 11025, {}, {}, {}}};
    const QString wav = write(QStringLiteral("cues.wav"), AudioFixtures::Spec::seconds(1.0));
    // writeCuePoints returns a value that tests true on failure, so false means the markers were
    // written.
    ASSERT_FALSE(writeCuePoints(markers, wav));
    auto outcome = measure(wav);
    ASSERT_EQ(outcome.cuePoints.size(), 2);
    EXPECT_EQ(outcome.cuePoints[0].sampleOffset, 11025u);
    // The file has 44100 frames, and 11025 / 44100 is exactly 0.25. As it lasts one second, the
    // other marker's time of 0.5 s is also 22050 / 44100.
    EXPECT_EQ(outcome.cuePoints[0].normalizedPosition, 0.25);
    EXPECT_EQ(outcome.cuePoints[1].label, QStringLiteral("half"));
    EXPECT_EQ(outcome.cuePoints[1].timePosition, 0.5);

    // The same bytes under another extension are not asked for markers.
    const QString renamed = sandbox.path(QStringLiteral("lib/cues.aif"));
    ASSERT_TRUE(QFile::copy(wav, renamed));
    EXPECT_TRUE(measure(renamed).cuePoints.isEmpty());
}

TEST_F(AnalyzerFixture, MissingUnreadableAndRawFiles)
{
    auto missing = measure(sandbox.path(QStringLiteral("lib/gone.wav")));
    EXPECT_EQ(missing.kind, Kind::missing);
    ASSERT_EQ(missing.validation.issues().size(), 1);
    EXPECT_EQ(missing.validation.issues()[0].kind(), ValidationIssue::Kind::fileNotFound);

    const QString junk = sandbox.path(QStringLiteral("lib/junk.wav"));
    // The length is passed explicitly because the header contains zero bytes, at which a
    // QByteArray built from the bare literal would end.
    AudioFixtures::writeBytes(junk, QByteArray("RIFF\x04\0\0\0WAVEjunkjunkjunk", 23));
    auto unreadable = measure(junk);
    EXPECT_EQ(unreadable.kind, Kind::unreadable);
    ASSERT_EQ(unreadable.validation.issues().size(), 1);
    const auto* reason = unreadable.validation.issues()[0].as<ValidationIssue::Unreadable>();
    ASSERT_TRUE(reason);
    EXPECT_FALSE(reason->error.isEmpty());
    // A failed measurement leaves no entry behind, so the file is tried again the next time.
    EXPECT_TRUE(analyzer->cache().cachedAnalyses({junk}).isEmpty());

    const QString raw = sandbox.path(QStringLiteral("lib/take.raw"));
    // Raw data is read as 16-bit mono at 44.1 kHz, which is 88200 bytes a second. The odd last
    // byte makes no whole sample, so 88201 bytes still last exactly 1.0 s.
    AudioFixtures::writeBytes(raw, QByteArray(88201, '\x7f'));
    auto rawOutcome = measure(raw);
    EXPECT_EQ(rawOutcome.kind, Kind::raw);
    EXPECT_EQ(rawOutcome.duration, 1.0);
    EXPECT_EQ(rawOutcome.sampleRate, 44100.0);
    EXPECT_EQ(rawOutcome.bitDepth, 16);
    EXPECT_EQ(rawOutcome.channelCount, 1);
    EXPECT_EQ(spec.last().extension, QStringLiteral("raw"));
    // Cached without edge levels, so never served: a raw file is measured every time.
    EXPECT_EQ(analyzer->cache().cachedAnalyses({raw}).size(), 1);
    // No size is passed, so the file counts as missing although it is on disk and has a cache
    // entry.
    EXPECT_EQ(analyzer->measure({raw, std::nullopt, std::nullopt}, spec).kind, Kind::missing);
}

TEST_F(AnalyzerFixture, AFileThatCannotBeMeasuredGivesTheReadersOwnReason)
{
    // The analyser reads from its own opening of the file; whatever it cannot read there must
    // still be reported as the reader would report it by name.
    const QString folder = sandbox.path(QStringLiteral("lib/folder.wav"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pipe = sandbox.path(QStringLiteral("lib/pipe.wav"));
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // does here. Both the reader and the analyser must therefore reject it without waiting, or the
    // test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString empty = sandbox.path(QStringLiteral("lib/empty.aif"));
    AudioFixtures::writeBytes(empty, QByteArray());
    const QString junk = sandbox.path(QStringLiteral("lib/junk.flac"));
    AudioFixtures::writeBytes(junk, QByteArray(4096, 'j'));
    const QString cut = sandbox.path(QStringLiteral("lib/cut.wav"));
    // The data stops right after the name of the format chunk. The length is given because of the
    // zero bytes in the header.
    AudioFixtures::writeBytes(cut, QByteArray("RIFF\x24\x10\0\0WAVEfmt ", 16));

    for (const QString& path : {folder, pipe, empty, junk, cut}) {
        SCOPED_TRACE(path.toStdString());
        AudioFileError expected;
        // The reader itself supplies the expected text, so the test need not repeat its wording.
        // This also confirms that each of the five paths really fails to open.
        ASSERT_FALSE(AudioFileReader::open(path, &expected));
        const auto outcome = measure(path);
        EXPECT_EQ(outcome.kind, Kind::unreadable);
        ASSERT_EQ(outcome.validation.issues().size(), 1);
        const auto* reason = outcome.validation.issues()[0].as<ValidationIssue::Unreadable>();
        ASSERT_TRUE(reason);
        EXPECT_EQ(reason->error, expected.description());
    }
}

TEST_F(AnalyzerFixture, ServesUnchangedFilesFromTheCacheWithoutOpeningThem)
{
    const QString path = write(QStringLiteral("kick.wav"), AudioFixtures::Spec::seconds(0.5));
    const auto first = measure(path);
    ASSERT_EQ(first.kind, Kind::measured);

    // Garbage of the same size with the old date: only a cache hit can still give the measured
    // values.
    const QDateTime date = QFileInfo(path).lastModified();
    const qint64 size = QFileInfo(path).size();
    // Writing changes the date, so the old one is put back afterwards. ReadWrite opens the file
    // without emptying it, which keeps the bytes just written. An ASSERT that fails in here ends
    // the lambda, not the test.
    const auto rewrite = [&](const QByteArray& bytes) {
        AudioFixtures::writeBytes(path, bytes);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(date, QFileDevice::FileModificationTime));
    };
    rewrite(QByteArray(size, 'x'));
    const auto cached = measure(path);
    EXPECT_EQ(cached.kind, Kind::measured);
    EXPECT_EQ(cached.duration, first.duration);
    EXPECT_EQ(cached.startAmplitude, first.startAmplitude);
    EXPECT_EQ(pitchNotes.size(), 1); // a cache hit hands no pitch class on

    // The same date but another size: a file rewritten within the second is read again.
    rewrite(QByteArray(size + 1, 'x'));
    // The bytes are no audio, so "unreadable" proves that the file was opened instead of being
    // served from the cache.
    EXPECT_EQ(measure(path).kind, Kind::unreadable);
    // Back to the size the entry describes. The missing pitch analysis is then the one reason left
    // for the entry to be passed over below.
    rewrite(QByteArray(size, 'x'));

    // An entry without a pitch analysis is measured again.
    CachedAnalysis partial = *analyzer->cache().cachedAnalysis(path);
    partial.pitchAnalysis.reset();
    analyzer->cache().store(partial);
    EXPECT_EQ(measure(path).kind, Kind::unreadable);
}

TEST_F(AnalyzerFixture, AMeasurementOverlappingAnEditIsNotStored)
{
    const QString path = write(QStringLiteral("take.wav"), AudioFixtures::Spec::seconds(20, 44100, 2));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Dates the file ten seconds back. The crop keeps its own, newer date through the rename,
        // so the two files differ clearly in date as well as in size and length.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime));
    }
    const QString cropped = write(QStringLiteral("cropped.wav"), AudioFixtures::Spec::seconds(1, 44100, 2));

    // The edit lands while the analyser reads the file: the 1-second crop is saved beside it
    // and renamed over it, as the editor saves, as soon as the file is first read.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Watches for reads, not for the opening, so the event shows that the analyser already holds
    // the file. The watch has to be in place before measure() starts, or the first read could be
    // missed.
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_ACCESS), 0);
    std::thread editor([&] {
        pollfd ready{watch, POLLIN, 0};
        // Gives up after 20 seconds, so join() cannot wait forever if no read is seen. The crop
        // then stays where it was, which the check for its absence reports.
        if (::poll(&ready, 1, 20000) == 1)
            ::rename(QFile::encodeName(cropped).constData(), QFile::encodeName(path).constData());
    });
    // A rename replaces the name, not the opened file: the analyser's descriptor still leads to
    // the old 20 seconds, so that is the length it must report.
    const auto during = measure(path);
    // The thread uses this function's locals by reference, and the checks below need the rename to
    // be over.
    editor.join();
    ::close(watch);
    EXPECT_EQ(during.duration, 20.0) << "the analysis measured the file it had opened";
    ASSERT_FALSE(QFileInfo::exists(cropped)) << "the edit did not happen";

    // Those 20 seconds are never served for the 1-second file that is there now.
    const auto served = analyzer->cache().cachedAnalysis(path);
    // Both having no entry and having one for the crop are accepted; an entry of 20 seconds is
    // not.
    EXPECT_TRUE(!served || served->duration == 1.0) << served->duration.value_or(-1);
    // Nothing changes the file during this measurement, so its result is stored, as the next line
    // checks.
    EXPECT_EQ(measure(path).duration, 1.0);
    EXPECT_EQ(analyzer->cache().cachedAnalysis(path)->duration, 1.0);
}

TEST_F(AnalyzerFixture, FileNameRulesSeeThePathBelowTheLibrary)
{
    const QString library = sandbox.path(QStringLiteral("lib"));
    const QString nested = write(QStringLiteral("Reels/take.wav"), AudioFixtures::Spec::seconds(0.1));
    measure(nested, library);
    EXPECT_EQ(spec.last().filename, QStringLiteral("take.wav"));
    EXPECT_EQ(spec.last().relativePath, QStringLiteral("Reels/take.wav"));
    // Without a library there is no folder to be relative to, and the bare file name is passed.
    measure(nested);
    EXPECT_EQ(spec.last().relativePath, QStringLiteral("take.wav"));

    struct Case {
        const char* path;
        std::optional<QString> library;
        const char* relative;
    };
    // "/Lib/a.wav" begins with the characters of "/L" but does not lie in that folder. A plain
    // prefix comparison would give "ib/a.wav"; the right answer falls back to the file name.
    for (const Case& c : {Case{"/L/a.wav", QStringLiteral("/L"), "a.wav"},
                          Case{"/L/x/y/a.wav", QStringLiteral("/L"), "x/y/a.wav"},
                          Case{"/Lib/a.wav", QStringLiteral("/L"), "a.wav"},
                          Case{"/L/a.wav", std::nullopt, "a.wav"}}) {
        EXPECT_EQ(AudioAnalyzer::relativePath(QString::fromLatin1(c.path), c.library),
                  QString::fromLatin1(c.relative));
    }
}

TEST_F(AnalyzerFixture, PublishesOnTheSampleAndNotifiesOnlyRealChanges)
{
    const QString path = write(QStringLiteral("snare.wav"), AudioFixtures::Spec::seconds(0.5));
    SamplePtr sample = Sample::create(path, sandbox.path(QStringLiteral("lib")));
    QCoro::waitFor(analyzer->analyze(sample, CollectionType::builtIn(BuiltInModule::generic)));
    EXPECT_TRUE(sample->isAnalyzed());
    EXPECT_EQ(sample->sampleRate(), 44100.0);
    EXPECT_EQ(sample->bitDepth(), 16);
    EXPECT_TRUE(sample->validation());
    EXPECT_TRUE(sample->pitchAnalysis());

    // Measured again, the same file: only the records without equality are told again.
    const SampleLibraryPtr library = libraryListing(*sample->libraryURL(), {sample});
    // Created after the first analysis, so what it has been told below comes from the second one
    // alone.
    LibraryFeed feed(*library);
    using Field = LibraryChanges::Field;
    const quint64 before = library->changeRevision();
    QCoro::waitFor(analyzer->analyze(sample, CollectionType::builtIn(BuiltInModule::generic)));
    // Each of the two settings raises the revision by one. Sample rate, bit depth and the other
    // values compare equal and are not counted.
    EXPECT_EQ(library->changeRevision() - before, 2u) << "only the validation and the pitch were set again";
    // The two changes reach the listener as a single notice with both flags, although the revision
    // rose twice.
    EXPECT_EQ(feed.told(*sample), QList<LibraryChanges::Fields>{Field::validation | Field::analysis});

    // Deleted since: file not found, earlier values kept.
    QFile::remove(path);
    QCoro::waitFor(analyzer->analyze(sample, CollectionType::builtIn(BuiltInModule::generic)));
    // The new validation replaces the old one instead of adding to it, while the measured values
    // stay on the sample.
    ASSERT_EQ(sample->validation()->issues().size(), 1);
    EXPECT_EQ(sample->validation()->issues()[0].kind(), ValidationIssue::Kind::fileNotFound);
    EXPECT_EQ(sample->sampleRate(), 44100.0);
    EXPECT_TRUE(sample->isAnalyzed());
}

TEST_F(AnalyzerFixture, BatchKeepsToItsWindowAndReportsEveryFinish)
{
    QList<SamplePtr> samples;
    for (int i = 0; i < 10; ++i) {
        samples.append(Sample::create(
            write(QStringLiteral("batch/%1.wav").arg(i), AudioFixtures::Spec::seconds(0.05))));
    }
    const CollectionType generic = CollectionType::builtIn(BuiltInModule::generic);
    QList<std::pair<int, int>> calls;
    auto record = [&](int finished, int total) { calls.append({finished, total}); };

    // An empty batch and a window of 0 both finish at once: no progress is reported and no sample
    // is touched.
    QCoro::waitFor(analyzer->analyzeBatch({}, generic, 4, record));
    QCoro::waitFor(analyzer->analyzeBatch(samples, generic, 0, record));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(samples[0]->isAnalyzed());

    QCoro::waitFor(analyzer->analyzeBatch(samples, generic, 4, record));
    ASSERT_EQ(calls.size(), 10);
    // The calls run from (1, 10) to (10, 10). The first number counts finished files and does not
    // say which file finished, so it rises in order however the measurements overlap.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(calls[i], std::make_pair(i + 1, 10));
    for (const SamplePtr& sample : samples)
        EXPECT_TRUE(sample->isAnalyzed());

    // More room than samples, no callback.
    QCoro::waitFor(analyzer->analyzeBatch(samples.mid(0, 3), generic, 50));
}

TEST_F(AnalyzerFixture, CachedPassPublishesOnlyCompleteEntriesAndFeedsThePitchIndex)
{
    // An entry with every part the cached pass asks for. The variants below each remove one part
    // from it.
    auto entry = [](const QString& path) {
        CachedAnalysis e;
        e.filePath = path;
        e.modificationDate = QDateTime::currentDateTimeUtc();
        e.sampleRate = 48000;
        e.bitDepth = 24;
        e.channelCount = 2;
        e.duration = 2.0;
        e.cuePoints = {{3, 480, 0.005, 0.01, QStringLiteral("cue")}};
        // Above the threshold of 0.0625, so the published validation must report a non-zero start
        // although the file is not opened.
        e.startAmplitude = 0.2f;
        e.endAmplitude = 0.0f;
        PitchAnalysis pitch;
        pitch.frequency = 261.6;
        pitch.note = QStringLiteral("C4");
        pitch.cents = 0;
        pitch.peakLoudnessDB = -1;
        pitch.peakLoudnessLinear = 0.89;
        e.pitchAnalysis = pitch;
        return e;
    };
    // Files of a few bytes, not audio: the pass opens nothing and trusts the entries that
    // describe them.
    const QString lib = sandbox.path(QStringLiteral("lib"));
    const auto entryOfFile = [&](const QString& name) {
        const QString path = lib + "/" + name;
        AudioFixtures::writeBytes(path, "not audio");
        CachedAnalysis e = entry(path);
        // The entry must carry the file's real date, or it would be rejected as out of date. It
        // sets no file size, so the date is what ties it to the file.
        e.modificationDate = QFileInfo(path).lastModified();
        return e;
    };
    CachedAnalysis complete = entryOfFile(QStringLiteral("Reels/full.wav"));
    CachedAnalysis noPitch = entryOfFile(QStringLiteral("nopitch.wav"));
    noPitch.pitchAnalysis.reset();
    CachedAnalysis noEnd = entryOfFile(QStringLiteral("noend.wav"));
    noEnd.pitchAnalysis->note = QStringLiteral("D#2");
    noEnd.endAmplitude.reset();
    for (const auto& e : {complete, noPitch, noEnd})
        analyzer->cache().store(e);

    QList<SamplePtr> samples = {Sample::create(complete.filePath, lib), Sample::create(noPitch.filePath, lib),
                                Sample::create(noEnd.filePath, lib), Sample::create(lib + "/uncached.wav", lib)};
    QCoro::waitFor(analyzer->applyCachedAnalyses(samples, CollectionType::builtIn(BuiltInModule::generic)));

    EXPECT_TRUE(samples[0]->isAnalyzed());
    EXPECT_EQ(samples[0]->sampleRate(), 48000.0);
    EXPECT_EQ(samples[0]->bitDepth(), 24);
    // The same cue in another field order: the cached form has the label last, CuePoint has it
    // third.
    EXPECT_EQ(samples[0]->cuePoints(), QList<CuePoint>({{3, 480, QStringLiteral("cue"), 0.005, 0.01}}));
    ASSERT_TRUE(samples[0]->validation());
    EXPECT_TRUE(hasIssue(*samples[0]->validation(), ValidationIssue::Kind::nonZeroStart));
    // No pitch analysis, no end level and no entry at all: each leaves the sample untouched.
    for (int i : {1, 2, 3}) {
        EXPECT_FALSE(samples[i]->isAnalyzed()) << i;
        EXPECT_FALSE(samples[i]->validation()) << i;
    }
    // The entry without an end level still hands on its pitch, "D#2" as "D#", although its sample
    // is not published. The notes come in the order of the samples.
    const QList<std::pair<QString, QString>> expected = {{QStringLiteral("C"), complete.filePath},
                                                         {QStringLiteral("D#"), noEnd.filePath}};
    EXPECT_EQ(pitchNotes, expected);

    // The rules see the path below the library here too.
    AudioAnalyzer::CachedBatch batch =
        analyzer->cachedUpdates({{complete.filePath, QStringLiteral("wav"), lib, std::nullopt}}, spec);
    ASSERT_EQ(batch.updates.size(), 1);
    EXPECT_EQ(spec.last().relativePath, QStringLiteral("Reels/full.wav"));

    QCoro::waitFor(analyzer->applyCachedAnalyses({}, CollectionType::builtIn(BuiltInModule::generic)));
}

// The cached pass takes the files' dates and sizes from the folder walk when it has them, and
// reads them itself otherwise; an entry that no longer describes its file is not published, so
// the sample stays unanalysed for the background analysis to measure again.
TEST_F(AnalyzerFixture, CachedPassLeavesChangedFilesToBeMeasuredAgain)
{
    const QString lib = sandbox.path(QStringLiteral("lib"));
    const QString path = write(QStringLiteral("tone.wav"), AudioFixtures::Spec::seconds(0.2));
    const AudioAnalyzer::Outcome measured = measure(path, lib);
    ASSERT_EQ(measured.kind, Kind::measured);
    const CachedAnalysis stored = *analyzer->cache().cachedAnalysis(path);
    ASSERT_EQ(stored.fileSize, QFileInfo(path).size());
    const qint64 date = stored.modificationDate.toMSecsSinceEpoch();
    const qint64 size = *stored.fileSize;

    // A date may differ by less than a second: 900 ms is served, 1000 ms in either direction is
    // not. A size has to match exactly if the entry has one; without one, two extra bytes go
    // unnoticed.
    const struct {
        const char* what;
        qint64 fileDate;
        qint64 fileSize;
        std::optional<qint64> entrySize;
        bool served;
    } cases[] = {
        {"unchanged", date, size, size, true},
        {"0.9 s later", date + 900, size, size, true},
        {"1 s later", date + 1000, size, size, false},
        {"1 s earlier", date - 1000, size, size, false},
        {"another size", date, size + 2, size, false},
        {"an older entry without a size", date + 500, size + 2, std::nullopt, true},
    };
    for (const auto& c : cases) {
        CachedAnalysis entry = stored;
        // Stored again for each case, because the cases differ in what the entry knows about the
        // size.
        entry.fileSize = c.entrySize;
        analyzer->cache().store(entry);
        // Passed in as the walk's view of the file, which need not agree with the disk at this
        // point: the pass must go by these values.
        const FileState seen{c.fileSize, c.fileDate};
        const AudioAnalyzer::CachedBatch fromWalk =
            analyzer->cachedUpdates({{path, QStringLiteral("wav"), lib, seen}}, spec);
        EXPECT_EQ(fromWalk.updates.size(), c.served ? 1 : 0) << c.what;
        EXPECT_EQ(fromWalk.pitchNotes.size(), c.served && measured.pitchAnalysis ? 1 : 0) << c.what;

        // Without the walk's values the file is looked at as it is on disk.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(c.fileSize));
        // Has to follow resize(), which changes the date itself when the length changes.
        ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(c.fileDate), QFileDevice::FileModificationTime));
        file.close();
        // A new sample for each case, so that results published by an earlier one cannot make this
        // one look analysed.
        const SamplePtr sample = Sample::create(path, lib);
        QCoro::waitFor(analyzer->applyCachedAnalyses({sample}, CollectionType::builtIn(BuiltInModule::generic)));
        EXPECT_EQ(sample->isAnalyzed(), c.served) << c.what;
        EXPECT_EQ(sample->duration(), c.served ? measured.duration : std::nullopt) << c.what;
    }

    // A file that is gone serves nothing either.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_TRUE(analyzer->cachedUpdates({{path, QStringLiteral("wav"), lib, std::nullopt}}, spec).updates.isEmpty());
}

TEST_F(AnalyzerFixture, AfterARestartTheIndexServesIdenticalResults)
{
    AudioFixtures::Spec stereo = AudioFixtures::Spec::seconds(0.3, 48000, 2);
    stereo.bitDepth = 24;
    const QStringList paths = {write(QStringLiteral("x/one.wav"), AudioFixtures::Spec::seconds(0.2)),
                               write(QStringLiteral("two.aiff"), stereo),
                               write(QStringLiteral("three.flac"), AudioFixtures::Spec::seconds(0.4))};
    // Adding markers rewrites the file, so it has to happen before the analysis that stores the
    // file's date and size.
    ASSERT_FALSE(writeCuePoints({{5, 100, QStringLiteral("m"), {}, {}}}, paths[0]));
    const auto [first, second] = analysedAndRestarted(paths);
    expectSameResults(first, second);
    // Without this check, two empty marker lists would also count as identical results.
    EXPECT_EQ(second[0]->cuePoints().size(), 1);
}

// A float file holding samples that are not numbers is measured to finite values, and its entry
// keeps the index readable: after a restart it and every other entry are served from the cache.
TEST_F(AnalyzerFixture, AFloatFileWithSamplesThatAreNotNumbersLeavesTheIndexWhole)
{
    // 0.3 s at 44.1 kHz are 13230 frames, so frames 700 and 9000 both lie inside the file and well
    // away from its edge windows.
    auto tone = AudioFixtures::samples(AudioFixtures::Spec::seconds(0.3));
    tone[0][700] = std::numeric_limits<float>::quiet_NaN();
    tone[0][9000] = std::numeric_limits<float>::infinity();
    const QStringList paths = {write(QStringLiteral("one.wav"), AudioFixtures::Spec::seconds(0.2)),
                               writeSamples(QStringLiteral("damaged.wav"), tone),
                               write(QStringLiteral("two.flac"), AudioFixtures::Spec::seconds(0.4))};
    const auto [first, second] = analysedAndRestarted(paths);
    const auto damaged = first[1]->pitchAnalysis();
    ASSERT_TRUE(damaged);
    // The tone's own peak is 0.5, and 20 * log10(0.5) is about -6.02 dB. Had the infinite sample
    // counted, the peak would be infinite.
    EXPECT_NEAR(damaged->peakLoudnessLinear, 0.5, 0.001);
    EXPECT_NEAR(damaged->peakLoudnessDB, -6.02, 0.01);
    EXPECT_EQ(damaged->note, QStringLiteral("A4"));
    // This also catches a stored NaN, because NaN does not equal itself and the exact comparisons
    // would fail.
    expectSameResults(first, second);
}

// A restart's lookup runs in slices side by side, its infos gathered straight into them, each
// slice keeping its own copy of the texts its infos share. Every sample must get its own
// entry's values and be judged below its own library, however many infos were announced.
TEST_F(AnalyzerFixture, ALookupInSlicesPublishesEachSampleItsOwnResultBelowItsOwnLibrary)
{
    // Reel names at a library's root are right; below it they are not: a sample judged
    // against another library's folder gets the other verdict.
    const CollectionType type = CollectionType::builtIn(BuiltInModule::morphagene);
    // Nothing is created at this path. Dates and sizes are passed in with the infos, so the lookup
    // does not need the files.
    const QString root = QStringLiteral("/lib/A");
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    constexpr int folders = 200;
    constexpr int perFolder = 30;
    constexpr int total = folders * perFolder;
    QStringList paths;
    QList<std::optional<QString>> libraries;
    for (int f = 0; f < folders; ++f) {
        // Odd folders are libraries of their own (more distinct texts than a slice copies);
        // the rest lie in the outer library, and every tenth sample has none.
        const QString folder = root + QStringLiteral("/f%1").arg(f);
        for (int i = 0; i < perFolder; ++i) {
            // Gives "mg1" to "mg9" for i from 0 to 8, then "mga" to "mgu" for i from 9 to 29.
            paths.append(folder + QStringLiteral("/mg%1.wav").arg(QChar(i < 9 ? u'1' + i : u'a' + (i - 9))));
            // The size already includes the path just added, so the samples at i = 9, 19 and 29 of
            // each folder have no library.
            if (paths.size() % 10 == 0)
                libraries.append(std::nullopt);
            else
                libraries.append(f % 2 ? folder : root);
        }
    }
    for (int k = 0; k < total; ++k) {
        CachedAnalysis entry;
        entry.filePath = paths[k];
        entry.modificationDate = date;
        entry.fileSize = 1000;
        entry.sampleRate = 48000;
        entry.bitDepth = 16;
        entry.channelCount = 2;
        // A different length for each entry, from 1.0 to 6.999 s, so a result that lands on the
        // wrong sample shows up.
        entry.duration = 1.0 + k / 1000.0;
        entry.startAmplitude = 0.0f;
        entry.endAmplitude = 0.0f;
        // Being present is enough for the entry to count as complete; it holds no note.
        entry.pitchAnalysis = PitchAnalysis{};
        analyzer->cache().store(entry);
    }

    // The announced count is a hint: 6000 is right, 4500 is too few and 8500 too many, and the
    // results must be the same.
    for (const qsizetype announced : {qsizetype(total), qsizetype(total - 1500), qsizetype(total + 2500)}) {
        SCOPED_TRACE(announced);
        AudioAnalyzer::LookupInfos infos = analyzer->lookUpInfos(announced);
        QList<SamplePtr> samples;
        // One text rewritten in place for each sample: the same characters' address holds one
        // library's path, then another's.
        QString text;
        // Room for the longest path here, "/lib/A/f199" with 11 characters, so that append() does
        // not have to move the text to a new buffer.
        text.reserve(64);
        for (int k = 0; k < total; ++k) {
            samples.append(Sample::create(paths[k], libraries[k], 1000));
            // Declared inside the loop so that its share of the text's buffer ends with each
            // round. A copy still alive would make the next resize() detach to another buffer, and
            // the address would no longer repeat.
            std::optional<QString> library;
            if (libraries[k]) {
                text.resize(0);
                text.append(*libraries[k]);
                library = text;
            }
            infos.append(paths[k], QStringLiteral("wav"), library, FileState{1000, date.toMSecsSinceEpoch()});
        }
        // The infos are moved into the lookup and used up, which is why each round gathers them
        // again.
        QCoro::waitFor(analyzer->applyCachedLookup(samples, analyzer->lookUpCached(std::move(infos), type)));
        int nested = 0;
        for (int k = 0; k < total; ++k) {
            ASSERT_TRUE(samples[k]->isAnalyzed()) << k;
            ASSERT_EQ(samples[k]->duration(), 1.0 + k / 1000.0) << k;
            const bool wrongPlace = hasIssue(*samples[k]->validation(), ValidationIssue::Kind::invalidFilename);
            // Below the outer library the rules see "f0/mg1.wav", a reel name in a subfolder, and
            // object. A folder that is its own library, or a sample without one, gives plain
            // "mg1.wav", which passes.
            ASSERT_EQ(wrongPlace, libraries[k] == root) << paths[k].toStdString();
            nested += wrongPlace ? 1 : 0;
        }
        // 100 even folders with 27 samples each make 2700 misplaced names, above the 2000 asked
        // for. This ensures that the comparison above has seen both verdicts in quantity.
        EXPECT_GT(nested, total / 3);
    }
}
