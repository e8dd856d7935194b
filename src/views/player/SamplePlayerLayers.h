#pragma once

#include "views/player/WaveformBarsView.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>

class QPainter;

// What the compact player draws that stays put while it plays: the rounded panel, and the
// waveform's envelope dimmed and in the accent colour. Each is kept as a device-pixel image of
// its fill on nothing, made again when what it depends on changes, so that the playhead's
// strip, repainted at every frame for a short sample, blends a few columns instead of
// rasterising whole paths. Blending such an image gives the pixels the fill itself gives there:
// both add the colour scaled by coverage to the backdrop scaled by what is left.
class SamplePlayerLayers {
public:
    static constexpr double panelRadius = 6;

    // The panel over the widget's `rect`, clipped to its own rounded outline.
    void paintPanel(QPainter& painter, const QRect& rect, const QColor& fill);
    // The envelope in `band`; the columns wholly left of the playback position in the accent
    // colour. The column the position falls in stays dimmed: the playhead covers it.
    void paintWaveform(QPainter& painter, const WaveformBarsView& bars, const QRectF& band, const QColor& secondary,
                       const QColor& accent);

private:
    // One fill as it lands in device pixels: `origin` is the image's first device pixel (short
    // of the device offset's whole pixels), `at` the same point in the painter's coordinates.
    struct Layer {
        QImage image;
        QPoint origin;
        QPointF at;
    };
    // What a layer's pixels depend on. A painter that turns or shears fills directly.
    struct Key {
        QRectF rect;
        double scale = 0;
        QPointF offset;
        QColor colors[2];
        QList<float> data;
        bool operator==(const Key&) const = default;
    };
    template <typename Fill>
    static void render(Layer& layer, const QRectF& bounds, const Key& key, Fill fill);

    Key panelKey_;
    Layer panel_;
    Key waveformKey_;
    Layer dimmed_;
    Layer played_;
};
