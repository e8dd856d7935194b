#include "views/common/widgets/BandedScrollBar.h"

#include <QPaintEngine>
#include <QPainter>

BandedScrollBar::BandedScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent)
{
}

void BandedScrollBar::paintEvent(QPaintEvent* event)
{
    // The bands narrow the clip the widget is painted through, which is in device pixels: where
    // those are not the widget's own, or the engine stays busy with a painter of another widget
    // that this one is drawn through, it paints as any scroll bar does.
    QPaintEngine* engine = nullptr;
    QRegion clip;
    {
        QPainter probe(this);
        engine = probe.paintEngine();
        if (engine && engine->type() == QPaintEngine::Raster)
            clip = engine->systemClip();
    }
    if (engine && engine->isActive())
        clip = QRegion();
    const QRect bounds = clip.boundingRect();
    if (clip.isEmpty() || devicePixelRatio() != 1 || bounds.height() <= bandHeight) {
        QScrollBar::paintEvent(event);
        return;
    }
    for (int top = bounds.top(); top <= bounds.bottom(); top += bandHeight) {
        const QRegion band = clip & QRect(bounds.left(), top, bounds.width(), bandHeight);
        if (band.isEmpty())
            continue;
        engine->setSystemClip(band);
        QScrollBar::paintEvent(event);
    }
    engine->setSystemClip(clip);
}
