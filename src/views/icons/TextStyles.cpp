/*
 * Shrinks a copy of the given font by a fixed factor; the base must be sized in points, not
 * pixels.
 */
#include "views/icons/TextStyles.h"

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

} // namespace TextStyles
