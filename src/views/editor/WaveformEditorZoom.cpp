/*
 * Turns the playhead or a slice into a fraction of the audio shown and hands it to the viewport to
 * scroll to.
 */
#include "views/editor/WaveformEditorState.h"

void WaveformEditorState::centerOnPlayhead()
{
    viewport_.centreOn(effectivePlayheadPosition(), WaveformViewport::ScrollAnimation::easeOut);
}

void WaveformEditorState::scrollToSlice(int index)
{
    const QList<Slice> slices = computeSlices();
    if (index < 0 || index >= slices.size())
        return;
    const double duration = work_->effectiveDuration();
    if (!(duration > 0) || !(viewport_.viewportWidth() > 0))
        return;
    const Slice& slice = slices[index];
    // Centres on the slice's middle: 2 s to 4 s of 12 s gives 3 / 12 = 0.25.
    viewport_.centreOn((slice.startTime + slice.endTime) / 2 / duration, WaveformViewport::ScrollAnimation::easeInOut);
}

void WaveformEditorState::followPlayhead(double contentWidth)
{
    if (isCurrentSample() && audioPlayer_->isPlaying())
        viewport_.follow(effectivePlayheadPosition(), contentWidth);
}
