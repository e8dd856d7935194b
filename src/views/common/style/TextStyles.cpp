#include "views/common/style/TextStyles.h"

namespace TextStyles {

namespace {

QFont scaled(const QFont& base, double factor)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    return font;
}

} // namespace

QFont captionFont(const QFont& base)
{
    return scaled(base, 0.85);
}

QFont caption2Font(const QFont& base)
{
    return scaled(base, 0.78);
}

QString fitted(const QFontMetrics& metrics, const QString& text, Qt::TextElideMode mode, int width)
{
    return metrics.horizontalAdvance(text) <= width ? text : metrics.elidedText(text, mode, width);
}

} // namespace TextStyles
