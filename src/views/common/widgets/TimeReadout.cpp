/*
 * Draws a short text from glyphs placed when the text or font changes, so that a repaint only
 * hands ready arrays to the painter. setText and a font change both go through placeGlyphs, which
 * tries a per-font table first, then the font engine. Whatever neither can place is marked by a
 * negative glyphCount_, and initPainter and paintEvent then fall back to ordinary text drawing.
 */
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
    // Layout works in whole pixels: going from 41.2 to 41.8 rounds up to 42 both times and asks
    // for no new layout.
    if (std::ceil(advance_) != std::ceil(before))
        updateGeometry();
    update();
}

void TimeReadout::placeGlyphs()
{
    // Stays -1 on each early return below, which sends the text to drawText; a real count is set
    // only once every glyph has its place.
    glyphCount_ = -1;
    advance_ = 0;
    if (text_.isEmpty() || text_.size() > glyphCapacity)
        return;
    if (!font_.isValid()) {
        font_ = QRawFont::fromFont(font());
        ascent_ = font_.ascent();
        lineHeight_ = font_.ascent() + font_.descent();
    }
    if (tableState_ == Table::unknown)
        buildTable();
    if (tableState_ == Table::usable && placeFromTable())
        return;
    // Goes in as the room in glyphs_ and comes back as the number of glyphs written.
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

namespace {

// The order is the one tableIndex returns: digits at 0 to 9, colon at 10, point at 11. So "1:05.2"
// reads entries 1, 10, 0, 5, 11, 2.
constexpr std::array<char16_t, 12> tableChars{u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u'.'};

int tableIndex(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    return u == u':' ? 10 : u == u'.' ? 11 : -1;
}

}

void TimeReadout::buildTable()
{
    // Set first, so that any early return leaves the font marked and the pair test is not run
    // again until the font changes.
    tableState_ = Table::unusable;
    std::array<quint32, tableChars.size()> glyphs{};
    int count = int(glyphs.size());
    if (!font_.glyphIndexesForChars(reinterpret_cast<const QChar*>(tableChars.data()), count, glyphs.data(), &count)
        || count != int(glyphs.size()))
        return;
    // The engine kerns each glyph by the one after it and nothing else: when no pair of these
    // kerns, each advance is the glyph's own and every time is placed as the engine would.
    std::array<double, tableChars.size()> advances{};
    for (size_t a = 0; a < glyphs.size(); ++a) {
        // Asked for alone, a glyph has no neighbour to kern with, so this is its own advance.
        QPointF advance;
        if (glyphs[a] == 0 || !font_.advancesForGlyphIndexes(&glyphs[a], &advance, 1, QRawFont::KernedAdvances))
            return;
        advances[a] = advance.x();
    }
    for (size_t a = 0; a < glyphs.size(); ++a) {
        for (size_t b = 0; b < glyphs.size(); ++b) {
            const std::array<quint32, 2> pair{glyphs[a], glyphs[b]};
            std::array<QPointF, 2> pairAdvances;
            // All 144 ordered pairs are tried. The first glyph must advance exactly as it does
            // alone, and a vertical shift rules the table out too.
            if (!font_.advancesForGlyphIndexes(pair.data(), pairAdvances.data(), 2, QRawFont::KernedAdvances)
                || pairAdvances[0].x() != advances[a] || pairAdvances[0].y() != 0)
                return;
        }
        table_[a] = {glyphs[a], advances[a]};
    }
    tableState_ = Table::usable;
}

// Sets advance_ and glyphCount_ only after the last character, so a text with a character outside
// the table can still be placed by the font engine from a start of 0.
bool TimeReadout::placeFromTable()
{
    double advance = 0;
    for (qsizetype i = 0; i < text_.size(); ++i) {
        const int index = tableIndex(text_[i]);
        if (index < 0)
            return false;
        glyphs_[size_t(i)] = table_[size_t(index)].glyph;
        positions_[size_t(i)] = QPointF(advance, 0);
        advance += table_[size_t(index)].advance;
    }
    advance_ = advance;
    glyphCount_ = int(text_.size());
    return true;
}

QSize TimeReadout::sizeHint() const
{
    const QFontMetrics metrics(font());
    return metrics.boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::AlignVCenter, text_).size();
}

QColor TimeReadout::textColor() const
{
    // The group follows the enabled state alone, so an inactive window keeps the Normal colour.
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
    // setRawData does not copy: the run points into the member arrays, which outlive it.
    run.setRawData(glyphs_.data(), positions_.data(), glyphCount_);
    // The point given is the baseline. With a height of 30, a line height of 16 and an ascent of
    // 12, it lies at 7 + 12 = 19.
    painter.drawGlyphRun(QPointF(0, (height() - lineHeight_) / 2 + ascent_), run);
}

void TimeReadout::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // Both resets must come before placeGlyphs, which takes up the new font only when font_ is
        // invalid and rebuilds the table only when its state is unknown.
        font_ = QRawFont();
        tableState_ = Table::unknown;
        placeGlyphs();
        updateGeometry();
    }
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange
        || event->type() == QEvent::StyleChange)
        color_.reset();
    QWidget::changeEvent(event);
}
