/*
 * Builds a closed outline from the rectangle's two top corners and its bottom centre.
 */
#include "views/common/icons/Triangle.h"

QPainterPath Triangle::path(const QRectF& rect)
{
    QPainterPath path;
    path.moveTo(rect.center().x(), rect.bottom());
    path.lineTo(rect.left(), rect.top());
    path.lineTo(rect.right(), rect.top());
    path.closeSubpath();
    return path;
}
