#include "views/editor/canvas/StereoWaveformPainter.h"

#include "views/common/style/ColorNames.h"
#include "views/editor/canvas/VisiblePeaks.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// The points seen column by column, left to right: the outline's height at a position and the
// extremes of the points that fall within a column.
class Outline {
public:
    explicit Outline(const QList<PeakPoint>& points) : points_(points) {}

    bool covers(double x) const { return x >= points_.first().x && x <= points_.last().x; }

    // Where the straight line between the neighbouring points passes x, of `high` and of `low`;
    // x must not move left between calls.
    std::pair<double, double> at(double x)
    {
        while (next_ + 1 < points_.size() && points_[next_ + 1].x <= x)
            ++next_;
        const PeakPoint& a = points_[next_];
        const PeakPoint& b = points_[std::min(next_ + 1, points_.size() - 1)];
        const double t = b.x > a.x ? (x - a.x) / (b.x - a.x) : 0.0;
        return {double(a.low) + (double(b.low) - double(a.low)) * t, double(a.high) + (double(b.high) - double(a.high)) * t};
    }

    // The smallest `low` and largest `high` of the points in [left, right), widened by `low`
    // and `high`; asked before at() moves into the column.
    std::pair<double, double> extremes(double left, double right, double low, double high) const
    {
        for (qsizetype i = next_; i < points_.size() && points_[i].x < right; ++i) {
            if (points_[i].x >= left) {
                low = std::min(low, double(points_[i].low));
                high = std::max(high, double(points_[i].high));
            }
        }
        return {low, high};
    }

private:
    const QList<PeakPoint>& points_;
    qsizetype next_ = 0;
};

// Blends `color` into each device column of the image over the band that `band` gives for it
// (top and bottom in points, or none), the partly covered pixels at the band's ends by their
// coverage. Waveforms are drawn this way rather than as antialiased paths: a path fill or
// stroke over the whole view costs ten to a hundred times as much, and the waveform is drawn
// again whenever the view moves.
template <typename Band>
void fillColumns(QImage& image, double ratio, const QColor& color, Band band)
{
    const QRgb source = qPremultiply(color.rgba());
    const int rows = image.height();
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int column = 0; column < image.width(); ++column) {
        const std::optional<std::pair<double, double>> span = band(column / ratio, (column + 1) / ratio);
        if (!span)
            continue;
        const double top = std::clamp(span->first * ratio, 0.0, double(rows));
        const double bottom = std::clamp(span->second * ratio, 0.0, double(rows));
        for (int row = int(top); row < rows && row < bottom; ++row) {
            const double covered = std::min(bottom, row + 1.0) - std::max(top, double(row));
            if (!(covered > 0))
                continue;
            const QRgb c = covered >= 1 ? source
                                        : qRgba(int(qRed(source) * covered), int(qGreen(source) * covered),
                                                int(qBlue(source) * covered), int(qAlpha(source) * covered));
            QRgb& pixel = reinterpret_cast<QRgb*>(bits + row * stride)[column];
            const int keep = 255 - qAlpha(c);
            pixel = qRgba(qRed(c) + qRed(pixel) * keep / 255, qGreen(c) + qGreen(pixel) * keep / 255,
                          qBlue(c) + qBlue(pixel) * keep / 255, qAlpha(c) + qAlpha(pixel) * keep / 255);
        }
    }
}

// The filled envelope of the peak magnitudes, mirrored about `mid`.
void fillEnvelope(QImage& image, const QList<PeakPoint>& points, double ratio, double mid, double amplitude,
                  const QColor& color)
{
    if (points.size() < 2)
        return;
    Outline outline(points);
    fillColumns(image, ratio, color, [&](double left, double right) -> std::optional<std::pair<double, double>> {
        const double centre = (left + right) / 2;
        if (!outline.covers(centre))
            return std::nullopt;
        const double inside = outline.extremes(left, right, 0, 0).second;
        const double value = std::max(inside, outline.at(centre).second);
        return std::pair{mid - amplitude * value, mid + amplitude * value};
    });
}

// The line through the signed values, `width` points thick: in each column, from the highest
// to the lowest place the line reaches there.
void strokeLine(QImage& image, const QList<PeakPoint>& points, double ratio, double mid, double amplitude,
                double width, const QColor& color)
{
    if (points.size() < 2)
        return;
    Outline outline(points);
    fillColumns(image, ratio, color, [&](double left, double right) -> std::optional<std::pair<double, double>> {
        const double from = std::max(left, points.first().x);
        const double to = std::min(right, points.last().x);
        if (from > to)
            return std::nullopt;
        const auto [insideLow, insideHigh] = outline.extremes(left, right, 1e9, -1e9);
        const auto [lowFrom, highFrom] = outline.at(from);
        const auto [lowTo, highTo] = outline.at(to);
        const double low = std::min({insideLow, lowFrom, lowTo});
        const double high = std::max({insideHigh, highFrom, highTo});
        return std::pair{mid - amplitude * high - width / 2, mid - amplitude * low + width / 2};
    });
}

} // namespace

bool StereoWaveformPainter::isDetailed(std::optional<double> visibleWindowDuration)
{
    return visibleWindowDuration && *visibleWindowDuration <= detailWindow;
}

void StereoWaveformPainter::setData(const StereoWaveformData* data, quint64 version)
{
    if (data_ == data && version_ == version)
        return;
    data_ = data;
    version_ = version;
    key_.reset();
}

QImage StereoWaveformPainter::render(const Key& key, bool played) const
{
    const Frame& frame = key.frame;
    QImage image(QSize(int(std::ceil(frame.viewWidth * key.pixelRatio)), int(std::ceil(frame.height * key.pixelRatio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(key.pixelRatio);
    image.fill(Qt::transparent);
    if (image.isNull() || !data_)
        return image;
    const double mid = frame.height / 2;
    const double amplitude = 0.45 * frame.height;
    const Colors& c = key.colors;
    const bool stereo = data_->isStereo;
    auto peaks = [&](const QList<float>& values) {
        return visiblePeaks(values, frame.contentWidth, frame.scrollOffset, frame.viewWidth, key.pixelRatio);
    };

    if (key.detailed) {
        auto stroke = [&](const QList<float>& values, const QColor& color) {
            strokeLine(image, peaks(values), key.pixelRatio, mid, amplitude, lineWidth, color);
        };
        const QList<float>& left = data_->leftSigned ? *data_->leftSigned : data_->left;
        const QList<float>& right = data_->rightSigned ? *data_->rightSigned : data_->right;
        if (stereo) {
            stroke(left, withOpacity(c.cyan, played ? 1.0 : 0.6));
            stroke(right, withOpacity(c.orange, played ? 0.9 : 0.5));
        } else {
            stroke(left, played ? c.accent : withOpacity(c.secondary, 0.6));
        }
        return image;
    }
    auto fill = [&](const QList<float>& values, const QColor& color) {
        fillEnvelope(image, peaks(values), key.pixelRatio, mid, amplitude, color);
    };
    if (stereo) {
        fill(data_->left, withOpacity(c.cyan, played ? 0.8 : 0.4));
        fill(data_->right, withOpacity(c.orange, played ? 0.7 : 0.35));
    } else {
        fill(data_->left, played ? c.accent : withOpacity(c.secondary, 0.4));
    }
    return image;
}

void StereoWaveformPainter::paint(QPainter& painter, const Frame& frame, std::optional<double> playbackProgress,
                                  std::optional<double> visibleWindowDuration, const Colors& colors,
                                  double pixelRatio)
{
    if (!data_ || !(frame.viewWidth > 0) || !(frame.height > 0))
        return;
    const bool detailed = isDetailed(visibleWindowDuration);
    const Key key{version_, frame, detailed, colors, pixelRatio};
    if (key_ != key) {
        key_ = key;
        base_ = render(key, false);
        played_ = QImage();
    }
    painter.fillRect(QRectF(0, frame.height / 2 - 0.5, frame.viewWidth, 1),
                     withOpacity(colors.gray, detailed ? 0.3 : 0.2));
    painter.drawImage(QPointF(0, 0), base_);
    if (!playbackProgress || !(*playbackProgress > 0))
        return;
    const double playedEnd = *playbackProgress * frame.contentWidth - frame.scrollOffset;
    if (!(playedEnd > 0))
        return;
    if (played_.isNull())
        played_ = render(key, true);
    // Qt clips a rectangle to the device columns its ends round to. Unclipped, at a whole ratio,
    // the image's leading columns are drawn as a part of it: the same blend, without saving the
    // painter's state and clipping at every frame.
    const QTransform device = painter.deviceTransform();
    if (!painter.hasClipping() && device.type() <= QTransform::TxScale && device.m11() == pixelRatio
        && device.m22() == pixelRatio && pixelRatio == std::floor(pixelRatio) && device.dx() == std::floor(device.dx())) {
        const int columns = std::min(int(std::lround(std::min(playedEnd, frame.viewWidth) * pixelRatio)), played_.width());
        if (columns > 0)
            painter.drawImage(QPointF(0, 0), played_, QRectF(0, 0, columns, played_.height()));
        return;
    }
    painter.save();
    painter.setClipRect(QRectF(0, 0, std::min(playedEnd, frame.viewWidth), frame.height), Qt::IntersectClip);
    painter.drawImage(QPointF(0, 0), played_);
    painter.restore();
}
