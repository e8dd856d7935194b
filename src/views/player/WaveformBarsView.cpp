/*
 * Supplies what the painter needs for progress: the clip of the played part and the half-opacity
 * colour for the rest.
 */
#include "views/player/WaveformBarsView.h"

std::optional<QRectF> WaveformBarsView::playedClip(const QRectF& rect) const
{
    // Written as a negation so that a NaN progress also gives no clip.
    if (!isPlaying || !(playbackProgress > 0))
        return std::nullopt;
    return QRectF(0, 0, rect.width() * playbackProgress, rect.height());
}

QColor WaveformBarsView::dimmed(const QColor& secondary)
{
    QColor color = secondary;
    color.setAlphaF(secondary.alphaF() * 0.5f);
    return color;
}
