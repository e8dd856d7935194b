#include "EditorViewSupport.h"

#include "audio/waveform/WaveformCache.h"
#include "platform/BackgroundPool.h"
#include "platform/SecurityScopedAccess.h"
#include "support/PoolGate.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/WaveformLoader.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <utility>

namespace {

class WaveformLoadingTest : public EditorViewTest {
protected:
    QString first = hitsWav("first.wav", 2.0);
    QString second = hitsWav("second.wav", 2.0, 1);
    SamplePtr firstSample = analysedFile(first);
    SamplePtr secondSample = analysedFile(second);
    std::unique_ptr<WaveformEditorState> editor = editorFor(firstSample);
    std::unique_ptr<WaveformLoader> loader = std::make_unique<WaveformLoader>(editor.get(), &generator);

    ~WaveformLoadingTest() override { loader.reset(); }

    // The loading flag's values, change by change.
    std::vector<bool> loadingChanges;

    void SetUp() override
    {
        QObject::connect(editor.get(), &WaveformEditorState::isLoadingWaveformChanged, editor.get(),
                         [this] { loadingChanges.push_back(editor->isLoadingWaveform()); });
    }

    // Shows the loader if it is not, and waits for the load under way to end.
    void load()
    {
        QSignalSpy finished(loader.get(), &WaveformLoader::loadFinished);
        loader->appear();
        if (editor->isLoadingWaveform() && finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(20000));
        }
    }

    StereoWaveformData computed(const QString& path)
    {
        return *generator.computeStereoWaveform(path, WaveformEditorState::waveformSampleCount);
    }
};

TEST_F(WaveformLoadingTest, MemoryThenDiskThenTheFile)
{
    // Nothing cached: computed from the file, and the flag goes up and down once.
    load();
    ASSERT_TRUE(editor->stereoWaveformData());
    EXPECT_EQ(*editor->stereoWaveformData(), computed(first));
    EXPECT_EQ(loadingChanges, std::vector<bool>{false});

    // In memory: shown at once, without the loading flag being raised again.
    loader->disappear();
    editor->setStereoWaveformData(std::nullopt);
    loadingChanges.clear();
    loader->appear();
    EXPECT_TRUE(editor->stereoWaveformData());
    EXPECT_TRUE(loadingChanges.empty());

    // Only on disk: found there although the audio file has gone meanwhile.
    generator.waveformCache().waitForFileWork();
    WaveformGenerator restarted(generator.waveformCache().cacheDirectory());
    loader->disappear();
    loader->setGenerator(&restarted);
    const StereoWaveformData expected = *editor->stereoWaveformData();
    editor->setStereoWaveformData(std::nullopt);
    ASSERT_TRUE(QFile::rename(first, first + ".moved"));
    load();
    ASSERT_TRUE(editor->stereoWaveformData());
    EXPECT_EQ(*editor->stereoWaveformData(), expected);
    EXPECT_FALSE(editor->isLoadingWaveform());
}

TEST_F(WaveformLoadingTest, AFailureKeepsTheWaveformShownBefore)
{
    load();
    const StereoWaveformData shown = *editor->stereoWaveformData();
    QFile::remove(first);
    generator.waveformCache().invalidate(first);
    // The new load starts as the library tells of the change, and may end before that returns.
    testing::internal::CaptureStdout();
    firstSample->setContentVersion(1);
    sounds->flushChanges();
    load();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("Waveform error: ", 0), 0u) << printed;
    EXPECT_EQ(editor->stereoWaveformData(), shown);
    EXPECT_FALSE(editor->isLoadingWaveform());
}

TEST_F(WaveformLoadingTest, EditedAudioSkipsTheCachesAndSavedOrDiscardedAudioUsesThemAgain)
{
    load();
    select(*player, 0.0, 0.5);
    editor->commands().perform(EditCommand::fadeInLinear);
    finish(*editor);
    load();
    ASSERT_TRUE(editor->work().pendingAudio().editedAudioURL);
    const QString workingCopy = *editor->work().pendingAudio().editedAudioURL;
    EXPECT_EQ(*editor->stereoWaveformData(), computed(workingCopy));

    // A waveform cached for the working copy is not served for the next edit of it.
    StereoWaveformData stale;
    stale.left = stale.right = QList<float>(WaveformEditorState::waveformSampleCount, 0.0f);
    generator.waveformCache().storeStereoWaveform(
        WaveformCache::stereoKey(workingCopy, WaveformEditorState::waveformSampleCount), stale);
    select(*player, 0.5, 1.0);
    editor->commands().perform(EditCommand::fadeOutLinear);
    finish(*editor);
    load();
    EXPECT_EQ(editor->work().editVersion(), 2);
    EXPECT_EQ(*editor->stereoWaveformData(), computed(workingCopy));

    // Discarded: the sample's own waveform comes from memory again, at once.
    loadingChanges.clear();
    editor->commands().discardAudioChanges();
    EXPECT_EQ(*editor->stereoWaveformData(), computed(first));
    EXPECT_TRUE(loadingChanges.empty());
}

// Its library tells the editor of its sample: a move in place is heard, and once the file leaves
// the library the editor lets go of it and of its waveform.
TEST_F(WaveformLoadingTest, TheEditorFollowsAMoveAndLetsGoOfARemovedSample)
{
    load();
    ASSERT_TRUE(editor->stereoWaveformData());
    QSignalSpy changed(editor.get(), &WaveformEditorState::stateChanged);
    firstSample->setUrl(library + "/moved.wav");
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(editor->sample(), firstSample);

    sounds->setSamples({secondSample});
    EXPECT_FALSE(editor->sample());
    EXPECT_FALSE(editor->stereoWaveformData());
    EXPECT_FALSE(editor->isLoadingWaveform());
}

TEST_F(WaveformLoadingTest, AnOvertakenLoadNeverPublishes)
{
    // The load holds the library's access exactly while it reads the file.
    auto reading = [this] { return SecurityScopedAccess::openCount(library) > 0; };
    generator.generateStereoWaveform(second, WaveformEditorState::waveformSampleCount);
    const StereoWaveformData secondData = computed(second);
    const int count = WaveformEditorState::waveformSampleCount;

    struct Case {
        const char* name;
        std::function<void()> overtake;
    };
    const std::vector<Case> cases{
        {"another sample shown",
         [&] {
             editor->setSample(secondSample, sounds);
             EXPECT_FALSE(editor->isLoadingWaveform());
         }},
        {"the editor gone off screen", [&] { loader->disappear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->setSample(secondSample, sounds);
        load();
        ASSERT_EQ(editor->stereoWaveformData(), secondData);
        // A sample whose waveform is cached nowhere: its file is read while it is overtaken.
        const QString path = hitsWav(QStringLiteral("uncached-%1.wav").arg(&c - cases.data()), 1.0);
        const SamplePtr uncached = analysedFile(path);
        {
            PoolGate gate(BackgroundPools::waveforms());
            editor->setSample(uncached, sounds);
            loader->appear();
            // The cache is looked up; the file's reading waits at the gate.
            gate.passOne();
            ASSERT_TRUE(QTest::qWaitFor(reading, 20000));
            c.overtake();
            EXPECT_EQ(editor->stereoWaveformData(), secondData);
        }
        settle();
        EXPECT_FALSE(reading());
        // The file was read (and cached for whoever asks next) but not shown.
        EXPECT_TRUE(generator.memoryCachedStereoWaveform(path, count));
        EXPECT_EQ(editor->stereoWaveformData(), secondData);
    }
}

} // namespace
