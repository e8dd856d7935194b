/*
 * Fills the shared drag state before running the drag, because runDrag leaves it empty on return,
 * and turns a release that is still pending into a tap.
 */
#include "views/main/drops/DragOverlayView.h"

#include "views/common/SampleDragState.h"
#include "views/common/drops/SampleDragPayload.h"

DragOverlayView::DragOverlayView(QWidget* parent) : SampleDragView(dragThreshold, parent) {}

void DragOverlayView::beginDrag(const QPointF& pressPosition)
{
    SampleDragState::shared().setDraggedSampleIDs(sampleIDs);
    const QPixmap image = SampleDragPayload::dragImage(sampleIDs, sampleNames);
    // In a view 200 wide an 80 wide image starts at x = 60, so a press at x = 100 gives a hot spot
    // of 40.
    const QPoint imageOrigin((width() - image.width()) / 2, (height() - image.height()) / 2);
    runDrag(image, pressPosition.toPoint() - imageOrigin);
}

void DragOverlayView::released(bool wasPending)
{
    if (wasPending && onTap)
        onTap();
}
