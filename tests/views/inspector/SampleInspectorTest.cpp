/*
 * Checks the inspector for one sample: its header, its player, its two tabs and when it asks for
 * an analysis. In the first three tests the fixture's inspector() hands over a recorder in place
 * of a real analysis, so requests can be counted while the samples stay unanalysed. The last test
 * leaves the recorder out and lets the library manager analyse a real file. Header and tabs may
 * catch up after a sample changes, so those checks wait.
 */
#include "InspectorTestSupport.h"

#include "support/VirtualAudioOutput.h"
#include "views/common/style/ColorNames.h"
#include "views/inspector/blocks/InspectorHeader.h"
#include "views/inspector/sample/InspectorTabBar.h"
#include "views/inspector/sample/SampleDetailsTabView.h"
#include "views/inspector/sample/SampleInspector.h"
#include "views/inspector/sample/SampleUsageState.h"
#include "views/main/EmbeddedViews.h"
#include "views/player/SamplePlayerState.h"
#include "views/player/SamplePlayerView.h"

#include <QToolButton>

#include <qcoro/qcorotask.h>

using namespace managertest;

namespace {

// A task with nothing to do, so that the recorder can return something to await without touching
// the sample.
QCoro::Task<> finished() { co_return; }

class SampleInspectorTest : public MetadataTest {
protected:
    VirtualOutputs outputs;
    // Built from outputs, so it has to stay declared after it: members are created in this order
    // and destroyed in reverse.
    AudioPlayer player{outputs.factory()};
    TestManager manager;
    SampleLibraryPtr library = collection(sandbox.path("Lib"), BuiltInModule::squidSalmple);
    QStringList requests;

    // The lambda writes to the fixture's list through this, so an inspector holding it must not
    // outlive the fixture. A request is noted as name and collection type, such as "a@Squid
    // Salmple".
    SampleInspectorState::AnalysisRequest recorder()
    {
        return [this](SamplePtr sample, CollectionType type) {
            requests << sample->name() + "@" + type.displayName();
            return finished();
        };
    }

    std::unique_ptr<SampleInspector> inspector(const SamplePtr& sample, LibraryManager* withManager,
                                               SampleLibraryPtr withLibrary)
    {
        auto made = std::make_unique<SampleInspector>(sample, compactPlayerMaker(&player), withManager, std::move(withLibrary),
                                                      NavigateToSample(), recorder(), store.get());
        made->resize(260, 760);
        made->show();
        return made;
    }
};

} // namespace

TEST_F(SampleInspectorTest, HeaderNamesTheSampleAndItsVerdict)
{
    const SamplePtr loop = sample("Loop 4.aif");
    setJoinedSamples(*library, {loop});
    auto shown = inspector(loop, &manager, library);
    // The file name is split in two: "Loop 4.aif" gives the title "Loop 4" and the subtitle "AIF".
    // With no verdict yet the icon is a question mark.
    EXPECT_EQ(shown->header()->title(), "Loop 4");
    EXPECT_EQ(shown->header()->subtitle(), "AIF");
    EXPECT_EQ(shown->header()->icon(), "questionmark.circle");
    ASSERT_NE(shown->player(), nullptr);
    EXPECT_EQ(qobject_cast<SamplePlayerView*>(shown->player())->model()->sample(), loop);

    // A wrong bit depth can be converted, so the header turns to the orange conversion icon
    // instead of an error.
    loop->setValidation(SampleValidation({ValidationIssue::wrongBitDepth(24, 16)}));
    ASSERT_TRUE(waitUntil([&] { return shown->header()->icon() == "arrow.triangle.2.circlepath.circle"; }));
    EXPECT_EQ(shown->header()->iconColor(), colorFromName("orange"));
}

TEST_F(SampleInspectorTest, AnalysisIsAskedForOncePerAppearanceOrChangeOfAnUnanalysedSample)
{
    const SamplePtr a = sample("a.wav");
    const SamplePtr b = sample("b.wav");
    const SamplePtr done = sample("done.wav");
    done->setIsAnalyzed(true);

    auto shown = inspector(a, &manager, library);
    shown->setSample(b, library);
    // The recorder left b unanalysed, so what holds back a second request is that the sample is
    // the same, not that it is done.
    shown->setSample(b, library); // the same sample again asks nothing
    shown->setSample(done, library);
    EXPECT_EQ(requests, QStringList({"a@Squid Salmple", "b@Squid Salmple"}));

    requests.clear();
    // Each of these three lacks one condition for a request: a manager, a library, or a sample
    // still to be analysed.
    inspector(a, nullptr, library);
    inspector(a, &manager, nullptr);
    inspector(done, &manager, library);
    EXPECT_TRUE(requests.isEmpty());
}

TEST_F(SampleInspectorTest, TheChosenTabSurvivesTheNextSampleAndUsageLoadsAfresh)
{
    // Gives a.wav one derived file and b.wav none, so the two loads below can be told apart.
    store->recordDerivation(pathOf("a.wav"), pathOf("copy.wav"));
    auto shown = inspector(sample("a.wav"), &manager, library);
    ASSERT_NE(shown->detailsTab(), nullptr);
    EXPECT_EQ(shown->usageTab(), nullptr);
    EXPECT_EQ(shown->tabBar()->button(SampleInspectorTab::details)->toolTip(), "Details");
    saveRender(*shown, "sample-inspector-details");

    // Just the chosen tab exists; the other's accessor returns null. Fetch the tab again after a
    // switch instead of keeping the pointer.
    shown->tabBar()->button(SampleInspectorTab::usage)->click();
    EXPECT_EQ(shown->detailsTab(), nullptr);
    ASSERT_NE(shown->usageTab(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !shown->usageTab()->model()->isLoading(); }));
    EXPECT_EQ(shown->usageTab()->model()->derivedInfo().size(), 1);
    saveRender(*shown, "sample-inspector-usage");

    // The choice of tab belongs to the inspector, not to the sample, so usage stays open while its
    // contents load for b.wav.
    shown->setSample(sample("b.wav"), library);
    EXPECT_EQ(shown->model()->selectedTab(), SampleInspectorTab::usage);
    ASSERT_NE(shown->usageTab(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !shown->usageTab()->model()->isLoading(); }));
    EXPECT_TRUE(shown->usageTab()->model()->derivedInfo().isEmpty());

    // Back and forth: the relationships load again.
    shown->tabBar()->button(SampleInspectorTab::details)->click();
    shown->tabBar()->button(SampleInspectorTab::usage)->click();
    // Looked at straight after the click, before the event loop can deliver a result.
    // Relationships kept from the first visit would show as not loading.
    EXPECT_TRUE(shown->usageTab()->model()->isLoading());
    EXPECT_EQ(sampleInspectorTabFromString("Usage"), SampleInspectorTab::usage);
    // The match is exact, so the lower-case spelling gives no tab.
    EXPECT_EQ(sampleInspectorTabFromString("usage"), std::nullopt);
}

TEST_F(SampleInspectorTest, TheLibraryManagerAnalysesASampleShownUnanalysed)
{
    // This test needs real audio on disk, because the file is actually analysed.
    writeAudio(pathOf("real.wav"));
    const SamplePtr real = sample("real.wav");
    setJoinedSamples(*library, {real});
    // The empty analysis request is what leaves the work to the manager; the tests above pass the
    // recorder here.
    SampleInspector shown(real, compactPlayerMaker(&player), &manager, library, {}, {}, store.get());
    shown.show();
    ASSERT_TRUE(waitUntil([&] { return real->isAnalyzed(); }));
    ASSERT_TRUE(real->validation());
    // The header may follow the sample a little later, hence a second wait.
    EXPECT_TRUE(waitUntil([&] { return shown.header()->icon() == real->statusIcon(); }));
}
