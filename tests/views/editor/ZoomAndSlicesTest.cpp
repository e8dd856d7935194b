/*
 * Checks the editor's time text, its slices, and the arithmetic of zooming and scrolling. The
 * fixture gives a sample a sample rate and a duration of five seconds by hand, then opens an
 * editor on it. The viewport tests set a width and a zoom first, since the content is the width
 * times the zoom and the offset can run from 0 to content minus width. After setZoomLevel they
 * call applyZoomSlider before they rely on offsets, while zoomIn and the zoom gestures need no
 * such call.
 */
#include "EditorTestSupport.h"

#include "views/editor/geometry/WaveformTime.h"
#include "views/editor/geometry/WaveformZoom.h"

#include <cmath>
#include <limits>

namespace zoom_and_slices_test {
namespace {

// The id is the time in whole milliseconds plus one, so 2.0 s gives id 2001 and 0 s gives id 1.
// Two cues at the same time share an id, and calling this again with the same time gives the id
// needed to delete a cue.
CuePoint cueAt(double seconds, std::optional<QString> label = std::nullopt)
{
    return CuePoint{quint32(seconds * 1000) + 1, quint32(seconds * 1000), std::move(label), std::nullopt, seconds};
}

class ZoomAndSlicesTest : public EditorTest {
protected:
    SamplePtr sample = Sample::create(library + "/five.wav", library);
    std::unique_ptr<WaveformEditorState> editor;

    // Rate and duration are set before the editor is made, so it never sees the sample without
    // them.
    void SetUp() override
    {
        sample->setSampleRate(rate);
        sample->setDuration(5.0);
        editor = editorFor(sample);
    }
};

// Milliseconds are cut off, not rounded: 59.9999 stays at 59.999. Minutes do not roll over into
// hours, and negative or non-finite input reads as zero. The text for 1e300 is 16666666666666 × 60
// + 40 = 1e15 seconds, the value at which huge input stops.
TEST(WaveformTimeTest, FormatsEveryInput)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, const char*>> cases{
        {75.5, "1:15.500"}, {0, "0:00.000"}, {59.9999, "0:59.999"}, {3600.25, "60:00.250"},
        {5.0625, "0:05.062"}, {600.0078125, "10:00.007"}, {-1.5, "0:00.000"}, {std::nan(""), "0:00.000"}, {inf, "0:00.000"}, {-inf, "0:00.000"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatWaveformTime(seconds), text) << seconds;
    // Far beyond any file, and still a number of minutes rather than undefined behaviour.
    EXPECT_EQ(formatWaveformTime(1e300), "16666666666666:40.000");
}

TEST_F(ZoomAndSlicesTest, SlicesFollowTheCuePoints)
{
    struct Case {
        const char* name;
        QList<CuePoint> cues;
        QList<Slice> slices;
    };
    // A slice is given as index, start, end, name and the index of its cue. A first cue at 2.0 s
    // leaves room for an "Intro" slice without a cue, but one at 0.01 s does not. A missing label
    // becomes "Slice n", counted over all cues, so the one after "Kick" is "Slice 3"; an empty
    // label is kept as it is. Two cues at 2.0 s give a slice of no length.
    const std::vector<Case> cases{
        {"no cue points", {}, {}},
        {"one cue after the start",
         {cueAt(2.0)},
         {{0, 0.0, 2.0, "Intro", std::nullopt}, {1, 2.0, 5.0, "Slice 1", 0}}},
        {"first cue at 0.01 s", {cueAt(0.01), cueAt(3.0)}, {{0, 0.01, 3.0, "Slice 1", 0}, {1, 3.0, 5.0, "Slice 2", 1}}},
        {"labels and numbering",
         {cueAt(0), cueAt(1.0, "Kick"), cueAt(2.0), cueAt(2.0, "")},
         {{0, 0.0, 1.0, "Slice 1", 0}, {1, 1.0, 2.0, "Kick", 1}, {2, 2.0, 2.0, "Slice 3", 2}, {3, 2.0, 5.0, "", 3}}},
        {"cue beyond the end", {cueAt(0), cueAt(6.0)}, {{0, 0.0, 6.0, "Slice 1", 0}, {1, 6.0, 5.0, "Slice 2", 1}}},
    };
    for (const Case& c : cases) {
        sample->setCuePoints(c.cues);
        EXPECT_EQ(editor->computeSlices(), c.slices) << c.name;
    }

    // The sample's own cue points give way to unsaved ones, even to an empty list.
    sample->setCuePoints({cueAt(1.0)});
    // The deletion leaves an empty list of edits, which differs from having no edits: it hides the
    // stored cue.
    editor->cues().deleteCuePoint(cueAt(1.0).id, false);
    EXPECT_EQ(editor->cues().editedCuePoints(), QList<CuePoint>{});
    EXPECT_TRUE(editor->computeSlices().isEmpty());

    // Without a stored duration there are no slices at all.
    sample->setDuration(std::nullopt);
    // Dropping the edits brings the stored cue at 1.0 s back, so the empty results below come from
    // the duration and not from an empty cue list.
    editor->cues().discardCueEdits();
    EXPECT_TRUE(editor->computeSlices().isEmpty());
    sample->setDuration(0.0);
    EXPECT_TRUE(editor->computeSlices().isEmpty());
}

TEST_F(ZoomAndSlicesTest, ZoomStepsAndTheSliderScale)
{
    // Whoever hears of a new slider position reads the zoom it stands for.
    std::vector<double> heard;
    QObject::connect(&editor->viewport(), &WaveformViewport::zoomSliderValueChanged, editor.get(),
                     [&] { heard.push_back(editor->viewport().zoomLevel()); });
    // Each step multiplies the zoom by 1.5, starting from 1.
    const double expected[] = {1.5, 2.25, 3.375, 5.0625, 7.59375};
    for (double zoom : expected) {
        editor->viewport().zoomIn();
        EXPECT_NEAR(editor->viewport().zoomLevel(), zoom, 1e-9);
        EXPECT_DOUBLE_EQ(editor->viewport().lastAppliedZoom(), zoom);
        ASSERT_FALSE(heard.empty());
        EXPECT_NEAR(heard.back(), zoom, 1e-9);
    }
    // 400 × 1.5 would be 600 and stops at 500; 1.2 / 1.5 would be 0.8 and stops at 1.
    editor->viewport().setZoomLevel(400);
    editor->viewport().zoomIn();
    EXPECT_NEAR(editor->viewport().zoomLevel(), 500, 1e-9);
    editor->viewport().setZoomLevel(1.2);
    editor->viewport().zoomOut();
    EXPECT_NEAR(editor->viewport().zoomLevel(), 1, 1e-12);

    // The slider runs from 0 at zoom 1 to 1 at zoom 500, and zooms outside that range are pulled
    // to its ends. The last case also leaves the zoom at 500 for the check after the loop.
    const std::vector<std::pair<double, double>> sliderCases{{0, 0}, {-3, 0}, {1, 0}, {1000, 1}, {500, 1}};
    for (const auto& [zoom, slider] : sliderCases) {
        editor->viewport().setZoomLevel(zoom);
        EXPECT_NEAR(editor->viewport().zoomSliderValue(), slider, 1e-12) << zoom;
    }
    EXPECT_NEAR(editor->viewport().zoomLevel(), 500, 1e-9);
}

TEST_F(ZoomAndSlicesTest, ScrollingStaysWithinTheContent)
{
    editor->viewport().setViewportWidth(800);
    // At zoom 1 the content is as wide as the view, so there is nowhere to scroll in either
    // direction.
    for (double delta : {-100.0, 0.5, 400.0}) {
        editor->viewport().handleScrollGesture({0, delta, {0.5, 0.5}, false, {}});
        EXPECT_EQ(editor->viewport().scrollOffset(), 0);
    }
    // The content is now 1600 wide, so the largest offset is 800. A delta moves the offset by
    // twice its size the other way: −10 takes 100 to 120, and −30 takes 120 to 180.
    editor->viewport().setZoomLevel(2);
    editor->viewport().applyZoomSlider();
    editor->viewport().setScrollOffset(100);
    editor->viewport().handleScrollGesture({0, -10, {0.5, 0.5}, false, {}});
    EXPECT_DOUBLE_EQ(editor->viewport().scrollOffset(), 120);
    editor->viewport().handleScrollGesture({-30, 10, {0.5, 0.5}, false, {}}); // the larger, horizontal delta
    EXPECT_DOUBLE_EQ(editor->viewport().scrollOffset(), 180);
    editor->viewport().handleScrollGesture({5, -5, {0.5, 0.5}, false, {}}); // a tie takes the vertical one
    EXPECT_DOUBLE_EQ(editor->viewport().scrollOffset(), 190);
    // 190 + 2000 stops at 800; from there a delta of 400 leads exactly back to 0.
    editor->viewport().handleScrollGesture({0, -1000, {0.5, 0.5}, false, {}});
    EXPECT_DOUBLE_EQ(editor->viewport().scrollOffset(), 800);
    editor->viewport().handleScrollGesture({0, 400, {0.5, 0.5}, false, {}});
    EXPECT_DOUBLE_EQ(editor->viewport().scrollOffset(), 0);
}

TEST_F(ZoomAndSlicesTest, ZoomKeepsItsAnchorInPlace)
{
    editor->viewport().setViewportWidth(800);
    editor->viewport().setZoomLevel(4);
    editor->viewport().applyZoomSlider();
    editor->viewport().setScrollOffset(1000); // window 1000…1800 of 3200

    // Spreading two fingers with the pointer at the left edge: that waveform position stays put.
    const double leftEdge = 1000.0 / 3200.0;
    // The zoom grows by a factor of 1.1 to 4.4 and the content to 3520, so the left edge at 0.3125
    // needs an offset of 1100.
    editor->viewport().handleScrollGesture({0, -5, {0.0, 0.5}, true, {}});
    const double content = 800 * editor->viewport().zoomLevel();
    EXPECT_NEAR(editor->viewport().zoomLevel(), 4.4, 1e-9);
    EXPECT_NEAR(editor->viewport().scrollOffset() / content, leftEdge, 1e-9);

    // Ctrl with the wheel zooms as well, about the pointer; a zoom without an anchor keeps the
    // centre of the view.
    const double underPointer = (editor->viewport().scrollOffset() + 0.9 * 800) / content;
    // The zoom shrinks by a factor of 0.9 to 3.96. The point under the pointer moves from 1100 +
    // 720 = 1820 to 1638 in the content, so the offset becomes 1638 − 720 = 918.
    editor->viewport().handleScrollGesture({0, 3, {0.9, 0.5}, false, Qt::ControlModifier});
    EXPECT_NEAR(editor->viewport().zoomLevel(), 3.96, 1e-9);
    EXPECT_NEAR((editor->viewport().scrollOffset() + 0.9 * 800) / (800 * editor->viewport().zoomLevel()), underPointer,
                1e-9);
    const double centre = (editor->viewport().scrollOffset() + 400) / (800 * editor->viewport().zoomLevel());
    editor->viewport().zoomIn();
    EXPECT_NEAR((editor->viewport().scrollOffset() + 400) / (800 * editor->viewport().zoomLevel()), centre, 1e-9);

    // At the end of the range a further step changes nothing.
    editor->viewport().setZoomLevel(500);
    editor->viewport().applyZoomSlider();
    // The offset is read after the slider has been applied, so only the gesture could change it.
    const double offset = editor->viewport().scrollOffset();
    editor->viewport().handleScrollGesture({0, -5, {0.3, 0.5}, true, {}});
    EXPECT_NEAR(editor->viewport().zoomLevel(), 500, 1e-9);
    EXPECT_EQ(editor->viewport().scrollOffset(), offset);

    editor->viewport().fitToView();
    EXPECT_EQ(editor->viewport().zoomSliderValue(), 0);
    EXPECT_EQ(editor->viewport().scrollOffset(), 0);
    EXPECT_DOUBLE_EQ(editor->viewport().lastAppliedZoom(), 1);
}

TEST_F(ZoomAndSlicesTest, ScrollingToASliceAndThePlayhead)
{
    // Three slices result, the last one of no length at 5.0 s, so index 7 below names none and the
    // view stays where it was.
    sample->setCuePoints({cueAt(0), cueAt(2.5), cueAt(5.0)});
    editor->viewport().setViewportWidth(500);
    editor->viewport().setZoomLevel(4);
    editor->viewport().applyZoomSlider();
    // Slice 1 runs 0…2.5 s, centred at a quarter of 5 s: 0.25 × 2000 − 250.
    editor->selection().setSelectedSliceIndex(0);
    EXPECT_NEAR(editor->viewport().scrollOffset(), 250, 1e-6);
    // A slice 2.5…5.0 centred at 0.75: 1500 − 250 = 1250, the largest offset 1500 not reached.
    editor->scrollToSlice(1);
    EXPECT_NEAR(editor->viewport().scrollOffset(), 1250, 1e-6);
    editor->scrollToSlice(7);
    EXPECT_NEAR(editor->viewport().scrollOffset(), 1250, 1e-6);

    // The playhead is a fraction of the duration: 0.5 × 2000 − 250 = 750. At 0.99 the result would
    // be 1730, which stops at the largest offset, 1500.
    editor->setPlayheadPosition(0.5);
    editor->centerOnPlayhead();
    EXPECT_NEAR(editor->viewport().scrollOffset(), 750, 1e-6);
    editor->setPlayheadPosition(0.99);
    editor->centerOnPlayhead();
    EXPECT_NEAR(editor->viewport().scrollOffset(), 1500, 1e-6);
}

TEST_F(ZoomAndSlicesTest, PlayheadAndSelectionReadings)
{
    // Another sample playing: the editor's playhead stays where it was parked.
    const QString other = rampWav("other.wav", 3000);
    const SamplePtr playing = analysed(other);
    player->play(playing);
    ASSERT_TRUE(player->isPlaying());
    editor->setPlayheadPosition(0.3);
    EXPECT_EQ(editor->playerProgress(), 0);
    EXPECT_DOUBLE_EQ(editor->effectivePlayheadPosition(), 0.3);

    // The editor's own sample playing clears the parked playhead and follows the player.
    player->stop();
    // This sample comes from a WAV file written here, so the player has audio to play.
    const SamplePtr own = analysed(rampWav("own.wav", 4000));
    editor->setSample(own, sounds);
    editor->setPlayheadPosition(0.3);
    player->play(own, 1.0);
    EXPECT_EQ(editor->playheadPosition(), std::nullopt);
    EXPECT_TRUE(editor->isCurrentSample());
    EXPECT_DOUBLE_EQ(editor->effectivePlayheadPosition(), editor->playerProgress());
    player->stop();

    // The ends are set in reverse, as when dragging leftwards, and the normalized pair comes back
    // in ascending order.
    editor->selection().setSelectionStart(0.8);
    editor->selection().setSelectionEnd(0.2);
    EXPECT_EQ(editor->selection().normalizedSelection(), (std::pair{0.2, 0.8}));
}

} // namespace

} // namespace zoom_and_slices_test
