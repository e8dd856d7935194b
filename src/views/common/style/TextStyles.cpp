/*
 * Names the two small styles for callers, and shortens text only when its advance exceeds the
 * width: 80 in a width of 80 stays whole.
 */
#include "views/common/style/TextStyles.h"

#include "views/common/style/TextStyle.h"

namespace TextStyles {

QFont captionFont(const QFont& base)
{
    return textFont(TextStyle::caption, base);
}

QFont caption2Font(const QFont& base)
{
    return textFont(TextStyle::caption2, base);
}

QString fitted(const QFontMetrics& metrics, const QString& text, Qt::TextElideMode mode, int width)
{
    return metrics.horizontalAdvance(text) <= width ? text : metrics.elidedText(text, mode, width);
}

} // namespace TextStyles
