#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QString>

// The smaller text styles, relative to the font a widget already has.
namespace TextStyles {

// Captions and counts.
QFont captionFont(const QFont& base);
// Secondary lines under a caption.
QFont caption2Font(const QFont& base);

// `text` as it is to be drawn `width` wide: whole when its advance fits, else elided. Widths
// come from horizontalAdvance(), which rounds; QFontMetrics::elidedText() alone measures finer
// and would cut a name laid out exactly as wide as horizontalAdvance() said it is.
QString fitted(const QFontMetrics& metrics, const QString& text, Qt::TextElideMode mode, int width);

} // namespace TextStyles
