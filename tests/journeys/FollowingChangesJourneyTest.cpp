/*
 * Checks that open views follow their samples when files change on disk, cannot be read or receive
 * analysis results. The tests write files into a folder called Sounds, add it through addLibrary,
 * and then compare what the browser rows, toolbar, inspector, player and editor show. For outside
 * changes the file is rewritten or deleted while the application runs, and refresh() brings the
 * change in. Records fetched before a refresh are outdated afterwards, so the tests look the
 * samples up again by path before comparing.
 */
#include "JourneyFixture.h"

#include "audio/cue/CuePointFile.h"
#include "audio/waveform/WaveformGenerator.h"
#include "library/manager/LibraryManager.h"
#include "views/browser/SampleBrowserView.h"
#include "views/browser/header/FilterBar.h"
#include "views/browser/header/FilterChipButton.h"
#include "views/browser/tree/BrowserItemModel.h"
#include "views/browser/tree/BrowserListView.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/WaveformEditorView.h"
#include "views/editor/canvas/WaveformCanvas.h"
#include "views/inspector/InspectorView.h"
#include "views/inspector/metadata/MultiSampleMetadataEditorState.h"
#include "views/inspector/metadata/MultiSampleMetadataEditorView.h"
#include "views/inspector/sample/MultipleSamplesInspector.h"
#include "views/main/ContentToolbar.h"
#include "views/main/ContentView.h"
#include "views/player/FloatingPlayerState.h"
#include "views/player/FloatingPlayerView.h"
#include "views/player/SamplePlayerState.h"
#include "views/player/SamplePlayerView.h"
#include "views/player/TransportBar.h"

#include <QAction>
#include <QFile>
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
    // Expects root to end in "Sounds", since the library is looked up by that name. It goes
    // through the empty state's button, so it works just for the first folder. A failed ASSERT
    // leaves this helper but not the test that called it.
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
        // The inspector may hold players that are hidden at the moment, so visibility decides.
        // Null means none is shown yet, which lets thumbnail() poll this method.
        for (SamplePlayerView* view : content()->inspector()->findChildren<SamplePlayerView*>())
            if (view->isVisible())
                return view;
        return nullptr;
    }

    // Rescans the library with the toolbar's Refresh and waits until it has settled.
    void refresh()
    {
        const SampleLibraryPtr sounds = library("Sounds");
        // Taken before the trigger, because isScanning() alone could still be false just after it
        // and the wait would end with the old records. A changed revision together with no scan
        // means the new list is in.
        const quint64 listedBefore = sounds->samplesRevision();
        content()->toolbar()->refreshAction()->trigger();
        ASSERT_TRUE(waitFor([&] { return sounds->samplesRevision() != listedBefore && !sounds->isScanning(); }));
        waitUntilSettled();
    }

    // The names of the sample rows drawn as selected.
    QStringList rowsShownSelected() const
    {
        QStringList names;
        // Asks the item model for the role the rows are drawn from, so the test sees what the user
        // sees. The names come in row order, top to bottom.
        const BrowserItemModel* rows = list()->itemModel();
        for (int row = 0; row < rows->rowCount(); ++row)
            if (rows->index(row).data(BrowserItemModel::sampleSelectedRole).toBool())
                names << rows->index(row).data().toString();
        return names;
    }

    // The toolbar's "N selected", empty while it is left out.
    QString selectionCount() const
    {
        ContentToolbar* toolbar = content()->toolbar();
        return toolbar->selectionCountAction()->isVisible() ? toolbar->selectionCountLabel()->text() : QString();
    }

    // The samples the inspector shows together, none while it shows fewer than two.
    QList<SamplePtr> severalInspected() const
    {
        // A null at either step gives an empty list, so callers can poll the size without checking
        // for the view first.
        auto* inspector = qobject_cast<InspectorView*>(content()->inspector());
        MultipleSamplesInspector* several = inspector ? inspector->multipleSamplesInspector() : nullptr;
        return several ? several->tagEditor()->model()->samples() : QList<SamplePtr>();
    }

    // The peaks the inspector's player draws, once loaded.
    QList<float> thumbnail()
    {
        SamplePlayerView* view = nullptr;
        // The player is looked up again on each pass, as it may not be shown at first. Both
        // conditions count: a model that has finished loading can still have no peaks. If the wait
        // runs out with no player, the result is empty.
        EXPECT_TRUE(waitFor([&] {
            view = inspectorPlayer();
            return view && !view->model()->isLoadingWaveform() && !view->model()->waveformData().isEmpty();
        }));
        return view ? view->model()->waveformData() : QList<float>();
    }
};

// A Refresh lists every file as a new record. The sample stays selected, without another click,
// and every view shows the file as it now is.
TEST_F(FollowingChangesJourneyTest, TheSelectedSampleShowsItsFileAsItNowIsAfterAnOutsideChangeAndRefresh)
{
    const QString root = homeFolder("Sounds");
    const QString path = root + "/Loop.wav";
    writeSlicedSample(path);
    addLibrary(root);
    ASSERT_TRUE(inspectSample("Loop"));
    // The local variable hides the method of the same name, even in its own initializer, hence
    // this->.
    FloatingPlayerView* player = this->player();
    ASSERT_TRUE(waitFor([&] { return player->editor() && player->editor()->isVisible(); }));
    WaveformEditorView* editor = playerEditor();
    ASSERT_TRUE(waitFor([&] { return !editor->state()->isLoadingWaveform(); }));
    // writeSlicedSample sets cue points at frames 0, 22050, 44100 and 66150, which cut the two
    // seconds into four slices.
    EXPECT_EQ(player->model()->sliceBadgeText(), "4 slices");
    const QList<float> before = thumbnail();
    ASSERT_LT(*std::min_element(before.begin(), before.end()), 0.1f) << "clicks, with silence between";

    // Rewritten outside: a shorter steady tone with two cue points.
    writeTone(path, 440, 1.5);
    // The second cue lies at 33075 frames, 0.75 s at 44100 Hz and so halfway through the 1.5 s
    // tone: two slices. The cues go in after the tone because they are added to the file it
    // writes. A successful write gives a result that tests false.
    ASSERT_FALSE(writeCuePoints({CuePoint{1, 0, std::nullopt, std::nullopt, std::nullopt},
                                 CuePoint{2, 33075, std::nullopt, std::nullopt, std::nullopt}},
                                path));
    refresh();

    // Looked up after the refresh, as player and editor are compared with this record below; one
    // kept from before would not match.
    const SamplePtr listed = library("Sounds")->sampleAt(path);
    ASSERT_TRUE(listed && listed->isAnalyzed());
    EXPECT_EQ(rowsShownSelected(), QStringList{"Loop"});
    EXPECT_EQ(selectionCount(), "1 selected");
    EXPECT_EQ(inspectorValue("Duration"), "1.50 s");
    EXPECT_EQ(inspectorValue("Cue Points"), "2");
    EXPECT_TRUE(waitFor([&] {
        const QList<float> now = thumbnail();
        // Tells the two files apart by their quietest peak: silence between clicks goes below 0.1,
        // a steady tone stays above 0.3. The empty check comes first because min_element of an
        // empty list has nothing to dereference.
        return !now.isEmpty() && *std::min_element(now.begin(), now.end()) > 0.3f;
    })) << "the inspector's thumbnail still shows the clicks";
    EXPECT_EQ(player->model()->sample(), listed);
    EXPECT_EQ(player->model()->durationText(), listed->formattedDuration());
    EXPECT_EQ(player->model()->sliceBadgeText(), "2 slices");
    EXPECT_EQ(editor->state()->sample(), listed);
    EXPECT_EQ(editor->state()->computeSlices().size(), 2);
    EXPECT_TRUE(waitFor([&] { return !editor->state()->isLoadingWaveform(); }));
    // Computes the peaks afresh from the file at the editor's own resolution, so leftovers of the
    // old waveform would show as a difference.
    EXPECT_EQ(editor->state()->stereoWaveformData(),
              WaveformGenerator::shared().computeStereoWaveform(path, WaveformEditorState::waveformSampleCount))
        << "the editor draws the file as it now is";
}

// Of three selected samples, one changed outside and one deleted: after a Refresh the other two
// stay selected as the rows show them, the changed one as it now is.
TEST_F(FollowingChangesJourneyTest, ASelectionOfSeveralKeepsTheFilesStillThereAfterRefresh)
{
    const QString root = homeFolder("Sounds");
    // An empty folder path puts the files directly into root, as Hit 01.wav to Hit 03.wav.
    writeDemoLibrary(root, {{"", "Hit", 3, 440}});
    addLibrary(root);
    search("Hit");
    // The plain click starts a new selection and the two Ctrl clicks add to it.
    clickRow("Hit 01");
    clickRow("Hit 02", Qt::ControlModifier);
    clickRow("Hit 03", Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return severalInspected().size() == 3; }));
    ASSERT_EQ(selectionCount(), "3 selected");

    writeTone(root + "/Hit 02.wav", 440, 0.5);
    ASSERT_TRUE(QFile::remove(root + "/Hit 03.wav"));
    refresh();

    const SampleLibraryPtr sounds = library("Sounds");
    ASSERT_EQ(listedSamples(), (QStringList{"Hit 01", "Hit 02"}));
    EXPECT_EQ(rowsShownSelected(), (QStringList{"Hit 01", "Hit 02"}));
    EXPECT_EQ(selectionCount(), "2 selected");
    const SamplePtr changed = sounds->sampleAt(root + "/Hit 02.wav");
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->duration(), 0.5);
    // Both records are looked up anew and compared in list order, so the inspector must have
    // dropped the deleted Hit 03 and swapped the old records for the new ones.
    EXPECT_EQ(severalInspected(), (QList<SamplePtr>{sounds->sampleAt(root + "/Hit 01.wav"), changed}))
        << "the inspector shows the records the browser lists";
}

// Shows a readable sample first so that the editor holds a waveform, then switches to the broken
// one. That way the test covers both the message and the removal of the old drawing.
TEST_F(FollowingChangesJourneyTest, AnUnreadableFileSaysSoInThePlayerAndTheEditor)
{
    const QString root = homeFolder("Sounds");
    writeDemoLibrary(root, {{"", "Good", 1, 440}}, {"Broken.wav"});
    addLibrary(root);

    ASSERT_TRUE(inspectSample("Good 01"));
    FloatingPlayerView* player = this->player();
    ASSERT_TRUE(player && player->isVisible());
    // The player may already be expanded, so the button is clicked just when the browser's insets
    // say it is not.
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
    // Player and editor must give the same reason: the message takes the place of the duration.
    EXPECT_EQ(player->model()->durationText(), editor->canvas()->unreadableLabel()->text());
}

// 220 and 440 Hz are both an A, an octave apart, and 330 Hz lies close to E. The menu must
// therefore offer A and E, and choosing A must leave High and Low but not Fifth.
TEST_F(FollowingChangesJourneyTest, ThePitchMenuListsPitchesOnceTheFirstAnalysisPublishesThem)
{
    const QString root = homeFolder("Sounds");
    writeTone(root + "/Low.wav", 220, 0.5);
    writeTone(root + "/High.wav", 440, 0.5);
    writeTone(root + "/Fifth.wav", 330, 0.5);
    addLibrary(root);

    QStringList items;
    // The callback runs while the menu is open and before the item is clicked, which is when its
    // actions can be read. Text after a tab is cut off, since a count may stand there.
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
