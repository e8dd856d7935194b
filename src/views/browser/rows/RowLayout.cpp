#include "views/browser/rows/RowLayout.h"

RowLayout RowLayout::compute(const QRect& row, Kind kind, int depth, bool showsDisclosure)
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
    int right = row.right() - margin;
    if (kind == Kind::sample) {
        layout.selectionCircle = next(iconWidth);
        layout.playButton = next(iconWidth);
        layout.statusMark = next(iconWidth);
        layout.size = QRect(right - sizeWidth + 1, top, sizeWidth, buttonHeight);
        right -= sizeWidth + spacing;
        layout.format = QRect(right - formatWidth + 1, top, formatWidth, buttonHeight);
        right -= formatWidth + spacing;
        layout.duration = QRect(right - durationWidth + 1, top, durationWidth, buttonHeight);
        right -= durationWidth + spacing;
    } else if (kind != Kind::none) {
        layout.icon = next(iconWidth);
    }
    layout.text = QRect(x, top, std::max(0, right - x + 1), buttonHeight);
    return layout;
}
