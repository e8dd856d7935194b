#pragma once

#include <QColor>
#include <QList>
#include <QRectF>

#include <optional>

class QPainter;

// The compact player's waveform: the envelope dimmed, and the part already played repainted
// in the accent colour from the leading edge up to the playback position.
struct WaveformBarsView {
    QList<float> data;
    double playbackProgress = 0; // fraction 0…1 already played
    bool isPlaying = false;      // whether the played part is coloured at all

    // The area the accent copy is clipped to, or none when nothing is to be coloured.
    std::optional<QRectF> playedClip(const QRectF& rect) const;
    // `rect` is the view's frame; the envelope is laid out from its top-left corner.
    void paint(QPainter& painter, const QRectF& rect, const QColor& secondary, const QColor& accent) const;
};
