#include "views/player/SamplePlayerLayers.h"

#include "views/player/WaveformShape.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Where the painter's logical pixels land on its device: a scale and the offset's part short
// of a whole device pixel. None when it turns or shears, or scales unevenly.
std::optional<std::pair<double, QPointF>> placement(const QPainter& painter)
{
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxScale || transform.m11() != transform.m22() || !(transform.m11() > 0))
        return std::nullopt;
    const QPointF offset(transform.dx(), transform.dy());
    return std::pair{transform.m11(), offset - QPointF(std::floor(offset.x()), std::floor(offset.y()))};
}

} // namespace

template <typename Fill>
void SamplePlayerLayers::render(Layer& layer, const QRectF& bounds, const Key& key, Fill fill)
{
    const double scale = key.scale;
    const QPointF start = bounds.topLeft() * scale + key.offset;
    const QPointF end = bounds.bottomRight() * scale + key.offset;
    layer.origin = QPoint(int(std::floor(start.x())), int(std::floor(start.y())));
    // A spare pixel on each side for antialiasing.
    const QSize size(int(std::ceil(end.x())) - layer.origin.x() + 2, int(std::ceil(end.y())) - layer.origin.y() + 2);
    layer.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    layer.image.fill(Qt::transparent);
    QPainter painter(&layer.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The device's own placement, less the whole pixels the image starts at, so that coverage
    // comes out as on the device.
    painter.translate(key.offset - QPointF(layer.origin));
    painter.scale(scale, scale);
    fill(painter);
    painter.end();
    layer.image.setDevicePixelRatio(scale);
    layer.at = (QPointF(layer.origin) - key.offset) / scale;
}

void SamplePlayerLayers::paintPanel(QPainter& painter, const QRect& rect, const QColor& fill)
{
    const QRectF bounds(rect);
    auto paint = [&](QPainter& p) {
        QPainterPath frame;
        frame.addRoundedRect(bounds, panelRadius, panelRadius);
        p.save();
        p.setClipPath(frame, Qt::IntersectClip);
        p.fillPath(frame, fill);
        p.restore();
    };
    const auto place = placement(painter);
    if (!place) {
        paint(painter);
        return;
    }
    const Key key{bounds, place->first, place->second, {fill, {}}, {}};
    if (!(key == panelKey_)) {
        render(panel_, bounds, key, paint);
        panelKey_ = key;
    }
    painter.drawImage(panel_.at, panel_.image);
}

void SamplePlayerLayers::paintWaveform(QPainter& painter, const WaveformBarsView& bars, const QRectF& band,
                                       const QColor& secondary, const QColor& accent)
{
    const auto clip = bars.playedClip(band);
    const auto place = placement(painter);
    if (!place) {
        const QPainterPath envelope = WaveformShape{bars.data}.path(QRectF(QPointF(), band.size()));
        painter.save();
        painter.translate(band.topLeft());
        painter.setPen(Qt::NoPen);
        painter.fillPath(envelope, WaveformBarsView::dimmed(secondary));
        if (clip) {
            painter.setClipRect(*clip, Qt::IntersectClip);
            painter.fillPath(envelope, accent);
        }
        painter.restore();
        return;
    }
    const Key key{band, place->first, place->second, {secondary, accent}, bars.data};
    if (!(key == waveformKey_)) {
        const QPainterPath envelope = WaveformShape{bars.data}.path(QRectF(QPointF(), band.size()));
        // Peaks are not clamped: the envelope may reach past the band.
        const QRectF bounds = envelope.boundingRect().translated(band.topLeft()) | band;
        auto layer = [&](Layer& made, const QColor& color) {
            render(made, bounds, key, [&](QPainter& p) {
                p.translate(band.topLeft());
                p.fillPath(envelope, color);
            });
        };
        if (envelope.isEmpty()) {
            dimmed_ = played_ = {};
        } else {
            layer(dimmed_, WaveformBarsView::dimmed(secondary));
            layer(played_, accent);
        }
        waveformKey_ = key;
    }
    if (dimmed_.image.isNull())
        return;
    painter.drawImage(dimmed_.at, dimmed_.image);
    if (!clip)
        return;
    // The device columns wholly left of the playback position.
    const double scale = key.scale;
    const int columns = int(std::floor((band.left() + clip->width()) * scale + key.offset.x())) - played_.origin.x();
    if (columns <= 0)
        return;
    const QRectF part(0, 0, std::min(columns, played_.image.width()), played_.image.height());
    // At whole ratios the image's leading columns are copied as they are, the same blend as under
    // a clip without saving the painter's state and clipping at every frame; a fractional ratio
    // resamples, where a shorter source could shift the columns.
    if (scale == std::floor(scale)) {
        painter.drawImage(played_.at, played_.image, part);
        return;
    }
    painter.save();
    painter.setClipRect(QRectF(played_.at, part.size() / scale), Qt::IntersectClip);
    painter.drawImage(played_.at, played_.image);
    painter.restore();
}
