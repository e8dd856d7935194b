#include "views/common/widgets/TimeReadout.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <cmath>

TimeReadout::TimeReadout(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TimeReadout::setText(const QString& text)
{
    if (text == text_)
        return;
    const double before = advance_;
    text_ = text;
    placeGlyphs();
    if (std::ceil(advance_) != std::ceil(before))
        updateGeometry();
    update();
}

void TimeReadout::placeGlyphs()
{
    glyphCount_ = -1;
    advance_ = 0;
    if (text_.isEmpty() || text_.size() > glyphCapacity)
        return;
    if (!font_.isValid())
        font_ = QRawFont::fromFont(font());
    int count = glyphCapacity;
    if (!font_.glyphIndexesForChars(text_.constData(), int(text_.size()), glyphs_.data(), &count))
        return;
    std::array<QPointF, glyphCapacity> advances;
    if (!font_.advancesForGlyphIndexes(glyphs_.data(), advances.data(), count, QRawFont::KernedAdvances))
        return;
    for (int i = 0; i < count; ++i) {
        // A character the font lacks is drawn the ordinary way, with a fallback font.
        if (glyphs_[size_t(i)] == 0)
            return;
        positions_[size_t(i)] = QPointF(advance_, 0);
        advance_ += advances[size_t(i)].x();
    }
    glyphCount_ = count;
}

QSize TimeReadout::sizeHint() const
{
    const QFontMetrics metrics(font());
    return metrics.boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::AlignVCenter, text_).size();
}

QColor TimeReadout::textColor() const
{
    if (!color_)
        color_ = palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::WindowText);
    return *color_;
}

void TimeReadout::initPainter(QPainter* painter) const
{
    // A glyph run carries its own font and the pen is set below: the widget's font and palette
    // (a screen look-up for the font's resolution) are wanted only for text drawn the ordinary way.
    if (glyphCount_ < 0)
        QWidget::initPainter(painter);
}

void TimeReadout::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(textColor());
    if (glyphCount_ < 0) {
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
        return;
    }
    QGlyphRun run;
    run.setRawFont(font_);
    run.setRawData(glyphs_.data(), positions_.data(), glyphCount_);
    const double lineHeight = font_.ascent() + font_.descent();
    painter.drawGlyphRun(QPointF(0, (height() - lineHeight) / 2 + font_.ascent()), run);
}

void TimeReadout::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        font_ = QRawFont();
        placeGlyphs();
        updateGeometry();
    }
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange
        || event->type() == QEvent::StyleChange)
        color_.reset();
    QWidget::changeEvent(event);
}
