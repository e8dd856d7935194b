#include "views/browser/rows/StatusMark.h"

#include "model/library/Sample.h"
#include "views/browser/BrowserStyle.h"
#include "views/common/style/ColorNames.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

void strokeSpinner(QPainter* painter, const QRectF& arc, const QColor& color, int phase)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->drawArc(arc, -phase * 16, 270 * 16);
}

bool isWhole(qreal value) { return value == std::floor(value); }

struct SpinnerKey {
    int phase;
    quint64 color;
    int ratio;

    bool operator==(const SpinnerKey&) const = default;
};

size_t qHash(const SpinnerKey& key, size_t seed = 0) { return qHashMulti(seed, key.phase, key.color, key.ratio); }

} // namespace

StatusMark statusMark(const Sample& sample, bool isSelected)
{
    if (sample.isIgnored())
        return {false, QStringLiteral("eye.slash"), isSelected ? QColor(Qt::white) : secondaryColor()};
    if (!sample.isAnalyzed())
        return {true, {}, secondaryColor()};
    QColor color;
    switch (sample.status()) {
    case SampleStatus::notAnalyzed: color = secondaryColor(); break;
    case SampleStatus::valid:
    case SampleStatus::validWithWarnings: color = BrowserStyle::named("green"); break;
    case SampleStatus::needsConversion: color = BrowserStyle::named("orange"); break;
    case SampleStatus::invalid: color = BrowserStyle::named("red"); break;
    }
    return {false, sample.statusIcon(), isSelected ? QColor(Qt::white) : color};
}

void paintSpinner(QPainter* painter, const QRect& rect, const QColor& color, int phase)
{
    const QRectF arc(rect.center().x() - 5, rect.center().y() - 5, 10, 10);
    // Stroking an antialiased arc costs more than the rest of a row, at every row and frame; the
    // arc is stroked once per phase, colour and pixel ratio instead. A copy placed on whole
    // device pixels blends exactly as the stroke does; anything else is stroked in place.
    const QTransform transform = painter->deviceTransform();
    const qreal ratio = transform.m11();
    const bool copies = transform.type() <= QTransform::TxScale && ratio == transform.m22() && ratio >= 1
                        && isWhole(ratio) && isWhole(transform.dx()) && isWhole(transform.dy())
                        && painter->opacity() == 1.0
                        && painter->compositionMode() == QPainter::CompositionMode_SourceOver;
    if (!copies) {
        painter->save();
        strokeSpinner(painter, arc, color, phase);
        painter->restore();
        return;
    }
    constexpr int margin = 2; // the pen's half width and its antialiasing
    constexpr int side = 10 + 2 * margin;
    // Main thread only, as painting widgets is; twelve phases per colour in use.
    static QHash<SpinnerKey, QImage> drawn;
    const SpinnerKey key{phase, quint64(color.rgba64()), int(ratio)};
    auto found = drawn.constFind(key);
    if (found == drawn.cend()) {
        if (drawn.size() >= 256)
            drawn.clear();
        QImage image(QSize(side, side) * int(ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter onImage(&image);
        strokeSpinner(&onImage, QRectF(margin, margin, 10, 10), color, phase);
        onImage.end();
        found = drawn.insert(key, image);
    }
    painter->drawImage(QPointF(arc.left() - margin, arc.top() - margin), *found);
}
