#pragma once

#include <QColor>
#include <QFont>

#include <optional>

class QWidget;

// The named text styles of the views, sized from the widget's own font so that they follow
// the desktop's base size. Body is the base itself.
enum class TextStyle { title, title3, headline, subheadline, body, callout, caption, caption2 };

QFont textFont(TextStyle style, const QFont& base);
// Sets the widget's font to the style, optionally with another weight.
void setTextStyle(QWidget* widget, TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);
// Colours the widget's text (labels, buttons and fields alike).
void setTextColor(QWidget* widget, const QColor& color);
