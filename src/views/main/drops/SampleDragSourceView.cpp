/*
 * Runs the drag between the host's two callbacks, with the image stretched to the view's size so
 * that the press position serves unchanged as the hot spot.
 */
#include "views/main/drops/SampleDragSourceView.h"

#include "views/common/drops/SampleDragPayload.h"

SampleDragSourceView::SampleDragSourceView(QWidget* parent) : SampleDragView(dragThreshold, parent) {}

void SampleDragSourceView::beginDrag(const QPointF& pressPosition)
{
    if (onDragStart)
        onDragStart(sampleIDs);
    runDrag(SampleDragPayload::dragImage(sampleIDs, sampleNames).scaled(size()), pressPosition.toPoint());
    if (onDragEnd)
        onDragEnd();
}
