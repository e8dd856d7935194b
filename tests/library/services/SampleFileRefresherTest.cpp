#include "../manager/ManagerTestSupport.h"

#include "analysis/AudioAnalyzer.h"
#include "audio/cue/CuePointFile.h"
#include "audio/waveform/WaveformGenerator.h"
#include "library/services/SampleFileRefresher.h"
#include "support/ManualTaskRunner.h"
#include "support/TestSandbox.h"

#include <qcoro/qcorotask.h>

using namespace managertest;

namespace sample_file_refresher_test {
namespace {

// A file rewritten in place within the second it was measured, with its size unchanged: what
// the editor's fade saves look like to the caches. Only the refresher tells them apart.
class SampleFileRefresherTest : public ::testing::Test {
protected:
    TestSandbox sandbox;
    QString root = sandbox.path("Lib");
    QString path = root + "/tone.wav";
    std::shared_ptr<AnalysisCache> cache = [this] {
        AnalysisCache::Options options;
        options.cacheDirectory = sandbox.path("analysis");
        options.saveRunner = std::make_shared<ManualTaskRunner>();
        return std::make_shared<AnalysisCache>(options);
    }();
    AudioAnalyzer analyzer{cache, {}};
    WaveformGenerator waveforms{sandbox.path("waveforms")};
    SampleFileRefresher refresher{analyzer, waveforms};
    const CollectionType generic = CollectionType::builtIn(BuiltInModule::generic);

    void writeTone(float amplitude)
    {
        AudioFixtures::Spec spec = AudioFixtures::Spec::seconds(0.5);
        spec.amplitude = amplitude;
        QString error;
        ASSERT_TRUE(AudioFixtures::write(path, spec, &error)) << error.toStdString();
    }

    // Rewrites the file with the date it had.
    void rewrite(const std::function<void()>& write)
    {
        const QDateTime date = QFileInfo(path).lastModified();
        write();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(date, QFileDevice::FileModificationTime));
    }
};

} // namespace

TEST_F(SampleFileRefresherTest, ASavedFileReplacesItsMeasurementAndWaveformsEverywhere)
{
    writeTone(0.5f);
    const SamplePtr sample = Sample::create(path, root);
    QCoro::waitFor(analyzer.analyze(sample, generic));
    const QString mono = WaveformCache::monoKey(path, 200);
    const QString stereo = WaveformCache::stereoKey(path, 20000);
    ASSERT_TRUE(waveforms.generateWaveform(path, 200));
    ASSERT_TRUE(waveforms.generateStereoWaveform(path, 20000));
    waveforms.waveformCache().waitForFileWork();
    const QList<float> before = *waveforms.memoryCachedWaveform(path, 200);
    const std::optional<float> endBefore = sample->endAmplitude();

    rewrite([&] { writeTone(0.25f); });
    ASSERT_TRUE(cache->cachedAnalysis(path)) << "the old entry still passes for the file";
    QCoro::waitFor(refresher.refresh(sample, generic, SampleFileRefresher::Change::audio));
    waveforms.waveformCache().waitForFileWork();

    const AudioAnalyzer::Outcome fresh = AudioAnalyzer(std::make_shared<AnalysisCache>(AnalysisCache::Options{
                                                           sandbox.path("elsewhere"), nullptr, {}}),
                                                       {})
                                             .measure({path, QFileInfo(path).size(), root}, generic.spec());
    EXPECT_NE(sample->endAmplitude(), endBefore);
    EXPECT_EQ(sample->endAmplitude(), fresh.endAmplitude);
    EXPECT_EQ(sample->pitchAnalysis()->peakLoudnessLinear, fresh.pitchAnalysis->peakLoudnessLinear);
    ASSERT_TRUE(cache->cachedAnalysis(path));
    EXPECT_EQ(cache->cachedAnalysis(path)->endAmplitude, fresh.endAmplitude) << "the cache holds the new measurement";
    // The list's waveform is made again, in memory and on disk; the editor's goes, to be made
    // again from the file when next shown.
    EXPECT_EQ(waveforms.memoryCachedWaveform(path, 200), waveforms.computeWaveform(path, 200));
    EXPECT_NE(waveforms.memoryCachedWaveform(path, 200), before);
    EXPECT_EQ(WaveformCache(sandbox.path("waveforms")).loadWaveform(mono), waveforms.computeWaveform(path, 200));
    EXPECT_FALSE(waveforms.memoryCachedStereoWaveform(path, 20000));
    EXPECT_FALSE(WaveformCache(sandbox.path("waveforms")).loadStereoWaveform(stereo));

    // Markers alone: read back from the file; the waveforms stay.
    const QList<float> kept = *waveforms.memoryCachedWaveform(path, 200);
    rewrite([&] { ASSERT_FALSE(writeCuePoints({{1, 100, QStringLiteral("a"), {}, {}}, {2, 200, {}, {}, {}}}, path)); });
    QCoro::waitFor(refresher.refresh(sample, generic, SampleFileRefresher::Change::cuePoints));
    EXPECT_EQ(sample->cuePoints().size(), 2);
    EXPECT_EQ(cache->cachedAnalysis(path)->cuePoints.size(), 2);
    EXPECT_EQ(waveforms.memoryCachedWaveform(path, 200), kept);

    // A file that cannot be read any more says so, and keeps no entry that would pass for it.
    rewrite([&] { AudioFixtures::writeBytes(path, QByteArray(QFileInfo(path).size(), 'x')); });
    QCoro::waitFor(refresher.refresh(sample, generic, SampleFileRefresher::Change::audio));
    ASSERT_TRUE(sample->validation());
    EXPECT_EQ(sample->validation()->issues().at(0).kind(), ValidationIssue::Kind::unreadable);
    EXPECT_FALSE(cache->cachedAnalysis(path));
}

} // namespace sample_file_refresher_test
