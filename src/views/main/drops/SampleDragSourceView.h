#pragma once

#include "views/main/drops/SampleDragView.h"

#include <functional>

// Drags its samples after 3 points of travel; the drag image fills the view. The host fills
// the drag state in onDragStart; it is emptied when the drag ends, before onDragEnd.
class SampleDragSourceView : public SampleDragView {
    Q_OBJECT
public:
    static constexpr double dragThreshold = 3.0;
    explicit SampleDragSourceView(QWidget* parent = nullptr);

    std::function<void()> onDragEnd;
    std::function<void(const QList<QUuid>& ids)> onDragStart;

protected:
    void beginDrag(const QPointF& pressPosition) override;
};
