#pragma once

#include <QColor>
#include <QList>
#include <QRectF>

#include <optional>

// The compact player's waveform: the envelope dimmed, and the part already played repainted
// in the accent colour from the leading edge up to the playback position. Painted through
// SamplePlayerLayers.
struct WaveformBarsView {
    QList<float> data;
    double playbackProgress = 0; // fraction 0…1 already played
    bool isPlaying = false;      // whether the played part is coloured at all

    // The area the accent copy is clipped to, or none when nothing is to be coloured.
    std::optional<QRectF> playedClip(const QRectF& rect) const;
    // The envelope's colour outside the played part.
    static QColor dimmed(const QColor& secondary);
};
