#include "EditorTestSupport.h"

#include "views/editor/geometry/WaveformTime.h"

namespace {

TEST(EditorTimeTextTest, WindowAndSliceLengths)
{
    const std::vector<std::pair<double, const char*>> windows{
        {0.5, "500ms"}, {0.024, "24ms"}, {1.2, "1.20s"}, {12.34, "12.3s"}, {90, "1m 30s"}, {600, "10m 0s"},
    };
    for (const auto& [seconds, text] : windows)
        EXPECT_EQ(formatWindowDuration(seconds), text) << seconds;
    const std::vector<std::pair<double, const char*>> slices{
        {0.25, "250ms"}, {0.0005, "0ms"}, {-0.5, "-500ms"}, {2.5, "2.50s"},
        {59.999, "60.00s"}, {60, "1:00.00"}, {75.5, "1:15.50"},
    };
    for (const auto& [seconds, text] : slices)
        EXPECT_EQ(formatSliceDuration(seconds), text) << seconds;
}

class CanvasRulesTest : public EditorTest {
protected:
    SamplePtr sample = Sample::create(library + "/ten.wav", library);
    std::unique_ptr<WaveformEditorState> editor;

    void SetUp() override
    {
        sample->setSampleRate(rate);
        sample->setDuration(10.0);
        editor = editorFor(sample);
    }

    void zoomTo(double zoom)
    {
        editor->viewport().setZoomLevel(zoom);
        editor->viewport().applyZoomSlider();
    }
};

TEST_F(CanvasRulesTest, VisibleWindowAndOverviewFollowZoomAndScroll)
{
    // Before the canvas has measured itself the whole sample is the window.
    EXPECT_EQ(editor->viewport().visibleTimeRange(10), (std::pair{0.0, 10.0}));
    EXPECT_EQ(editor->viewport().overviewViewport(), (std::pair{0.0, 1.0}));

    editor->viewport().setViewportWidth(800);
    struct Case {
        double zoom;
        double offset;
        std::pair<double, double> window;
        std::pair<double, double> overview;
    };
    const std::vector<Case> cases{
        {1, 0, {0, 10}, {0, 1}},
        {2, 0, {0, 5}, {0, 0.5}},
        {2, 800, {5, 10}, {0.5, 0.5}},
        {4, 1200, {3.75, 6.25}, {0.375, 0.25}},
        {500, 399200, {9.98, 10}, {0.998, 0.002}},
    };
    for (const Case& c : cases) {
        zoomTo(c.zoom);
        editor->viewport().setScrollOffset(c.offset);
        const auto window = editor->viewport().visibleTimeRange(10);
        const auto overview = editor->viewport().overviewViewport();
        EXPECT_NEAR(window.first, c.window.first, 1e-9) << c.zoom;
        EXPECT_NEAR(window.second, c.window.second, 1e-9) << c.zoom;
        EXPECT_NEAR(overview.first, c.overview.first, 1e-9) << c.zoom;
        EXPECT_NEAR(overview.second, c.overview.second, 1e-9) << c.zoom;
    }

    // The overview strip centres the view on the pressed fraction, within the content.
    zoomTo(4);
    for (const auto& [fraction, offset] : std::vector<std::pair<double, double>>{{0, 0}, {0.5, 1200}, {1, 2400}, {7, 2400}}) {
        editor->viewport().scrollToOverviewFraction(fraction);
        EXPECT_NEAR(editor->viewport().scrollOffset(), offset, 1e-9) << fraction;
    }
}

TEST_F(CanvasRulesTest, WidthChangesOfAPointAreIgnoredAndLargerOnesClampTheScroll)
{
    editor->viewport().updateViewportWidth(800);
    zoomTo(2);
    editor->viewport().setScrollOffset(800);
    editor->viewport().updateViewportWidth(801);
    EXPECT_EQ(editor->viewport().viewportWidth(), 800);
    // Wider: the content grows with it and the offset still fits.
    editor->viewport().updateViewportWidth(1000);
    EXPECT_EQ(editor->viewport().viewportWidth(), 1000);
    EXPECT_EQ(editor->viewport().scrollOffset(), 800);
    // Narrower: the largest offset is now 400.
    editor->viewport().updateViewportWidth(400);
    EXPECT_EQ(editor->viewport().scrollOffset(), 400);
}

TEST_F(CanvasRulesTest, ThePlayheadIsFollowedOnlyOutsideTheBandWhileThisSamplePlays)
{
    editor->viewport().setViewportWidth(800);
    zoomTo(4); // content 3200
    player->setCurrentSample(sample);
    player->setDuration(10);
    player->setIsPlaying(true);

    // Inside 15 %…85 % of the view (0.1 × 3200 = 320) nothing moves.
    player->setPlaybackPosition(1.0);
    editor->followPlayhead(3200);
    EXPECT_EQ(editor->viewport().scrollOffset(), 0);
    // Past 85 % (2400 − 1000 > 680): centred, 0.75 × 3200 − 400.
    player->setPlaybackPosition(7.5);
    editor->viewport().setScrollOffset(1000);
    editor->followPlayhead(3200);
    EXPECT_DOUBLE_EQ(editor->viewport().scrollOffset(), 2000);
    // Before 15 %: centred as far as the start allows.
    player->setPlaybackPosition(0.5);
    editor->followPlayhead(3200);
    EXPECT_DOUBLE_EQ(editor->viewport().scrollOffset(), 0);
    player->setPlaybackPosition(7.5);

    // Not while the user pans, nor while another sample plays, nor when paused.
    editor->viewport().setScrollOffset(0);
    editor->viewport().setIsDraggingScroll(true);
    editor->followPlayhead(3200);
    EXPECT_EQ(editor->viewport().scrollOffset(), 0);
    editor->viewport().setIsDraggingScroll(false);
    player->setIsPlaying(false);
    editor->followPlayhead(3200);
    EXPECT_EQ(editor->viewport().scrollOffset(), 0);
    player->setIsPlaying(true);
    player->setCurrentSample(Sample::create(library + "/other.wav", library));
    editor->followPlayhead(3200);
    EXPECT_EQ(editor->viewport().scrollOffset(), 0);

    // With an animator the move is handed to it, eased out.
    player->setCurrentSample(sample);
    std::vector<std::pair<double, WaveformViewport::ScrollAnimation>> requests;
    editor->viewport().setScrollAnimator([&](double offset, WaveformViewport::ScrollAnimation animation) {
        requests.emplace_back(offset, animation);
    });
    editor->followPlayhead(3200);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_DOUBLE_EQ(requests[0].first, 2000);
    EXPECT_EQ(requests[0].second, WaveformViewport::ScrollAnimation::easeOut);
    EXPECT_EQ(editor->viewport().scrollOffset(), 0);
}

// A 4-second ramp with cue points at 1 s and 3 s: slices Intro 0–1, Slice 1 1–3, Slice 2 3–4.
class SliceRulesTest : public EditorTest {
protected:
    QString file = rampWav("loop.wav", 4000, 2,
                           {CuePoint{7, 1000, std::nullopt, std::nullopt, std::nullopt},
                            CuePoint{9, 3000, QStringLiteral("Tail"), std::nullopt, std::nullopt}});
    SamplePtr sample = analysed(file);
    std::unique_ptr<WaveformEditorState> editor = editorFor(sample);
    const QList<Slice> slices = editor->computeSlices();

    void pick(int index) { editor->selection().selectSlice(index, slices[index].startTime, slices[index].endTime); }
    void toggle(int index) { editor->selection().toggleSlicePlayback(index, slices[index].startTime, slices[index].endTime); }
};

TEST_F(SliceRulesTest, SelectingAndPlayingSlices)
{
    pick(1);
    EXPECT_EQ(editor->selection().selectedSliceIndex(), 1);
    ASSERT_TRUE(player->selectionRange());
    EXPECT_DOUBLE_EQ(player->selectionRange()->start, 0.25);
    EXPECT_DOUBLE_EQ(player->selectionRange()->end, 0.75);
    EXPECT_EQ(editor->selection().selectionStart(), 0.25);
    EXPECT_EQ(editor->selection().selectionEnd(), 0.75);

    // The play button plays the slice, pauses it and resumes it.
    toggle(1);
    EXPECT_TRUE(player->isPlaying() && player->isPlayingSlice());
    EXPECT_DOUBLE_EQ(player->sliceStartTime(), 1.0);
    EXPECT_DOUBLE_EQ(player->sliceEndTime(), 3.0);
    EXPECT_EQ(editor->selection().slicePlaySymbol(1), "pause.fill");
    EXPECT_EQ(editor->selection().slicePlaySymbol(2), "play.fill");
    toggle(1);
    EXPECT_TRUE(player->isPaused());
    toggle(1);
    EXPECT_TRUE(player->isPlaying());

    // Selecting the slice that plays keeps it playing; selecting another one stops it.
    pick(1);
    EXPECT_TRUE(player->isPlaying());
    pick(2);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(editor->selection().selectedSliceIndex(), 2);

    // Another slice's play button plays that one from its start.
    toggle(0);
    EXPECT_EQ(editor->selection().selectedSliceIndex(), 0);
    EXPECT_DOUBLE_EQ(player->sliceStartTime(), 0.0);
    EXPECT_DOUBLE_EQ(player->sliceEndTime(), 1.0);

    // Without a stored duration nothing is selected.
    player->stop();
    editor->selection().clear();
    sample->setDuration(std::nullopt);
    pick(1);
    EXPECT_EQ(editor->selection().selectedSliceIndex(), std::nullopt);
}

TEST_F(SliceRulesTest, PlaySelectionPausesResumesAndRestartsAfterAChange)
{
    editor->selection().togglePlaySelection(); // no selection: nothing
    EXPECT_FALSE(player->isPlaying());

    select(*player, 0.25, 0.5);
    editor->selection().setSelectedSliceIndex(1);
    editor->selection().togglePlaySelection();
    EXPECT_TRUE(player->isPlaying() && player->isPlayingSlice());
    EXPECT_DOUBLE_EQ(player->sliceStartTime(), 1.0);
    EXPECT_DOUBLE_EQ(player->sliceEndTime(), 2.0);
    // Playing a selection leaves no slice selected, and the button offers a pause.
    EXPECT_EQ(editor->selection().selectedSliceIndex(), std::nullopt);
    EXPECT_EQ(editor->selection().playSelectionSymbol(), "pause.fill");
    editor->selection().togglePlaySelection();
    EXPECT_TRUE(player->isPaused());
    EXPECT_EQ(editor->selection().playSelectionSymbol(), "play.fill");
    editor->selection().togglePlaySelection();
    EXPECT_TRUE(player->isPlaying());

    // A selection moved by more than 0.01 s plays afresh instead of pausing.
    select(*player, 0.25, 0.6);
    editor->selection().togglePlaySelection();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->sliceEndTime(), 2.4);
}

TEST_F(SliceRulesTest, LabelEditsEndOnceAndOnlyTheCommitRenames)
{
    // Return on the editor opens the selected slice's label, but not the intro's.
    editor->selection().setSelectedSliceIndex(0);
    EXPECT_FALSE(editor->selection().startEditingSelectedSlice());
    editor->selection().setSelectedSliceIndex(2);
    ASSERT_TRUE(editor->selection().startEditingSelectedSlice());
    EXPECT_EQ(editor->cues().editingSliceIndex(), 2);
    EXPECT_EQ(editor->cues().editingLabelText(), "Tail");

    editor->cues().setEditingLabelText(QStringLiteral(" Outro "));
    editor->cues().commitLabelEdit(1);
    EXPECT_EQ(editor->cues().effectiveCuePoints()[1].label, " Outro ");
    EXPECT_EQ(editor->cues().cueUndoStack().size(), 1);
    EXPECT_EQ(editor->cues().editingSliceIndex(), std::nullopt);
    EXPECT_EQ(editor->cues().editingLabelText(), "");

    // The end of editing reported after the commit finds no edit open: the label stays.
    editor->cues().commitLabelEdit(1);
    editor->cues().cancelLabelEdit();
    EXPECT_EQ(editor->cues().effectiveCuePoints()[1].label, " Outro ");
    EXPECT_EQ(editor->cues().cueUndoStack().size(), 1);

    // A cancelled edit renames nothing, whatever comes after it.
    editor->cues().startEditingLabel(2, 1);
    editor->cues().setEditingLabelText(QStringLiteral("Never"));
    editor->cues().cancelLabelEdit();
    editor->cues().commitLabelEdit(1);
    EXPECT_EQ(editor->cues().effectiveCuePoints()[1].label, " Outro ");
    EXPECT_EQ(editor->cues().cueUndoStack().size(), 1);

    // An empty label gives the slice its numbered name back.
    editor->cues().startEditingLabel(2, 1);
    editor->cues().setEditingLabelText(QString());
    editor->cues().commitLabelEdit(1);
    EXPECT_EQ(editor->computeSlices()[2].label, "Slice 2");

    // Another sample closes an open edit.
    editor->cues().startEditingLabel(1, 0);
    editor->setSample(analysed(rampWav("other.wav", 2000)), sounds);
    EXPECT_EQ(editor->cues().editingSliceIndex(), std::nullopt);
}

} // namespace
