/*
 * Derives fonts from a base font by scaling its point size or changing its weight, and applies
 * fonts and text colours to widgets.
 */
#include "views/common/style/TextStyle.h"

#include <QWidget>

QFont textFont(TextStyle style, const QFont& base)
{
    QFont font = base;
    // A font set in pixels reports a point size of -1, so scaling starts from 10.
    const qreal size = base.pointSizeF() > 0 ? base.pointSizeF() : 10;
    auto scaled = [&](qreal factor) { font.setPointSizeF(size * factor); };
    switch (style) {
    case TextStyle::title:
        scaled(1.6);
        break;
    case TextStyle::title3:
        scaled(1.35);
        break;
    case TextStyle::headline:
        font.setWeight(QFont::Bold);
        break;
    case TextStyle::subheadline:
        scaled(0.9);
        break;
    case TextStyle::body:
        break;
    case TextStyle::callout:
        scaled(0.95);
        break;
    case TextStyle::caption:
        scaled(0.85);
        break;
    case TextStyle::caption2:
        scaled(0.78);
        break;
    }
    return font;
}

void setTextStyle(QWidget* widget, TextStyle style, std::optional<QFont::Weight> weight)
{
    // Starts from the widget's current font, so repeated calls add up: caption twice takes 10 to
    // 8.5, then 7.225.
    QFont font = textFont(style, widget->font());
    if (weight)
        font.setWeight(*weight);
    widget->setFont(font);
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    // Labels, fields and buttons each read a different one of these roles.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}
