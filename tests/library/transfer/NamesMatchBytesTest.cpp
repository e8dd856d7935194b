/*
 * Checks that files written by export, copy and import hold the format their names claim. Fixtures
 * are written to a source folder, which is then added as a collection and scanned; the resulting
 * samples go through each route, and every output is judged by its first bytes and not by its
 * extension. An output is either the source's exact bytes or, when a ".wav" name would cover other
 * contents, a WAV with the source's rate, channels and length. Fixtures must be written before the
 * scan, since the routes work on the scanned samples.
 */
#include "../manager/ManagerTestSupport.h"

#include "audio/io/AudioFileReader.h"
#include "library/export/ExportManager.h"
#include "support/PresetScope.h"
#include "support/TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace names_match_bytes_test {
namespace {

// A file that cannot be opened gives a marker text and not an empty array, so it is not taken for
// an empty file. The container check calls that text "unknown", which no output name matches.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The container a file's first bytes hold.
QString containerOfBytes(const QByteArray& head)
{
    // RIFF and FORM files start with a four-byte tag and a four-byte size, so the form type is at
    // offset 8. On shorter input mid returns fewer bytes or none, and the comparisons simply fail.
    const QByteArray form = head.mid(8, 4);
    if ((head.startsWith("RIFF") || head.startsWith("RF64")) && form == "WAVE")
        return "wav";
    if (head.startsWith("FORM") && (form == "AIFF" || form == "AIFC"))
        return "aif";
    if (head.startsWith("fLaC"))
        return "flac";
    if (head.startsWith("OggS"))
        return "ogg";
    // Without an ID3 tag, an MP3 starts with a frame header whose first eleven bits are set: 0xFF,
    // then a byte whose top three bits are ones, as in 0xFB & 0xE0 == 0xE0. The casts matter
    // because char may be signed, and the size check guards the second byte.
    if (head.startsWith("ID3") || (head.size() > 1 && uchar(head[0]) == 0xFF && (uchar(head[1]) & 0xE0) == 0xE0))
        return "mp3";
    // In an MP4 file the first box starts with its four-byte size, so its type is at offset 4.
    if (head.mid(4, 4) == "ftyp")
        return "m4a";
    return "unknown";
}

// Goes by the last ending alone and folds "aiff" into "aif", so that the result can be compared
// with the names containerOfBytes gives.
QString containerOfName(const QString& path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    return extension == "aiff" ? "aif" : extension;
}

// A source file and what a WAV made from it holds.
struct Format {
    const char* file;
    int bitDepth;
    bool isFloat;
    // Used only when the file is converted. FLAC, MP3, Ogg and M4A sources become 16-bit here,
    // while the AIFF rows keep their 24 or 32 bits.
    int wavBitDepth;
};

// The first two rows are the WAV sources. The number of conversions expected below is the row
// count less 2, so adding or removing a WAV row means changing that number too.
const Format formats[] = {
    {"Loop wav16.wav", 16, false, 16}, {"Loop float.wav", 32, true, 32}, {"Loop aif24.aif", 24, false, 24},
    {"Loop aiffloat.aif", 32, true, 32}, {"Loop flac.flac", 16, false, 16}, {"Loop mp3.mp3", 16, false, 16},
    {"Loop ogg.ogg", 16, false, 16},    {"Loop m4a.m4a", 16, false, 16},
};
constexpr qsizetype formatCount = qsizetype(std::size(formats));

// Sources at a rate and channel count no collection type converts to, so a conversion to the
// target instead of to the source's own format shows.
constexpr double sourceRate = 22050;
constexpr int sourceChannels = 1;

class NamesMatchBytesTest : public ::testing::Test {
protected:
    // The source folder is only created here. It is added to the manager in scannedSources, after
    // the test has written its fixtures.
    void SetUp() override
    {
        QDir().mkpath(sandbox.path("Samples"));
        QCoro::waitFor(manager.addSampleLibrary(sandbox.path("Samples")));
        QDir().mkpath(sources);
    }

    // The files, scanned and analysed as the sources of a Generic collection.
    QList<SamplePtr> scannedSources()
    {
        QCoro::waitFor(manager.addCollection(sources, BuiltInModule::generic));
        // The manager also holds the sample library added during set-up, so the collection is
        // picked out by its path.
        for (const SampleLibraryPtr& library : manager.libraries())
            if (library->url() == sources)
                return library->samples();
        // The empty list makes the caller's check of the sample count stop the test.
        ADD_FAILURE() << "sources not added";
        return {};
    }

    // Returns void because the ASSERT macros need that. A failure here ends this helper alone, and
    // the caller runs on.
    static void writeFixture(const QString& path, int bitDepth, bool isFloat)
    {
        AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(0.2, sourceRate, sourceChannels);
        spec.bitDepth = bitDepth;
        spec.isFloat = isFloat;
        QString error;
        ASSERT_TRUE(AudioFixtures::write(path, spec, &error)) << error.toStdString();
    }

    // The output's bytes are the container its name says; a converted output is the source's
    // audio as WAV at its own rate, channels and length, anything else the source's bytes.
    static void expectTruthful(const QString& source, const QString& output, bool converted, int wavBitDepth)
    {
        SCOPED_TRACE(output.toStdString());
        const QByteArray bytes = fileBytes(output);
        EXPECT_EQ(containerOfBytes(bytes), containerOfName(output));
        // Conversion is due in one case: the output's name says WAV and the source's bytes do not.
        // The source's name is left out of it, so AIFF bytes in "Pad.wav" count as needing
        // conversion.
        const bool needsWav = containerOfName(output) == "wav" && containerOfBytes(fileBytes(source)) != "wav";
        EXPECT_EQ(converted, needsWav);
        if (!converted) {
            // Compared inside EXPECT_TRUE, so a mismatch does not print two whole audio files.
            EXPECT_TRUE(bytes == fileBytes(source)) << "not byte for byte";
            return;
        }
        const auto from = AudioFileReader::open(source);
        const auto made = AudioFileReader::open(output);
        // Stops before the readers are used if either file could not be opened.
        ASSERT_TRUE(from && made);
        EXPECT_EQ(made->fileSettings().sampleRate, from->fileSettings().sampleRate);
        EXPECT_EQ(made->fileSettings().channels, from->fileSettings().channels);
        // Reached only for converted files, which is why callers that expect none can pass 0 as
        // the depth.
        EXPECT_EQ(made->fileSettings().bitDepth, wavBitDepth);
        EXPECT_EQ(made->fileSettings().isFloat, from->fileSettings().isFloat);
        EXPECT_EQ(made->length(), from->length());
    }

    ExportResult exportTo(const QString& folder, const QList<SamplePtr>& samples, const CollectionType& type,
                          bool moduleNaming, bool convert = true)
    {
        ExportManager::ExportConfig config;
        config.destination = ExportDestination::folder(folder);
        config.collectionType = type;
        config.useModuleFilenaming = moduleNaming;
        config.convertIfNeeded = convert;
        auto outcome = QCoro::waitFor(exportManager.exportSamples(samples, sandbox.path("card"), config));
        // An export that fails as a whole is recorded as a failure, and the empty result then
        // trips the caller's count. Samples that are skipped are not errors; they are listed in
        // the result.
        if (auto* error = std::get_if<ExportError>(&outcome)) {
            ADD_FAILURE() << error->description().toStdString();
            return {};
        }
        return std::get<ExportResult>(outcome);
    }

    CopyResult copyTo(const QString& root, const QList<SamplePtr>& samples, bool convert = true)
    {
        const SampleLibraryPtr target = managertest::collection(root);
        return QCoro::waitFor(manager.copySamplesToLibrary(samples, CopyConfig{target, root, convert, false, false}, {}));
    }

    LibraryManager::ImportResult importTo(const QString& root, const QList<QString>& files)
    {
        QDir().mkpath(root);
        return QCoro::waitFor(manager.importFiles(files, managertest::collection(root), std::nullopt, false));
    }

    // Members are built in this order and destroyed in reverse: the source path is derived from
    // the sandbox, which outlasts both managers.
    TestSandbox sandbox;
    QString sources = sandbox.path("Sources");
    managertest::TestManager manager;
    ExportManager exportManager;
};

} // namespace

// Every format through every route: exported to a Generic folder and to a template's, with the
// module's names and without, copied into a collection and dropped into one.
TEST_F(NamesMatchBytesTest, EveryFormatLandsUnderANameThatSaysWhatItHolds)
{
    // The other formats are skipped along with the M4A, since the counts below expect the full
    // table.
    if (!AudioFixtures::ffmpegAvailable())
        GTEST_SKIP() << "no ffmpeg to make the m4a fixture";
    // The template exports refer to this preset by its id, "kit", so the scope object is kept
    // until the end of the test.
    CustomPreset kit;
    kit.id = "kit";
    kit.name = "Kit";
    const PresetScope presets({kit});
    // The scan may list the samples in another order than the table, so each one's row is looked
    // up by its path.
    QMap<QString, const Format*> formatOf;
    for (const Format& format : formats) {
        writeFixture(sources + "/" + format.file, format.bitDepth, format.isFloat);
        formatOf[sources + "/" + format.file] = &format;
    }
    const QList<SamplePtr> samples = scannedSources();
    ASSERT_EQ(samples.size(), formatCount);
    for (const SamplePtr& sample : samples)
        ASSERT_TRUE(sample->validation() && sample->validation()->errors().isEmpty()) << sample->name().toStdString();

    const struct {
        const char* label;
        CollectionType type;
        bool moduleNaming;
    } exports[] = {
        {"generic, module names", BuiltInModule::generic, true},
        {"generic, own names", BuiltInModule::generic, false},
        {"template, module names", CollectionType::custom("kit"), true},
        {"template, own names", CollectionType::custom("kit"), false},
    };
    // Gives each route a folder of its own, out0 to out3, so that files from one export cannot
    // affect the names or contents of the next.
    int round = 0;
    for (const auto& route : exports) {
        SCOPED_TRACE(route.label);
        const ExportResult result = exportTo(sandbox.path(QString("out%1").arg(round++)), samples, route.type,
                                             route.moduleNaming);
        ASSERT_EQ(result.exported.size(), formatCount);
        int converted = 0;
        for (const ExportedSample& entry : result.exported) {
            expectTruthful(entry.sample->url(), entry.outputURL, entry.wasConverted,
                           formatOf[entry.sample->url()]->wavBitDepth);
            // A bool added as 0 or 1.
            converted += entry.wasConverted;
        }
        // Module names all end in ".wav": the formats that are not WAV are converted.
        EXPECT_EQ(converted, route.moduleNaming ? formatCount - 2 : 0);
        // The result's own count must agree with the flags on its entries: 6 of the 8 files with
        // module names, 0 with their own names.
        EXPECT_EQ(result.convertedCount(), converted);
    }

    // Copies keep their own names here, so nothing should be converted and the depth passed is
    // never compared.
    const CopyResult copied = copyTo(sandbox.path("Collection"), samples);
    ASSERT_EQ(copied.copied.size(), formatCount);
    for (const CopySampleResult& entry : copied.copied)
        expectTruthful(entry.original->url(), entry.destinationURL, entry.wasConverted, 0);

    QList<QString> dropped;
    for (const SamplePtr& sample : samples)
        dropped << sample->url();
    const auto imported = importTo(sandbox.path("Dropped"), dropped);
    ASSERT_EQ(imported.imported.size(), formatCount);
    // The import entries are held to unconverted output: each dropped file must arrive byte for
    // byte.
    for (const auto& entry : imported.imported)
        expectTruthful(entry.sourceURL, entry.destinationURL, false, 0);
}

// Bytes that are not WAV under a ".wav" name are found by their contents: they are written as
// WAV when converting is allowed, refused when not, and fail with their reason when nothing can
// decode them.
TEST_F(NamesMatchBytesTest, WavNamesHoldingOtherBytesAreConvertedRefusedOrFail)
{
    // Written under the true ending and then renamed, which leaves AIFF bytes in "Pad.wav" and,
    // below, FLAC bytes in "Hit.wav".
    writeFixture(sources + "/Pad.wav.aif", 24, false);
    QFile::rename(sources + "/Pad.wav.aif", sources + "/Pad.wav");
    writeFixture(sources + "/Hit.wav.flac", 16, false);
    QFile::rename(sources + "/Hit.wav.flac", sources + "/Hit.wav");
    // Kept outside the source folder, so the scan finds two samples and this file enters only
    // through the import at the end.
    managertest::touch(sandbox.path("Outside/Notes.wav"), "not audio at all, only words");
    const QList<SamplePtr> samples = scannedSources();
    ASSERT_EQ(samples.size(), 2);
    const QMap<QString, int> depthOf{{sources + "/Hit.wav", 16}, {sources + "/Pad.wav", 24}};
    for (const SamplePtr& sample : samples)
        ASSERT_TRUE(sample->validation() && sample->validation()->errors().isEmpty()) << sample->name().toStdString();

    const ExportResult exported = exportTo(sandbox.path("out"), samples, BuiltInModule::generic, false);
    ASSERT_EQ(exported.exported.size(), 2);
    for (const ExportedSample& entry : exported.exported)
        expectTruthful(entry.sample->url(), entry.outputURL, entry.wasConverted, depthOf[entry.sample->url()]);
    // The last argument turns conversion off. The names would still end in ".wav", so the only
    // truthful outcome is to write neither file.
    const ExportResult refused = exportTo(sandbox.path("refused"), samples, BuiltInModule::generic, false, false);
    ASSERT_EQ(refused.skipped.size(), 2);
    EXPECT_EQ(refused.skipped[0].reason, SkipReason::notConvertible);
    // Holds whether the folder was created and left empty or not created at all.
    EXPECT_TRUE(QDir(sandbox.path("refused")).isEmpty());

    const CopyResult copied = copyTo(sandbox.path("Collection"), samples);
    ASSERT_EQ(copied.copied.size(), 2);
    for (const CopySampleResult& entry : copied.copied)
        expectTruthful(entry.original->url(), entry.destinationURL, entry.wasConverted, depthOf[entry.original->url()]);
    const CopyResult notCopied = copyTo(sandbox.path("Other"), samples, false);
    ASSERT_EQ(notCopied.skipped.size(), 2);
    EXPECT_EQ(notCopied.skipped[0].reason, CopySkipReason::incompatible);
    // Counts files alone, so a folder made for the copy would not fail the check.
    EXPECT_EQ(QDir(sandbox.path("Other")).entryList(QDir::Files), QStringList());

    // One file that can be decoded and one that cannot go in together, so the failure of the
    // second must not hold back the first.
    const auto imported = importTo(sandbox.path("Dropped"), {sources + "/Pad.wav", sandbox.path("Outside/Notes.wav")});
    ASSERT_EQ(imported.imported.size(), 1);
    // The source is 24-bit AIFF, so the WAV must be 24-bit too.
    expectTruthful(sources + "/Pad.wav", imported.imported[0].destinationURL, true, 24);
    ASSERT_EQ(imported.failed.size(), 1);
    EXPECT_TRUE(imported.failed[0].error->startsWith("Conversion failed: ")) << imported.failed[0].error->toStdString();
    // A failed conversion must not leave a partial or empty file under the target name.
    EXPECT_FALSE(QFileInfo::exists(sandbox.path("Dropped/Notes.wav")));
}

} // namespace names_match_bytes_test
