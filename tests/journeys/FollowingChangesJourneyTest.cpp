#include "JourneyFixture.h"

#include "library/manager/LibraryManager.h"
#include "support/AudioFixtures.h"
#include "views/browser/SampleBrowserView.h"
#include "views/browser/header/FilterBar.h"
#include "views/browser/header/FilterChipButton.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/WaveformEditorView.h"
#include "views/editor/canvas/WaveformCanvas.h"
#include "views/main/ContentToolbar.h"
#include "views/main/ContentView.h"
#include "views/player/FloatingPlayerState.h"
#include "views/player/FloatingPlayerView.h"
#include "views/player/SamplePlayerState.h"
#include "views/player/SamplePlayerView.h"
#include "views/player/TransportBar.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <algorithm>

namespace following_changes_journey_test {
namespace {

using namespace journeys;

// What the window shows of a sample keeps up with the sample: a file changed on disk, a file
// that cannot be read, and results the analysis publishes reach the views that show them.
class FollowingChangesJourneyTest : public JourneyTest {
protected:
    void addLibrary(const QString& root)
    {
        start();
        chooseFolder = root;
        QTest::mouseClick(content()->emptyState()->findChild<QPushButton*>("addFolder"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return library("Sounds") != nullptr; }));
        waitUntilSettled();
    }

    // The compact player of the inspector, once shown.
    SamplePlayerView* inspectorPlayer() const
    {
        for (SamplePlayerView* view : content()->inspector()->findChildren<SamplePlayerView*>())
            if (view->isVisible())
                return view;
        return nullptr;
    }

    // The peaks the inspector's player draws, once loaded.
    QList<float> thumbnail()
    {
        SamplePlayerView* view = nullptr;
        EXPECT_TRUE(waitFor([&] {
            view = inspectorPlayer();
            return view && !view->model()->isLoadingWaveform() && !view->model()->waveformData().isEmpty();
        }));
        return view ? view->model()->waveformData() : QList<float>();
    }
};

TEST_F(FollowingChangesJourneyTest, TheInspectorsThumbnailIsTheFilesNewWaveformAfterAnOutsideChangeAndRefresh)
{
    const QString root = homeFolder("Sounds");
    const QString path = root + "/Tone.wav";
    writeTone(path, 440, 1.0);
    addLibrary(root);
    ASSERT_TRUE(inspectSample("Tone"));
    const QList<float> before = thumbnail();
    ASSERT_GT(*std::min_element(before.begin(), before.end()), 0.5f) << "a steady tone fills the thumbnail";

    // Rewritten outside: one short click, then silence.
    AudioFixtures::Spec click = AudioFixtures::Spec::seconds(1.5);
    click.signal = AudioFixtures::Signal::click;
    click.clickPositions = {0};
    click.clickLength = 2000;
    ASSERT_TRUE(AudioFixtures::write(path, click));
    content()->toolbar()->refreshAction()->trigger();
    ASSERT_TRUE(waitFor([&] { return !library("Sounds")->isScanning(); }));
    waitUntilSettled();
    ASSERT_TRUE(inspectSample("Tone"));
    EXPECT_EQ(inspectorValue("Duration"), "1.50 s");
    EXPECT_TRUE(waitFor([&] {
        const QList<float> now = thumbnail();
        return !now.isEmpty() && now.last() < 0.1f;
    })) << "the thumbnail still shows the tone";
}

TEST_F(FollowingChangesJourneyTest, AnUnreadableFileSaysSoInThePlayerAndTheEditor)
{
    const QString root = homeFolder("Sounds");
    writeDemoLibrary(root, {{"", "Good", 1, 440}}, {"Broken.wav"});
    addLibrary(root);

    ASSERT_TRUE(inspectSample("Good 01"));
    FloatingPlayerView* player = this->player();
    ASSERT_TRUE(player && player->isVisible());
    if (!browser()->model().insets().isPlayerExpanded())
        QTest::mouseClick(player->transportBar()->expandButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return player->editor() && player->editor()->isVisible(); }));
    WaveformEditorView* editor = playerEditor();
    ASSERT_TRUE(waitFor([&] { return editor->state()->stereoWaveformData().has_value(); }));
    EXPECT_FALSE(editor->canvas()->unreadableLabel()->isVisible());

    ASSERT_TRUE(inspectSample("Broken"));
    ASSERT_TRUE(waitFor([&] { return editor->canvas()->unreadableLabel()->isVisible(); }))
        << "the editor kept the previous file's waveform";
    EXPECT_TRUE(editor->canvas()->unreadableLabel()->text().startsWith("Cannot read: "))
        << editor->canvas()->unreadableLabel()->text().toStdString();
    EXPECT_FALSE(editor->state()->stereoWaveformData().has_value());
    EXPECT_EQ(player->model()->nameText(), "Broken");
    EXPECT_EQ(player->model()->durationText(), editor->canvas()->unreadableLabel()->text());
}

TEST_F(FollowingChangesJourneyTest, ThePitchMenuListsPitchesOnceTheFirstAnalysisPublishesThem)
{
    const QString root = homeFolder("Sounds");
    writeTone(root + "/Low.wav", 220, 0.5);
    writeTone(root + "/High.wav", 440, 0.5);
    writeTone(root + "/Fifth.wav", 330, 0.5);
    addLibrary(root);

    QStringList items;
    chooseFromMenu(filterBar()->pitchChip(), "A", [&](QMenu* menu) {
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                items << action->text().section(QLatin1Char('\t'), 0, 0);
    });
    EXPECT_TRUE(items.contains("A") && items.contains("E")) << items.join(", ").toStdString();
    EXPECT_TRUE(waitFor([&] { return listedSamples() == QStringList({"High", "Low"}); }))
        << listed().join(", ").toStdString();
}

} // namespace
} // namespace following_changes_journey_test
