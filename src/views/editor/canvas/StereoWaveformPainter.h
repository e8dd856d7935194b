#pragma once

#include "audio/waveform/StereoWaveformData.h"

#include <QColor>
#include <QImage>

#include <optional>

class QPainter;

// The editor's waveform: filled envelopes of the peak magnitudes, or, once at most
// detailWindow seconds are visible, lines through the signed values; cyan and orange for two
// channels, the secondary colour for one; the played part drawn again on top in stronger
// colours. Laid out over the whole content (contentWidth × height) but drawn only where the
// view shows it: each layer is rendered once per data, zoom, scroll and size, and a paint
// during playback only moves the played part's clip.
class StereoWaveformPainter {
public:
    static constexpr double detailWindow = 0.15;
    static constexpr double lineWidth = 1.5;

    struct Colors {
        QColor cyan;
        QColor orange;
        QColor secondary;
        QColor accent;
        QColor gray;
        bool operator==(const Colors&) const = default;
    };

    // The part of the content a paint shows: the view is `viewWidth` wide at `scrollOffset`.
    struct Frame {
        double contentWidth = 0;
        double height = 0;
        double scrollOffset = 0;
        double viewWidth = 0;
        bool operator==(const Frame&) const = default;
    };

    static bool isDetailed(std::optional<double> visibleWindowDuration);

    // `version` changes whenever the data does; the painter keeps no copy of it.
    void setData(const StereoWaveformData* data, quint64 version);

    // Paints in view coordinates (x = 0 at the left edge of the view). `playbackProgress` is a
    // fraction of the content; none or 0 draws no played part.
    void paint(QPainter& painter, const Frame& frame, std::optional<double> playbackProgress,
               std::optional<double> visibleWindowDuration, const Colors& colors, double pixelRatio);

private:
    struct Key {
        quint64 version = 0;
        Frame frame;
        bool detailed = false;
        Colors colors;
        double pixelRatio = 1;
        bool operator==(const Key&) const = default;
    };

    QImage render(const Key& key, bool played) const;

    const StereoWaveformData* data_ = nullptr;
    quint64 version_ = 0;
    std::optional<Key> key_;
    QImage base_;
    // Rendered on the first paint that shows a played part.
    QImage played_;
};
