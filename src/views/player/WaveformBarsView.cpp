#include "views/player/WaveformBarsView.h"

#include "views/player/WaveformShape.h"

#include <QPainter>

std::optional<QRectF> WaveformBarsView::playedClip(const QRectF& rect) const
{
    if (!isPlaying || !(playbackProgress > 0))
        return std::nullopt;
    return QRectF(0, 0, rect.width() * playbackProgress, rect.height());
}

void WaveformBarsView::paint(QPainter& painter, const QRectF& rect, const QColor& secondary,
                             const QColor& accent) const
{
    const QRectF local(0, 0, rect.width(), rect.height());
    const QPainterPath envelope = WaveformShape{data}.path(local);
    if (envelope.isEmpty())
        return;
    painter.save();
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor dimmed = secondary;
    dimmed.setAlphaF(secondary.alphaF() * 0.5f);
    painter.fillPath(envelope, dimmed);
    if (const auto clip = playedClip(local)) {
        painter.setClipRect(*clip);
        painter.fillPath(envelope, accent);
    }
    painter.restore();
}
