/*
 * Runs ExportManager on real files, with one sandbox folder playing the card and another holding
 * the sources. A test gives its samples a validation verdict of its choice, exports them with a
 * config, and then checks the outcome, the files on disk and the published status. Trouble that
 * stops the export as a whole comes back as an ExportError, while trouble with a single sample is
 * listed as skipped or failed in an ExportResult. Samples are taken in list order, which decides
 * module names and which of two equal names wins.
 */
#include "library/export/ExportManager.h"

#include "audio/io/AudioFileReader.h"
#include "model/templates/PresetManager.h"
#include "support/AudioFixtures.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/mount.h>

namespace export_manager_test {
namespace {

using Destination = ExportDestination;
using Issue = ValidationIssue;

// The single byte is not audio, so such a file serves for counting, for standing in the way, or as
// a source that cannot be converted. A failed ASSERT in here leaves only this helper, not the test
// that called it.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("x");
}

// A file that cannot be opened reads the same as an empty one.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden and system entries are included so that a temporary file left behind by an export would
// show up. Sorting by name lets tests compare the result with a fixed list.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A sample for a file, with the verdict an analysis would have given it (none: never analysed).
SamplePtr sampleFor(const QString& path, std::optional<QList<Issue>> issues = QList<Issue>{})
{
    auto sample = Sample::create(path);
    // No list and an empty list mean different things: without a validation the manager skips the
    // sample as not convertible, while a validation with no issues lets it be copied as it is.
    if (issues)
        sample->setValidation(SampleValidation(*issues));
    return sample;
}

// The issues are taken as given and need not be true of the file written here. A test can
// therefore force a conversion or a skip with an ordinary wav, whatever its real format.
SamplePtr wavSample(const QString& path, double seconds = 0.05, std::optional<QList<Issue>> issues = QList<Issue>{})
{
    QString error;
    EXPECT_TRUE(AudioFixtures::write(path, AudioFixtures::Spec::seconds(seconds), &error)) << error.toStdString();
    auto sample = sampleFor(path, issues);
    sample->setDuration(seconds);
    return sample;
}

class ExportManagerTest : public ::testing::Test {
protected:
    // Returns the raw outcome, for tests that expect the export as a whole to fail.
    ExportManager::Outcome run(const QList<SamplePtr>& samples, const ExportManager::ExportConfig& config)
    {
        return QCoro::waitFor(manager.exportSamples(samples, card, config));
    }

    // For tests that expect the export to go through. An ExportError is recorded as a failure, but
    // the test carries on with an empty result, so list sizes have to be asserted before an
    // element is read.
    ExportResult runOk(const QList<SamplePtr>& samples, const ExportManager::ExportConfig& config)
    {
        auto outcome = run(samples, config);
        if (auto* error = std::get_if<ExportError>(&outcome)) {
            ADD_FAILURE() << error->description().toStdString();
            return {};
        }
        return std::get<ExportResult>(outcome);
    }

    // Other options keep their defaults, so a test that needs overwriting or module names has to
    // switch them on itself.
    static ExportManager::ExportConfig config(CollectionType type, Destination destination)
    {
        ExportManager::ExportConfig c;
        c.collectionType = type;
        c.destination = destination;
        return c;
    }

    // Must come before the two paths, which are made from it. The manager is new for each test, as
    // GoogleTest builds a fresh fixture every time.
    TestSandbox sandbox;
    QString card = sandbox.path("card");
    QString sources = sandbox.path("sources");
    ExportManager manager;
};

// An export without samples still prepares its destination, including parent folders that do not
// exist yet, and ends like any other, at "Complete" with progress 1.0.
TEST_F(ExportManagerTest, EmptyExportCreatesEachDestinationFolderAndCompletes)
{
    const QString chosen = sandbox.path("chosen/deep");
    // Clears the folder away first, so that finding it afterwards proves the export created it.
    QDir(chosen).removeRecursively();
    // Project and bank numbers are padded to two digits but not cut: 1 gives Project01, 3 gives
    // Bank03 and 100 gives Project100.
    const struct {
        Destination destination;
        QString folder;
    } cases[] = {
        {Destination::folder(chosen), chosen},
        {Destination::project(1), card + "/Project01"},
        {Destination::project(100), card + "/Project100"},
        {Destination::squidBank(3), card + "/ALM022/Bank03"},
        {Destination::globalWavs(), card + "/Wavs"},
        {Destination::morphageneRoot(), card},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        const auto result = runOk({}, config(BuiltInModule::multigrain, c.destination));
        EXPECT_EQ(result.destination, c.folder);
        EXPECT_TRUE(QFileInfo(c.folder).isDir());
        EXPECT_TRUE(result.exported.isEmpty() && result.skipped.isEmpty() && result.failed.isEmpty());
        EXPECT_EQ(manager.exportStatus(), "Complete");
        EXPECT_EQ(manager.exportProgress(), 1.0);
    }
}

TEST_F(ExportManagerTest, DestinationThatCannotBeCreatedFailsTheExport)
{
    // A plain file named Wavs occupies the path where the folder should go, so it cannot be
    // created.
    touch(card + "/Wavs");
    const auto outcome = run({}, config(BuiltInModule::multigrain, Destination::globalWavs()));
    ASSERT_TRUE(std::holds_alternative<ExportError>(outcome));
    EXPECT_EQ(std::get<ExportError>(outcome).kind(), ExportError::Kind::fileOperation);
    // The status stays at the first step, since the export ended before any sample was reached and
    // must not look complete.
    EXPECT_EQ(manager.exportStatus(), "Preparing...");
}

// The limit compares existing plus new files and allows the exact maximum: 100 + 28 = 128 passes
// and 100 + 29 = 129 is refused. Whether there is a limit depends on both module and destination.
// Multigrain and squidSalmple have none in a freely chosen folder, while radioMusic keeps its 48
// there.
TEST_F(ExportManagerTest, FileLimitsPerModuleAndDestination)
{
    CustomPreset limited;
    limited.id = "limited";
    limited.name = "Limited";
    // The limit sits inside the optional structure, so the second preset, which has no structure,
    // has no limit to offer.
    limited.structure = CustomPreset::FolderStructure{};
    limited.structure->filesPerFolder = 16;
    CustomPreset unstructured;
    unstructured.id = "unstructured";
    unstructured.name = "Unstructured";
    // The preset manager is shared across the process, so the list is emptied again at the end to
    // keep these presets out of later tests.
    PresetManager::shared().setCustomPresets({limited, unstructured});

    // The rows come in pairs around a limit where there is one. The row with 33 existing and 0 new
    // shows that a folder already over its limit is refused even when nothing is added. A custom
    // id that matches no preset is treated as unlimited.
    const struct {
        CollectionType type;
        Destination destination;
        QString folder;
        int existing;
        int adding;
        QString refusal; // empty: allowed
    } cases[] = {
        {BuiltInModule::multigrain, Destination::globalWavs(), "Wavs", 100, 28, ""},
        {BuiltInModule::multigrain, Destination::globalWavs(), "Wavs", 100, 29,
         "Too many files: 100 existing + 29 new exceeds limit of 128"},
        {BuiltInModule::multigrain, Destination::project(2), "Project02", 128, 1,
         "Too many files: 128 existing + 1 new exceeds limit of 128"},
        {BuiltInModule::multigrain, Destination::folder("F"), "F", 128, 1, ""},
        {BuiltInModule::morphagene, Destination::morphageneRoot(), "", 30, 3,
         "Too many files: 30 existing + 3 new exceeds limit of 32"},
        {BuiltInModule::morphagene, Destination::morphageneRoot(), "", 33, 0,
         "Too many files: 33 existing + 0 new exceeds limit of 32"},
        {BuiltInModule::squidSalmple, Destination::squidBank(3), "ALM022/Bank03", 0, 9,
         "Too many files: 0 existing + 9 new exceeds limit of 8"},
        {BuiltInModule::squidSalmple, Destination::folder("S"), "S", 0, 9, ""},
        {BuiltInModule::radioMusic, Destination::folder("R"), "R", 40, 9,
         "Too many files: 40 existing + 9 new exceeds limit of 48"},
        {BuiltInModule::rample, Destination::morphageneRoot(), "", 300, 1, ""},
        {CollectionType::custom("limited"), Destination::globalWavs(), "Wavs", 10, 7,
         "Too many files: 10 existing + 7 new exceeds limit of 16"},
        {CollectionType::custom("unstructured"), Destination::globalWavs(), "Wavs", 10, 7, ""},
        {CollectionType::custom("missing"), Destination::globalWavs(), "Wavs", 10, 7, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.type.identifier() + " " + c.folder + " " + QString::number(c.adding)).toStdString());
        // Each row starts with an empty card, or files from the row before would be counted too.
        QDir(card).removeRecursively();
        auto destination = c.destination;
        // The table holds only a short name for chosen folders, because the sandbox path is known
        // only at run time; the full path is put in here.
        if (destination.kind == Destination::Kind::folder)
            destination.location = card + "/" + c.folder;
        const QString folder = c.folder.isEmpty() ? card : card + "/" + c.folder;
        // Any entry ending in ".wav" counts, whatever its case and whether it is a folder.
        for (int i = 0; i < c.existing; ++i) {
            // Entry 0 is a folder called reel.wav, odd numbers get an upper-case extension and
            // even ones a lower-case one: old1.WAV, old2.wav and so on.
            if (i == 0)
                QDir().mkpath(folder + "/reel.wav");
            else
                touch(folder + QString(i % 2 ? "/old%1.WAV" : "/old%1.wav").arg(i));
        }
        // An entry that must not be counted: the refusal for 100 existing files has to say 100,
        // not 101.
        touch(folder + "/notes.txt");
        QList<SamplePtr> samples;
        // These samples have no validation and no file behind them, so an allowed export skips
        // them without writing audio. The refusals show that the limit counts the samples handed
        // in, including ones that would be skipped.
        for (int i = 0; i < c.adding; ++i)
            samples.append(sampleFor(sources + QString("/never%1.wav").arg(i), std::nullopt));

        ExportManager::ExportConfig cfg = config(c.type, destination);
        // Overwriting does not lift the limit, as the refusals below come with it switched on.
        cfg.overwriteExisting = true;
        const auto outcome = run(samples, cfg);
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(std::holds_alternative<ExportResult>(outcome));
            // Getting as far as skipping the samples one by one proves that the limit check let
            // the export through.
            EXPECT_EQ(std::get<ExportResult>(outcome).skipped.size(), c.adding);
        } else {
            ASSERT_TRUE(std::holds_alternative<ExportError>(outcome));
            const auto& error = std::get<ExportError>(outcome);
            EXPECT_EQ(error.kind(), ExportError::Kind::tooManyFiles);
            EXPECT_EQ(error.description(), c.refusal);
            EXPECT_TRUE(QFileInfo(folder).isDir());
        }
    }
    PresetManager::shared().setCustomPresets({});
}

TEST_F(ExportManagerTest, OutputNames)
{
    // With ".wav" this makes 254 characters, which still fits the usual 255-byte limit for a Linux
    // file name, so the source can be written. The export then cuts the base name to 200 and adds
    // the extension after that.
    const QString longName(250, QLatin1Char('a'));
    QList<SamplePtr> samples = {
        wavSample(sources + "/Kick: Hard?.wav"),
        wavSample(sources + "/" + longName + ".wav"),
    };
    // Copied unchanged: keeps its own extension, so the name still says what the file holds.
    ASSERT_TRUE(AudioFixtures::write(sources + "/Loop.aif", AudioFixtures::Spec::seconds(0.05)));
    // Has a validation without issues, which makes it a plain copy.
    samples.append(sampleFor(sources + "/Loop.aif"));
    // Converted: always a wav.
    ASSERT_TRUE(AudioFixtures::write(sources + "/Pad.aif", AudioFixtures::Spec::seconds(0.05)));
    // The format issue is what sends this file through the converter; its audio is written just
    // like that of Loop.aif.
    samples.append(sampleFor(sources + "/Pad.aif", QList<Issue>{Issue::wrongFormat("aif", {"wav"})}));

    const auto result = runOk(samples, config(BuiltInModule::multigrain, Destination::globalWavs()));
    ASSERT_EQ(result.exported.size(), 4);
    // The colon and the question mark each become an underscore, while the space is kept.
    EXPECT_EQ(QFileInfo(result.exported[0].outputURL).fileName(), "Kick_ Hard_.wav");
    EXPECT_EQ(QFileInfo(result.exported[1].outputURL).fileName(), QString(200, QLatin1Char('a')) + ".wav");
    EXPECT_EQ(QFileInfo(result.exported[2].outputURL).fileName(), "Loop.aif");
    EXPECT_EQ(QFileInfo(result.exported[3].outputURL).fileName(), "Pad.wav");
    // Covers nine characters, the two slashes among them, each replaced by one underscore so that
    // the length stays the same.
    EXPECT_EQ(ExportManager::safeBaseName("a/b\\c:d*e?f\"g<h>i|j"), "a_b_c_d_e_f_g_h_i_j");
}

// With module naming on, a morphagene file is called mg plus a single character for its place in
// the list: 1 to 9 for the first nine, then letters, so the tenth is mga.
TEST_F(ExportManagerTest, ModuleNamingUsesThePositionInTheList)
{
    // Ten samples are the fewest that go past the digits and reach the first letter.
    QList<SamplePtr> samples;
    for (int i = 1; i <= 10; ++i)
        samples.append(wavSample(sources + QString("/take %1.wav").arg(i)));
    // Reels already on the card do not shift the names.
    touch(card + "/mg1.wav");

    auto cfg = config(BuiltInModule::morphagene, Destination::morphageneRoot());
    cfg.useModuleFilenaming = true;
    // The first sample's name is already taken by the file just created, so without overwriting it
    // would be skipped.
    cfg.overwriteExisting = true;
    const auto result = runOk(samples, cfg);
    ASSERT_EQ(result.exported.size(), 10);
    EXPECT_EQ(result.exported[0].outputURL, card + "/mg1.wav");
    EXPECT_EQ(result.exported[8].outputURL, card + "/mg9.wav");
    EXPECT_EQ(result.exported[9].outputURL, card + "/mga.wav");
    // The placeholder byte is gone and the file now holds the first sample, so the existing reel
    // was replaced, not stepped over.
    EXPECT_EQ(contents(card + "/mg1.wav"), contents(samples[0]->url()));

    // The same option gives radioMusic a cleaned-up source name instead of a numbered one. The
    // sample is alone in its list and still comes out as take_2, with the space turned into an
    // underscore.
    cfg = config(BuiltInModule::radioMusic, Destination::folder(sandbox.path("radio")));
    cfg.useModuleFilenaming = true;
    const auto radio = runOk({samples[1]}, cfg);
    ASSERT_EQ(radio.exported.size(), 1);
    EXPECT_EQ(QFileInfo(radio.exported[0].outputURL).fileName(), "take_2.wav");
}

// The verdict alone decides what happens here, as the file behind each row is an ordinary readable
// wav. Warnings do not stop a plain copy, and issues that converting can cure lead to a conversion
// if that is switched on. One issue that it cannot cure is enough for a skip: a wrong bit depth
// alone could be converted, but not together with an unreadable file.
TEST_F(ExportManagerTest, ClassificationByValidation)
{
    const struct {
        const char* label;
        std::optional<QList<Issue>> issues;
        bool convertIfNeeded;
        // The enum has no name, so its values are reached through decltype of this member.
        enum { copied, converted, skipped } expected;
    } cases[] = {
        {"never analysed", std::nullopt, true, decltype(cases[0].expected)::skipped},
        {"clean", QList<Issue>{}, true, decltype(cases[0].expected)::copied},
        {"warnings only",
         QList<Issue>{Issue::nonZeroStart(0.5f), Issue::nonZeroEnd(0.5f), Issue::tooLong(40, 32, false)}, true,
         decltype(cases[0].expected)::copied},
        {"rate and format", QList<Issue>{Issue::wrongSampleRate(44100, 48000), Issue::wrongFormat("wav", {"aif"})},
         true, decltype(cases[0].expected)::converted},
        {"rate and format, converting off",
         QList<Issue>{Issue::wrongSampleRate(44100, 48000), Issue::wrongFormat("wav", {"aif"})}, false,
         decltype(cases[0].expected)::skipped},
        {"unreadable", QList<Issue>{Issue::wrongBitDepth(24, 16), Issue::unreadable("bad")}, true,
         decltype(cases[0].expected)::skipped},
        {"missing", QList<Issue>{Issue::fileNotFound()}, true, decltype(cases[0].expected)::skipped},
        {"hard limit", QList<Issue>{Issue::tooLong(40, 32, true)}, true, decltype(cases[0].expected)::skipped},
    };
    // The rows share one output folder, so each gets its own file name; otherwise a later row
    // would be skipped because the file already exists.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto sample = wavSample(sources + QString("/s%1.wav").arg(index++), 0.05, c.issues);
        auto cfg = config(BuiltInModule::multigrain, Destination::folder(sandbox.path("out")));
        cfg.convertIfNeeded = c.convertIfNeeded;
        const auto result = runOk({sample}, cfg);
        switch (c.expected) {
        case decltype(c.expected)::copied:
            ASSERT_EQ(result.exported.size(), 1);
            EXPECT_FALSE(result.exported[0].wasConverted);
            // A copy must match its source byte for byte, so warnings such as a nonzero start are
            // not repaired on the way.
            EXPECT_EQ(contents(result.exported[0].outputURL), contents(sample->url()));
            break;
        case decltype(c.expected)::converted: {
            ASSERT_EQ(result.exported.size(), 1);
            EXPECT_TRUE(result.exported[0].wasConverted);
            EXPECT_EQ(result.convertedCount(), 1);
            // Opens the output again to check the real format, 48000 Hz with two channels, and not
            // just the flag in the result.
            const auto reader = AudioFileReader::open(result.exported[0].outputURL);
            ASSERT_TRUE(reader);
            EXPECT_EQ(reader->processingFormat().sampleRate(), 48000);
            EXPECT_EQ(reader->processingFormat().channelCount(), 2);
            break;
        }
        case decltype(c.expected)::skipped:
            ASSERT_EQ(result.skipped.size(), 1);
            // The same reason covers several cases: never analysed, unreadable, missing, over the
            // hard limit, and convertible with converting switched off.
            EXPECT_EQ(result.skipped[0].reason, SkipReason::notConvertible);
            break;
        }
    }
}

TEST_F(ExportManagerTest, ExistingFilesAreSkippedOrReplacedButNeverLostEarly)
{
    const QString out = sandbox.path("out");
    // Two sources with the same file name but different lengths, so the contents of Kick.wav tell
    // which one was written.
    const auto first = wavSample(sources + "/a/Kick.wav", 0.05);
    const auto second = wavSample(sources + "/b/Kick.wav", 0.08);
    auto cfg = config(BuiltInModule::generic, Destination::folder(out));

    // With overwriting off, the second sample meets the file that the first one wrote a moment ago
    // in the same export, and is skipped.
    auto result = runOk({first, second}, cfg);
    ASSERT_EQ(result.exported.size(), 1);
    ASSERT_EQ(result.skipped.size(), 1);
    EXPECT_EQ(result.skipped[0].reason, SkipReason::alreadyExists);
    EXPECT_EQ(result.skipped[0].sample, second);

    // With overwriting on, both count as exported although they share one path, and the later one
    // in the list is what remains on disk.
    cfg.overwriteExisting = true;
    result = runOk({first, second}, cfg);
    ASSERT_EQ(result.exported.size(), 2);
    EXPECT_EQ(result.exported[0].outputURL, result.exported[1].outputURL);
    EXPECT_EQ(contents(out + "/Kick.wav"), contents(second->url()));

    // A sample that is then skipped or whose conversion fails leaves the existing file alone,
    // and the failed conversion leaves nothing of its own.
    const QByteArray before = contents(out + "/Kick.wav");
    const auto unanalysed = sampleFor(sources + "/c/Kick.wav", std::nullopt);
    // One byte that is not audio, paired with a verdict that asks for conversion: the conversion
    // is attempted and fails, where the unanalysed sample is skipped before that.
    touch(sources + "/d/Kick.wav");
    const auto broken = sampleFor(sources + "/d/Kick.wav", QList<Issue>{Issue::wrongSampleRate(44100, 48000)});
    result = runOk({unanalysed, broken}, cfg);
    EXPECT_EQ(result.skipped.size(), 1);
    ASSERT_EQ(result.failed.size(), 1);
    EXPECT_EQ(contents(out + "/Kick.wav"), before);
    // The listing includes hidden entries, so leftovers of the failed conversion would be seen
    // even under a dotted name.
    EXPECT_EQ(entries(out), QStringList{"Kick.wav"});

    // Exporting a sample onto itself must not destroy it.
    const QByteArray own = contents(second->url());
    // The chosen folder is the one that holds the source, so input and output are the same path.
    // The sample is skipped even though overwriting is on, because replacing the file would remove
    // the very data to be copied.
    cfg = config(BuiltInModule::generic, Destination::folder(sources + "/b"));
    cfg.overwriteExisting = true;
    result = runOk({second}, cfg);
    ASSERT_EQ(result.skipped.size(), 1);
    EXPECT_EQ(result.skipped[0].reason, SkipReason::alreadyExists);
    EXPECT_EQ(contents(second->url()), own);
}

TEST_F(ExportManagerTest, FolderInTheWayIsKeptAndOnlyItsSampleFails)
{
    // Overwriting replaces files only: a folder of the output's name stays with what it holds,
    // empty or not, whether the sample would be copied or converted.
    const QString out = sandbox.path("out");
    touch(out + "/Kick.wav/keep.txt");
    // The empty folder is a case of its own: some remove calls delete an empty folder but fail on
    // one with something in it.
    QDir().mkpath(out + "/Snare.wav");
    // The kick would be copied, the snare's wrong sample rate sends it to the converter, and the
    // hat has a free name, which shows that the export carries on after failures.
    const auto kick = wavSample(sources + "/Kick.wav");
    const auto snare = wavSample(sources + "/Snare.wav", 0.05, QList<Issue>{Issue::wrongSampleRate(44100, 48000)});
    const auto hat = wavSample(sources + "/Hat.wav");
    auto cfg = config(BuiltInModule::generic, Destination::folder(out));
    cfg.overwriteExisting = true;

    const auto result = runOk({kick, snare, hat}, cfg);
    ASSERT_EQ(result.failed.size(), 2);
    EXPECT_EQ(result.failed[0].sample, kick);
    // The text after the colon is the system's own message for EISDIR.
    EXPECT_EQ(describe(result.failed[0].error), "Cannot overwrite \u201c" + out + "/Kick.wav\u201d: Is a directory");
    EXPECT_EQ(result.failed[1].sample, snare);
    ASSERT_EQ(result.exported.size(), 1);
    EXPECT_EQ(result.exported[0].sample, hat);
    EXPECT_EQ(contents(out + "/Kick.wav/keep.txt"), "x");
    EXPECT_TRUE(QFileInfo(out + "/Snare.wav").isDir());
    // Exactly three entries: the two folders and the new file, with no temporary output from the
    // failed samples.
    EXPECT_EQ(entries(out), (QStringList{"Hat.wav", "Kick.wav", "Snare.wav"}));
}

TEST_F(ExportManagerTest, StatusAndProgressSequence)
{
    QList<SamplePtr> samples;
    for (int i = 0; i < 3; ++i)
        samples.append(wavSample(sources + QString("/n%1.wav").arg(i)));
    QList<QPair<QString, double>> seen;
    QStringList names;
    // Reads the progress at the moment the status changes, so both must already agree by the time
    // the signal is sent.
    QObject::connect(&manager, &ExportManager::exportStatusChanged,
                     [&] { seen.append({manager.exportStatus(), manager.exportProgress()}); });
    QObject::connect(&manager, &ExportManager::currentSampleChanged, [&] { names.append(manager.currentSample()); });
    QSignalSpy exporting(&manager, &ExportManager::isExportingChanged);

    runOk(samples, config(BuiltInModule::generic, Destination::folder(sandbox.path("out"))));
    // Progress counts finished samples, so it trails the number in the text: while the second of
    // three is being exported it stands at 1/3. It reaches 1.0 only together with "Complete".
    const QList<QPair<QString, double>> expected = {
        {"Preparing...", 0.0},
        {"Exporting 1 of 3", 0.0},
        {"Exporting 2 of 3", 1.0 / 3},
        {"Exporting 3 of 3", 2.0 / 3},
        {"Complete", 1.0},
    };
    EXPECT_EQ(seen, expected);
    // The last change clears the name, so no sample is shown as current once the export is over.
    EXPECT_EQ(names, (QStringList{"n0", "n1", "n2", ""}));
    // The flag may drop a little after the result is returned. The wait happens only while it is
    // still set, because waiting for a signal that has already been sent would run into the
    // timeout.
    if (manager.isExporting()) {
        ASSERT_TRUE(exporting.wait(5000));
    }
    EXPECT_FALSE(manager.isExporting());
}

// The flush comes after the last file is written and before "Complete" is published, so a user who
// sees that status can take the card out.
TEST_F(ExportManagerTest, CompleteOnlyOnceTheCardHoldsEveryFile)
{
    QList<SamplePtr> samples;
    for (int i = 0; i < 3; ++i)
        samples.append(wavSample(sources + QString("/f%1.wav").arg(i)));
    const QString out = sandbox.path("flushed");
    // A snapshot taken inside the flush; by the time the test looks for itself, the status has
    // already moved on.
    struct Flush {
        QString folder;
        QString statusAtFlush;
        QStringList filesAtFlush;
    };
    QList<Flush> flushes;
    // As created, it stands for a flush that worked. The callback holds it by reference, so
    // assigning an error later changes what the installed flush returns.
    FileResult failure;
    manager.setFileSystemFlush([&](const QString& folder) {
        // Off the main thread: what the manager published last, and what lies on disk now.
        flushes.append({folder, manager.exportStatus(), entries(folder)});
        return failure;
    });

    const ExportResult result = runOk(samples, config(BuiltInModule::generic, Destination::folder(out)));
    ASSERT_EQ(result.exported.size(), 3);
    ASSERT_EQ(flushes.size(), 1) << "once for the whole export, not per file";
    EXPECT_EQ(flushes[0].folder, out);
    // The status still names the last sample, although the three files are already there:
    // "Complete" has to wait for the flush.
    EXPECT_EQ(flushes[0].statusAtFlush, "Exporting 3 of 3");
    EXPECT_EQ(flushes[0].filesAtFlush, (QStringList{"f0.wav", "f1.wav", "f2.wav"}));
    EXPECT_EQ(manager.exportStatus(), "Complete");

    // Nothing written, nothing to flush.
    flushes.clear();
    // The files exist from the first run and overwriting is off, so the three samples are skipped.
    runOk(samples, config(BuiltInModule::generic, Destination::folder(out)));
    EXPECT_TRUE(flushes.isEmpty());

    // A card that cannot take the data is not reported complete.
    failure = FileError(EIO);
    // Overwriting makes the export write the files again; otherwise it would not get as far as the
    // failing flush.
    auto overwrite = config(BuiltInModule::generic, Destination::folder(out));
    overwrite.overwriteExisting = true;
    const auto outcome = run(samples, overwrite);
    const auto* error = std::get_if<ExportError>(&outcome);
    ASSERT_TRUE(error);
    // A failed flush fails the whole export and names the folder, since it cannot be pinned on one
    // sample.
    EXPECT_EQ(error->description(), "Cannot finish writing to \u201c" + out + "\u201d: Input/output error");
    EXPECT_NE(manager.exportStatus(), "Complete");
}

// A tiny file system of its own so the card really fills up.
class TinyMount {
public:
    // Mounting usually needs special rights, so a failure is kept with its reason for the test to
    // report, not treated as an error here.
    explicit TinyMount(const QString& path) : path_(path)
    {
        QDir().mkpath(path);
        mounted_ = ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, "size=1m") == 0;
        // errno has to be read straight after the failed mount, before another call can change it.
        if (!mounted_)
            reason_ = QString::fromLocal8Bit(std::strerror(errno));
    }
    // MNT_DETACH takes the mount out of the tree at once, even if something still has a file open
    // on it, so the folder can be cleaned up afterwards.
    ~TinyMount()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const QString& reason() const { return reason_; }

private:
    QString path_;
    QString reason_;
    // Only a mount that succeeded is undone in the destructor.
    bool mounted_ = false;
};

TEST_F(ExportManagerTest, FullCardFailsTheRestAndLeavesWrittenFilesWhole)
{
    // Covers the card folder for the length of the test. As a local it is destroyed before the
    // fixture, so the mount is gone when the sandbox goes.
    TinyMount mount(card);
    if (!mount.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << mount.reason().toStdString();
    }

    // 1 MiB card: two 400 KB copies fit, the third file (a conversion to about 560 KB) does not.
    const auto a = wavSample(sources + "/a.wav", 4.5);
    const auto b = wavSample(sources + "/b.wav", 4.5);
    // The two copies leave roughly 250 KB of the 1 MiB, well short of what this conversion to two
    // channels writes.
    const auto c = wavSample(sources + "/c.wav", 3.0, QList<Issue>{Issue::wrongChannelCount(1, 2)});
    // At a hundredth of a second this file would fit in the space left after the copies, yet it is
    // expected to fail as well: once the card has run out of space, the remaining samples are
    // failed with the same kind of error.
    const auto d = wavSample(sources + "/d.wav", 0.01);
    const auto result = runOk({a, b, c, d}, config(BuiltInModule::multigrain, Destination::morphageneRoot()));

    ASSERT_EQ(result.exported.size(), 2);
    ASSERT_EQ(result.failed.size(), 2);
    for (const auto& failed : result.failed) {
        const auto* error = std::get_if<ExportError>(&failed.error);
        ASSERT_TRUE(error) << describe(failed.error).toStdString();
        EXPECT_EQ(error->kind(), ExportError::Kind::outOfSpace);
    }
    EXPECT_EQ(result.failed[0].sample, c);
    EXPECT_EQ(result.failed[1].sample, d);
    EXPECT_EQ(contents(card + "/a.wav"), contents(a->url()));
    EXPECT_EQ(contents(card + "/b.wav"), contents(b->url()));
    // The unfinished output of the third sample must be gone, hidden names included, leaving only
    // the two whole files.
    EXPECT_EQ(entries(card), (QStringList{"a.wav", "b.wav"}));
}

// Needs no fixture, as the count is a static call. A folder that cannot be listed must give an
// error text and no count, so that it does not pass for an empty folder with room to spare.
TEST(ExportManagerCount, UnlistableFolderHasNoCount)
{
    QString error;
    EXPECT_FALSE(ExportManager::countAudioFiles("/nonexistent/folder", &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace

} // namespace export_manager_test
