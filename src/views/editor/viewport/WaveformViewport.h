#pragma once

#include "views/editor/geometry/ScrollGestureEvent.h"
#include "views/editor/geometry/WaveformZoom.h"

#include <QObject>

#include <functional>
#include <optional>
#include <utility>

// What part of the waveform the editor shows: the zoom (kept as the slider's position), the
// scroll offset and the width of the visible area, all in points, and the conversions between
// points and fractions of the audio shown. Main thread only.
class WaveformViewport : public QObject {
    Q_OBJECT
public:
    enum class ScrollAnimation { none, easeOut, easeInOut };
    // Moves the view to an offset the way the screen animates it (0.2 s ease-out, 0.3 s
    // ease-in-out); without an animator the offset is stored at once.
    using ScrollAnimator = std::function<void(double offset, ScrollAnimation animation)>;

    static constexpr double minZoom = WaveformZoom::minZoom;
    static constexpr double maxZoom = WaveformZoom::maxZoom;
    // The playhead is followed once it leaves this band of the visible width.
    static constexpr double followBandStart = 0.15;
    static constexpr double followBandEnd = 0.85;

    using QObject::QObject;

    void setScrollAnimator(ScrollAnimator animator) { scrollAnimator_ = std::move(animator); }

    double zoomSliderValue() const { return zoomSliderValue_; }
    // The slider's own changes: the view is re-anchored on its centre (applyZoomSlider).
    void setZoomSliderValue(double value);
    double lastAppliedZoom() const { return lastAppliedZoom_; }
    double zoomLevel() const { return zoomLevel_; }
    // Stores a zoom factor as the slider's position, nothing else.
    void setZoomLevel(double zoom);
    double scrollOffset() const { return scrollOffset_; }
    void setScrollOffset(double offset);
    double viewportWidth() const { return viewportWidth_; }
    void setViewportWidth(double width);
    bool isDraggingScroll() const { return isDraggingScroll_; }
    void setIsDraggingScroll(bool dragging);

    void zoomIn();
    void zoomOut();
    void applyZoomSlider();
    void fitToView();
    // The whole audio again, unzoomed, as a newly shown sample starts.
    void reset();
    void handleScrollGesture(const ScrollGestureEvent& event);
    // Width changes of a point or less are ignored.
    void updateViewportWidth(double width);

    // Content widths are viewportWidth() × zoomLevel() unless the caller measured its own.
    std::pair<double, double> visibleTimeRange(double duration) const;
    // Start and width of the overview's rectangle, as fractions of the strip.
    std::pair<double, double> overviewViewport() const;
    void scrollToOverviewFraction(double fraction);
    // The fraction of the audio under `x`, in points of the visible area, clamped to 0…1.
    double fractionAt(double x, double contentWidth) const;
    // Scrolls by half a drag's whole translation, as an Alt-drag pans.
    void panBy(double translation, double contentWidth);
    // Puts `position` (a fraction of the audio) in the middle of the view.
    void centreOn(double position, ScrollAnimation animation);
    // Scrolls once `position` leaves the central band of the view.
    void follow(double position, double contentWidth);

signals:
    void zoomSliderValueChanged();
    void scrollOffsetChanged();
    // Any change of the viewport.
    void changed();

private:
    void storeZoomSlider(double value);
    void setLastAppliedZoom(double zoom);
    void reanchorScroll(std::optional<double> anchor, double oldZoom, double newZoom);
    void animateScrollOffset(double offset, ScrollAnimation animation);

    ScrollAnimator scrollAnimator_;
    double zoomSliderValue_ = 0;
    // The zoom of that position, kept: the playhead reads it at every frame while playing.
    double zoomLevel_ = WaveformZoom::zoomLevel(0);
    double lastAppliedZoom_ = 1.0;
    double scrollOffset_ = 0;
    double viewportWidth_ = 0;
    bool isDraggingScroll_ = false;
};
