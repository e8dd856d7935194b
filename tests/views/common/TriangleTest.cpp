/*
 * Checks that the triangle fills its rectangle, with the apex at bottom centre and base on top.
 */
#include "views/common/icons/Triangle.h"

#include <QPolygonF>

#include <gtest/gtest.h>

namespace {

TEST(TriangleTest, PointsDownFromItsTopEdge)
{
    const QPainterPath path = Triangle::path({10, 20, 8, 6});
    ASSERT_EQ(path.elementCount(), 4);
    EXPECT_EQ(path.toFillPolygon(), (QPolygonF{{14, 26}, {10, 20}, {18, 20}, {14, 26}}));
}

} // namespace
