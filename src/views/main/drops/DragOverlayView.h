#pragma once

#include "views/main/drops/SampleDragView.h"

#include <functional>

// Laid over a list of samples: drags them after 4 points of travel with the label at its
// natural size in the middle of the view, and reports a click that did not become a drag.
// Fills the drag state for the drag and empties it when the drag ends.
class DragOverlayView : public SampleDragView {
    Q_OBJECT
public:
    static constexpr double dragThreshold = 4.0;
    explicit DragOverlayView(QWidget* parent = nullptr);

    std::function<void()> onTap;

protected:
    void beginDrag(const QPointF& pressPosition) override;
    void released(bool wasPending) override;
};
