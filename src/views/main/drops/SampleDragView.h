#pragma once

#include <QList>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <optional>

// A view that drags the samples it is given once the pointer has travelled far enough with
// the button down. The host sets the three lists, in the same order.
class SampleDragView : public QWidget {
    Q_OBJECT
public:
    QList<QUuid> sampleIDs;
    QList<QString> sampleURLs; // file paths
    QList<QString> sampleNames;

    // Whether a mouse-down is waiting to become a drag or a click.
    bool isPending() const { return initialMouseLocation_.has_value(); }

protected:
    SampleDragView(double dragThreshold, QWidget* parent);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // The pointer has gone far enough: runs the drag to its end.
    virtual void beginDrag(const QPointF& pressPosition) = 0;
    virtual void released(bool wasPending) { Q_UNUSED(wasPending); }
    // Runs a drag of the samples with the image under the pointer at `hotSpot`; the drag
    // state is empty when it returns.
    void runDrag(const QPixmap& image, const QPoint& hotSpot);

private:
    const double dragThreshold_;
    std::optional<QPointF> initialMouseLocation_; // in window coordinates
    QPointF pressPosition_;                       // in the view's own
};
