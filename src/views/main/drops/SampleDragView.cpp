/*
 * Tells a click from a drag: a press records where it began, moves measure the distance from
 * there, and the subclass is told through beginDrag or released.
 */
#include "views/main/drops/SampleDragView.h"

#include "views/common/drops/SampleDragPayload.h"

#include <QLineF>

SampleDragView::SampleDragView(double dragThreshold, QWidget* parent) : QWidget(parent), dragThreshold_(dragThreshold)
{
    setFocusPolicy(Qt::ClickFocus);
}

void SampleDragView::mousePressEvent(QMouseEvent* event)
{
    initialMouseLocation_ = event->scenePosition();
    pressPosition_ = event->position();
    event->accept();
}

void SampleDragView::mouseMoveEvent(QMouseEvent* event)
{
    if (!initialMouseLocation_ || sampleIDs.isEmpty())
        return;
    // Straight-line distance: 3 across and 4 down make 5, which passes a threshold of 4.
    if (QLineF(*initialMouseLocation_, event->scenePosition()).length() < dragThreshold_)
        return;
    // Cleared before the drag runs, so later moves cannot start a second one.
    initialMouseLocation_.reset();
    beginDrag(pressPosition_);
}

void SampleDragView::mouseReleaseEvent(QMouseEvent* event)
{
    // Read before the reset, which would make it false.
    const bool wasPending = isPending();
    initialMouseLocation_.reset();
    released(wasPending);
    event->accept();
}

void SampleDragView::runDrag(const QPixmap& image, const QPoint& hotSpot)
{
    SampleDragPayload::runSampleDrag(this, sampleIDs, sampleURLs, image, hotSpot);
}
