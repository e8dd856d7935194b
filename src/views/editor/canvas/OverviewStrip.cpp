/*
 * Draws the whole sample small, with the playhead and the visible window over it, and turns a
 * pointer position into a scroll. New data raises dataVersion_; paintWaveform() compares it with
 * drawnVersion_ to decide whether its cached pixmap still holds. paintEvent() records where it
 * drew the playing line, and positionMoved() uses that to repaint two narrow strips instead of the
 * whole widget.
 */
#include "views/editor/canvas/OverviewStrip.h"

#include "audio/player/AudioPlayer.h"
#include "views/common/style/ColorNames.h"
#include "views/editor/WaveformEditorState.h"
#include "views/editor/canvas/MiniWaveformShape.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double windowRadius = 2;
constexpr double windowLine = 1.5;
constexpr double waveformPadding = 1;

} // namespace

OverviewStrip::OverviewStrip(WaveformEditorState* state, QWidget* parent) : QWidget(parent), state_(state)
{
    connect(state_, &WaveformEditorState::stateChanged, this, qOverload<>(&OverviewStrip::update));
    connect(state_, &WaveformEditorState::playbackPositionChanged, this, &OverviewStrip::positionMoved);
    // Counting instead of drawing here means that several changes between two paints cost one
    // rendering.
    connect(state_, &WaveformEditorState::stereoWaveformDataChanged, this, [this] { ++dataVersion_; });
}

QRectF OverviewStrip::windowRect() const
{
    const auto [start, fraction] = state_->viewport().overviewViewport();
    const double x = start * width();
    const double w = fraction * width();
    const double shown = w > smallestWindow ? w : smallestWindow;
    // A widened window keeps its centre: at width 400, start 0.5 and fraction 0.01 give x = 200
    // and w = 4, so the 8 points shown begin at 198.
    return {x + w / 2 - shown / 2, 1, shown, double(height()) - 2};
}

void OverviewStrip::paintWaveform(QPainter& painter)
{
    const auto& data = state_->stereoWaveformData();
    if (!data)
        return;
    const QSizeF area(std::max(0.0, width() - 2 * waveformPadding), height());
    const QSize device = (area * devicePixelRatioF()).toSize();
    // The size is compared in device pixels, so moving to a screen with another pixel ratio also
    // redraws the waveform.
    if (waveform_.size() != device || drawnVersion_ != dataVersion_) {
        drawnVersion_ = dataVersion_;
        // A null pixmap cannot be painted on, so an empty area gets a single pixel.
        waveform_ = QPixmap(device.isEmpty() ? QSize(1, 1) : device);
        waveform_.setDevicePixelRatio(devicePixelRatioF());
        waveform_.fill(Qt::transparent);
        QPainter shape(&waveform_);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.fillPath(MiniWaveformShape{data->left}.path(QRectF(QPointF(), area)), withOpacity(secondaryColor(), 0.3));
    }
    painter.drawPixmap(QPointF(waveformPadding, 0), waveform_);
}

void OverviewStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.setClipPath(frame);
    painter.fillPath(frame, withOpacity(secondaryColor(), 0.1));
    paintWaveform(painter);

    const QColor red = colorFromName(QStringLiteral("red"));
    // Stays at -1 when the playing line is not drawn, so no old position is taken for a drawn one.
    drawnProgressX_ = -1;
    if (state_->isCurrentSample()) {
        drawnProgressX_ = state_->playerProgress() * width();
        painter.fillRect(QRectF(drawnProgressX_ - 0.5, 0, 1, height()), red);
    } else if (const auto parked = state_->playheadPosition())
        painter.fillRect(QRectF(*parked * width() - 0.5, 0, 1, height()), withOpacity(red, 0.7));

    const QColor accent = palette().color(QPalette::Highlight);
    QPainterPath window;
    window.addRoundedRect(windowRect(), windowRadius, windowRadius);
    painter.fillPath(window, withOpacity(accent, 0.15));
    painter.strokePath(window, QPen(accent, windowLine));
}

void OverviewStrip::positionMoved()
{
    // Hidden while the view is not zoomed in; showing it paints it whole.
    if (!isVisible())
        return;
    // The parked line's position is not recorded by the paint, so there is no strip to aim at and
    // the whole widget is repainted.
    if (!state_->isCurrentSample()) {
        update();
        return;
    }
    const double x = state_->playerProgress() * width();
    // Movement within one device pixel is skipped: at ratio 2, 100.1 and 100.2 both round to 200.
    if (std::lround(x * devicePixelRatioF()) == std::lround(drawnProgressX_ * devicePixelRatioF()))
        return;
    // The line is a pixel wide; the window's frame over it is redrawn within the same strips.
    for (double at : {drawnProgressX_, x})
        update(QRect(int(std::floor(at)) - 2, 0, 5, height()));
}

void OverviewStrip::scrollTo(double x)
{
    if (width() > 0)
        state_->viewport().scrollToOverviewFraction(x / width());
}

void OverviewStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        scrollTo(event->position().x());
}

void OverviewStrip::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        scrollTo(event->position().x());
}
