#include "EditorViewSupport.h"

#include "views/ViewRender.h"
#include "views/editor/slices/SliceListView.h"


namespace editor_render_test {
namespace {

CuePoint cueAt(double seconds, double fileRate, std::optional<QString> label = std::nullopt)
{
    return CuePoint{quint32(seconds * 1000) + 1, quint32(seconds * fileRate), std::move(label), std::nullopt, seconds};
}

// Renders of the editor for a person to look at: zoomed out with slices and a selection, zoomed
// in with the overview strip, at the detail level, and with unsaved cue edits while a marker is
// dragged and a label edited.
TEST_F(EditorViewTest, RendersItsStates)
{
    const QString file = hitsWav("loop.wav", 4.0, 2,
                                 {cueAt(0.5, hitRate, QStringLiteral("Kick")), cueAt(1.5, hitRate), cueAt(3.0, hitRate)});
    open(analysedFile(file), {900, 300});
    ASSERT_TRUE(state().stereoWaveformData());
    player->setSelectionRange(SelectionRange{0.55, 0.7});
    state().selection().setSelectedSliceIndex(2);
    state().setPlayheadPosition(0.3);
    settle();
    saveRender(*view, "editor-zoom1");

    state().selection().setSelectedSliceIndex(std::nullopt);
    for (int i = 0; i < 6; ++i)
        state().viewport().zoomIn();
    settle();
    saveRender(*view, "editor-zoomed");

    state().viewport().setZoomLevel(500);
    state().viewport().applyZoomSlider();
    state().viewport().scrollToOverviewFraction(0.126);
    settle();
    saveRender(*view, "editor-detail");

    state().viewport().fitToView();
    state().cues().addCuePoint(true, 2.25);
    state().cues().setDraggingCuePointID(state().cues().effectiveCuePoints()[2].id);
    state().cues().startEditingLabel(1, 0);
    settle();
    saveRender(*view, "editor-cues-modified");
    EXPECT_TRUE(view->sliceList()->labelField());
}

} // namespace

} // namespace editor_render_test
