/*
 * Places the parts of a row from both ends: the fixed parts move x rightwards, the columns move
 * the right edge leftwards, and the text gets what remains between them. Parts a row does not have
 * keep their empty rectangles.
 */
#include "views/browser/rows/RowLayout.h"

#include <array>

RowLayout RowLayout::compute(const QRect& row, Kind kind, int depth, bool showsDisclosure, int nameWidth)
{
    RowLayout layout;
    const int top = row.top() + (row.height() - buttonHeight) / 2;
    int x = row.left() + margin + depth * indentStep;
    if (showsDisclosure) {
        layout.disclosure = QRect(x, top, indentStep, buttonHeight);
        x += indentStep;
    }
    const auto next = [&](int width) {
        const QRect part(x, top, width, buttonHeight);
        x += width + spacing;
        return part;
    };
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 wherever a width is
    // taken from it.
    int right = row.right() - margin;
    if (kind == Kind::sample) {
        layout.selectionCircle = next(iconWidth);
        layout.playButton = next(iconWidth);
        layout.statusMark = next(iconWidth);
        // Left to right: duration, format, size; they give way in the order size, duration, format.
        struct Column {
            QRect* rect;
            int width;
            bool shown = true;
        };
        std::array<Column, 3> columns{{{&layout.duration, durationWidth}, {&layout.format, formatWidth},
                                       {&layout.size, sizeWidth}}};
        const auto nameRoom = [&] {
            int room = right - x + 1;
            for (const Column& column : columns)
                if (column.shown)
                    room -= column.width + spacing;
            return room;
        };
        // In a row 500 wide at depth 0 without a disclosure triangle, x is 92 and right is 491:
        // 400 in all, 124 beside three columns. A name of 150 drops the size, which leaves 192,
        // and the other two stay.
        for (const int yielding : {2, 0, 1}) {
            if (nameRoom() >= nameWidth)
                break;
            columns[yielding].shown = false;
        }
        // Placed from the right, so a dropped column leaves no gap.
        for (auto column = columns.rbegin(); column != columns.rend(); ++column) {
            if (!column->shown)
                continue;
            *column->rect = QRect(right - column->width + 1, top, column->width, buttonHeight);
            right -= column->width + spacing;
        }
    } else if (kind != Kind::none) {
        layout.icon = next(iconWidth);
    }
    // In a very narrow row x can pass the right edge; the width then stays at 0.
    layout.text = QRect(x, top, std::max(0, right - x + 1), buttonHeight);
    return layout;
}
